#pragma once
// The interpolator a host installs for machines whose motors are not the
// axes: it plans in axis space and sends motor positions. Nothing inside the
// program creates one; the object is large (its motor queue), so it lives
// on the heap.
#include "motion/interp/MotionInterp.h"
#include "motion/kin/Interpolator_v2.h"

class MotionInterpKin : public MotionInterp {
public:
    MotionInterpKin() = default;
    MotionInterpKin(const MotionInterpKin& other) = default;
    MotionInterpKin& operator=(const MotionInterpKin& other) = default;
    ~MotionInterpKin() override = default;

    StateEnum GetState() override { return interpolator.state; }
    void SetState(StateEnum value) override { interpolator.state = value; }
    int SwitchState() override { return interpolator.SwitchState(); }
    double GetVelocity(int group) override;
    // The path velocity measured over the last emitted motor step.
    double GetVelocity() override { return interpolator.emittedVelocity; }
    double GetAcceleration(int group) override;
    double GetAcceleration() override;
    double GetBacklash(int motor) override;
    double GetBacklashValue(int motor) override;

    Interpolator_v2 interpolator;
};
