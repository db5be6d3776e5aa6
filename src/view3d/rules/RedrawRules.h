#pragma once
// When a request for a 3D frame draws one: never during motion (the
// position timer drives the frames then), at most one per 100 ms when the
// view's refresh period is above 100 ms, and a request that falls inside
// that interval is not lost: it schedules one trailing frame at the
// interval's end, so the last mouse, hover and selection state is drawn.
#include <cstdint>

namespace Scene {

inline constexpr uint32_t kRedrawIntervalMs = 100;

struct RedrawDecision {
    enum Kind { Ignore, Now, Later } kind = Now;
    uint32_t delayMs = 0; // for Later: when the trailing frame is due
};

// moving: the engine jogs or runs with its interpolator below state 3.
// now and lastFrameStart are millisecond counters (wrapping).
RedrawDecision DecideRedraw(bool moving, int refreshPeriodMs, uint32_t now, uint32_t lastFrameStart);

// The engine's motion test: state 2 (jogging) or 3 (running) with the
// interpolator waiting for its begin record, analysing or interpolating.
bool EngineMoves(int engineState, int interpolatorState);

// A machine or work position that moved: every value set and one of them
// more than 1e-11 away from the last one.
bool PositionMoved(const double (&now)[9], const double (&last)[9]);

} // namespace Scene
