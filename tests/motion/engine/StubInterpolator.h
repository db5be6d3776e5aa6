#pragma once
// An interpolator double: answers the getters the output asks for with what
// the test sets, and stays in the state the test puts it in. It reads
// nothing from the ring, so the engine's own reactions can be driven state
// by state.
#include "motion/interp/MotionInterp.h"

#include <atomic>

namespace enginetest {

class StubInterpolator : public MotionInterp {
public:
    StateEnum GetState() override { return static_cast<StateEnum>(state.load()); }
    void SetState(StateEnum s) override
    {
        state = static_cast<int>(s);
        ++setStates;
    }
    int SwitchState() override
    {
        ++switches;
        if (const int next = nextState.exchange(-1); next >= 0)
            state = next;
        return state.load();
    }
    double GetVelocity(int) override { return velocity.load(); }
    double GetVelocity() override { return velocity.load(); }
    double GetAcceleration(int) override { return acceleration.load(); }
    double GetAcceleration() override { return acceleration.load(); }
    double GetBacklash(int motor) override { return motor == 0 ? backlashX.load() : 0.0; }
    double GetBacklashValue(int motor) override { return motor == 0 ? backlashValueX.load() : 0.0; }

    std::atomic<int> state{0};
    std::atomic<int> nextState{-1}; // the state the next step moves to
    std::atomic<int> switches{0};
    std::atomic<int> setStates{0};
    std::atomic<double> velocity{0.0};
    std::atomic<double> acceleration{0.0};
    std::atomic<double> backlashX{0.0};
    std::atomic<double> backlashValueX{0.0};
};

} // namespace enginetest
