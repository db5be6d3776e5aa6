// The kinematic interpolator's start of a run, per-step dispatcher, control
// and abort words, resume, and its access to the engine's ring.
#include "motion/kin/Interpolator_v2.h"

#include "motion/interp/ControlSteps.h"
#include "motion/interp/RingWalk.h"
#include "motion/interp/SpindleSteps.h"
#include "motion/kin/KinMath.h"
#include "settings/SettingsCopy.h"

#include <algorithm>
#include <cmath>

using namespace KinMath;

using MotionCmd::Ctrl;
using MotionCmd::Data;

Interpolator_v2::Interpolator_v2()
    : settings(&theSettings)
{
    RefreshGeometrySettings();
}

void Interpolator_v2::BindSeams()
{
    // The engine is the ring the look-ahead geometry and the queue read.
    backlash.SetRing(engine);
    backlash.SetSettings(&geometrySettings);
    motorInterp.SetRing(engine);
    motorInterp.SetSettings(settings);
}

void Interpolator_v2::RefreshGeometrySettings()
{
    // On the engine thread while the message thread may write the live
    // record: the copy is taken under the lock of those writes.
    SettingsCopy::Take(geometrySettings, *settings);
    if (!motorInterp.axisSpaceBacklash)
        geometrySettings.motorBacklashType = 0;
    BindSeams();
}

void Interpolator_v2::SetEngine(InterpEngine* link)
{
    engine = link;
    BindSeams();
}

void Interpolator_v2::SetSettings(const SettingsData* source)
{
    settings = source;
    RefreshGeometrySettings();
}

// --- ring access ---------------------------------------------------------

int Interpolator_v2::RingSize() const { return RingWalk(engine).Size(); }

Data* Interpolator_v2::RingEntry(int index) const { return RingWalk(engine).Entry(index); }

Data* Interpolator_v2::EntryAt(RingPos pos) const { return RingWalk(engine).At(pos); }

int Interpolator_v2::SubCountAt(int index) const { return RingWalk(engine).SubCount(index); }

int Interpolator_v2::Unread() const { return RingWalk(engine).Unread(); }

int Interpolator_v2::FreeIndex() const { return RingWalk(engine).FreeIndex(); }

Data* Interpolator_v2::TakeCommand() { return RingWalk(engine).Take(); }

void Interpolator_v2::DropUnreadAfter(int index) { RingWalk(engine).DropUnreadAfter(index); }

bool Interpolator_v2::RingSlotRead(int index) const { return RingWalk(engine).SlotRead(index); }

// --- engine words --------------------------------------------------------

int Interpolator_v2::ControlWord() const { return static_cast<int>(RingWalk(engine).ControlWord()); }

bool Interpolator_v2::MoveControlWord(Ctrl bound, Ctrl value) { return RingWalk(engine).MoveControlWord(bound, value); }

void Interpolator_v2::StopHard() { ControlSteps::StopHard(*this, RingWalk(engine)); }

bool Interpolator_v2::IsSpeedZero(const Data* cmd) const
{
    return cmd != nullptr && cmd->IsSpeedZero(settings->pauseOptionalEnabled != 0);
}

StateEnum Interpolator_v2::SignalState(const Data* cmd) const { return ControlSteps::SignalState(cmd); }

double Interpolator_v2::MaxLength(const Data* cmd) const
{
    return cmd != nullptr && cmd->IsMove() ? cmd->GetLengthMax() : 0.0;
}

// --- start of a run ------------------------------------------------------

void Interpolator_v2::Init(InterpolatorOutputCB cb)
{
    RefreshGeometrySettings();
    const SettingsData& st = *settings;
    outputCB = cb;
    backlash.Init();
    for (int g = 0; g < 3; ++g)
        backlash.blend.tolerance[g] = st.motionBlendTolerance[g];
    motorInterp.Init();
    // The run holds its own reference: the kinematics stays alive while the
    // run converts with it, even when the settings replace it meanwhile.
    kinematics = fixedKinematics != nullptr ? fixedKinematics : AcquireKinematics();
    motorInterp.SetKinematics(kinematics);

    interpSubCount = analyzeSubCount = 0;
    velocity = emittedVelocity = acceleration = dtPrev = 0.0;
    std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
    for (double* v : { axisVelocity, axisAcceleration, axisAccelerationPlanned, axisCentripetal })
        std::fill(v, v + kAxes, 0.0);
    nextRegion = 1;
    rampEnabled = 1;
    skipBacklashUpdate = 0;
    signalExpected = 0;
    dt = st.cycleTime;
    queueCut = false;
    motorPending = 0;
    syncStage = syncStagePrev = 0;
    spindleTurn = 0.0;
    spindleDirection = 1;
    spindleDirectionChanged = 0;
    spindleWait = 0;
    syncFailing = 0;
    tapReturning = false;

    Data* begin = readCmd;
    if (begin == nullptr || begin->type != MotionCmd::Begin) {
        interpCmd = readCmd;
        return;
    }

    for (int i = 0; i < kAxes; ++i) {
        const double v = begin->begin.backlashState[i];
        backlashPrev[i] = backlashOffset[i] = v;
        motorInterp.motorBacklashTarget[i] = motorInterp.motorBacklashPrev[i] = v;
        if (v > kTol)
            backlashPrev[i] = st.motorBacklash[i];
        backlashCur[i] = backlashLimit[i] = backlashPrev[i];
        backlash.offset[i] = backlash.prevOffset[i] = backlashPrev[i];
    }

    const bool byPlanner = st.motorBacklashType == 2;
    double motor[kAxes] = {};
    bool placed = kinematics != nullptr;
    if (!motorInterp.axisSpaceBacklash) {
        for (int i = 0; i < kAxes; ++i)
            position[i] = begin->begin.position[i];
        std::copy(position, position + kAxes, backlash.lastPos);
        placed = placed && kinematics->Inverse(position, motor);
        if (byPlanner)
            for (int i = 0; i < kAxes; ++i)
                motor[i] -= backlashOffset[i];
    } else {
        for (int i = 0; i < kAxes; ++i)
            position[i] = begin->begin.position[i] - (byPlanner ? backlashOffset[i] : 0.0);
        std::copy(position, position + kAxes, backlash.lastPos);
        placed = placed && kinematics->Inverse(position, motor);
    }
    // A start the kinematics cannot place in motor space (no kinematics, a
    // refused or unknown position) would hand the controller a made-up
    // position: the run does not start.
    if (!placed || !AllFinite(motor)) {
        state = StateNoBegin;
        interpCmd = readCmd;
        return;
    }
    std::copy(motor, motor + kAxes, motorPosition);

    feedOverride = st.speedFeedOverride;
    const RingPos start = { begin->ringIndex, 0 };
    windowStart = planEnd = analyzePos = interpPos = lastSentPos = start;
    handedOver = false;
    keptRates = {};
    analyzeLimit = begin->ringIndex;
    backlash.analyzeIndex = begin->ringIndex;

    motorInterp.addInitialPoint(motorPosition, arcState, interpPos, region);
    backlash.CheckMotionLimits(begin, 0);

    state = StateAnalyze;
    phase = 0;
    std::copy(motorPosition, motorPosition + kAxes, sentPosition);
    if (outputCB != nullptr && !outputCB(interpPos.index, begin, motorPosition, false)) {
        state = StateOutputFailed;
        return;
    }
    interpCmd = readCmd;
}

// --- per step ------------------------------------------------------------

int Interpolator_v2::SwitchState()
{
    BindSeams(); // a copy of the object reads its own members
    const Ctrl ctrl = static_cast<Ctrl>(ControlWord());
    ControlSteps::StepByState(
        *this, ctrl, engine, [this]() { return Unread() > 0; }, [this]() { return TakeCommand(); },
        [this]() {
            if (motorPending != 0)
                MotorInterpolate();
            else
                Interpolate();
        });
    if (state > StateInterpolate && state != StateStopped && state != StatePaused) {
        // The run has ended: a kinematics replaced meanwhile may go now.
        kinematics.reset();
        motorInterp.SetKinematics(nullptr);
    }
    return state;
}

bool Interpolator_v2::CheckCtrl(Ctrl ctrl)
{
    const bool hardStop = ctrl == Ctrl::StopHardBegin || ctrl == Ctrl::StopHard;
    bool ok = false;
    switch (state) {
    case StateAnalyze:
        ok = ControlSteps::WhileAnalysing(*this, RingWalk(engine), ctrl, [this](int rampPhase, StateEnum atOnce) {
            if (rampEnabled) {
                phase = rampPhase;
                CalcSpeedPause();
            } else {
                if (atOnce == StatePaused)
                    velocity = 0.0;
                state = atOnce;
            }
        });
        // Nothing is planned in this state, so nothing is planned again.
        if (ok && std::fabs(feedOverride - settings->speedFeedOverride) > kTol)
            feedOverride = settings->speedFeedOverride;
        break;
    case StateInterpolate:
        if (phase == 11) {
            ok = TapControl(ctrl);
            break;
        }
        if (ctrl == Ctrl::PauseBegin || ctrl == Ctrl::StopSoftBegin) {
            const bool pause = ctrl == Ctrl::PauseBegin;
            const bool moved = pause ? MoveControlWord(Ctrl::PauseBegin, Ctrl::Pause)
                                     : MoveControlWord(Ctrl::StopSoftBegin, Ctrl::StopSoft);
            if (moved) {
                phase = pause ? 4 : 5;
                if (CheckMotorInterpolator()) {
                    if (state != StateInterpolate)
                        break; // a point was refused while the interval was finished
                    AnalyzePause();
                    if (rampEnabled) {
                        CalcSpeedPause();
                    } else {
                        velocity = 0.0;
                        state = pause ? StatePaused : StateStopSoft;
                    }
                }
                // A backlash take-up in motor space goes on in the ramp phase.
                UpdateInterpolationStatus();
            }
        } else if (hardStop) {
            StopHard();
        } else if (FollowSpindleSpeed()) {
            // Planned again for the spindle's speed.
        } else if (std::fabs(feedOverride - settings->speedFeedOverride) > kTol) {
            if (phase != 2 && phase != 3 && phase != 6) {
                // Nothing of a ramp or a closing stop is planned again; the
                // new factor takes effect with the next plan.
                feedOverride = settings->speedFeedOverride;
                ok = true;
            } else if (handedOver) {
                // The output has just stepped from one move into the next,
                // with the jump of the axes whose share of the path changes
                // there: a plan from here would ramp in the very next
                // cycle, on top of that jump, which the plan the hand-over
                // was made with kept clear of. It is made a cycle later.
                ok = true;
            } else if (CheckMotorInterpolator()) {
                if (state == StateInterpolate) {
                    feedOverride = settings->speedFeedOverride;
                    AnalyzeSpeedOverride();
                    if (state == StateInterpolate)
                        Interpolate();
                }
            } else {
                ok = true; // waits while a motor backlash move is played
            }
        } else {
            ok = true;
        }
        break;
    case StateStopped:
    case StatePaused:
        ControlSteps::WhileStopped(*this, RingWalk(engine), ctrl);
        break;
    default:
        break;
    }
    const bool nothingAborted = CheckCtrlAbort(engine != nullptr ? static_cast<unsigned int>(engine->GetCtrlAbort()) : 0u);
    return ok && nothingAborted;
}

bool Interpolator_v2::TapControl(Ctrl ctrl)
{
    // A pause or soft stop stops the spindle and waits for the motion to
    // rest; on the way back past the start it waits for the tap's end.
    if (ctrl == Ctrl::StopHardBegin || ctrl == Ctrl::StopHard) {
        StopHard();
        return false;
    }
    if ((ctrl != Ctrl::PauseBegin && ctrl != Ctrl::StopSoftBegin) || tapReturning)
        return true;
    const bool pause = ctrl == Ctrl::PauseBegin;
    if (pause ? MoveControlWord(Ctrl::PauseBegin, Ctrl::Pause) : MoveControlWord(Ctrl::StopSoftBegin, Ctrl::StopSoft)) {
        syncStagePrev = syncStage;
        syncStage = pause ? SpindleSteps::PauseRequested : SpindleSteps::StopRequested;
        if (engine != nullptr)
            engine->SpindleStop();
    }
    return true;
}

bool Interpolator_v2::CheckCtrlAbort(unsigned int abort)
{
    if (phase == 11 && state == StateInterpolate && abort != 0) {
        // A signal during a tap ends it where it stands, the spindle stopped.
        signalExpected = 0;
        if (engine != nullptr)
            engine->SpindleStop();
        if (static_cast<int32_t>(abort) > 0)
            DropUnreadAfter(interpPos.index);
        state = SignalState(interpCmd);
        return false;
    }
    return ControlSteps::AbortWord(
        *this, RingWalk(engine), abort,
        [this]() {
            phase = 9;
            CalcSpeedPause();
        },
        [this]() {
            // The interval in progress is finished first, so that the ramp
            // starts where the output stands; a take-up in motor space goes
            // on in the abort phase.
            if (!CheckMotorInterpolator()) {
                phase = 9;
                UpdateInterpolationStatus();
                return false;
            }
            if (state != StateInterpolate)
                return false;
            AnalyzePause();
            return true;
        });
}

void Interpolator_v2::InitPause()
{
    if (phase == 11 && state == StatePaused) {
        // The tap goes on once its spindle turns again.
        state = StateInterpolate;
        return;
    }
    backlash.InitPause();
    motorInterp.InitPause();
    // The motion goes on from standstill with a whole output step ahead, as
    // at the start of a run: with no time left in the step, the points of
    // the commands at the resumed position (an output, an input wait) would
    // be passed without being sent.
    motorInterp.stepTime = settings->cycleTime;
    // The stepper's first step fills that whole output step too. The rest
    // of a cycle left from the ramp would put every point the stepper makes
    // after the resume between output instants: the output would sample
    // the chords between them, off an arc by a varying part of their sag.
    dt = settings->cycleTime;
    analyzePos = state == StatePaused ? windowStart : interpPos;
    std::fill(std::begin(windowDistance), std::end(windowDistance), 0.0);
    velocity = acceleration = dtPrev = 0.0;
    for (double* v : { axisVelocity, axisAcceleration, axisAccelerationPlanned, axisCentripetal })
        std::fill(v, v + kAxes, 0.0);
    feedOverride = settings->speedFeedOverride;
    nextRegion = 1;
    queueCut = false;
    pauseWithin = PathPlan::Within::Regions;
    startHoldMove = nullptr;

    if (interpCmd == nullptr || !interpCmd->IsMove() || interpCmd->GetLengthMax() < kTol)
        windowStart = analyzePos = interpPos;
    if (state == StateStopped) {
        analyzeLimit = analyzePos.index;
        if (MotionEngineBuffer* ring = Ring(); ring != nullptr && ring->GetSize() > 0)
            ring->SetReadIdx((interpPos.index + 1) % ring->GetSize());
    }
    analyzeSubCount = SubCountAt(analyzePos.index);
    if (state == StatePaused && readCmd != nullptr && readCmd->type == MotionCmd::End) {
        analyzePos = { readCmd->ringIndex, 0 };
        state = StateAnalyze;
        phase = 0;
        Analyze();
    } else {
        state = StateAnalyze;
        phase = 0;
    }
    motorPending = 0;
}
