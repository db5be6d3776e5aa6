#pragma once
// The ramp to standstill both interpolators plan for a pause, a soft stop
// and an abort: from the motion in progress onwards, every move ahead gets
// the speed it can still brake to within its regions' rates, never faster
// than it is entered, until the speed reaches nothing or the program's end.
//
// The holds beside a hand-over (one cycle at constant speed on both sides,
// PathPlan::HandoverLimits) are kept where both moves have them: the plan
// may have gone through the hand-over faster than it could without them,
// and an axis whose share of the path changes there would jump beyond its
// limit while the ramp brakes beside it.
#include "motion/interp/Interpolator_v1.h"
#include "motion/interp/PathPlan.h"
#include "motion/interp/RingWalk.h"
#include "interpreter/record/MotionCmd.h"

namespace RampPlan {

// The factor by which the path speed steps where `ended` hands over to the
// move after it, by the rule of the stepper that runs the ramp.
using HandoverStep = double (*)(const PathPlan::Frame& frame, const MotionCmd::Data& ended,
                                const MotionCmd::Data& next);

struct Walked {
    bool ok = true;    // false: the ring holds too little for the ramp
    bool ramps = true; // every move walked can brake (none has a region without deceleration)
    RingPos end{};     // the last entry the ramp reaches: the plan's end
};

// The walk from `start` (the entry before the motion in progress, its
// sub-records counted when `startFreed` is false) at the speed v; `before`
// is the move the output stands at the end of, if any. Fills the
// velocityEnd of every move walked. `within` tells where the output stands
// in the first move walked: within its start hold, it keeps the hold (only
// its rest, `holdLeft` seconds, where that is not negative); within its end
// hold, the rest of the move runs at v (the hold goes on).
using PathPlan::Within;
Walked Walk(const PathPlan::Frame& frame, const RingWalk& ring, RingPos start, bool startFreed,
            const MotionCmd::Data* before, double v, double cycleTime, HandoverStep step,
            Within within = Within::Regions, double holdLeft = -1.0);

// After the speed factors changed under way (an override, a spindle's
// speed): wherever the motion, braking as hard as the regions allow from the
// speed v it has at `start`, cannot get down to the new velocity limits
// ahead, those limits are raised to the speed it brakes to, never beyond
// what the axes and the curves allow (PathPlan::HardVelocities). The plan
// made then brakes from where the motion is, and an arc ahead is reached
// no faster than it allows. Every move walked has its region limits filled;
// the answer's end is the last of them (the start when none was walked).
Walked RaiseToBraking(const PathPlan::Frame& frame, const RingWalk& ring, RingPos start, bool startFreed,
                      const MotionCmd::Data* before, double v, double cycleTime, HandoverStep step);

// After the plan made with limits raised by RaiseToBraking (from `start` up
// to `end`): the limits go back to what the plan gives, with the end
// velocities the raised ones let the plan have. A raised limit served the
// plan's region ends, where the motion cannot get down to the limit in
// time; within the region the stepper brakes to the limit first and keeps
// to it (held at the raised one, it would cruise there at the speed it
// entered with).
void LowerRaisedLimits(const PathPlan::Frame& frame, const RingWalk& ring, RingPos start, bool startFreed,
                       RingPos end);

// The interpolator runs the ramp walked from its window start: up to the
// walk's end, from the command at the window start (none where its slot was
// freed) with the rest of its regions done.
template <class Interp>
void Start(Interp& ip, const Walked& walked, bool startFreed, const RingWalk& ring)
{
    ip.planEnd = walked.end;
    ip.interpPos = ip.windowStart;
    ip.state = StateInterpolate;
    ip.planReady = ip.nextRegion = 1;
    ip.region = 7;
    if (startFreed) {
        ip.windowStart.sub = 0;
        ip.interpSubCount = 0;
    } else {
        ip.interpCmd = ring.At(ip.windowStart);
        ip.interpSubCount = ring.SubCount(ip.windowStart.index);
    }
}

// The speed a ramp entering c at v ends c with, braking at the rates of its
// regions over what their holds leave of them; fills c's velocityEnd. The
// regions are as wide as their shares of `pathLength` (the frame's path
// length of c, which the stepper runs them by).
// With `holdRest` the last region runs at v (the output is within its hold);
// `holdIn`, where not negative, is what is left of the hold at its start.
double ThroughRegions(MotionCmd::Data& c, double v, double cycleTime, double pathLength, bool holdRest = false,
                      double holdIn = -1.0);

// A ramp never speeds up: region r of c gets the speed v it is entered with
// as its velocity limit, with the rates that hold at that speed.
void LimitRegionToRampSpeed(MotionCmd::Data& c, int r, double v);

} // namespace RampPlan
