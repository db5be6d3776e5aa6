// Regions of a move and the limits in each, for the built-in interpolator:
// the shared velocity plan with the groups that count in its path length
// and its two override factors.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/MoveGeometry.h"
#include "motion/interp/PathPlan.h"

using MotionCmd::Data;

PathPlan::Frame Interpolator_v1::PlanFrame() const
{
    PathPlan::Frame frame{ settings, { groupInLength[0], groupInLength[1], groupInLength[2] }, feedOverride,
                           traverseOverride };
    frame.kept = &keptRates;
    return frame;
}

void Interpolator_v1::CalcRegions(Data* c) { MoveGeometry::CalcRegions(*c); }

void Interpolator_v1::CalcMaxAcceleration(Data* c, double* out) { PathPlan::GroupAcceleration(PlanFrame(), *c, out); }

void Interpolator_v1::CalcMaxDeceleration(Data* c, double* out) { PathPlan::GroupDeceleration(PlanFrame(), *c, out); }

void Interpolator_v1::CalcMaxVelocity(Data* c, double* out) { PathPlan::GroupVelocity(PlanFrame(), *c, out); }

void Interpolator_v1::CalcMaxVelocityRegions(Data* c) { PathPlan::RegionVelocities(PlanFrame(), *c); }

void Interpolator_v1::CalcMaxAccelerationRegions(Data* c) { PathPlan::RegionAccelerations(PlanFrame(), *c); }

void Interpolator_v1::CalcMaxDecelerationRegions(Data* c)
{
    // Without a deceleration somewhere, pause and stop cannot ramp.
    rampEnabled = PathPlan::RegionDecelerations(PlanFrame(), *c) ? 1 : 0;
}
