#pragma once
// The built-in trajectory interpolator. The engine calls SwitchState once
// per engine step; each call advances a state machine that takes commands
// out of the command ring, shapes them with the look-ahead geometry
// (Backlash), plans the path velocity over a window of commands backwards
// from a stop point, reacts to the engine's control and abort words, and
// while interpolating emits one nine-axis point per time step of cycleTime.
//
// A move is run in up to seven regions (the start transitions of the groups,
// the main part, the end transitions), each with its own velocity,
// acceleration and deceleration limits and a trapezoidal speed profile; the
// rest of a cycle is carried from one region or command into the next, so
// the points of a move are exactly one cycle apart.
//
// All members are public: an outside interpolator may reuse them. The order
// of the fields is that of the exported class.
#include "motion/interp/InterpEngine.h"
#include "motion/interp/MoveGeometry.h"
#include "motion/interp/PathPlan.h"
#include "motion/lookahead/Backlash.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"

#include <cstdint>

enum StateEnum : int32_t {
    StateWaitBegin = 0,     // waiting for the Begin command of a run
    StateAnalyze = 1,       // reading and planning ahead
    StateInterpolate = 2,   // emitting points
    StateSignal = 3,        // stopped by a signal the command did not expect
    StateSignalExpected = 4, // stopped at (or after) a command that expected a signal
    StateStopped = 5,       // stopped at a command that needs zero speed
    StatePaused = 6,
    StateStopSoft = 7,
    StateStopHard = 8,
    StateFinished = 9,
    StateZeroSpeed = 10,    // error: a move with zero speed
    StateLimit = 11,        // error: machine limit reached
    StateSyncFailed = 12,   // error: synchronisation with the spindle failed
    StateOutputFailed = 13, // error: the output callback refused a point
    StateNoBegin = 14,      // error: the first command was not a Begin command
    StateProbeFailed = 15,  // error: a probe move ended without the probe tripping
};

// Look-ahead and ramp phases.
enum PhaseValue : int32_t {
    PhaseCollect = 0,        // window open, braking distance not yet covered
    PhaseCovered = 1,        // braking distance covered; planEnd is a safe stop point
    PhaseStop = 2,           // the motion stops at the command just analysed
    PhaseCoveredTwice = 3,   // plan without a stop at the window end
    PhasePause = 4,          // pause ramp
    PhaseStopSoft = 5,       // soft-stop ramp
    PhaseEnd = 6,            // the End command was analysed
    PhaseLimit = 7,          // stop at a machine limit
    PhaseZeroSpeed = 8,      // stop before a move with zero speed
    PhaseAbort = 9,          // abort ramp
    PhaseJog = 10,
    PhaseSpindleSync = 11,   // spindle-following move
    PhaseSyncError = 12,     // the synchronised speed exceeds the limits
    PhaseWindowFull = 13,    // readAhead - 1 commands: plan and advance half a window
    PhaseMaxSpeed = 14,
    PhaseMaxSpeedStop = 15,
};

class Interpolator_v1 {
public:
    Interpolator_v1();
    Interpolator_v1(const Interpolator_v1&) = default;
    Interpolator_v1& operator=(const Interpolator_v1&) = default;

    // State and phases
    void Init(InterpolatorOutputCB cb);
    void SetNewPoint(MotionCmd::Data* cmd);
    int SwitchState();
    void ReadNextPoint(MotionCmd::Data*& cmd, int* pos, int& subCount);
    void CheckEndPoint();

    // Look-ahead planning
    void ReadNewPoint();
    bool CheckSpeedMode(MotionCmd::Data* cmd);
    bool AnalyzeNextPoint();
    void Analyze();
    void CalcMinDistance(MotionCmd::Data* cmd, double* out);
    void CalcTotalDistance(const MotionCmd::Data* cmd, double* out) const;
    double GetLengthMax(const MotionCmd::Data* cmd) const;
    void CalcSpeed(int* from, int* to);

    // Regions and their limits
    void CalcRegions(MotionCmd::Data* c);
    void CalcMaxVelocity(MotionCmd::Data* c, double* out);
    void CalcMaxVelocityRegions(MotionCmd::Data* c);
    void CalcMaxAcceleration(MotionCmd::Data* c, double* out);
    void CalcMaxAccelerationRegions(MotionCmd::Data* c);
    void CalcMaxDeceleration(MotionCmd::Data* c, double* out);
    void CalcMaxDecelerationRegions(MotionCmd::Data* c);

    // Pause, stops, abort and overrides
    bool CheckCtrl(MotionCmd::Ctrl ctrl);
    bool CheckCtrlAbort(unsigned abort);
    void InitPause();
    void AnalyzePause();
    // Whether the output is within a cycle at constant speed beside a hand-over.
    PathPlan::Within WithinHold() const;
    void CalcSpeedPause();
    void AnalyzeSpeedOverride();

    // Per-cycle interpolation
    void Interpolate();
    void CalcTimes(MotionCmd::Data* cmd);
    void InterpolateNextRegion();
    void GetDataBacklash();

    // Position update
    void PositionUpdate(bool atRegionEnd);
    void CalcRatio(MotionCmd::Data* cmd);
    void MotionUpdate(const double* previous);

    // Jogging: every axis ramps on its own limits toward the direction and
    // speed the engine asks for, braking in time before the limits.
    void GetJogDirection(unsigned bits);
    void CheckJogSpeed();
    void InterpolateJog();
    void CheckJogLimits(const double* previousPosition, const double* previousVelocity);
    void UpdateJogLimits();
    double CalcJogDec(int axis) const;
    double CalcJogAcc(int axis) const;
    double CalcJogStopDist(double acceleration, double velocity) const;

    // Spindle-synchronised moves: in along the move following the spindle,
    // spindle reversed, back out, reversed again, the overrun back to the start.
    void AnalyzeSpeedMode4();
    void InterpolateSpeedMode4();
    void UpdatePointSpindleTurn();
    bool CheckSpeedMode4LimitsBegin(MotionCmd::Data* cmd);
    bool CheckSpeedMode4Limits(const double* previousPosition, double previousVelocity);

    // Max-speed mode: the axes head for one command end after another and
    // turn toward the next command on their own limits.
    void InterpolateMaxSpeed();
    double GetMaxSpeedDir();
    void CalMaxSpeedAcceleration(double speedFrom, double speedTo, const double* dirFrom, const double* dirTo);
    bool CalcTurningPoint();

    // Where the interpolator finds its engine and settings. Without an
    // engine it takes no commands and reads the control words as 0.
    void SetEngine(InterpEngine* value);
    void SetSettings(const SettingsData* source);
    const SettingsData& Settings() const { return *settings; }

    StateEnum state = StateWaitBegin;
    Backlash backlash;
    int32_t phase = PhaseCollect;
    int32_t planPhase = PhaseCollect;
    RingPos windowStart{ -1, -1 };
    RingPos planEnd{ -1, -1 };
    RingPos analyzePos{ 0, 0 };
    int32_t analyzeLimit = 0;
    RingPos interpPos{ -1, -1 };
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
    uint8_t signalExpected = 0;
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
    double traverseOverride = 1.0;
    double velocity = 0.0;
    double acceleration = 0.0;
    double axisVelocity[9] = {};
    double axisAcceleration[9] = {};
    double axisAccelerationPlanned[9] = {};
    double axisCentripetal[9] = {};
    uint8_t groupInLength[3] = { 1, 0, 1 };
    int32_t readCount = 0;
    InterpolatorOutputCB outputCB = nullptr;
    double jogDirection[9] = {};
    double jogSpeed = 0.0;
    double jogVelocity[9] = {};
    int32_t jogBits = 0;
    int32_t syncStage = 0;
    int32_t syncStagePrev = 0;
    double spindleTurn = 0.0;
    int32_t spindleDirection = 1;
    uint8_t spindleDirectionChanged = 0;
    double syncStart[9] = {};
    uint8_t maxSpeedMode = 0;
    uint8_t maxSpeedSpare = 0;
    double maxSpeedRequest = 0.0;
    double maxSpeedVelocity = 0.0;
    double maxSpeedAxisVelocity[9] = {};
    double maxSpeedAxisAccel[9] = {};
    double maxSpeedDir[9] = {};
    double maxSpeedAxisTravel[9] = {};
    double maxSpeedStopDistance[9] = {};
    RingPos turnPos{ 0, 0 };
    int32_t reserved[1024] = {};
    // How the arcs of the region are followed from where the groups stand
    // to their end points, whatever the rounding of the program's centres.
    MoveGeometry::ArcFollow arcFollow = {};
    // The time plan of the region being run.
    MoveGeometry::RegionProfile profile = {};
    // Where in the move in progress a pause began: within a hold, its ramp keeps it.
    PathPlan::Within pauseWithin = PathPlan::Within::Regions;
    // A ramp begun within the hold at the start of a move keeps only what
    // is left of it (seconds, on the first region of startHoldMove); the
    // whole hold again would brake a part of a cycle later than the plan
    // it replaces and reach the hand-overs ahead faster than they allow.
    const MotionCmd::Data* startHoldMove = nullptr;
    double startHoldLeft = 0.0;
    // The move in progress ran to its end: where a move follows directly,
    // the path speed steps by their hand-over's scale (PathPlan::HandoverScale).
    uint8_t moveEnded = 0;
    // The position the last move point (or the Begin command) went out at.
    double sentPosition[9] = {};
    // Cycles in a row a synchronised move has waited for its spindle: to
    // turn, or to show a reversal or stop asked of it. Past the bound the
    // move brakes to a standstill (syncFailing) and the run ends in
    // StateSyncFailed.
    int32_t spindleWait = 0;
    uint8_t syncFailing = 0;
    // The hand-over out of a move cut for a new plan under way, as the plan
    // it was run with had it (see AnalyzeSpeedOverride); move null: none.
    struct CutHandover {
        const MotionCmd::Data* move;
        double speed;
        double holdEnd;
        double nextHoldStart;
        // The hand-over speed kept where it is faster than `end`: as fast as
        // the plan the move was run with passed it, where the new limits and
        // what `next` can still run allow it, with its holds put back. `k`
        // steps the path speed at the hand-over; `nextLength` is next's
        // length and `holdDistance` what its start hold takes of it.
        double Keep(MotionCmd::Data& c, MotionCmd::Data& next, double end, double k, double nextLength,
                    double holdDistance, double cycleTime) const;
    } cutHandover = {};
    // The rates of the move cut for the plans made under way, as the plan
    // it was run with had them (see PathPlan::KeptRates).
    PathPlan::KeptRates keptRates;
    // The last step went from one move into the next while moving.
    uint8_t handedOver = 0;

private:
    int RingN() const;
    MotionCmd::Data* RingAt(int index) const;
    // The command at a position: the ring command, or its sub-record pos.sub.
    MotionCmd::Data* CommandAt(const RingPos& pos) const;
    int SubCountAt(int index) const;
    MotionCmd::Data* TakeCommand();
    // Emits a point; false (and StateOutputFailed) when it was refused.
    bool Emit(int ringIndex, MotionCmd::Data* cmd, bool backlashOnly = false);
    // The position reached has not gone out as a move point yet.
    bool PositionUnsent() const;
    // The cycle ends at the position reached: its point goes out (once) and
    // what follows starts with a whole cycle.
    void EndCycle();
    // A move that follows the spindle at a speed it takes from it (feed per
    // revolution, a thread) stands at a region it cannot run while the
    // spindle stands: the position holds until a plan with the spindle's
    // speed comes. Answers whether the region is held.
    bool HoldForSpindle();
    // Moves the ring's read index behind slot and drops what is unread there.
    void DropUnreadAfter(int slot);
    bool IsRampPhase() const;
    double RegionWidth(const MotionCmd::Data& c, int r) const;
    void CutAtPosition(bool clearRadius);
    void StopAtLimitOrError(int errorState);
    void PlanToStandstill(int errorPhase, int errorState);
    // The limits and factors the velocity plan is made with.
    PathPlan::Frame PlanFrame() const;
    // adjacent: nothing lies between c and next, so the speed steps by their scale.
    double JunctionVelocity(MotionCmd::Data& c, MotionCmd::Data& next, bool adjacent);
    // The holds of a hand-over (0: none) on both moves; next starts at
    // `scale` times c's end speed.
    void SetHolds(MotionCmd::Data& c, MotionCmd::Data& next, double speed, double scale = 1.0);
    // The hand-over out of the cut move (cutHandover), where it is faster
    // than `end`.
    double KeepCutHandover(MotionCmd::Data& c, MotionCmd::Data& next, double end, bool adjacent);
    StateEnum PlanUsedUpState() const;
    // CalcSpeed, keeping the region limits of the moves from the window
    // start up to *limitsKept (none: every move's limits are filled anew).
    void PlanWindow(RingPos from, RingPos to, const RingPos* limitsKept);
    bool SlotAlreadyRead(int slot) const;
    void FinishRamp(const RingPos& start);
    bool SetUpRegion(const RingPos& start);
    void PrepareMove();
    void SetArcRotation();
    // PositionUpdate over part of the cycle; dt keeps what is left of it.
    void MoveFor(double time, bool atRegionEnd);
    // The next target of max-speed mode, while nextRegion is set.
    void SetUpMaxSpeedTarget();
    // One set of jog limits (soft or machine) on axis i.
    void CheckJogLimitSet(int i, bool soft, const double* previousPosition, const double* previousVelocity);

    InterpEngine* engine = nullptr;
    const SettingsData* settings;
};
