#include "motion/interp/RampPlan.h"

#include "motion/interp/MoveGeometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;

namespace RampPlan {

namespace {

constexpr double kTiny = 1e-11;

// The holds of c beside hand-overs whose other move has none are dropped
// (the hand-over into the move the ramp starts in is behind it).
void KeepHolds(Data& c, const Data* before, const Data* after)
{
    MotionCmd::MovePayload& m = c.move;
    if (before == nullptr || !(before->move.holdEnd > kTiny))
        m.holdStart = 0.0;
    if (after == nullptr || !after->IsMove() || !(after->move.holdStart > kTiny))
        m.holdEnd = 0.0;
}

} // namespace

Walked Walk(const PathPlan::Frame& frame, const RingWalk& ring, RingPos start, bool startFreed, const Data* before,
            double v, double cycleTime, HandoverStep step, Within within, double holdLeft)
{
    Walked walked;
    RingPos pos = start;
    int subCount = 0;
    if (startFreed)
        pos.sub = 0;
    else
        subCount = ring.SubCount(start.index);
    const int n = ring.Size();
    int slotsLeft = n;
    while (v > kTiny) {
        if (pos.sub >= subCount && (n <= 0 || --slotsLeft < 0)) {
            walked.ok = false; // walked round the whole ring
            break;
        }
        Data* c = ring.Next(pos, subCount);
        if (c == nullptr) {
            walked.ok = false; // more room is needed than the commands in the ring give
            break;
        }
        if (c->type == MotionCmd::End)
            break;
        if (!c->IsMove()) {
            before = nullptr;
            continue;
        }
        const bool ramps = PathPlan::RegionLimits(frame, *c);
        RingPos ahead = pos;
        int aheadCount = subCount;
        const double holdStart = c->move.holdStart;
        KeepHolds(*c, before, ring.Next(ahead, aheadCount));
        const double holdIn = within == Within::StartHold ? holdLeft : -1.0;
        if (within == Within::StartHold)
            c->move.holdStart = holdStart;
        const bool holdRest = within == Within::EndHold;
        within = Within::Regions;
        if (before != nullptr)
            v *= step(frame, *before, *c);
        before = c;
        if (!ramps) {
            // A region without deceleration is left at standstill.
            walked.ramps = false;
            std::fill(c->move.velocityEnd, c->move.velocityEnd + MotionCmd::kRegionCount, 0.0);
            break;
        }
        v = ThroughRegions(*c, v, cycleTime, frame.PathLength(*c), holdRest, holdIn);
    }
    walked.end = pos;
    return walked;
}

namespace {

// The speed braking from v over region r of c reaches, over what its holds
// leave of it (one cycle at the speed the region starts with where the move
// starts with a hold, one at the speed it ends with where it ends with one).
// The region's width is measured along the path the stepper runs it by
// (`pathLength`, the longest group that counts): measured along a longer
// group that does not count (the rotary axes), the ramp would brake over
// more room than the region has and run on past its end.
double BrakeThrough(const Data& c, int r, double v, double entry, double dt, double pathLength, double holdIn = -1.0)
{
    const double* b = c.move.regionEnd;
    const MoveGeometry::RegionRates rates = MoveGeometry::RatesOf(c, r);
    const double w = pathLength * (b[r] - (r > 0 ? b[r - 1] : 0.0));
    double room = w;
    // The hold at the start, as the stepper runs it (MoveGeometry::PlanRegion).
    const double heldIn = MoveGeometry::StartHoldTime(holdIn, dt);
    if (r == MoveGeometry::FirstRegion(c) && c.move.holdStart > kTiny && v > kTiny && heldIn > 0.0 &&
        w - v * heldIn > kTiny)
        room -= v * heldIn;
    double end = rates.FallSpeed(v, room);
    if (r == MoveGeometry::LastRegion(c) && c.move.holdEnd > kTiny) {
        // A cycle at the end speed, or at the hold's speed where that is
        // higher (as the stepper counts it); none where it does not fit.
        // The end speed rises as the hold takes room from the braking: the
        // hold is the shortest one that lasts a cycle at the speed braked
        // to over the rest (a hold a hair short would leave the region
        // without it here, while the stepper, seeing it fit, holds).
        // Whether a hold lasts is not monotonic in its length: one of a
        // cycle at the hold's speed lasts where the braking before it gets
        // down to that speed, a slightly longer one leaves less room and
        // ends faster, and only a much longer one lasts again, at a far
        // higher speed. The shortest is taken first; only where it does not
        // last is the next one searched, beyond it.
        const double held = std::min(c.move.holdEnd, entry);
        const auto lasts = [&](double h) {
            return MoveGeometry::HoldLasts(h, std::max(held, rates.FallSpeed(v, room - h)), dt);
        };
        const double shortest = held * dt;
        if (shortest < room && lasts(shortest)) {
            end = rates.FallSpeed(v, room - shortest);
        } else if (room > kTiny && lasts(room)) {
            double lo = std::min(shortest, room);
            double hi = room;
            for (int i = 0; i < 60; ++i) {
                const double mid = (lo + hi) / 2.0;
                (lasts(mid) ? hi : lo) = mid;
            }
            end = rates.FallSpeed(v, room - hi);
        }
    }
    return end;
}

} // namespace

Walked RaiseToBraking(const PathPlan::Frame& frame, const RingWalk& ring, RingPos start, bool startFreed,
                      const Data* before, double v, double cycleTime, HandoverStep step)
{
    Walked walked;
    walked.end = start;
    RingPos pos = start;
    int subCount = startFreed ? 0 : ring.SubCount(start.index);
    if (startFreed)
        pos.sub = 0;
    const int n = ring.Size();
    int slotsLeft = n;
    while (v > kTiny) {
        if (pos.sub >= subCount && (n <= 0 || --slotsLeft < 0))
            break;
        Data* c = ring.Next(pos, subCount);
        if (c == nullptr || c->type == MotionCmd::End)
            break;
        if (!c->IsMove()) {
            before = nullptr;
            continue;
        }
        walked.ramps = PathPlan::RegionLimits(frame, *c) && walked.ramps;
        walked.end = pos;
        if (before != nullptr)
            v *= step(frame, *before, *c);
        before = c;
        double hard[MotionCmd::kRegionCount];
        PathPlan::HardVelocities(frame, *c, hard);
        const double entry = v;
        const double pathLength = frame.PathLength(*c);
        for (int r = 0; r < MotionCmd::kRegionCount; ++r) {
            if (v > c->move.velocityMax[r])
                LimitRegionToRampSpeed(*c, r, std::min(v, hard[r]));
            v = BrakeThrough(*c, r, v, entry, cycleTime, pathLength);
        }
    }
    return walked;
}

void LowerRaisedLimits(const PathPlan::Frame& frame, const RingWalk& ring, RingPos start, bool startFreed,
                       RingPos end)
{
    RingPos pos = start;
    int subCount = startFreed ? 0 : ring.SubCount(start.index);
    if (startFreed)
        pos.sub = 0;
    int slotsLeft = ring.Size();
    while (!(pos.index == end.index && pos.sub == end.sub)) {
        if (pos.sub >= subCount && (ring.Size() <= 0 || --slotsLeft < 0))
            break;
        Data* c = ring.Next(pos, subCount);
        if (c == nullptr || c->type == MotionCmd::End)
            break;
        if (!c->IsMove())
            continue;
        double limits[MotionCmd::kRegionCount];
        PathPlan::LimitVelocities(frame, *c, limits);
        // Never below the speed the region is planned to end with: the
        // stepper brakes within a region from above its limit, but ends it
        // at most at its limit.
        for (int r = 0; r < MotionCmd::kRegionCount; ++r) {
            const double lower = std::max(limits[r], c->move.velocityEnd[r]);
            if (c->move.velocityMax[r] > lower * (1.0 + 1e-12))
                LimitRegionToRampSpeed(*c, r, lower);
        }
    }
}

double ThroughRegions(Data& c, double v, double dt, double pathLength, bool holdRest, double holdIn)
{
    // The stepper brakes at the rates of the ramp's velocity limit, over
    // what the holds leave of the regions beside a hand-over (one cycle at
    // the speed the region starts with, one at the speed it ends with).
    const double entry = v; // the highest velocity limit of the ramp's regions
    for (int r = 0; r < MotionCmd::kRegionCount; ++r) {
        LimitRegionToRampSpeed(c, r, v);
        if (!(holdRest && r == MoveGeometry::LastRegion(c)))
            v = BrakeThrough(c, r, v, entry, dt, pathLength, holdIn);
        c.move.velocityEnd[r] = v;
    }
    return v;
}

void LimitRegionToRampSpeed(Data& c, int r, double v)
{
    // On an arc the stored acceleration and deceleration are the rates at
    // the velocity limit (they grow as the speed falls, MoveGeometry::RatesOf):
    // they move with the limit, so that the region keeps the rates it has
    // at every speed. Left as they were, they would read as the rates at
    // the lower limit and the region would brake far more slowly than the
    // ramp was planned with.
    MotionCmd::MovePayload& m = c.move;
    const double vc = std::fabs(m.curveSpeed[r]);
    if (vc > kTiny && m.velocityMax[r] > kTiny) {
        const bool vector = m.curveSpeed[r] < 0.0;
        const double top = MoveGeometry::kCurveBandTop[MoveGeometry::kCurveBands - 1];
        const double before = MoveGeometry::CurveShare(std::min(m.velocityMax[r] / vc, top), vector);
        const double after = MoveGeometry::CurveShare(std::min(v / vc, top), vector);
        if (before > kTiny) {
            m.accelerationMax[r] *= after / before;
            m.decelerationMax[r] *= after / before;
        }
    }
    m.velocityMax[r] = v;
}

} // namespace RampPlan
