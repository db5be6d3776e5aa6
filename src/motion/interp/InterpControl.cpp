// Pause, soft and hard stops, aborts and override changes. The control word
// and the abort word are read at every step of the states that move or wait;
// a pause or soft stop decelerates along the rest of the path to standstill,
// a hard stop ends at once, an abort at once or after a ramp. An override
// change cuts the command in progress at the current position and plans the
// rest again.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/ControlSteps.h"
#include "motion/interp/InterpGeometry.h"
#include "motion/interp/RampPlan.h"
#include "motion/interp/RingWalk.h"
#include "motion/interp/MoveGeometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Ctrl;
using MotionCmd::Data;
using namespace InterpGeometry;

bool Interpolator_v1::IsRampPhase() const
{
    return phase == PhasePause || phase == PhaseStopSoft || phase == PhaseAbort;
}

// ---------------------------------------------------------------------------
// The control and abort words

bool Interpolator_v1::CheckCtrl(Ctrl ctrl)
{
    const SettingsData& s = *settings;
    const RingWalk ring(engine);
    const auto accept = [&ring](Ctrl limit, Ctrl value) { return ring.MoveControlWord(limit, value); };
    const auto startRamp = [this](int rampPhase, StateEnum atOnce) {
        if (rampEnabled != 0) {
            phase = planPhase = rampPhase;
            CalcSpeedPause();
        } else {
            state = atOnce;
            if (atOnce == StatePaused)
                velocity = 0.0;
        }
    };
    const bool overrideChanged = std::fabs(feedOverride - s.speedFeedOverride) > kTiny ||
                                 std::fabs(traverseOverride - s.speedTraverseOverride) > kTiny;
    bool go = false;
    switch (state) {
    case StateAnalyze:
        go = ControlSteps::WhileAnalysing(*this, ring, ctrl, startRamp);
        if (go && overrideChanged) {
            // Nothing is planned in this state, so nothing is planned again.
            feedOverride = s.speedFeedOverride;
            traverseOverride = s.speedTraverseOverride;
        }
        break;
    case StateInterpolate:
        if (ctrl == Ctrl::PauseBegin || ctrl == Ctrl::StopSoftBegin) {
            const bool pause = ctrl == Ctrl::PauseBegin;
            if (!(pause ? accept(Ctrl::PauseBegin, Ctrl::Pause) : accept(Ctrl::StopSoftBegin, Ctrl::StopSoft)))
                break;
            if (phase == PhaseJog) {
                go = true; // the jog ramps down on the axes' limits and ends stopped
            } else if (phase == PhaseSpindleSync) {
                syncStagePrev = syncStage;
                syncStage = pause ? 4 : 5;
                if (engine != nullptr)
                    engine->SpindleStop();
                if (region == 3)
                    CheckSpeedMode(interpCmd);
            } else {
                AnalyzePause();
                startRamp(pause ? PhasePause : PhaseStopSoft, pause ? StatePaused : StateStopSoft);
            }
        } else if (ControlSteps::IsHardStop(ctrl)) {
            ControlSteps::StopHard(*this, ring);
        } else {
            const bool speedChanged = CheckSpeedMode(interpCmd);
            // Beside a hand-over the output runs a cycle at constant speed
            // on each side of the jump of the axes whose share of the path
            // changes there. A plan made within the one before the jump
            // would have no hold (what is left of it is less than the
            // cycle a hold needs) and ramp right up to the jump; one made
            // where the move has just ended would cut it there and lose
            // the step of the path speed at the hand-over; one made just
            // past the jump would ramp on top of it. The plan is made once
            // the output is past the hand-over.
            const bool besideHandover = handedOver != 0 || (nextRegion != 0 && moveEnded != 0) ||
                                        WithinHold() == PathPlan::Within::EndHold;
            if (overrideChanged && besideHandover) {
                go = true;
            } else if (overrideChanged) {
                feedOverride = s.speedFeedOverride;
                traverseOverride = s.speedTraverseOverride;
                AnalyzeSpeedOverride();
                if (state == StateInterpolate)
                    Interpolate();
            } else if (speedChanged) {
                if (tRegionEnd > regionTime)
                    dt = s.cycleTime;
                AnalyzeSpeedOverride();
                if (state == StateInterpolate)
                    Interpolate();
            } else {
                go = true;
            }
        }
        break;
    case StateStopped:
    case StatePaused:
        ControlSteps::WhileStopped(*this, ring, ctrl);
        break;
    default:
        break;
    }
    const bool nothingAborted = CheckCtrlAbort(static_cast<unsigned>(ring.AbortWord()));
    return go && nothingAborted;
}

bool Interpolator_v1::CheckCtrlAbort(unsigned abortWord)
{
    return ControlSteps::AbortWord(
        *this, RingWalk(engine), abortWord,
        [this]() {
            phase = planPhase = PhaseAbort;
            CalcSpeedPause();
        },
        [this]() {
            AnalyzePause();
            return true;
        });
}

// ---------------------------------------------------------------------------
// Cutting the command in progress at the current position

void Interpolator_v1::CutAtPosition(bool clearRadius)
{
    moveEnded = 0; // the move goes on from where it is cut
    if (!IsMove(interpCmd))
        return;
    MoveGeometry::CutAtPosition(*interpCmd, region, position, arcState, clearRadius);
    for (int g = 0; g < 3; ++g)
        if (GroupTotal(*interpCmd, g) > kTiny)
            skipBacklashUpdate = 1;
}

PathPlan::Within Interpolator_v1::WithinHold() const
{
    if (!IsMove(interpCmd) || nextRegion != 0 || profile.count < 2)
        return PathPlan::Within::Regions;
    const MotionCmd::MovePayload& m = interpCmd->move;
    // The holds are the first and the last phase of the region's plan, at
    // constant speed.
    const int last = profile.count - 1;
    if (m.holdEnd > 0.0 && region == MoveGeometry::LastRegion(*interpCmd) && profile.accel[last] == 0.0 &&
        regionTime >= profile.end[last - 1])
        return PathPlan::Within::EndHold;
    if (m.holdStart > 0.0 && region == MoveGeometry::FirstRegion(*interpCmd) && profile.accel[0] == 0.0 &&
        regionTime < profile.end[0])
        return PathPlan::Within::StartHold;
    return PathPlan::Within::Regions;
}

void Interpolator_v1::AnalyzePause()
{
    // A plan whose first region is not set up yet (just made, or made again
    // after a resume) stands at the end of the command at the window start,
    // which the output has finished: there is nothing to cut, and the
    // window start is in front of the motion already. Cut and stepped back
    // over, that command would be run again from where the output stands.
    if (region == 7 && nextRegion != 0 && SamePos(interpPos, windowStart)) {
        pauseWithin = PathPlan::Within::Regions;
        startHoldMove = nullptr;
        return;
    }
    // Within a region the point of this cycle has gone out and what is
    // left in dt is a rest already spent: whatever is planned from here
    // starts with a whole cycle. Only at a region's end, where the step
    // emitted nothing, does the rest of the cycle carry over.
    if (nextRegion == 0)
        dt = settings->cycleTime;
    // A pause begun within a cycle at constant speed beside a hand-over
    // keeps it: braking at once would add the ramp to the jump of the axes
    // whose shares of the path change there.
    pauseWithin = WithinHold();
    startHoldMove = nullptr;
    if (pauseWithin == PathPlan::Within::StartHold) {
        startHoldMove = interpCmd;
        startHoldLeft = std::max(0.0, profile.end[0] - regionTime);
    }
    const double holdStart = IsMove(interpCmd) ? interpCmd->move.holdStart : 0.0;
    // The ramp brakes along what the cut leaves of the move at the rates the
    // motion was planned along, as a re-plan after an override change does
    // (the rest of an arc judged anew may get lower rates at its speed, and
    // the ramp would run on past a stop the plan was braking to).
    if (IsMove(interpCmd))
        keptRates = PathPlan::KeepRates(PlanFrame(), *interpCmd);
    CutAtPosition(false);
    if (pauseWithin == PathPlan::Within::StartHold)
        interpCmd->move.holdStart = holdStart;
    const int n = RingN();
    MotionEngineBuffer* ring = engine != nullptr ? engine->Ring() : nullptr;
    if (interpPos.sub > 0) {
        windowStart = { interpPos.index, interpPos.sub - 1 };
    } else if (n > 0) {
        windowStart.index = (interpPos.index - 1 + n) % n;
        readCount += 1;
        const bool freed = ring != nullptr && ring->GetFreeIdx() == interpPos.index;
        windowStart.sub = freed ? 0 : SubCountAt(windowStart.index);
    }
}

void Interpolator_v1::AnalyzeSpeedOverride()
{
    // Only a plan that can be made again from here is cut and re-planned;
    // otherwise the new override takes effect with the next plan (cutting
    // without re-planning would leave regions that no longer fit the move).
    const bool toPlanEnd = planPhase == PhaseStop || planPhase == PhaseEnd;
    const bool toAnalyzed = planPhase == PhaseCoveredTwice || planPhase == PhaseWindowFull;
    if (!toPlanEnd && !toAnalyzed)
        return;
    // As for a pause: within a region the point of this cycle has gone out,
    // and the new plan starts with a whole cycle.
    if (nextRegion == 0)
        dt = settings->cycleTime;
    // The hand-over out of the move is where it was: what the cut leaves of
    // the move's parts (and of their shares of the path) is no ground for
    // a slower one.
    cutHandover = {};
    if (IsMove(interpCmd)) {
        RingPos after = interpPos;
        int subCount = interpSubCount;
        const Data* next = RingWalk(engine).Next(after, subCount);
        cutHandover = { interpCmd, interpCmd->move.velocityEnd[6], interpCmd->move.holdEnd,
                        next != nullptr && next->IsMove() ? next->move.holdStart : 0.0 };
    }
    if (IsMove(interpCmd))
        keptRates = PathPlan::KeepRates(PlanFrame(), *interpCmd);
    CutAtPosition(true);
    const int n = RingN();
    if (!(interpCmd != nullptr && interpCmd->GetLengthMax() > kTiny))
        windowStart = interpPos;
    else if (interpPos.sub > 0)
        windowStart = { interpPos.index, interpPos.sub - 1 };
    else if (n > 0)
        windowStart = { (interpPos.index - 1 + n) % n, SubCountAt((interpPos.index - 1 + n) % n) };
    phase = planPhase;
    if (toAnalyzed)
        CalcSpeed(&windowStart.index, &analyzePos.index);
    else
        CalcSpeed(&windowStart.index, &planEnd.index);
    cutHandover = {};
}

// ---------------------------------------------------------------------------
// The ramp to standstill

void Interpolator_v1::CalcSpeedPause()
{
    MotionEngineBuffer* ring = engine != nullptr ? engine->Ring() : nullptr;
    const bool startFreed = ring != nullptr && windowStart.index == ring->GetFreeIdx();
    // The ramp steps the speed where one move hands over to the next as the
    // stepper does; it starts within a move.
    moveEnded = 0;
    const double holdLeft = startHoldMove != nullptr ? startHoldLeft : -1.0;
    const RampPlan::Walked walked = RampPlan::Walk(PlanFrame(), RingWalk(engine), windowStart, startFreed, nullptr,
                                                   velocity, settings->cycleTime, &PathPlan::HandoverScale,
                                                   pauseWithin, holdLeft);
    pauseWithin = PathPlan::Within::Regions;
    if (!walked.ok) {
        state = StateOutputFailed;
        return;
    }
    rampEnabled = walked.ramps ? 1 : 0;
    RampPlan::Start(*this, walked, startFreed, RingWalk(engine));
}

// ---------------------------------------------------------------------------
// Resume

void Interpolator_v1::InitPause()
{
    const SettingsData& s = *settings;
    const int n = RingN();
    MotionEngineBuffer* ring = engine != nullptr ? engine->Ring() : nullptr;
    backlash.InitPause();
    pauseWithin = PathPlan::Within::Regions;
    startHoldMove = nullptr;
    const bool following = readCmd != nullptr && readCmd->IsMove() && readCmd->move.speedMode == 4;
    if (state == StatePaused) {
        if (!(following && region == 3))
            analyzePos = windowStart;
    } else {
        analyzePos = interpPos;
    }
    std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
    velocity = 0.0;
    acceleration = 0.0;
    dtPrev = 0.0;
    for (double* field : { axisVelocity, axisAcceleration, axisAccelerationPlanned, axisCentripetal })
        std::fill(field, field + 9, 0.0);
    feedOverride = s.speedFeedOverride;
    traverseOverride = s.speedTraverseOverride;
    nextRegion = 1;
    if (!(IsMove(interpCmd) && interpCmd->GetLengthMax() >= kTiny))
        windowStart = analyzePos = interpPos;
    if (state == StateStopped) {
        analyzeLimit = analyzePos.index;
        if (ring != nullptr && n > 0)
            ring->SetReadIdx((interpPos.index + 1) % n);
    }
    analyzeSubCount = SubCountAt(analyzePos.index);
    if (state == StatePaused && readCmd != nullptr && readCmd->type == MotionCmd::End) {
        analyzePos = { readCmd->ringIndex, 0 };
        state = StateAnalyze;
        phase = planPhase = PhaseCollect;
        Analyze();
        return;
    }
    if (following) {
        if (region == 3) {
            state = StateInterpolate;
            nextRegion = 0;
        }
        return;
    }
    state = StateAnalyze;
    phase = planPhase = PhaseCollect;
}
