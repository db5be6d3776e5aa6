#pragma once
// The velocity plan both interpolators make for a move, in axis space: its
// seven regions, the largest path velocity, acceleration and deceleration
// each region allows on every axis, the velocity at which it may hand over
// to the next move, and the backward pass over its regions.
//
// Every axis stays within its own speed and acceleration limits, the
// tangential and the centripetal share together:
// - on a straight part an axis sees the path acceleration times its share of
//   the direction;
// - on an arc the centripetal acceleration v^2 / R takes its part of the
//   axes' limits: the arc is run up to nearly the speed at which it takes
//   all of them, and the tangential acceleration left falls with the speed
//   (the region's curve speed and rates, MoveGeometry::RegionRates);
// - where one move hands over to the next, each axis's velocity changes by
//   the hand-over speed times the change of its share of the path within
//   one cycle; that jump, the centripetal acceleration there and half of the
//   tangential acceleration on each side (the worst place of the hand-over
//   within a cycle) stay within the axis's limit, and several hand-overs
//   count together where moves are so short that they fall into one cycle.
#include "motion/interp/MoveGeometry.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"

#include <cstdint>

namespace PathPlan {

// Where the output stands in a move: within its regions, or within the
// cycle at constant speed at its start or at its end beside a hand-over.
enum class Within { Regions, StartHold, EndHold };

// The rates of a move that the motion has been planned along, kept when the
// move is cut under way (an override or a spindle speed changed): what the
// cut leaves of it is part of the same path, and the motion, braking along
// the plan it follows, must be able to keep braking so whatever the cut
// does to the geometry the rates are judged by (a shorter sweep of an arc
// may judge the curve otherwise). Per region of the whole move: the fastest
// the axes and curves let it go, the rates stored there and its curve speed
// (MoveGeometry::RatesOf). The cut keeps the regions' order.
struct KeptRates {
    const MotionCmd::Data* move = nullptr;
    int line = -1;
    double start[9] = {};
    double end[9] = {};
    bool mapped[MotionCmd::kRegionCount] = {};
    double fastest[MotionCmd::kRegionCount] = {};
    double accel[MotionCmd::kRegionCount] = {};
    double decel[MotionCmd::kRegionCount] = {};
    double curve[MotionCmd::kRegionCount] = {};

    // Whether c is the move kept (the ring slot's record may have been
    // written anew since).
    bool Holds(const MotionCmd::Data& c) const;
};

// What a plan is made with: the limits, which groups count in the path
// length and the override factors in force.
struct Frame {
    const SettingsData* settings;
    uint8_t groupInLength[3];
    double feedOverride;
    double traverseOverride;
    // How close to its curve speed (where the centripetal acceleration takes
    // all the axes allow) an arc is run, and whether its tangential
    // acceleration rises below that speed in bands (else the rate at the
    // arc's speed limit holds over the whole region).
    double curveTop = MoveGeometry::kCurveBandTop[MoveGeometry::kCurveBands - 1];
    bool curveBands = true;
    // Where above 1, a hand-over counts the larger of the tangential
    // accelerations beside it on both sides, this much larger, and the
    // whole limit where the directions are not known (no holds then): for a
    // stepper whose hand-over cycle may run a little of the next ramp.
    double handoverCare = 1.0;
    // The rates a move cut under way keeps (none: every move is judged by
    // its geometry).
    const KeptRates* kept = nullptr;

    // The path length of a move: the longest group that counts, else the
    // longest of all.
    double PathLength(const MotionCmd::Data& c) const;
    // The override of the move's kind (none for a thread or a rigid tap).
    double SpeedFactor(const MotionCmd::Data& c) const;
    // The programmed path speed with its override.
    double ProgrammedSpeed(const MotionCmd::Data& c) const;
};

// The feed override as it applies to c: 1 for a move synchronised with the
// spindle (a thread, a rigid tap), whose speed is the pitch times the
// spindle's speed, else the override.
double FeedOverrideOf(const MotionCmd::Data& c, double feedOverride);

// Group limit triples (start transition, main part, end transition of each
// group, in the group's own units) of velocity, acceleration and
// deceleration. The accelerations are the tangential ones: on arcs what the
// centripetal acceleration leaves at the part's highest speed.
void GroupVelocity(const Frame& f, const MotionCmd::Data& c, double* out);
void GroupAcceleration(const Frame& f, const MotionCmd::Data& c, double* out);
void GroupDeceleration(const Frame& f, const MotionCmd::Data& c, double* out);

// Fill regionEnd, velocityMax, accelerationMax, decelerationMax and
// curveSpeed of a move (the rates stored hold up to the region's velocity
// limit); answers false when some region has no deceleration (pause and
// stops then cannot ramp).
bool RegionLimits(const Frame& f, MotionCmd::Data& c);
void RegionVelocities(const Frame& f, MotionCmd::Data& c);
// The region velocity limits the axes and the curves set, whatever the
// programmed speed and its override: what a motion braking to a lower
// limit may not pass on its way.
void HardVelocities(const Frame& f, const MotionCmd::Data& c, double* out);
// The region velocity limits the plan gives c (as RegionLimits stores them),
// without storing them.
void LimitVelocities(const Frame& f, const MotionCmd::Data& c, double* out);
void RegionAccelerations(const Frame& f, MotionCmd::Data& c);
bool RegionDecelerations(const Frame& f, MotionCmd::Data& c);

// The highest path velocity at which c may hand over to next so that no
// axis's velocity jumps by more than its limits allow within a cycle
// (both moves with their region limits filled).
double HandoverLimit(const Frame& f, const MotionCmd::Data& c, const MotionCmd::Data& next);

// The rates of c (uncut, or cut already with rates kept in f) to keep
// through the cut about to be made.
KeptRates KeepRates(const Frame& f, const MotionCmd::Data& c);

// The hand-over speed limit, and the higher one that holds where both moves
// run the cycle beside the hand-over at constant speed (0 where such holds
// do not fit into the moves).
struct Handover {
    double limit = 0.0;
    double held = 0.0;
};
// With scale k the next move starts at k times the speed c ends with (see
// HandoverScale).
Handover HandoverLimits(const Frame& f, const MotionCmd::Data& c, const MotionCmd::Data& next, double k = 1.0);

// The step of the path speed where c hands over to next: next starts at
// this many times the speed c ends with, so that the axes whose share of
// the path changes there jump less (1 where nothing is gained, where some
// direction is not known, and for a careful hand-over, which has no holds).
double HandoverScale(const Frame& f, const MotionCmd::Data& c, const MotionCmd::Data& next);

// The highest speed at which next can be entered and still run its plan,
// with `hold` of path length at constant speed at its start.
double EntryReach(const MotionCmd::Data& next, double pathLength, double hold);

// The backward pass over the regions of c from its end velocity
// velocityEnd[6]: each region ends where the next can still brake from at
// its rates beside its holds (one cycle at the hand-over's speed limit),
// a straight take-up at the start is passed at standstill.
void BackwardRegions(MotionCmd::Data& c, double pathLength, double cycleTime);

// Braking distance per group at the programmed speed, or at the path speed
// `moving` the motion has where that is higher (an override lowered under
// way): twice the distance the group needs to stop at the braking rate its
// axes allow.
void BrakingDistance(const Frame& f, const MotionCmd::Data& c, double* out, double moving = 0.0);

} // namespace PathPlan
