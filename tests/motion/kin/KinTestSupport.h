#pragma once
// Building blocks of the kinematic interpolator tests: settings without
// backlash and limits, a motor queue on the heap with the identity
// kinematics and a ring of records, and kinematics kinds that misbehave.
#include "settings/kinematics/Kinematics_Trivial.h"
#include "motion/kin/MotorInterpolator.h"
#include "motion/lookahead/LookaheadTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>

namespace kintest {

using lookaheadtest::Axes;
using lookaheadtest::TestRing;
using lookaheadtest::XYZ;
using MotionCmd::Data;

// Defaults with the backlash and the motor limits switched off.
inline SettingsData QuietSettings()
{
    SettingsData s = lookaheadtest::DefaultSettings();
    s.motorBacklashType = 0;
    s.ignoreLimits = 0;
    s.cycleTime = 0.001;
    for (int i = 0; i < 9; ++i) {
        s.motorBacklash[i] = 0.0;
        s.motorLimitNegAct[i] = 0;
        s.motorLimitPosAct[i] = 0;
        s.motionLimitNegAct[i] = 0;
        s.motionLimitPosAct[i] = 0;
        s.motorMaxSpeed[i] = 40.0;
        s.motorMaxAcceleration[i] = 25.0;
        s.motorMaxDeceleration[i] = 25.0;
    }
    return s;
}

// Answers false (and NaN) for every position.
class RefusingKinematics : public Kinematics_Trivial {
public:
    bool Inverse(const double*, double* motor) override
    {
        for (int i = 0; i < 9; ++i)
            motor[i] = std::numeric_limits<double>::quiet_NaN();
        return false;
    }
};

// Doubles the X axis on its motor.
class DoubledX : public Kinematics_Trivial {
public:
    bool Forward(const double motor[9], double axis[9]) override
    {
        Kinematics_Trivial::Forward(motor, axis);
        axis[0] = motor[0] / 2.0;
        return true;
    }
    bool Inverse(const double axis[9], double motor[9]) override
    {
        Kinematics_Trivial::Inverse(axis, motor);
        motor[0] = axis[0] * 2.0;
        return true;
    }
};

// A motor queue started at a position, appended to by the tests.
class Queue {
public:
    explicit Queue(const SettingsData& s = QuietSettings()) : settings(s), ring(64), q(new MotorInterpolator)
    {
        q->SetSettings(&settings);
        q->SetRing(&ring);
        q->SetKinematics(std::make_shared<Kinematics_Trivial>());
        q->windowEnd = { { 63, 100 }, 0 };
    }

    // Init and the start point, with a Begin command at slot 0.
    void Start(const Axes& position = {})
    {
        ring.Add(lookaheadtest::Begin(position));
        q->Init();
        const double arc[9] = {};
        q->addInitialPoint(position.data(), arc, RingPos{ 0, 0 }, 0);
    }

    // Appends a point of the move in slot `index` after `time` seconds.
    bool Add(const Axes& point, double time = 0.001, RingPos ref = { 1, 0 })
    {
        const double arc[9] = {};
        q->pendingPointTime = time;
        return q->AnalyzeNewPoint(point.data(), arc, ref, 3);
    }

    // Points from `from` to `to` in `count` equal steps.
    void AddLine(const Axes& from, const Axes& to, int count, double time = 0.001, RingPos ref = { 1, 0 })
    {
        for (int n = 1; n <= count; ++n) {
            Axes p;
            for (int i = 0; i < 9; ++i)
                p[i] = from[i] + (to[i] - from[i]) * n / count;
            Add(p, time, ref);
        }
    }

    // The driver's re-plan: backward pass over the appended points.
    void Replan(int status = 2)
    {
        q->pointIndex -= 1;
        q->replanPending = false;
        q->status = status;
        q->CalcEndVelocity();
        q->pointIndex = 0;
        q->totalTime = 0.0;
    }

    // Plays the queue out: the output instants in order, then the position
    // where the queue ends (the driver sends it when the queue is exhausted).
    std::vector<Axes> PlayOut(int limit = 1000000)
    {
        std::vector<Axes> out;
        const auto take = [&] {
            Axes p;
            std::copy(q->outPos, q->outPos + 9, p.begin());
            out.push_back(p);
        };
        while (limit-- > 0) {
            if (!q->IncreaseInterpolationInterval()) {
                take();
                break;
            }
            if (q->Interpolate())
                take();
        }
        return out;
    }

    SettingsData settings;
    TestRing ring;
    std::unique_ptr<MotorInterpolator> q;
};

} // namespace kintest
