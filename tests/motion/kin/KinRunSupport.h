/*
 * Drives an Interpolator_v2 step by step without a real motion engine. KinRun hands the
 * interpolator its settings, a TestEngine and the identity kinematics, then writes a Begin, the
 * test's records and an End into the engine's ring. Each SwitchState call can read the ring and
 * the control word and send points back through the static Output callback, which appends them to
 * the current engine's list. Tests change the engine's public fields between steps and read the
 * recorded points afterwards.
 */
#pragma once
// A stand-in engine for the kinematic interpolator tests: a real command
// ring, control and abort words, and an output callback that records every
// point it is given.
#include "KinTestSupport.h"
#include "motion/kin/Interpolator_v2.h"

#include <functional>
#include <vector>

namespace kintest {

struct SentPoint {
    int ringIndex;
    MotionCmd::Type type;
    Axes position;
    bool backlashOnly;
};

class TestEngine : public InterpEngine {
public:
    // The output callback is static and finds its engine through Current(), so the engine built
    // last receives the points, and two engines cannot record side by side.
    explicit TestEngine(int ringSize = 256) : ring(ringSize) { Current() = this; }
    ~TestEngine() override
    {
        // An older engine going away must not unregister a newer one that has taken its place.
        if (Current() == this)
            Current() = nullptr;
    }

    MotionEngineBuffer* Ring() override { return &ring; }
    InterpolatorOutputCB OutputCallback() override { return &TestEngine::Output; }
    MotionCmd::Ctrl GetCtrl() override { return static_cast<MotionCmd::Ctrl>(control); }
    int32_t GetCtrlAbort() override { return abort; }
    bool SetCtrlWhenAtMost(MotionCmd::Ctrl limit, MotionCmd::Ctrl value) override
    {
        // The hook runs before the comparison, so a test can alter the control word at this moment
        // and have the change refused: with a limit of 3, a hook that sets 4 makes the call return
        // false and leaves 4 standing.
        if (beforeChange)
            beforeChange();
        if (control > static_cast<int>(limit))
            return false;
        control = static_cast<int>(value);
        return true;
    }
    bool SetCtrlPauseNone() override
    {
        // Values above 3 are refused and kept; 1 to 3 fall back to 0, and 0 counts as success
        // unchanged.
        if (control > 3)
            return false;
        if (control >= 1)
            control = 0;
        return true;
    }
    void SetCtrlStopHard() override { control = static_cast<int>(MotionCmd::Ctrl::StopHard); }
    MotionCmd::Ctrl ReachPauseCommand() override
    {
        // Returns the word as it was before the change. 0 and 1 become 2, 6 becomes 7, 8 becomes
        // 9; other values stay.
        const int before = control;
        if (before <= 1)
            control = 2;
        else if (before == 6)
            control = 7;
        else if (before == 8 || before == 9)
            control = 9;
        return static_cast<MotionCmd::Ctrl>(before);
    }
    int GetJogDir(double& speed) override
    {
        speed = 0.0;
        return 0;
    }
    double GetSpindleRPM() override { return 0.0; }
    bool SpindleStop() override { return true; }

    static bool Output(int ringIndex, MotionCmd::Data* cmd, double* position, bool backlashOnly)
    {
        TestEngine* engine = Current();
        if (engine == nullptr)
            return false;
        if (engine->refuseAfter >= 0 && static_cast<int>(engine->points.size()) >= engine->refuseAfter)
            return false;
        // A point sent without a command is recorded as a Marker, so its type alone doesn't prove
        // that a Marker command was in the ring.
        SentPoint p{ ringIndex, cmd != nullptr ? cmd->type : MotionCmd::Marker, {}, backlashOnly };
        std::copy(position, position + 9, p.position.begin());
        engine->points.push_back(p);
        return true;
    }

    // Writes records as the interpreter does.
    void Write(const Data& record) { ASSERT_TRUE(ring.Write(record)); }

    // The motion points (no backlash-only points).
    std::vector<SentPoint> Motion() const
    {
        std::vector<SentPoint> out;
        for (const SentPoint& p : points)
            if (!p.backlashOnly)
                out.push_back(p);
        return out;
    }

    MotionEngineBuffer ring;
    int control = 0;
    int abort = 0;
    // Number of points accepted before Output returns false, backlash-only ones included: 0
    // refuses the first, 3 the fourth. Negative never refuses.
    int refuseAfter = -1;
    std::function<void()> beforeChange;
    std::vector<SentPoint> points;

private:
    static TestEngine*& Current()
    {
        static TestEngine* current = nullptr;
        return current;
    }
};

// Settings of the run tests: no backlash, no limits, blending as the
// defaults give it.
inline SettingsData RunSettings()
{
    SettingsData s = QuietSettings();
    s.motionMaxSpeed = 40.0;
    s.motionMaxAcceleration = 25.0;
    s.motionMaxDeceleration = 25.0;
    s.speedFeedOverride = 1.0;
    s.pauseOptionalEnabled = 1;
    for (int i = 0; i < 9; ++i) {
        // Far above the path limits of 40 and 25, so that by default the path plan and not the
        // motors sets the pace.
        s.motorMaxSpeed[i] = 100.0;
        s.motorMaxAcceleration[i] = 1000.0;
        s.motorMaxDeceleration[i] = 1000.0;
    }
    return s;
}

inline Data Begin(const Axes& position = {}, const Axes& backlashState = {})
{
    return lookaheadtest::Begin(position, backlashState);
}

inline Data Line(const Axes& from, const Axes& to, double speed = 10.0, MotionCmd::Type type = MotionCmd::MoveLine)
{
    return lookaheadtest::Line(from, to, speed, type);
}

inline Data Of(MotionCmd::Type type)
{
    Data d;
    d.type = type;
    d.line = 1;
    return d;
}

// The interpolator with its engine, settings and identity kinematics.
class KinRun {
public:
    explicit KinRun(const SettingsData& s = RunSettings(), int ringSize = 256)
        : settings(s), engine(ringSize), interp(new Interpolator_v2)
    {
        interp->SetSettings(&settings);
        interp->SetEngine(&engine);
        interp->SetKinematics(std::make_shared<Kinematics_Trivial>());
    }

    // Writes a program: the Begin command, the records, the End command.
    void Program(std::initializer_list<Data> records, const Data& begin = Begin())
    {
        // Everything is written before the first step, so the whole program has to fit the ring. A
        // refused write fails the test but returns only from Write, and the remaining records are
        // still written.
        engine.Write(begin);
        for (const Data& record : records)
            engine.Write(record);
        engine.Write(Of(MotionCmd::End));
    }

    // Steps until the state is neither 0, 1 nor 2 (or the steps run out).
    int Steps(int limit = 2000000)
    {
        while (limit-- > 0) {
            const int s = interp->SwitchState();
            if (s > StateInterpolate)
                return s;
        }
        // With the steps used up this is still a running state, so a test expecting a final state
        // fails instead of hanging.
        return interp->state;
    }

    // Steps while a condition holds.
    int StepWhile(const std::function<bool()>& condition, int limit = 2000000)
    {
        while (limit-- > 0 && condition())
            interp->SwitchState();
        return interp->state;
    }

    // Declared in this order so that the interpolator is destroyed before the engine and settings
    // it holds pointers to.
    SettingsData settings;
    TestEngine engine;
    std::unique_ptr<Interpolator_v2> interp;
};

// Weighs all nine axes alike, rotary ones included: differences of 3 and 4 on two axes give 5.
inline double Dist(const Axes& a, const Axes& b)
{
    double sum = 0.0;
    for (int i = 0; i < 9; ++i)
        sum += (a[i] - b[i]) * (a[i] - b[i]);
    return std::sqrt(sum);
}

} // namespace kintest
