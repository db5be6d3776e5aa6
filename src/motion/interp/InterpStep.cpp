// The stepping half of the built-in interpolator: one call of Interpolate
// advances the position by one cycle along the planned regions and emits the
// point. Between moves it passes the other commands of the ring to the
// output, ends the run at End, stops at Pause commands, finishes the ramps,
// ends runs of signal-expecting commands and hands back to the look-ahead
// when the plan is used up.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/ControlSteps.h"
#include "motion/interp/InterpGeometry.h"
#include "motion/interp/RingWalk.h"
#include "motion/interp/MoveGeometry.h"
#include "motion/interp/SpindleSteps.h"
#include "motion/lookahead/Blend.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Ctrl;
using MotionCmd::Data;
using namespace InterpGeometry;

double Interpolator_v1::RegionWidth(const Data& c, int r) const
{
    return r < 0 || r > 6 ? 0.0 : MoveGeometry::RegionWidth(c, r);
}

StateEnum Interpolator_v1::PlanUsedUpState() const
{
    switch (phase) {
    case PhaseZeroSpeed: return StateZeroSpeed;
    case PhaseLimit: return StateLimit;
    case PhaseSyncError: return StateSyncFailed;
    default: return StateAnalyze;
    }
}

bool Interpolator_v1::SlotAlreadyRead(int slot) const { return RingWalk(engine).SlotRead(slot); }

// ---------------------------------------------------------------------------
// One step

void Interpolator_v1::FinishRamp(const RingPos& start)
{
    const int n = RingN();
    const bool pauseOptional = settings->pauseOptionalEnabled != 0;
    switch (phase) {
    case PhasePause: {
        AnalyzePause();
        StateEnum next = StatePaused;
        const int j = n > 0 ? (interpPos.index + 1) % n : 0;
        if (interpPos.sub == interpSubCount && interpCmd != nullptr && interpCmd->GetLengthMax() < kTiny &&
            SlotAlreadyRead(j) && readCmd != nullptr) {
            const bool atEnd = readCmd->type == MotionCmd::End;
            const bool atPause = readCmd->type == MotionCmd::Pause && readCmd->IsSpeedZero(pauseOptional);
            if (atEnd || atPause) {
                next = atEnd ? StateFinished : StateStopped;
                // The ramp's last step has not gone out yet: it goes out as
                // the move's point before the command, as at the End that
                // follows a move.
                if (IsMove(interpCmd) && !Emit(interpPos.index, interpCmd))
                    return;
                interpCmd = readCmd;
                interpPos = { j, 0 };
                interpSubCount = SubCountAt(j);
            }
        }
        state = next;
        Emit(interpPos.index, interpCmd);
        break;
    }
    case PhaseStopSoft:
        if (Emit(start.index, interpCmd))
            state = StateStopSoft;
        break;
    default: // the abort ramp
        if (!Emit(start.index, interpCmd))
            break;
        if (interpCmd != nullptr)
            DropUnreadAfter(interpCmd->ringIndex);
        state = interpCmd != nullptr && interpCmd->signalExpected != 0 ? StateSignalExpected : StateSignal;
        break;
    }
}

void Interpolator_v1::Interpolate()
{
    const RingPos start = interpPos;
    handedOver = 0;
    if (IsRampPhase() && velocity < kTiny) {
        FinishRamp(start);
        return;
    }
    bool setUp = false;
    if (phase == PhaseJog) {
        // The jog stepper needs no regions.
    } else if (phase == PhaseMaxSpeed || phase == PhaseMaxSpeedStop) {
        if (nextRegion != 0)
            SetUpMaxSpeedTarget();
    } else if (nextRegion != 0) {
        setUp = true;
        if (!SetUpRegion(start))
            return;
    }
    if (setUp && state == StateInterpolate) {
        CalcRatio(interpCmd);
        MoveGeometry::FollowArcsFrom(*interpCmd, region, position, arcState, velocity, settings->cycleTime, arcFollow);
        if (phase == PhaseSpindleSync && region == 3)
            CheckSpeedMode(interpCmd);
        CalcTimes(interpCmd);
        SetArcRotation();
    }
    if (state != StateInterpolate)
        return;
    if (phase == PhaseJog)
        InterpolateJog();
    else if (phase == PhaseMaxSpeed || phase == PhaseMaxSpeedStop)
        InterpolateMaxSpeed();
    else if (phase == PhaseSpindleSync && region == 3)
        InterpolateSpeedMode4();
    else
        InterpolateNextRegion();
}

bool Interpolator_v1::SetUpRegion(const RingPos& start)
{
    const SettingsData& s = *settings;
    const int n = RingN();
    const bool pauseOptional = s.pauseOptionalEnabled != 0;
    nextRegion = 0;
    regionTime = 0.0;
    if (region != 7 && IsMove(interpCmd))
        while (region < 7 && RegionWidth(*interpCmd, region) <= kTiny)
            ++region;
    if (region != 7 && IsMove(interpCmd))
        return true;

    // The command is finished: take the following ones up to the next move.
    // A move that ran to its end and is followed directly by the next one
    // hands over with a step of the path speed.
    Data* ended = moveEnded != 0 && IsMove(interpCmd) ? interpCmd : nullptr;
    for (int guard = 0; guard <= n + 1; ++guard) {
        region = 0;
        if (IsMove(interpCmd) && SamePos(interpPos, planEnd)) {
            // A move ending the plan that finished without a region end
            // being seen there: the plan is used up all the same.
            state = PlanUsedUpState();
            windowStart = planEnd;
            return false;
        }
        moveEnded = 0;
        if (keptRates.move == interpCmd)
            keptRates = {}; // the move cut under way is done
        if (interpPos.sub != interpSubCount) {
            interpPos.sub += 1;
            interpCmd = CommandAt(interpPos);
        } else {
            interpPos = { n > 0 ? (interpPos.index + 1) % n : 0, 0 };
            interpCmd = RingAt(interpPos.index);
            interpSubCount = SubCountAt(interpPos.index);
            readCount -= 1;
        }
        if (interpCmd == nullptr) {
            state = StateOutputFailed; // the chain of commands is broken
            return false;
        }
        if (signalExpected != 0 && interpCmd->signalExpected == 0) {
            // A run of signal-expecting commands ended without the signal.
            DropUnreadAfter(interpCmd->ringIndex);
            state = StateSignalExpected;
            signalExpected = 0;
            return false;
        }
        signalExpected = interpCmd->signalExpected;
        if (interpCmd->IsMove()) {
            if (ended != nullptr)
                velocity *= PathPlan::HandoverScale(PlanFrame(), *ended, *interpCmd);
            handedOver = velocity > kTiny ? 1 : 0;
            PrepareMove();
            return state == StateInterpolate;
        }
        ended = nullptr;
        if (interpCmd->type == MotionCmd::End) {
            state = StateFinished;
            Data* last = CommandAt(start);
            if (IsMove(last) && PositionUnsent() && !Emit(start.index, last))
                return false;
            Emit(interpPos.index, interpCmd);
            return false;
        }
        if (interpCmd->type == MotionCmd::Pause && interpCmd->IsSpeedZero(pauseOptional)) {
            state = StateStopped;
            if (engine != nullptr) {
                const Ctrl before = engine->ReachPauseCommand();
                if (before == Ctrl::StopSoftBegin || before == Ctrl::StopHardBegin || before == Ctrl::StopHard)
                    state = StateStopHard;
            }
            Emit(interpPos.index, interpCmd);
            return false;
        }
        const bool used = interpPos.index == planEnd.index;
        if (used) {
            state = PlanUsedUpState();
            windowStart = { planEnd.index, 0 };
        }
        if (!Emit(interpPos.index, interpCmd) || used)
            return false;
    }
    state = StateOutputFailed;
    return false;
}

void Interpolator_v1::PrepareMove()
{
    if (settings->motorBacklashType != 0) {
        GetDataBacklash();
        if (state != StateInterpolate)
            return;
    }
    const MotionCmd::MovePayload& m = interpCmd->move;
    for (int g = 0; g < 3; ++g) {
        arcState[3 * g] = m.transitionStart.angleStart[g];
        arcState[3 * g + 1] = m.angleStart;
        arcState[3 * g + 2] = m.transitionEnd.angleStart[g];
    }
    region = 0;
    if (m.regionEnd[0] < kTiny)
        region = 1;
    while (region >= 1 && region <= 6 && RegionWidth(*interpCmd, region) <= kTiny)
        ++region;
}

void Interpolator_v1::SetArcRotation() { MoveGeometry::ArcRotation(*interpCmd, region, arcRotation); }

// ---------------------------------------------------------------------------
// The time plan of a region

void Interpolator_v1::CalcTimes(Data* cmd)
{
    ControlSteps::PlanRegionTimes(*this, *cmd, GetLengthMax(cmd), IsRampPhase(), settings->cycleTime);
}

// ---------------------------------------------------------------------------
// One cycle within the regions

void Interpolator_v1::MoveFor(double time, bool atRegionEnd)
{
    const double rest = dt - time;
    dt = time;
    PositionUpdate(atRegionEnd);
    dt = rest > 0.0 ? rest : 0.0;
}

bool Interpolator_v1::HoldForSpindle()
{
    const int r = std::clamp<int>(region, 0, 6);
    const MotionCmd::MovePayload& m = interpCmd->move;
    if (velocity >= kTiny || m.velocityMax[r] >= kTiny || RegionWidth(*interpCmd, r) * GetLengthMax(interpCmd) <= kTiny) {
        spindleWait = 0;
        return false;
    }
    // Without a speed the region would pass in no time: the axes would jump
    // to its end. A move with a speed of its own never comes here (a zero
    // speed ends the run before it).
    dt = settings->cycleTime;
    nextRegion = 1; // set up again with the speed a new plan gives
    if (m.speedMode != 2 && m.speedMode != 3) {
        state = StateZeroSpeed;
        return true;
    }
    if (!SpindleSteps::Wait(*this, engine, SpindleSteps::kStartWait, settings->cycleTime)) {
        state = StateSyncFailed;
        return true;
    }
    Emit(interpPos.index, interpCmd); // the standing point keeps the output's pace
    return true;
}

void Interpolator_v1::InterpolateNextRegion()
{
    const SettingsData& s = *settings;
    const int r = std::clamp<int>(region, 0, 6);
    const MotionCmd::MovePayload& m = interpCmd->move;
    if (HoldForSpindle())
        return;
    double t = regionTime;
    if (t > kTiny || dt < kTiny)
        dt = s.cycleTime;
    const MoveGeometry::RegionProfile& p = profile;
    for (int k = p.PhaseAt(t);; ++k) {
        acceleration = p.accel[k];
        const double end = p.end[k];
        if (k < p.count - 1) {
            if (t >= end)
                continue;
            if (t + dt < end) {
                PositionUpdate(false);
                t += dt;
                break;
            }
            // The phase ends within this cycle; the next goes on with the rest of it.
            MoveFor(end - t, false);
            t = end;
            continue;
        }
        // The last phase and the region's end.
        if (t <= end && t + dt < end) {
            PositionUpdate(false);
            t += dt;
            break;
        }
        MoveFor(std::max(0.0, end - t), !IsRampPhase());
        t = std::max(t, end);
        if (p.jumpAtEnd)
            velocity = m.velocityEnd[r];
        regionTime = t;
        if (IsRampPhase() && velocity < kTiny)
            return; // the next step finishes the ramp
        const double b = m.regionEnd[r];
        moveEnded = b >= 0.99999999999 ? 1 : 0;
        // The cycle ends here where the region's end uses it up, and where
        // the move ends at a standstill: a move that turns back from a
        // standstill with the rest of the cycle would put the turning
        // point between two output points and step the velocity of the
        // axes that turn by both ramps at once.
        // A move planned to end at a standstill stands there, whatever a cut
        // plan's rounding leaves of the velocity.
        if (moveEnded != 0 && m.velocityEnd[r] < kTiny)
            velocity = 0.0;
        const bool cycleEnds = dt < kTiny || (moveEnded != 0 && velocity < kTiny);
        if (SamePos(interpPos, planEnd) && b >= 0.99999999999 && b <= 1.00000000001) {
            state = PlanUsedUpState();
            windowStart = planEnd;
            if (state != StateAnalyze)
                break;
            if (cycleEnds)
                EndCycle();
            return;
        }
        nextRegion = 1;
        region = r + 1;
        if (cycleEnds)
            EndCycle();
        return; // the next step sets up the region with the rest of the cycle
    }
    regionTime = t;
    Emit(interpPos.index, interpCmd);
}

void Interpolator_v1::EndCycle()
{
    dt = settings->cycleTime;
    if (PositionUnsent())
        Emit(interpPos.index, interpCmd);
}

// ---------------------------------------------------------------------------
// Backlash values of the command

void Interpolator_v1::GetDataBacklash()
{
    if (skipBacklashUpdate != 0) {
        skipBacklashUpdate = 0;
        return;
    }
    std::copy(std::begin(backlashCur), std::end(backlashCur), backlashPrev);
    const double* values = interpCmd->move.transitionEnd.backlashDir;
    bool changed = false;
    for (int i = 0; i < 9; ++i) {
        backlashCur[i] = values[i];
        changed = changed || std::fabs(backlashCur[i] - backlashPrev[i]) > kTiny;
    }
    // The controller compensates: it is told the new state before the move.
    if (settings->motorBacklashType == 1 && changed)
        Emit(interpPos.index, interpCmd, true);
}
