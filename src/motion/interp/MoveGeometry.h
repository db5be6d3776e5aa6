#pragma once
// What both interpolators do alike with a move: its regions, the time plan
// of one region, the per-region axis ratios, one step of the position along
// the move's parts, and the cut of the rest of a move at the position
// reached. They differ only in the path length they count and in the limits
// they plan with, which the callers pass in.
#include "motion/record/MotionCmd.h"

namespace MoveGeometry {

// The seven region ends of a move: the ends of every group's start
// transition and the starts of every group's end transition, ascending.
void CalcRegions(MotionCmd::Data& c);

// Width of region r (0 .. 6) as a fraction of the move.
double RegionWidth(const MotionCmd::Data& c, int r);

struct RegionTimes {
    double tAccelEnd;
    double tCruiseEnd;
    double tRegionEnd;
    int accelSign;   // +1: the region starts by accelerating, -1: by braking
    double velocity; // the velocity the region starts with
};

// The trapezoidal time plan of a region of length s that starts at v, may
// reach vMax and should end at vEnd, with acceleration and deceleration
// limits (a limit not above 1e-11 is none). In a ramp to standstill the
// region only brakes towards vEnd.
RegionTimes PlanRegionTimes(double vEnd, double vMax, double accel, double decel, double s, double v, bool ramp);

// The nine axis ratios of region r: the share of the path each axis covers,
// for a path of length `longest`.
void CalcRatio(MotionCmd::Data& c, int region, double longest);

// Where a time step moves the position of a move: the path distance s along
// the part of each group that region r lies in. atRegionEnd takes the stored
// end values where the region ends at a part boundary. radiusCorrection
// (per group, may be null) spreads a difference between the nominal and the
// actual radius of an arc over its sweep, so that the arc ends on its end
// point from any start. Writes the new position, the arc angles and the
// centripetal acceleration at velocity v.
// Per group, how the arc a region runs on is followed: from the angle
// `fromAngle`, where the group stands at the distance startRadius from the
// centre, to the arc's end, at the distance endRadius; the radius changes
// in proportion to the sweep. The angle advances at the nominal radius.
struct ArcFollow {
    double fromAngle[3];
    double startRadius[3];
    double endRadius[3];
    bool active[3];
};
struct StepFrame {
    const double* arcRotation; // 27 values, per group row by row
    const ArcFollow* follow;   // or null: every arc at its nominal radius
};
void StepAlongMove(const MotionCmd::Data& c, int region, double s, double v, bool atRegionEnd, const StepFrame& frame,
                   double* position, double* arcState, double* centripetal);

// Per group the rotation from the plane of the transition arc that region r
// runs on into the group's axes (27 values): each group by the part it is
// in, since the regions of one group's start transition may reach past
// where another group's end transition begins.
void ArcRotation(const MotionCmd::Data& c, int region, double* rotation);

// Where a region starts on an arc (the main arc of XYZ, a transition arc of
// any group), the arc is followed from where the group stands to the arc's
// end point. Groups on straight parts are not followed.
void FollowArcsFrom(const MotionCmd::Data& c, int region, const double* position, const double* arcState,
                    ArcFollow& follow);

// Cuts the remaining geometry of a move at the position reached in region r:
// parts already passed get no length, the part in progress keeps what is
// left of it. clearRadius also drops the radius of a transition cleared.
void CutAtPosition(MotionCmd::Data& c, int region, const double* position, const double* arcState, bool clearRadius);

} // namespace MoveGeometry
