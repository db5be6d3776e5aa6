#pragma once
// The kinematic interpolator. It reads the engine's command ring, plans the
// path in axis space with the look-ahead geometry (backlash, blending,
// limits) and the velocity plan the built-in interpolator makes (every
// axis's own limits, every group counted in the path length), steps the plan once per engine
// step, converts every point through the kinematics into motor coordinates
// and queues it in its motor-space queue, which enforces the motors' own
// limits and paces the output. The points that leave the queue go to the
// output callback as motor positions.
//
// Two halves alternate: while motorPending is clear the stepper fills the
// queue along the plan (one cycle of path time per step); once the plan is
// used up, a ramp has reached standstill or a stop is reached, the queue is
// played out, one output point per step, and the run goes on from the point
// the output reached.
//
// The object is one flat block of about 25 MB (the motor queue); its owner
// allocates it once, on the heap. Engine thread only.
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/PathPlan.h"
#include "motion/kin/MotorInterpolator.h"
#include "motion/lookahead/Backlash.h"

#include <cstdint>

class Interpolator_v2 {
public:
    // The part of an arc's curve speed (where the centripetal acceleration
    // takes all the axes allow) the plan runs it up to.
    static constexpr double kArcCurveTop = 0.99;
    // How much larger than planned a hand-over counts the ramps beside it.
    static constexpr double kHandoverCare = 1.05;
    // How much faster the holds beside a hand-over must let it go to be used.
    static constexpr double kHoldGain = 1.02;

    Interpolator_v2();

    // Start of a run whose Begin command is in readCmd.
    void Init(InterpolatorOutputCB cb);
    void SetNewPoint(MotionCmd::Data* cmd) { readCmd = cmd; }
    // One engine step; the state after it.
    int SwitchState();
    bool CheckCtrl(MotionCmd::Ctrl ctrl);
    bool CheckCtrlAbort(unsigned int abort);
    // The control word while a rigid tap runs.
    bool TapControl(MotionCmd::Ctrl ctrl);
    void InitPause();

    // Stepping into motor space.
    void Interpolate();
    void CalcTimes(MotionCmd::Data* cmd);
    void InterpolateNextRegion();
    void PositionUpdate(bool atRegionEnd);
    void CalcRadius(MotionCmd::Data* cmd);
    void CalcRatio(MotionCmd::Data* cmd);

    // Look-ahead and velocity plan.
    bool AnalyzeNextPoint();
    void ReadNewPoint();
    void CheckEndPoint();
    void Analyze();
    void CalcMinDistance(MotionCmd::Data* cmd, double* dist);
    void CalcMaxVelocity(MotionCmd::Data* cmd, double* lim);
    void CalcMaxVelocityRegions(MotionCmd::Data* cmd);
    // Plans the window after `from` up to and including `to`.
    void CalcSpeed(RingPos from, RingPos to);
    void CalcSpeedPause();
    void AnalyzePause();
    void AnalyzeSpeedOverride();
    static void CalcTotalDistance(const MotionCmd::Data* cmd, double* out);
    static void CalcRegions(MotionCmd::Data* cmd);

    // Motor-space output.
    void MotorInterpolate();
    void SendPosition(bool more);
    void MotionUpdate();
    void MotorInterpolatorUpdatePoint();
    void GetDataBacklash();
    void GetDataBacklashMotors();
    void UpdateInterpolationStatus();
    bool CheckMotorInterpolator();

    // Where the engine, the settings and the kinematics come from. Without
    // an engine no command is taken and the control words read as 0; without
    // an explicit kinematics each run takes the current one and holds it.
    void SetEngine(InterpEngine* link);
    void SetSettings(const SettingsData* source);
    void SetKinematics(KinematicsRef ref) { fixedKinematics = std::move(ref); }
    const SettingsData& Settings() const { return *settings; }
    // The limits and factors the velocity plan is made with.
    PathPlan::Frame PlanFrame() const;

    Backlash backlash;
    StateEnum state = StateWaitBegin;
    int32_t phase = 0;
    RingPos windowStart = { -1, -1 };
    RingPos planEnd = { -1, -1 };
    RingPos analyzePos = { 0, 0 };
    int32_t analyzeLimit = 0;
    RingPos interpPos = { -1, -1 };
    int32_t region = 0;
    int32_t interpSubCount = 0;
    int32_t analyzeSubCount = 0;
    double backlashPrev[9] = {};
    double backlashCur[9] = {};
    double backlashOffset[9] = {};
    double backlashLimit[9] = {};
    uint8_t skipBacklashUpdate = 0;
    uint8_t planReady = 0;
    uint8_t nextRegion = 1;
    uint8_t rampEnabled = 1;
    double position[9] = {};
    MotionCmd::Data* readCmd = nullptr;
    MotionCmd::Data* interpCmd = nullptr;
    double arcRotation[27] = {};
    double arcState[9] = {};
    double windowDistance[3] = {};
    double dt = 0.0;
    double dtPrev = 0.0;
    double regionTime = 0.0;
    double tAccelEnd = 0.0;
    double tCruiseEnd = 0.0;
    double tRegionEnd = 0.0;
    int32_t accelSign = 1;
    double feedOverride = 1.0;
    // The rates of the move cut for the plans made under way, as the plan
    // it was run with had them (see PathPlan::KeptRates).
    PathPlan::KeptRates keptRates;
    double velocity = 0.0;
    double acceleration = 0.0;
    double emittedVelocity = 0.0;
    double axisVelocity[9] = {};
    double axisAcceleration[9] = {};
    double axisAccelerationPlanned[9] = {};
    double axisCentripetal[9] = {};
    InterpolatorOutputCB outputCB = nullptr;
    uint8_t signalExpected = 0;
    double radiusCorrection[3] = {};
    RingPos lastSentPos = { 0, 0 };
    // The last output step went from one command into the next.
    bool handedOver = false;
    MotorInterpolator motorInterp;
    int32_t motorPending = 0;
    double motorPosition[9] = {};

    // Axis path length per motor path length over the last output step: turns
    // the motor queue's path speed into the stepper's.
    double axisPerMotor = 1.0;
    // The path length of the last position update (what the motor queue
    // scales the planned speed of the next point with).
    double lastStepLength = 0.0;
    // The motor position sent last.
    double sentPosition[9] = {};
    // How the arcs of the region are followed from where the groups stand
    // to their end points (radiusCorrection holds the difference of radii).
    MoveGeometry::ArcFollow arcFollow = {};

    // The queue was cut because it ran out of room while every queued point
    // was playable: once it is played out, the stepper goes on with the same
    // plan from where it was (cutStepper).
    bool queueCut = false;
    struct StepperState {
        double position[9];
        double arcState[9];
        RingPos interpPos;
        int32_t region;
        MotionCmd::Data* interpCmd;
        int32_t interpSubCount;
    } cutStepper = {};
    // The time plan of the region being run.
    MoveGeometry::RegionProfile profile = {};
    // A ramp begun within the hold at the start of a move keeps only what
    // is left of it (startHoldLeft seconds, on the first region of
    // startHoldMove), as the stepper's time plan takes it.
    const MotionCmd::Data* startHoldMove = nullptr;
    double startHoldLeft = 0.0;

    // Moves synchronised with the spindle, as the built-in interpolator
    // keeps them (SpindleSteps): a thread or a feed per revolution takes its
    // speed from the spindle when the machine stands before it; a rigid tap
    // (phase 11) runs one cycle per engine step, following the spindle, and
    // its points go out directly, past the motor queue.
    int32_t syncStage = 0;
    int32_t syncStagePrev = 0;
    double spindleTurn = 0.0;
    int32_t spindleDirection = 1;
    uint8_t spindleDirectionChanged = 0;
    double syncStart[9] = {};
    int32_t spindleWait = 0;
    uint8_t syncFailing = 0;
    // The way back to the start after the tap's second reversal: from where
    // the motion stood, along `returnDir`, returnLength long, timed by
    // returnTimes; returnElapsed of it run.
    bool tapReturning = false;
    double returnFrom[9] = {};
    double returnDir[9] = {};
    double returnLength = 0.0;
    double returnElapsed = 0.0;
    double returnAccel = 0.0;
    double returnDecel = 0.0;
    MoveGeometry::RegionTimes returnTimes = {};

private:
    void BindSeams();
    void RefreshGeometrySettings();
    MotionEngineBuffer* Ring() const { return engine != nullptr ? engine->Ring() : nullptr; }
    int RingSize() const;
    MotionCmd::Data* RingEntry(int index) const;
    MotionCmd::Data* EntryAt(RingPos pos) const;
    int SubCountAt(int index) const;
    int Unread() const;
    int FreeIndex() const;
    MotionCmd::Data* TakeCommand();
    // Drops the commands behind the given ring slot (read index just after it).
    void DropUnreadAfter(int index);
    bool RingSlotRead(int index) const;

    int ControlWord() const;
    bool MoveControlWord(MotionCmd::Ctrl bound, MotionCmd::Ctrl value);
    void StopHard();
    bool IsSpeedZero(const MotionCmd::Data* cmd) const;
    bool CornerNeedsStop(const MotionCmd::Data* cmd) const;
    double MaxLength(const MotionCmd::Data* cmd) const;
    StateEnum SignalState(const MotionCmd::Data* cmd) const;

    // Ends the plan at a stop: state nothingPlanned when it is the window start.
    void StopPlanAt(RingPos end, int stopPhase, StateEnum nothingPlanned);
    bool QueuePoint();
    bool QueueHasRoomFor(int appends) const;
    void CutQueue();
    void RestartQueue(bool setOffset);
    bool Send(bool backlashOnly);
    bool SendStandstill();
    // The command of a point the output step ran through in motion, with
    // the position sent last: the machine does not move for it.
    bool SendPassedCommand();
    void ResetMotorBacklash(bool setOffset);
    void AxisPositionOf(const double* motor, const double* offset, double* axis);
    void TakeOriginFromQueue();
    void CutAtPosition(bool clearRadius);
    // The path speed of the motion the queue plays, in the plan's axis
    // space.
    double PlayedSpeed() const;
    RingPos EntryBefore(RingPos pos, bool freeSlotRule) const;
    void StepWindowBack(RingPos& pos, MotionCmd::Data*& c) const;
    // The speed at which c hands over to next (adjacent: only moves lie
    // between them); sets the holds of both.
    double HandoverSpeed(const PathPlan::Frame& frame, MotionCmd::Data& c, MotionCmd::Data& next, bool adjacent);
    // The holds at the speed c ends with; next starts at `scale` times it.
    void SetHolds(MotionCmd::Data& c, MotionCmd::Data& next, double speed, double scale = 1.0);
    // The hand-over out of the move cut for a re-plan under way, as the plan
    // it was run with had it, where that is faster than `end` and the new
    // limits allow it (as Interpolator_v1::KeepCutHandover).
    double KeepCutHandover(MotionCmd::Data& c, MotionCmd::Data& next, double end);
    Interpolator_v1::CutHandover cutHandover = {};
    // Where in the move cut for a pause the output stands (HoldAtCut): within
    // a cycle held at constant speed beside a hand-over, the ramp keeps it,
    // within the hold at the move's start only its rest (startHoldMove).
    PathPlan::Within pauseWithin = PathPlan::Within::Regions;
    // Whether the output, standing on region `cutRegion` of the move in
    // progress with `lengthLeft` of it to go (of `length` before the cut,
    // which started at the hold speed `holdStart`), is within one of its
    // holds; sets startHoldLeft for a start hold.
    PathPlan::Within HoldAtCut(int cutRegion, double length, double lengthLeft, double holdStart);
    // The move a pause cut last and the axis position it was cut at: a
    // pause begun again before the output has moved on (at the standstill
    // a ramp ends with) leaves the move as it was cut.
    const MotionCmd::Data* pauseCutMove = nullptr;
    double pauseCutAt[9] = {};
    bool CutForPauseAlready() const;
    // The next plan is made while the motion goes on with limits that
    // changed under way: it brakes from the speed the motion has.
    bool brakeFromMotion = false;
    void SetupRegion();
    // Steps the path speed where the move after `ended` starts.
    void StepSpeedAtHandover(const MotionCmd::Data* ended);
    void PrepareMove();
    bool RegionEndsCommand() const;

    // Synchronised moves.
    // Sets the speed of a move that takes it from the spindle; true for one.
    bool SpeedFromSpindle(MotionCmd::Data& cmd);
    // A thread or tap, or a feed per revolution whose spindle stands: the
    // machine must stand before it when it starts.
    bool StartsFromStandstill(const MotionCmd::Data& cmd) const;
    // Reading such a move: the plan stops before it unless the machine
    // stands there already; true when it is left to be taken again.
    bool StopBefore(MotionCmd::Data& cmd);
    // Analysing it with the machine standing before it.
    void StartSynchronised(MotionCmd::Data& cmd);
    void StartTap(MotionCmd::Data& cmd);
    void InterpolateTap();
    void StepTapReturn();
    void TurnTap();
    void FinishTap();
    void EndTap();
    bool SendTapPoint(const double* previous);
    // A thread's spindle changed its speed while it runs: planned again, or
    // braked to a standstill when the spindle stopped.
    bool FollowSpindleSpeed();

    InterpEngine* engine = nullptr;
    const SettingsData* settings;
    // What the look-ahead geometry plans with: the settings, without the
    // backlash type while the motor queue takes up the backlash in motor
    // space (the slack is then not taken up twice).
    SettingsData geometrySettings;
    KinematicsRef fixedKinematics;
    KinematicsRef kinematics;
};
