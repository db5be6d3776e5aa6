#pragma once
// The control and abort words as both interpolators answer them: one
// implementation of the states' rules, with what differs between the two
// (how a ramp to standstill is planned, how the motion in progress is cut
// where the output stands) passed in.
#include "motion/interp/InterpEngine.h"
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/MoveGeometry.h"
#include "motion/interp/RingWalk.h"
#include "interpreter/record/MotionCmd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace ControlSteps {

inline bool IsHardStop(MotionCmd::Ctrl ctrl)
{
    return ctrl == MotionCmd::Ctrl::StopHardBegin || ctrl == MotionCmd::Ctrl::StopHard;
}

template <class Interp>
void StopHard(Interp& ip, const RingWalk& ring)
{
    ring.StopHard();
    ip.state = StateStopHard;
}

inline StateEnum SignalState(const MotionCmd::Data* cmd)
{
    return cmd != nullptr && cmd->signalExpected != 0 ? StateSignalExpected : StateSignal;
}

// While analysing: a pause or soft stop that the control word accepts
// starts its ramp (startRamp(phase, state at once without a ramp)), a hard
// stop ends at once. True when the analysis goes on in this step.
template <class Interp, class StartRamp>
bool WhileAnalysing(Interp& ip, const RingWalk& ring, MotionCmd::Ctrl ctrl, StartRamp startRamp)
{
    using MotionCmd::Ctrl;
    if (ctrl == Ctrl::PauseBegin) {
        if (ring.MoveControlWord(Ctrl::PauseBegin, Ctrl::Pause))
            startRamp(4, StatePaused);
        return false;
    }
    if (ctrl == Ctrl::StopSoftBegin) {
        if (ring.MoveControlWord(Ctrl::StopSoftBegin, Ctrl::StopSoft))
            startRamp(5, StateStopSoft);
        return false;
    }
    if (IsHardStop(ctrl)) {
        StopHard(ip, ring);
        return false;
    }
    return true;
}

// Stopped at a command that needs zero speed, or paused: PauseEnd resumes,
// a soft stop ends there, a hard stop at once.
template <class Interp>
void WhileStopped(Interp& ip, const RingWalk& ring, MotionCmd::Ctrl ctrl)
{
    using MotionCmd::Ctrl;
    if (ctrl == Ctrl::PauseEnd) {
        if (ring.PauseNone())
            ip.InitPause();
    } else if (ctrl == Ctrl::StopSoftBegin) {
        if (ring.MoveControlWord(Ctrl::StopSoftBegin, Ctrl::StopSoft))
            ip.state = StateStopSoft;
    } else if (IsHardStop(ctrl)) {
        StopHard(ip, ring);
    }
}

// The abort word (read as a signed value): below 0 a ramp to standstill
// (startAbortRamp) or, without ramps, a stop at once; above 0 a stop at once
// with every unread command dropped. While interpolating, cutHere() cuts
// the motion where the output stands first and answers whether the abort
// may go on in this step. True when nothing was aborted.
template <class Interp, class StartRamp, class CutHere>
bool AbortWord(Interp& ip, const RingWalk& ring, uint32_t word, StartRamp startAbortRamp, CutHere cutHere)
{
    const int32_t a = static_cast<int32_t>(word);
    if (a != 0)
        ip.signalExpected = 0;
    switch (ip.state) {
    case StateAnalyze:
        if (a == 0)
            return true;
        if (a < 0 && ip.rampEnabled != 0) {
            startAbortRamp();
            return false;
        }
        if (a > 0)
            ring.DropUnreadAfter(ip.windowStart.index);
        ip.state = SignalState(ip.readCmd);
        return false;
    case StateInterpolate:
        if (a == 0)
            return true;
        if (a < 0) {
            if (ip.phase == 9)
                return true; // the abort ramp runs
            if (!cutHere())
                return false;
            if (ip.rampEnabled != 0)
                startAbortRamp();
            else
                ip.state = SignalState(ip.interpCmd);
            return false;
        }
        ring.DropUnreadAfter(ip.interpCmd != nullptr ? ip.interpCmd->ringIndex : ip.interpPos.index);
        ip.state = SignalState(ip.interpCmd);
        return false;
    case StateStopped:
    case StatePaused:
    case StateStopSoft:
    case StateStopHard:
        if (a == 0)
            return true;
        ip.state = StateSignalExpected;
        return false;
    default:
        return false;
    }
}

// One engine step by the interpolator's state: waiting for the Begin
// command of a run (take() takes the next unread command), analysing,
// interpolating (interpolate() makes the step), or stopped at a command or
// paused, where only the control word is answered.
template <class Interp, class Unread, class Take, class Interpolate>
void StepByState(Interp& ip, MotionCmd::Ctrl ctrl, InterpEngine* engine, Unread unread, Take take,
                 Interpolate interpolate)
{
    switch (ip.state) {
    case StateWaitBegin:
        if (engine != nullptr && unread()) {
            ip.readCmd = take();
            if (ip.readCmd != nullptr && ip.readCmd->type == MotionCmd::Begin)
                ip.Init(engine->OutputCallback());
            else if (ip.readCmd != nullptr)
                ip.state = StateNoBegin;
        }
        break;
    case StateAnalyze:
        if (ip.CheckCtrl(ctrl) && ip.AnalyzeNextPoint() && unread())
            ip.ReadNewPoint();
        break;
    case StateInterpolate:
        if (ip.CheckCtrl(ctrl))
            interpolate();
        break;
    case StateStopped:
    case StatePaused:
        ip.CheckCtrl(ctrl);
        break;
    default:
        break;
    }
}

// The time plan of the region the interpolator is in (of a move whose path
// length is pathLength), entered at its velocity, and the trapezoid's times
// it keeps of it. A pause begun within the hold at the start of the move
// (startHoldMove) keeps only the rest of that hold, startHoldLeft, once
// (see MoveGeometry::PlanRegion's holdIn).
template <class Interp>
void PlanRegionTimes(Interp& ip, const MotionCmd::Data& cmd, double pathLength, bool ramp, double cycleTime)
{
    const double holdIn =
        &cmd == ip.startHoldMove && ip.region == MoveGeometry::FirstRegion(cmd) ? ip.startHoldLeft : -1.0;
    ip.startHoldMove = nullptr;
    const int r = std::clamp<int>(ip.region, 0, MotionCmd::kRegionCount - 1);
    ip.profile = MoveGeometry::PlanRegion(cmd, r, MoveGeometry::RegionWidth(cmd, r) * pathLength, ip.velocity, ramp,
                                          cycleTime, holdIn);
    ip.tAccelEnd = ip.profile.tAccelEnd;
    ip.tCruiseEnd = ip.profile.tCruiseEnd;
    ip.tRegionEnd = ip.profile.Duration();
    ip.accelSign = ip.profile.accelSign;
    ip.velocity = ip.profile.velocity;
}

} // namespace ControlSteps
