#pragma once
// What both interpolators do alike with a move: its regions, the time plan
// of one region, the per-region axis ratios, one step of the position along
// the move's parts, and the cut of the rest of a move at the position
// reached. They differ only in the path length they count and in the limits
// they plan with, which the callers pass in.
#include "interpreter/record/MotionCmd.h"

#include <algorithm>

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

// How fast a region may change its path speed. On a straight region the
// acceleration and deceleration limits hold at every speed. On an arc the
// centripetal acceleration takes its part of the axes' limits, and the
// tangential acceleration left falls as the speed rises, to nothing at the
// region's curve speed vc: as a0 (1 - (v / vc)^2) in general, as
// a0 sqrt(1 - (v / vc)^4) where the axis that limits the centripetal
// acceleration lies in the arc's plane along the whole sweep. The region's
// stored limits hold at its velocity limit; a0 follows from them. The speed
// range is cut into bands, each with the rates allowed at its top.
struct RegionRates {
    static constexpr int kMaxBands = 12;
    int bands = 1;
    double top[kMaxBands] = {};   // the highest speed of band k (the last has none)
    double accel[kMaxBands] = {}; // not above 1e-11: no limit (straight regions only)
    double decel[kMaxBands] = {};

    // The speed a ramp reaches from v over the distance s, accelerating
    // (or braking, down to 0).
    double RiseSpeed(double v, double s) const;
    double FallSpeed(double v, double s) const;
    // The highest speed from which braking over s reaches vEnd.
    double EntrySpeed(double vEnd, double s) const;
    // The distances a ramp needs from v1 up to v2 (v1 <= v2), and down
    // from v1 to v2 (v1 >= v2).
    double RiseDistance(double v1, double v2) const;
    double FallDistance(double v1, double v2) const;
    int Band(double v) const;

private:
    // From v over s at the rates of each band, speeding up.
    double SpeedUp(const double* rate, double v, double s) const;
    // The distance from speed `from` up to `to` at the rates of each band.
    double Distance(const double* rate, double from, double to) const;
};

// The fractions of the curve speed where the bands of an arc end; the last
// is the highest speed an arc is planned for.
constexpr int kCurveBands = 9;
constexpr double kCurveBandTop[kCurveBands] = { 0.3, 0.5, 0.65, 0.77, 0.86, 0.92, 0.955, 0.975, 0.99 };

// The part of the tangential acceleration at rest an arc leaves at the
// fraction x of its curve speed (vector: the whole-circle form).
double CurveShare(double x, bool vector);

// The path speed at which an XYZ arc's centripetal acceleration together
// with what its change of radius adds (the kink of a constant rate at its
// ends, the bend of an eased change along it) reaches `most`; pathRadius is
// the radius the path speed sees (the arc's radius over its in-plane share
// along a helix). An arc whose end radius is its start radius keeps
// sqrt(most x pathRadius).
double ArcCurveSpeed(const MotionCmd::Data& c, double most, double cycleTime, double pathRadius);

// The rates of region r as the plan stored them.
RegionRates RatesOf(const MotionCmd::Data& c, int r);

// A region's time plan: phases of constant path acceleration, each ending
// at a time counted from the region's start; the last ends the region.
struct RegionProfile {
    static constexpr int kMaxPhases = 2 * RegionRates::kMaxBands + 4;
    int count = 0;
    double end[kMaxPhases] = {};
    double accel[kMaxPhases] = {};
    double velocity = 0.0; // the velocity the region starts with
    // Where the first ramp and the cruise end (the trapezoid's times).
    double tAccelEnd = 0.0;
    double tCruiseEnd = 0.0;
    int accelSign = 1;
    // The velocity jumps to the region's end velocity at its end (no
    // deceleration limit).
    bool jumpAtEnd = false;

    double Duration() const { return count > 0 ? end[count - 1] : 0.0; }
    // The phase that holds time t (the last one from its start on).
    int PhaseAt(double t) const;
};

// The first and the last region of c that have a length (0 and 6 when none has).
int FirstRegion(const MotionCmd::Data& c);
int LastRegion(const MotionCmd::Data& c);

// The path length region r of c runs at constant speed for its holds (see
// holdStart, holdEnd), as the planner counts it: one cycle dt at the
// hand-over's speed limit.
double HoldIn(const MotionCmd::Data& c, int r, double dt);

// Whether a hold of path length h lasts a cycle dt at `speed`: the rule the
// stepper (PlanRegion) and the ramp's plan both judge an end hold by, so
// that the plan never leaves out a hold the stepper then runs. Rounding
// may leave a hold a hair short of a cycle.
inline bool HoldLasts(double h, double speed, double dt) { return h >= speed * dt * (1.0 - 1e-6); }

// How long the first region of a move runs at its entry speed for the hold
// at its start: holdIn where not negative (the rest of the hold a ramp was
// begun within), at most a cycle dt; a whole cycle otherwise. The stepper
// (PlanRegion) and the ramp's plan both take the hold by this rule.
inline double StartHoldTime(double holdIn, double dt) { return holdIn >= 0.0 ? std::min(holdIn, dt) : dt; }

// The time plan of region r of c of length s, entered at v: up to
// velocityMax, ending at velocityEnd, within the region's rates; in a ramp
// to standstill it only brakes towards velocityEnd. With a cycle time dt
// above 0 the move's holds are kept: its first region runs its first
// cycle at v, its last region its last cycle at the speed it ends with.
// holdIn, where not negative, is what is left of the first cycle's hold (a
// ramp begun within it keeps only its rest).
RegionProfile PlanRegion(const MotionCmd::Data& c, int r, double s, double v, bool ramp, double dt = 0.0,
                         double holdIn = -1.0);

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
// over the sweep, eased in and out by `eased` (0 at a constant rate, 1 wholly
// eased, so that the path leaves and reaches the ends along the arc's
// tangent). The angle advances at the nominal radius.
struct ArcFollow {
    double fromAngle[3];
    double startRadius[3];
    double endRadius[3];
    double eased[3];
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
// How much of an arc's change of radius is eased goes by the arc's length
// against the travel of a cycle at the region's speed (`speed` where it
// starts, the plan's at its end).
void FollowArcsFrom(const MotionCmd::Data& c, int region, const double* position, const double* arcState,
                    double speed, double cycleTime, ArcFollow& follow);

// Cuts the remaining geometry of a move at the position reached in region r:
// parts already passed get no length, the part in progress keeps what is
// left of it, and the hold at its start is dropped. clearRadius also drops
// the radius of a transition cleared.
void CutAtPosition(MotionCmd::Data& c, int region, const double* position, const double* arcState, bool clearRadius);

} // namespace MoveGeometry
