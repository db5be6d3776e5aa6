#pragma once
// The motor-space stage of the kinematic interpolator. The axis-space stepper
// hands it every point it computes; the queue converts each point into motor
// coordinates through the kinematics and keeps up to kCapacity of them with
// the straight motor-space interval that ends at each one. While points
// arrive it limits the corner speeds by the motors' own speed, acceleration
// and deceleration, smooths one-interval zig-zags, splits stop-to-stop
// intervals, inserts backlash moves and stops at motor limits. Once a plan is
// complete a backward pass lowers the speeds so that every motor can brake in
// time, and the queue is played out in output steps of cycleTime.
//
// Terms: interval k runs from point k - 1 to point k and its values are kept
// with point k. A motor "moves" when its direction component exceeds 1e-11;
// every comparison with zero uses that tolerance.
//
// The object is large (about 25 MB) and holds all its storage inline, so a
// run allocates nothing; it is never placed on a stack. Engine thread only.
#include "settings/kinematics/KinematicsHolder.h"
#include "motion/lookahead/RingView.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"

#include <cstdint>

// Where a queued point comes from: the ring position of its command and the
// region of that command.
struct MotorRef {
    RingPos pos;
    int32_t region = 0;
};

// The queue's storage per point. Slots from usedSlots on hold the values a
// reset gives them (ResetSlots), so a reset or a copy touches only the slots
// used since the last reset: the whole storage is tens of megabytes, and a
// run that queues a few points would otherwise spend most of its time
// clearing or copying it. Slots are written only at and below the queue's
// next free slot plus the few an append may touch, and every append first
// counts those as used (NoteSlotsUsed).
struct MotorSlots {
    static constexpr int kCapacity = 100000;

    MotorSlots();
    MotorSlots(const MotorSlots& other) = default;
    MotorSlots& operator=(const MotorSlots& other);

    // Counts the slots below `end` as used.
    void NoteSlotsUsed(int end);
    // Gives every used slot its reset value; then none is used.
    void ResetSlots();

    double pointTime[kCapacity];
    double pointSpeed[kCapacity];
    MotorRef pointRef[kCapacity];
    double pointPos[kCapacity][9];
    double pointDir[kCapacity][9];
    double pointLength[kCapacity];
    double pointArc[kCapacity][9];
    // Per point the planned speed in motor space, below 0 when not known.
    double pointPlanSpeed[kCapacity];
    // Per point the motor path length of its interval per path length of the
    // driver's step to it, below 0 when not known. Where it changes from one
    // interval to the next (a move hands over to one whose groups share the
    // path differently), the motor-space path speed steps with it: played at
    // the speed the interval before ended with, the interval would lag
    // behind the plan and the motors would make the time up with an
    // acceleration beyond what was planned.
    double pointScale[kCapacity];
    // Per point the step of the driver's path speed where its interval
    // starts (a hand-over that scales the speed of the next move), 1 where
    // none.
    double pointSpeedStep[kCapacity];

private:
    // Gives slots [from, to) their reset values.
    void ResetRange(int from, int to);
    // Copies slots [0, count) from other.
    void CopySlots(const MotorSlots& other, int count);

    int32_t usedSlots = 0;
};

class MotorInterpolator : public MotorSlots {
public:
    // Slots one append may touch from the next free slot on: the point, the
    // two points of a backlash move and up to two slots that stop-to-stop
    // splits shift into. An append is refused unless this many are left.
    static constexpr int kAppendSlots = 6;

    MotorInterpolator();

    // Start of a run: empties the queue and its timing. The window end, the
    // command, the backlash state and the limit flags remain.
    void Init();
    // The first point of a run, already in motor coordinates.
    void addInitialPoint(const double motor[9], const double arc[9], RingPos ref, int region);
    // Appends a point given in axis coordinates (the caller sets
    // pendingPointTime first). True when a motor limit was reached, the
    // kinematics could not place the point, or the queue had no room; the
    // point is then clipped or not kept, and windowEnd marks the last point
    // that may be played.
    bool AnalyzeNewPoint(const double point[9], const double arc[9], RingPos ref, int region);
    // Whether another point can be appended.
    bool HasRoom() const { return pointIndex + kAppendSlots <= kCapacity; }

    // Whether the path speed is a rounding's rest of a standstill: below
    // the part kRampRest of what a cycle of braking at the smallest
    // deceleration of a motor takes off (a ramp played from such a speed
    // has nothing to brake along).
    bool AtRest() const;

    // Steps of appending.
    void CalculateDir();
    void UpdateDir(int k);
    void CheckDir();
    void CalcEndVelocityForward(int k);
    void CheckZeroVelocity(int k);

    void testKinematics_forward(const double* in, double* out);
    void testKinematics_inverse(const double* in, double* out);

    // Re-planning and play-out.
    void CalcEndVelocity();
    bool IncreaseInterpolationInterval();
    bool Interpolate();
    void AddPosition();
    void CalculateIntervalTime();
    void CalculateIntervalTimePause();
    void CalculateIntervalTimeBacklash();
    void ReSet();
    void ReSetPause();
    void InitPause();

    // Motor backlash and motor limits.
    void CalcBacklashArray();
    bool CalcDeltaBacklash();
    void AddBacklash();
    void RemoveBacklash();
    void UnfinishedBacklash();
    bool CheckMotorLimits(int j);
    bool CheckMotorLimitsBacklash();

    // The command of a reference: the ring entry, or its sub-record for a
    // sub-index of 1 or more; null when the ring or the entry is missing.
    MotionCmd::Data* CommandOf(RingPos ref) const;
    // Whether a reference lies at or before the window end.
    bool WithinWindow(RingPos ref) const;

    // Where the ring entries, the settings and the kinematics come from.
    void SetRing(const RingView* view) { ring = view; }
    void SetSettings(const SettingsData* source) { settings = source; }
    const SettingsData& Settings() const { return *settings; }
    // The queue keeps its own reference, so the object stays alive while
    // the queue converts with it, even when the kinematics is replaced.
    void SetKinematics(KinematicsRef ref) { kinematics = std::move(ref); }
    const KinematicsRef& Kinematics() const { return kinematics; }

    int32_t status = 2;
    MotionCmd::Data* pointCmd = nullptr;
    double outPos[9] = {};
    double basePos[9] = {};
    double spare1[9] = {};
    double spare2[9] = {};
    double prevDir[9] = {};
    double curDir[9] = {};
    double pathSpeed = 0.0;
    double stepAccel = 0.0;
    double intervalAccel = 0.0;
    double spare3[9] = {};
    double intervalElapsed = 0.0;
    double intervalTime = 0.0;
    double stepTime = 0.0;
    double totalTime = 0.0;
    double pendingPointTime = 0.0;
    bool replanPending = true;
    int32_t pointIndex = 0;
    int32_t lastIndex = 0;
    MotorRef windowEnd = { { -1, -1 }, 0 };
    bool axisSpaceBacklash = false;
    double motorBacklashTarget[9] = {};
    double motorBacklashPrev[9] = {};
    double motorBacklashDelta[9] = {};
    double motorBacklashOffset[9] = {};
    bool backlashActive = false;
    bool belowNegLimit[9] = {};
    bool abovePosLimit[9] = {};
    bool backlashStopPending = false;
    // Set when the kinematics could not place an appended point (no
    // kinematics, Inverse refused it, or a value was not finite); cleared by
    // Init.
    bool kinematicsFailed = false;
    // Slot of the middle point of the backlash move inserted last, -1 when
    // none: only that move can be taken out again by a short zig-zag.
    int32_t backlashMoveSlot = -1;
    // The path speed the driver's plan has where the next appended point
    // lies, and the path length of the step to it (both in the driver's
    // axis units); a speed below 0 means none is known. The queue takes a
    // point's speed from the plan, scaled to motor space, rather than the
    // average over its interval: the average lies half an interval behind,
    // and where intervals differ in length (a ramp boundary inside a cycle)
    // the play-out would accelerate the motors beyond what was planned.
    double pendingPointSpeed = -1.0;
    double pendingStepLength = 0.0;
    // The scale of the interval played last that had one, below 0 when none.
    double playScale = -1.0;
    // The driver sets pendingSpeedStep for the next point it appends (see
    // pointSpeedStep).
    double pendingSpeedStep = 1.0;

private:
    // The nominal duration of interval pointIndex; false (no acceleration)
    // for an interval without motion.
    bool StartIntervalTiming();
    // Duration and acceleration from the speeds at both ends.
    void FinishIntervalTiming();
    // A pause or soft-stop ramp through interval pointIndex along the speed
    // its plan has at the interval's end, braking at most at `decel`.
    void FollowRampPlan(double decel);
    // Moves slot from to slot to, every per-point array.
    void MoveSlot(int from, int to);
    // Steps the path speed to interval pointIndex's scale.
    void StepSpeedToScale();
    // How the path speed steps from the last interval with a length and a
    // known scale at or before `before` to interval k: the ratio of their
    // scales (1 where k's is not known) times the driver's step where
    // interval k starts.
    double ScaleStep(int before, int k) const;
    // The scale of the last interval with a length and a known scale at or
    // before k, looking back over a few slivers at most; below 0 when none.
    double ScaleBefore(int k) const;
    // The fastest speed at a corner from direction `before` to `after`, the
    // path speed stepping by q there, whose velocity steps the motors make
    // within h.
    double CornerSpeed(const double* before, const double* after, double q, double h) const;
    // Lowers the speed at corner point p, and at the repeated points just
    // before it, to `corner`.
    void LowerCorner(int p, double corner);
    // A sliver is an interval of a driver's step too short to measure its
    // scale by (a region's end a hair from an output instant), with the
    // plan's speed known (no backlash move): where a hand-over's step of
    // the path speed falls at its start, the ratio of the moves' scales
    // shows only at its end. Its corner is judged together with the next
    // interval's, from the direction before it and with both steps; the
    // first of several slivers in a row waits so, the others are judged as
    // they come.
    bool IsSliver(int k) const;
    bool CornerWaits(int k) const;
    // Judges the corner of a sliver that waits as the last moving interval
    // at or before k (no interval followed it) by itself.
    void JudgeWaitingCorner(int k);
    // The last interval at or before k with a length, 0 when none.
    int LastMoving(int k) const;
    // pointLength[k] / pointTime[k], 0 when the time is not above 1e-11.
    double AverageSpeed(int k) const;
    // The planned speed at point k where known, else the average speed.
    double NominalSpeed(int k) const;
    // The smallest of limit[i] / |pointDir[k][i]| over the motors moving in
    // interval k, starting from 1e10.
    double PathLimit(const double* limit, int k) const;
    // Ends the queue at the point before slot k (a point that cannot be kept).
    bool RefusePoint(int k);
    bool CheckLimitSide(int j, int i, bool clip, bool negative);
    bool LimitCheckWanted() const;

    const RingView* ring = nullptr;
    const SettingsData* settings;
    KinematicsRef kinematics;
    bool dropped = false; // a limit check has dropped its point already
};
