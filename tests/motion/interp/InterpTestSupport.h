#pragma once
// A run of the built-in interpolator without the engine thread: records
// written into a command ring as the interpreter writes them, the
// interpolator stepped until it reaches a final state, and every emitted
// point collected.
#include "motion/interp/Interpolator_v1.h"
#include "motion/lookahead/MotionTestRecords.h"
#include "motion/interp/MotionInterp.h"
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <vector>

namespace interptest {

using namespace motiontest;

// Settings without backlash, limits out of the way.
inline SettingsData PlainSettings()
{
    SettingsData s = DefaultSettings();
    s.motorBacklashType = 0;
    s.ignoreLimits = 3;
    return s;
}

// Every axis and the path at the same speed and acceleration limits, a
// 1 ms cycle, and every soft and machine limit off (a test enables what it
// looks at).
inline SettingsData UniformSettings(double speed, double acceleration)
{
    SettingsData s = PlainSettings();
    for (int i = 0; i < 9; ++i) {
        s.motorMaxSpeed[i] = speed;
        s.motorMaxAcceleration[i] = acceleration;
        s.motorMaxDeceleration[i] = acceleration;
        s.motionLimitNegAct[i] = s.motionLimitPosAct[i] = s.motorLimitNegAct[i] = s.motorLimitPosAct[i] = 0;
    }
    s.motionMaxSpeed = speed;
    s.motionMaxAcceleration = acceleration;
    s.motionMaxDeceleration = acceleration;
    s.cycleTime = 0.001;
    return s;
}

struct Emitted {
    int ring;
    MotionCmd::Type type;
    int line;
    Axes pos;
    bool backlashOnly;
};

inline Data LineRecord(const Axes& from, const Axes& to, double speed, MotionCmd::Type type = MotionCmd::MoveLine,
                       int line = 1)
{
    return LineMove(from, to, speed, type, line);
}

inline Data ArcRecord(const Axes& centre, double r, double a0, double sweep, double speed, double rise = 0.0,
                      int line = 1)
{
    return ArcMove(centre, r, a0, sweep, speed, 0, rise, line);
}

inline Data Simple(MotionCmd::Type type, int line = 1) { return SimpleRecord(type, line); }

class Harness {
public:
    explicit Harness(const SettingsData& s, int ringSize = 4096)
        : settings(s), ring(ringSize), engine(&ring, &Harness::Collect)
    {
        interp.SetSettings(&settings);
        interp.SetEngine(&engine);
        Current() = this;
    }
    ~Harness() { Current() = nullptr; }

    void Write(const Data& d) { ring.Write(d); }
    void Begin(const Axes& at = {}, const Axes& backlashState = {})
    {
        Data d = Simple(MotionCmd::Begin);
        for (int i = 0; i < 9; ++i) {
            d.begin.position[i] = at[i];
            d.begin.backlashState[i] = backlashState[i];
        }
        last = at;
        Write(d);
    }
    void LineTo(const Axes& to, double speed, MotionCmd::Type type = MotionCmd::MoveLine)
    {
        Write(LineRecord(last, to, speed, type, ++lineNo));
        last = to;
    }
    void End() { Write(Simple(MotionCmd::End)); }

    bool Final() const
    {
        const int s = interp.state;
        return s != StateWaitBegin && s != StateAnalyze && s != StateInterpolate && s != StateStopped &&
               s != StatePaused;
    }
    // Steps until a final state (or a stop that waits for the control word),
    // at most maxSteps; onStep runs before every step.
    int Run(long maxSteps = 10000000, const std::function<void(Harness&)>& onStep = {})
    {
        for (long i = 0; i < maxSteps; ++i) {
            if (onStep)
                onStep(*this);
            interp.SwitchState();
            ++steps;
            if (Final())
                break;
            if ((interp.state == StateStopped || interp.state == StatePaused) && !onStep)
                break;
        }
        return interp.state;
    }

    // The move points (emissions of move records that carry a new position).
    std::vector<Axes> MovePoints() const
    {
        std::vector<Axes> points;
        for (const Emitted& e : out) {
            if (e.backlashOnly || !MotionCmd::IsMoveType(e.type))
                continue;
            if (!points.empty() && points.back() == e.pos)
                continue;
            points.push_back(e.pos);
        }
        return points;
    }

    SettingsData settings;
    MotionEngineBuffer ring;
    LocalInterpEngine engine;
    Interpolator_v1 interp;
    std::vector<Emitted> out;
    bool accept = true;
    // Called for every emitted point, inside the interpolator's step.
    std::function<void(Harness&, const Emitted&)> onEmit;
    long steps = 0;
    Axes last{};
    int lineNo = 0;

private:
    static Harness*& Current()
    {
        static thread_local Harness* current = nullptr;
        return current;
    }
    static bool Collect(int ringIndex, Data* cmd, double* position, bool backlashOnly)
    {
        Harness* h = Current();
        if (h == nullptr)
            return false;
        Emitted e{ ringIndex, cmd->type, cmd->line, {}, backlashOnly };
        for (int i = 0; i < 9; ++i)
            e.pos[i] = position[i];
        h->out.push_back(e);
        if (h->onEmit)
            h->onEmit(*h, e);
        return h->accept;
    }
};

inline double Dist(const Axes& a, const Axes& b)
{
    double s = 0.0;
    for (int i = 0; i < 9; ++i)
        s += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(s);
}

} // namespace interptest

namespace interptest {

// Per-axis speeds and accelerations measured between consecutive points one
// cycle apart, starting from standstill at start.
struct Measured {
    Axes maxSpeed{};
    Axes maxAccel{};
    double maxPathSpeed = 0.0;
    std::vector<double> pathSpeed; // per cycle, XYZ
};

inline Measured Measure(const std::vector<Axes>& points, const Axes& start, double dt)
{
    Measured m;
    Axes prev = start;
    Axes prevV{};
    for (const Axes& p : points) {
        Axes v{};
        for (int i = 0; i < 9; ++i) {
            v[i] = (p[i] - prev[i]) / dt;
            m.maxSpeed[i] = std::max(m.maxSpeed[i], std::fabs(v[i]));
            m.maxAccel[i] = std::max(m.maxAccel[i], std::fabs(v[i] - prevV[i]) / dt);
        }
        const double speed = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        m.pathSpeed.push_back(speed);
        m.maxPathSpeed = std::max(m.maxPathSpeed, speed);
        prev = p;
        prevV = v;
    }
    return m;
}

} // namespace interptest
