// Look-ahead planning of the built-in interpolator: commands are taken from
// the ring one at a time, shaped and checked by the look-ahead geometry, and
// analysed in a window that begins at windowStart. When the machine must stop
// at a command, when the commands analysed give room enough to brake, or
// when the window is full, a backward pass over the window (CalcSpeed) fixes
// the highest velocity at the end of every region of every move.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/MoveGeometry.h"
#include "motion/interp/RampPlan.h"
#include "motion/interp/RingWalk.h"
#include "motion/interp/SpindleSteps.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

namespace {

// A move synchronised with the spindle (a thread, a rigid tap): it starts
// and ends at a standstill.
bool IsThread(const Data& c) { return c.IsMove() && (c.move.speedMode == 3 || c.move.speedMode == 4); }

bool IsErrorPhase(int phase)
{
    return phase == PhaseLimit || phase == PhaseZeroSpeed || phase == PhaseSpindleSync || phase == PhaseSyncError ||
           phase == PhaseMaxSpeedStop;
}

} // namespace

// ---------------------------------------------------------------------------
// Lengths

void Interpolator_v1::CalcTotalDistance(const Data* cmd, double* out) const
{
    for (int g = 0; g < 3; ++g)
        out[g] = IsMove(cmd) ? GroupTotal(*cmd, g) : 0.0;
}

double Interpolator_v1::GetLengthMax(const Data* cmd) const { return cmd != nullptr ? PlanFrame().PathLength(*cmd) : 0.0; }

void Interpolator_v1::CalcMinDistance(Data* cmd, double* out)
{
    PathPlan::BrakingDistance(PlanFrame(), *cmd, out, velocity);
}

// ---------------------------------------------------------------------------
// Taking a command into the look-ahead

bool Interpolator_v1::CheckSpeedMode(Data* cmd)
{
    if (!IsMove(cmd))
        return false;
    MotionCmd::MovePayload& m = cmd->move;
    const double rpm = engine != nullptr ? engine->GetSpindleRPM() : 0.0;
    if (state == StateAnalyze) {
        switch (m.speedMode) {
        case 1:
            m.speed = cmd->GetLengthMax() * m.speedValue / 60.0;
            break;
        case 2:
        case 3:
            m.speed = std::fabs(rpm) * m.speedValue / 60.0;
            break;
        case 4:
            SpindleSteps::SpeedFromSpindle(*this, m, rpm, false);
            break;
        default:
            break;
        }
        return false;
    }
    if (state != StateInterpolate)
        return false;
    if (m.speedMode == 2 || m.speedMode == 3) {
        const double speed = std::fabs(rpm) * m.speedValue / 60.0;
        if (std::fabs(m.speed - speed) > kTiny) {
            m.speed = speed;
            return true;
        }
    } else if (m.speedMode == 4 && region == 3) {
        SpindleSteps::SpeedFromSpindle(*this, m, rpm, true);
    }
    return false;
}

void Interpolator_v1::PlanToStandstill(int errorPhase, int errorState)
{
    phase = errorPhase;
    if (SamePos(planEnd, windowStart))
        state = static_cast<StateEnum>(errorState);
    else
        CalcSpeed(&windowStart.index, &planEnd.index);
}

void Interpolator_v1::ReadNewPoint()
{
    readCmd = TakeCommand();
    if (readCmd == nullptr)
        return;
    CheckSpeedMode(readCmd);
    if (readCmd->IsMove() && readCmd->move.speedMode == 4) {
        AnalyzeSpeedMode4();
        return;
    }
    backlash.limitReached = false;
    backlash.limitPos = { readCmd->ringIndex, 0 };
    backlash.CheckMotionLimits(readCmd, 0);
    analyzeLimit = backlash.Analyze(readCmd);

    const SettingsData& s = *settings;
    if (readCmd->IsMove() && readCmd->GetLengthMax() > kTiny && !(readCmd->move.speed >= kTiny)) {
        if (readCmd->move.speedMode == 0) {
            // Stop first at the end of what is already analysed.
            planEnd = analyzePos;
            PlanToStandstill(PhaseZeroSpeed, StateZeroSpeed);
            return;
        }
        // The speed comes from the spindle once the machine stands before
        // the move; a move that a limit cuts is never begun without it (the
        // cut move has no speed to run to the limit with): the machine stops
        // before it.
        if (!backlash.limitReached) {
            CheckEndPoint();
            return;
        }
        const int n = RingN();
        backlash.limitPos = { n > 0 ? (readCmd->ringIndex - 1 + n) % n : readCmd->ringIndex, 0 };
    }
    if (readCmd->IsMove() && readCmd->move.speedMode == 3) {
        bool tooFast = s.motionMaxSpeed > kTiny && readCmd->move.speed > s.motionMaxSpeed;
        for (int i = 0; i < 9; ++i)
            tooFast = tooFast || (s.motorMaxSpeed[i] > kTiny &&
                                  std::fabs(readCmd->move.speed * jogDirection[i]) > s.motorMaxSpeed[i]);
        if (tooFast) {
            PlanToStandstill(PhaseSyncError, StateSyncFailed);
            return;
        }
        // Otherwise like any move: a limit clip still stops the machine.
    }
    if (!backlash.limitReached) {
        CheckEndPoint();
        return;
    }
    // The machine must stop where the limit cut the motion.
    Data* stopAt = RingAt(backlash.limitPos.index);
    backlash.limitPos.sub = stopAt != nullptr ? stopAt->DataExCount() : 0;
    if (stopAt != nullptr) {
        if (stopAt->DataExCount() > 0)
            stopAt = stopAt->DataEx(stopAt->DataExCount() - 1);
        readCmd = stopAt;
        if (stopAt->IsMove())
            stopAt->move.stopAtEnd = 1;
    }
    planEnd = backlash.limitPos;
    PlanToStandstill(PhaseLimit, StateLimit);
}

// ---------------------------------------------------------------------------
// Analysis

bool Interpolator_v1::AnalyzeNextPoint()
{
    const int n = RingN();
    if (n <= 0 || analyzePos.index == analyzeLimit)
        return true;
    const int next = (analyzePos.index + 1) % n;
    Data* cmd = RingAt(next);
    if (cmd == nullptr)
        return true;
    analyzePos = { next, 0 };
    readCmd = cmd;
    interpSubCount = cmd->DataExCount();
    analyzeSubCount = cmd->DataExCount();
    Analyze();
    return false;
}

void Interpolator_v1::Analyze()
{
    if (readCmd == nullptr)
        return;
    const SettingsData& s = *settings;
    const int n = RingN();
    state = StateAnalyze;
    const auto stopWith = [this](int value) { phase = maxSpeedMode != 0 ? PhaseMaxSpeedStop : value; };
    const bool pauseOptional = s.pauseOptionalEnabled != 0;
    Data& c = *readCmd;

    switch (c.type) {
    case MotionCmd::End:
        stopWith(PhaseEnd);
        break;
    case MotionCmd::MoveTraverse:
        stopWith(PhaseStop);
        break;
    case MotionCmd::MoveLine:
    case MotionCmd::MoveArc:
        if (c.move.speedMode == 4) {
            phase = PhaseSpindleSync;
            bool tooFast = s.motionMaxSpeed > kTiny && c.move.speed > s.motionMaxSpeed;
            for (int i = 0; i < 9; ++i)
                tooFast = tooFast ||
                          (s.motorMaxSpeed[i] > kTiny && std::fabs(c.move.speed * jogDirection[i]) > s.motorMaxSpeed[i]);
            if (tooFast) {
                phase = PhaseSyncError;
                state = StateSyncFailed;
            }
            for (int i = 0; i < 9; ++i)
                syncStart[i] = position[i] + backlashCur[i];
            spindleTurn = 0.0;
            spindleWait = 0;
            syncFailing = 0;
        } else if (!c.IsSpeedZero(pauseOptional)) {
            if (c.GetLengthMax() > kTiny && maxSpeedMode == 0) {
                for (int g = 0; g < 3; ++g)
                    if (c.move.angleToNext[g] > s.motionJoinAngle[g] + kJoinMargin) {
                        phase = PhaseStop;
                        break;
                    }
            }
            for (int g = 0; g < 3; ++g)
                windowDistance[g] += GroupTotal(c, g);
        }
        break;
    case MotionCmd::Jog:
        phase = PhaseJog;
        // The jog is the command in progress before anything is emitted for
        // it (a backlash report of its first direction goes with it).
        interpCmd = readCmd;
        interpPos = { c.ringIndex, 0 };
        std::fill(std::begin(jogVelocity), std::end(jogVelocity), 0.0);
        jogSpeed = 0.0;
        jogBits = engine != nullptr ? engine->GetJogDir(jogSpeed) : 0;
        GetJogDirection(static_cast<unsigned>(jogBits));
        CheckJogSpeed();
        break;
    default:
        if (c.IsSpeedZero(pauseOptional))
            stopWith(PhaseStop);
        break;
    }

    // Never plan more than half the ring ahead.
    if (n > 0 && c.ringIndex == (windowStart.index + n - n / 2) % n)
        stopWith(PhaseStop);

    const auto maxSpeedStart = [this, n]() {
        interpPos = windowStart;
        interpCmd = RingAt(interpPos.index);
        interpSubCount = SubCountAt(interpPos.index);
        ReadNextPoint(readCmd, &interpPos.index, interpSubCount);
        nextRegion = 1;
        phase = PhaseMaxSpeed;
        state = StateInterpolate;
        (void)n;
    };

    double need[3];
    switch (phase) {
    case PhaseCollect:
        if (!(c.GetLengthMax() > 0.0))
            return;
        CalcMinDistance(&c, need);
        if (need[0] <= windowDistance[0] && need[1] <= windowDistance[1] && need[2] <= windowDistance[2]) {
            phase = PhaseCovered;
            planEnd = analyzePos;
            std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
        }
        break;
    case PhaseCovered:
        if (!(c.GetLengthMax() > 0.0))
            return;
        CalcMinDistance(&c, need);
        if (need[0] <= windowDistance[0] && need[1] <= windowDistance[1] && need[2] <= windowDistance[2]) {
            if (maxSpeedMode == 0) {
                phase = PhaseCoveredTwice;
                CalcSpeed(&windowStart.index, &analyzePos.index);
            } else {
                maxSpeedStart();
            }
            return;
        }
        break;
    case PhaseStop:
    case PhaseEnd:
    case PhaseMaxSpeedStop:
        std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
        planEnd = analyzePos;
        CalcSpeed(&windowStart.index, &planEnd.index);
        return;
    case PhaseJog:
        planEnd = analyzePos;
        state = StateInterpolate;
        return;
    case PhaseSpindleSync:
        planEnd = analyzePos;
        c.move.speed = s.speedTraverse / 60.0;
        CalcSpeed(&windowStart.index, &planEnd.index);
        return;
    default:
        return;
    }

    // The window rule: at readAhead - 1 commands plan, and advance half a window.
    if (n <= 0 || (analyzePos.index - windowStart.index + n) % n < s.readAhead - 1)
        return;
    std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
    planEnd = { (windowStart.index + s.readAhead / 2) % n, 0 };
    if (maxSpeedMode == 0) {
        phase = PhaseWindowFull;
        CalcSpeed(&windowStart.index, &analyzePos.index);
    } else {
        maxSpeedStart();
    }
}

// ---------------------------------------------------------------------------
// The backward pass


// The highest velocity at the end of c from which next can still be entered:
// next must reach the end velocity of its first region within that region,
// and every group must be able to follow.
namespace {
// How much faster holds must let a hand-over go to be used.
constexpr double kHoldGain = 1.02;
} // namespace

double Interpolator_v1::JunctionVelocity(Data& c, Data& next, bool adjacent)
{
    const SettingsData& s = *settings;
    const double lpc = GetLengthMax(&c);
    const double lpn = GetLengthMax(&next);
    // next starts at k times the speed c ends with (only where nothing lies between them).
    const double k = adjacent ? PathPlan::HandoverScale(PlanFrame(), c, next) : 1.0;
    // The end velocity with next entered from `reach` and the hand-over
    // limit `handover`.
    const auto endFrom = [&](double reach, double handover) {
        double end = reach;
        for (int g = 0; g < 3; ++g) {
            const double tc = GroupTotal(c, g);
            const double tn = GroupTotal(next, g);
            const double fc = lpc > 0.0 ? tc / lpc : 0.0;
            const double fn = lpn > 0.0 ? tn / lpn : 0.0;
            if (groupInLength[g] != 0) {
                // A group that starts or stops at the hand-over (a quill or
                // a W axis beside XYZ) jumps from or to rest there: the
                // hand-over limit keeps that jump within its axes' limits,
                // it need not stop the path.
                if (fc > kTiny && fn > kTiny)
                    end = std::min(end, fn * reach / fc);
            } else if (tn > kTiny && tc < kTiny) {
                // A rotary group starts moving in next: its first step may not
                // exceed the group's deceleration limit.
                double k = 1.0;
                for (int j = 0; j < 3; ++j)
                    if (std::fabs(next.move.ratio[3 * g + j]) > kTiny)
                        k = std::max(k, s.motorStepsPerUnit[3 * g + j]);
                if (fn > kTiny && end > kTiny) {
                    const double t = std::max(s.cycleTime, 1.0 / (fn * end * k));
                    double limits[9];
                    CalcMaxDeceleration(&next, limits);
                    const double d = limits[3 * g + 2];
                    if (d > kTiny && fn * end / t > d)
                        end = d * t / fn;
                }
            } else if (tn < kTiny && tc > kTiny && fc > kTiny) {
                // The group stops after c: within one cycle at its deceleration limit.
                double limits[9];
                CalcMaxDeceleration(&c, limits);
                const double d = limits[3 * g + 2];
                if (d > kTiny && fc * end / s.cycleTime > d)
                    end = d * s.cycleTime / fc;
            }
        }
        return std::min({ end, handover, next.move.velocityMax[0] / k, c.move.velocityMax[6] });
    };
    const PathPlan::Handover h = PathPlan::HandoverLimits(PlanFrame(), c, next, k);
    const double plain = endFrom(PathPlan::EntryReach(next, lpn, 0.0) / k, h.limit);
    double held = 0.0;
    if (h.held > 0.0)
        held = endFrom(PathPlan::EntryReach(next, lpn, k * h.held * s.cycleTime) / k, h.held);
    // The holds cost a cycle's ramps on both sides: only where they let the
    // hand-over go clearly faster.
    const bool hold = held > plain * kHoldGain;
    SetHolds(c, next, hold ? h.held : 0.0, k);
    return hold ? held : plain;
}

double Interpolator_v1::CutHandover::Keep(Data& c, Data& next, double end, double k, double nextLength,
                                          double holdDistance, double cycleTime) const
{
    const double reach = PathPlan::EntryReach(next, nextLength, holdDistance);
    const double kept = std::min({ speed, reach / k, next.move.velocityMax[0] / k, c.move.velocityMax[6] });
    if (!(kept > end))
        return end;
    c.move.holdEnd = holdEnd;
    if (next.move.holdStart != nextHoldStart) {
        next.move.holdStart = nextHoldStart;
        PathPlan::BackwardRegions(next, nextLength, cycleTime);
    }
    return kept;
}

double Interpolator_v1::KeepCutHandover(Data& c, Data& next, double end, bool adjacent)
{
    const double k = adjacent ? PathPlan::HandoverScale(PlanFrame(), c, next) : 1.0;
    const double dt = settings->cycleTime;
    return cutHandover.Keep(c, next, end, k, GetLengthMax(&next), k * cutHandover.nextHoldStart * dt, dt);
}

void Interpolator_v1::SetHolds(Data& c, Data& next, double speed, double scale)
{
    c.move.holdEnd = speed;
    if (next.move.holdStart != speed * scale) {
        next.move.holdStart = speed * scale;
        // next's backward pass sees its new hold.
        PathPlan::BackwardRegions(next, GetLengthMax(&next), settings->cycleTime);
    }
}

void Interpolator_v1::CalcSpeed(int* fromIndex, int* toIndex)
{
    const RingPos from = *reinterpret_cast<RingPos*>(fromIndex);
    const RingPos to = *reinterpret_cast<RingPos*>(toIndex);
    if (!(velocity > kTiny) || phase == PhaseSpindleSync) {
        PlanWindow(from, to, nullptr);
        return;
    }
    // Planned while the motion goes on: the plan ahead brakes from the speed
    // it has, however the limits changed since the plan it follows was made.
    MotionEngineBuffer* ring = engine != nullptr ? engine->Ring() : nullptr;
    const bool startFreed = ring != nullptr && from.index == ring->GetFreeIdx();
    const Data* ended = moveEnded != 0 && !startFreed ? CommandAt(from) : nullptr;
    const RampPlan::Walked raised = RampPlan::RaiseToBraking(PlanFrame(), RingWalk(engine), from, startFreed,
                                                             IsMove(ended) ? ended : nullptr, velocity,
                                                             settings->cycleTime, &PathPlan::HandoverScale);
    PlanWindow(from, to, &raised.end);
    RampPlan::LowerRaisedLimits(PlanFrame(), RingWalk(engine), from, startFreed, raised.end);
}

void Interpolator_v1::PlanWindow(const RingPos from, const RingPos to, const RingPos* limitsKept)
{
    const SettingsData& s = *settings;
    const int n = RingN();
    const bool pauseOptional = s.pauseOptionalEnabled != 0;
    interpPos = to;
    Data* c = CommandAt(interpPos);
    Data* next = nullptr;
    bool first = true;
    // The walk visits each slot once at most, whatever the positions hold.
    int slotsLeft = n;
    bool adjacent = true; // nothing but moves between c and next
    // From limitsKept back to the window start the region limits are those
    // set already (RampPlan::RaiseToBraking).
    bool keep = false;
    while (!SamePos(interpPos, from)) {
        if (c != nullptr && !IsMove(c))
            adjacent = false;
        keep = keep || (limitsKept != nullptr && SamePos(interpPos, *limitsKept));
        if (IsMove(c)) {
            if (!keep)
                rampEnabled = PathPlan::RegionLimits(PlanFrame(), *c) ? 1 : 0;
            MotionCmd::MovePayload& m = c->move;
            double end = 0.0;
            bool held = false; // the hand-over's holds are set
            bool sharp = false;
            for (int g = 0; g < 3 && maxSpeedMode == 0; ++g)
                sharp = sharp || m.angleToNext[g] > s.motionJoinAngle[g] + kJoinMargin;
            if (first) {
                // The window ends at a standstill even where the path goes
                // on: interpolation stops short of its end, at a point from
                // which the machine can still stop within what is analysed,
                // and the next plan takes over from there.
                first = false;
                end = 0.0;
            } else if (c->IsSpeedZero(pauseOptional) || sharp || next == nullptr || IsThread(*c) || IsThread(*next)) {
                end = 0.0;
            } else if (m.decelerationMax[6] > kTiny) {
                end = JunctionVelocity(*c, *next, adjacent);
                held = true;
                if (c == cutHandover.move)
                    end = KeepCutHandover(*c, *next, end, adjacent);
            } else {
                const double k = adjacent ? PathPlan::HandoverScale(PlanFrame(), *c, *next) : 1.0;
                end = std::min(next->move.velocityMax[0] / k, PathPlan::HandoverLimits(PlanFrame(), *c, *next, k).limit);
            }
            if (!held && next != nullptr)
                SetHolds(*c, *next, 0.0);
            else if (!held)
                m.holdEnd = 0.0;
            m.velocityEnd[6] = end;
            PathPlan::BackwardRegions(*c, GetLengthMax(c), s.cycleTime);
            next = c;
            interpCmd = c;
            adjacent = true;
        }
        // One entry back.
        if (interpPos.sub == 0 && (--slotsLeft < 0 || n <= 0))
            break;
        c = RingWalk(engine).Back(interpPos);
    }
    interpPos = from;
    planPhase = phase;
    if (!IsErrorPhase(phase))
        phase = PhaseCollect;
    state = StateInterpolate;
    planReady = 1;
    nextRegion = 1;
    region = 7;
    interpCmd = RingAt(interpPos.index);
    interpSubCount = SubCountAt(interpPos.index);
    if (phase == PhaseMaxSpeedStop)
        ReadNextPoint(readCmd, &interpPos.index, interpSubCount);
}
