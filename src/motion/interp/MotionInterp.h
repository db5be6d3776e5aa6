#pragma once
// The interface through which the motion engine drives its interpolator, and
// the built-in implementation around Interpolator_v1. The order of the
// virtual operations is part of the exported interface: outside code
// implements and calls them by their place in the table.
#include "motion/interp/Interpolator_v1.h"

class MotionInterp {
public:
    MotionInterp() = default;
    MotionInterp(const MotionInterp&) {}
    MotionInterp& operator=(const MotionInterp&) { return *this; }
    virtual ~MotionInterp() {}

    virtual StateEnum GetState() = 0;
    virtual void SetState(StateEnum state) = 0;
    // One engine step; the state after it.
    virtual int SwitchState() = 0;
    // Velocity magnitude of group 0 (XYZ), 1 (ABC) or 2 (UVW).
    virtual double GetVelocity(int group) = 0;
    // The overall path velocity.
    virtual double GetVelocity() = 0;
    virtual double GetAcceleration(int group) = 0;
    virtual double GetAcceleration() = 0;
    // Backlash amount of a motor to report to the controller.
    virtual double GetBacklash(int motor) = 0;
    // Backlash offset of a motor to add to the output positions.
    virtual double GetBacklashValue(int motor) = 0;
};

// The interpolator that normally runs: plans in axis space.
class MotionInterpTrivial : public MotionInterp {
public:
    MotionInterpTrivial() = default;
    MotionInterpTrivial(const MotionInterpTrivial& other) = default;
    MotionInterpTrivial& operator=(const MotionInterpTrivial& other) = default;
    ~MotionInterpTrivial() override = default;

    StateEnum GetState() override { return interpolator.state; }
    void SetState(StateEnum value) override { interpolator.state = value; }
    int SwitchState() override { return interpolator.SwitchState(); }
    double GetVelocity(int group) override;
    double GetVelocity() override;
    double GetAcceleration(int group) override;
    double GetAcceleration() override;
    double GetBacklash(int motor) override;
    double GetBacklashValue(int motor) override;

    Interpolator_v1 interpolator;
};
