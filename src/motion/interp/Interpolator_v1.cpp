// State, start of a run, the per-step dispatcher and the walking of ring
// positions of the built-in interpolator.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/ControlSteps.h"
#include "motion/interp/RingWalk.h"

#include "motion/interp/InterpGeometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

// Points settings at the global theSettings, so it can be dereferenced before SetSettings is
// called; engine stays null until SetEngine.
Interpolator_v1::Interpolator_v1() : settings(&theSettings) {}

// The look-ahead in backlash walks the same ring, so both pointers have to change together.
void Interpolator_v1::SetEngine(InterpEngine* value)
{
    engine = value;
    backlash.SetRing(value);
}

// Only the pointer is kept: source must not be null and must outlive its use here. Init copies the
// blend tolerances and speed overrides out of it, so a later change to those does not reach the
// copies by itself.
void Interpolator_v1::SetSettings(const SettingsData* source)
{
    settings = source;
    backlash.SetSettings(source);
}

// ---------------------------------------------------------------------------
// Ring access

int Interpolator_v1::RingN() const { return RingWalk(engine).Size(); }

Data* Interpolator_v1::RingAt(int index) const { return RingWalk(engine).Entry(index); }

Data* Interpolator_v1::CommandAt(const RingPos& pos) const { return RingWalk(engine).At(pos); }

int Interpolator_v1::SubCountAt(int index) const { return RingWalk(engine).SubCount(index); }

// readCount goes up here and down when SetUpRegion steps to the next ring slot, so it tells how
// far reading is ahead of interpolation. An empty take leaves it alone.
Data* Interpolator_v1::TakeCommand()
{
    Data* cmd = RingWalk(engine).Take();
    if (cmd != nullptr)
        ++readCount;
    return cmd;
}

void Interpolator_v1::DropUnreadAfter(int slot) { RingWalk(engine).DropUnreadAfter(slot); }

bool Interpolator_v1::Emit(int ringIndex, Data* cmd, bool backlashOnly)
{
    // Recorded before the callback runs, and even without one, so PositionUnsent does not ask for
    // the same point twice. A backlash-only call is left out because the move's point still has to
    // follow.
    if (!backlashOnly && cmd != nullptr && (cmd->IsMove() || cmd->type == MotionCmd::Begin))
        std::copy(std::begin(position), std::end(position), sentPosition);
    if (outputCB == nullptr)
        return true;
    if (outputCB(ringIndex, cmd, position, backlashOnly))
        return true;
    // Callers must return on false without setting state again, or the failure would be lost.
    state = StateOutputFailed;
    return false;
}

bool Interpolator_v1::PositionUnsent() const
{
    // Exact comparison is enough, since sentPosition is a plain copy of position.
    return !std::equal(std::begin(position), std::end(position), std::begin(sentPosition));
}

// ---------------------------------------------------------------------------
// Start of a run

void Interpolator_v1::SetNewPoint(Data* cmd)
{
    ++readCount;
    readCmd = cmd;
}

// Expects readCmd to hold the Begin command already. With anything else the counters and speeds
// are reset, but state, phase, position and the ring positions keep their old values.
void Interpolator_v1::Init(InterpolatorOutputCB cb)
{
    const SettingsData& s = *settings;
    outputCB = cb;
    backlash.Init();
    for (int g = 0; g < 3; ++g)
        backlash.blend.tolerance[g] = s.motionBlendTolerance[g];

    // Equal to the sub index 0 of the start position, so the first SetUpRegion leaves the Begin
    // command for the next ring slot.
    interpSubCount = 0;
    analyzeSubCount = 0;
    velocity = 0.0;
    acceleration = 0.0;
    dtPrev = 0.0;
    jogSpeed = 0.0;
    jogBits = 0;
    syncStage = 0;
    syncStagePrev = 0;
    spindleTurn = 0.0;
    spindleDirectionChanged = 0;
    spindleWait = 0;
    syncFailing = 0;
    std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
    for (double* field : { axisVelocity, axisAcceleration, axisAccelerationPlanned, axisCentripetal, jogDirection,
                           jogVelocity, syncStart })
        std::fill(field, field + 9, 0.0);
    spindleDirection = 1;

    nextRegion = 1;
    rampEnabled = 1;
    skipBacklashUpdate = 0;
    signalExpected = 0;
    readCount = 0;
    groupInLength[0] = 1;
    groupInLength[1] = 0;
    groupInLength[2] = 1;
    dt = s.cycleTime;

    if (readCmd != nullptr && readCmd->type == MotionCmd::Begin) {
        const MotionCmd::BeginPayload& b = readCmd->begin;
        for (int i = 0; i < 9; ++i) {
            backlashPrev[i] = b.backlashState[i];
            backlashOffset[i] = b.backlashState[i];
            // A state of 0.01 with a motorBacklash of 0.02 gives backlashPrev 0.02, while
            // backlashOffset keeps 0.01; zero or negative states stay as given.
            if (b.backlashState[i] > 1e-11)
                backlashPrev[i] = s.motorBacklash[i];
            backlashCur[i] = backlashPrev[i];
            backlashLimit[i] = backlashPrev[i];
            backlash.offset[i] = backlashPrev[i];
            backlash.prevOffset[i] = backlashPrev[i];
            // For type 2 the raw offset comes off: 10.0 with a state of 0.01 starts at 9.99.
            position[i] = b.position[i] - (s.motorBacklashType == 2 ? backlashOffset[i] : 0.0);
            backlash.lastPos[i] = position[i];
        }
        feedOverride = s.speedFeedOverride;
        traverseOverride = s.speedTraverseOverride;
        keptRates = {};
        handedOver = 0;
        const RingPos start{ readCmd->ringIndex, 0 };
        // Everything starts at the Begin slot, so the planning window is empty.
        windowStart = planEnd = analyzePos = interpPos = start;
        analyzeLimit = readCmd->ringIndex;
        backlash.analyzeIndex = readCmd->ringIndex;
        backlash.CheckMotionLimits(readCmd, 0);
        backlash.CheckMotionLimits(readCmd, 1);
        backlash.maxSpeedMode = maxSpeedMode != 0;
        // Set before Emit, which overwrites it with StateOutputFailed on refusal.
        state = StateAnalyze;
        phase = planPhase = PhaseCollect;
        if (!Emit(readCmd->ringIndex, readCmd))
            return;
    }
    interpCmd = readCmd;
}

// ---------------------------------------------------------------------------
// One engine step

int Interpolator_v1::SwitchState()
{
    const MotionCmd::Ctrl ctrl = engine != nullptr ? engine->GetCtrl() : MotionCmd::Ctrl::NoRequest;
    MotionEngineBuffer* ring = engine != nullptr ? engine->Ring() : nullptr;
    ControlSteps::StepByState(
        *this, ctrl, engine, [ring]() { return ring != nullptr && ring->GetUnread() > 0; },
        [this]() { return TakeCommand(); }, [this]() { Interpolate(); });
    // Read after the step, as the callbacks may change it.
    return state;
}

// pos must be the address of the first member of a whole RingPos, not of a lone int.
void Interpolator_v1::ReadNextPoint(Data*& cmd, int* pos, int& subCount)
{
    // A RingPos and its first member are interconvertible.
    cmd = RingWalk(engine).Next(*reinterpret_cast<RingPos*>(pos), subCount);
}

void Interpolator_v1::CheckEndPoint()
{
    if (readCmd == nullptr)
        return;
    if (readCmd->type == MotionCmd::End || readCmd->type == MotionCmd::Jog ||
        readCmd->IsSpeedZero(settings->pauseOptionalEnabled != 0)) {
        // Position and limit name the same slot, so the analysis is asked for this command alone,
        // without waiting for a later one.
        analyzePos = { readCmd->ringIndex, 0 };
        analyzeLimit = readCmd->ringIndex;
        Analyze();
    }
}
