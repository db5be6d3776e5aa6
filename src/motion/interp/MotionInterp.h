#pragma once
// Stand-in of the interpolator interface until the built-in interpolator
// lands; replaced by it.
#include "motion/record/MotionCmd.h"

#include <cstdint>

using InterpolatorOutputCB = bool (*)(int ringIndex, MotionCmd::Data* cmd, double* position, bool backlashOnly);

class MotionInterp {
public:
    enum StateEnum : int32_t {};
    MotionInterp() = default;
    MotionInterp(const MotionInterp&) {}
    MotionInterp& operator=(const MotionInterp&) { return *this; }
    virtual ~MotionInterp() {}
    virtual StateEnum GetState() = 0;
    virtual void SetState(StateEnum state) = 0;
    virtual int SwitchState() = 0;
    virtual double GetVelocity(int group) = 0;
    virtual double GetVelocity() = 0;
    virtual double GetAcceleration(int group) = 0;
    virtual double GetAcceleration() = 0;
    virtual double GetBacklash(int motor) = 0;
    virtual double GetBacklashValue(int motor) = 0;
};

class MotionInterpTrivial : public MotionInterp {
public:
    StateEnum GetState() override { return state; }
    void SetState(StateEnum s) override { state = s; }
    int SwitchState() override { return state = StateEnum(14); }
    double GetVelocity(int) override { return 0; }
    double GetVelocity() override { return 0; }
    double GetAcceleration(int) override { return 0; }
    double GetAcceleration() override { return 0; }
    double GetBacklash(int) override { return 0; }
    double GetBacklashValue(int) override { return 0; }
    StateEnum state{};
};
