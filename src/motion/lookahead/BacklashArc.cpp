// Backlash on arcs: the in-plane axes of a circular arc reverse in the
// middle of the move (at the polar angles 0, pi/2, pi and 3pi/2), so an arc
// is cut at every reversal it passes. With compensation by the planner the
// take-up runs there as a straight piece of its own; with compensation by
// the controller the arc only stops there. The pieces are sub-records of
// the arc command, run after its own, shortened motion.
#include "motion/lookahead/Backlash.h"

#include "motion/lookahead/Geometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace Lookahead;

namespace {

constexpr int kBacklashByPlanner = 2;
// The direction after a reversal is looked at this far past it (pi/20).
constexpr double kPastReversal = 0.15707963267948966;
// An arc has four reversals per turn; a damaged sweep must not cut forever.
constexpr int kMaxCuts = 1024;

} // namespace

void Backlash::CalcBacklashArrayArc(Data* cmd, double x)
{
    const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(cmd->move.plane);
    double dir[9];
    std::copy(std::begin(cmd->move.dirStart), std::end(cmd->move.dirStart), dir);
    TurnInPlane(dir, axes, x + Sgn(cmd->move.angle) * kPastReversal);
    for (int i = 0; i < kAxes; ++i) {
        if (dir[i] > kEps && offset[i] > 0.0)
            offset[i] = 0.0;
        else if (dir[i] < -kEps && offset[i] < kEps)
            offset[i] = settings->motorBacklash[i];
    }
}

void Backlash::AnalyzeArcBacklash(Data* cmd)
{
    // Not when the take-up at the arc's start already stopped the analysis.
    if (!IsArc(*cmd) || cmd->ringIndex != limitPos.index)
        return;
    double sweep = cmd->move.angle;
    subCount = 0;
    cmd->DataExClear();
    if (!(std::fabs(sweep) > kEps && cmd->move.radius > kEps && cmd->move.length[0] > kEps))
        return;
    // Without a table of reversals (a kinematics other than the trivial
    // one) the axes of the arc are not the motors: nothing to cut.
    if (!blend.CalcBacklashAngleArray(cmd) && blend.angleCount <= 0)
        return;
    double next = blend.FindBacklashAngle(cmd->move.angleStart, sweep);
    double d = WrapAngle(next - cmd->move.angleStart);
    double turned = d; // from the arc command's start angle
    const bool planner = settings->motorBacklashType == kBacklashByPlanner;
    const int maxCuts = static_cast<int>(std::min<double>(kMaxCuts, 4.0 * (std::fabs(sweep) / kTwoPi + 2.0)));
    // A cut must lie inside the piece, in its direction of travel.
    for (int cuts = 0; cuts < maxCuts && d * sweep > 0.0 && std::fabs(d) > kEps &&
                       std::fabs(d) + kEps <= std::fabs(sweep);
         ++cuts) {
        CalcBacklashArrayArc(cmd, turned);
        DeltaBacklash(cmd);
        if (planner) {
            cmd->DataExAdd();
            cmd->DataExAdd();
            if (!AddArcBacklash(cmd, d))
                break;
        } else {
            cmd->DataExAdd();
            AddArcBacklashExternal(cmd, d);
        }
        const Data* piece = cmd->DataEx(subCount - 1);
        sweep = piece->move.angle;
        const double after = blend.FindBacklashAngle(piece->move.angleStart, sweep);
        d = WrapAngle(after - piece->move.angleStart);
        turned += WrapAngle(after - next);
        next = after;
    }
}

void Backlash::SplitArcPiece(Data& cur, Data& rest, double d, const double* shift)
{
    MotionCmd::MovePayload& c = cur.move;
    MotionCmd::MovePayload& r = rest.move;
    // The rest continues the arc with all its properties (speed mode, limit
    // mode, plane, radius, its stop at the end) but without the transition
    // at the arc's start.
    rest.type = MotionCmd::MoveArc;
    rest.ringIndex = cur.ringIndex;
    rest.line = cur.line;
    r = c;
    r.transitionStart = MotionCmd::TransitionBlock{};

    const double sweep = c.angle;
    c.angle = d;
    r.angle = sweep - d;
    c.angleEnd = WrapAngle(c.angleStart + d);
    r.angleStart = c.angleEnd;

    const double length = c.length[0];
    c.length[0] = std::fabs(d / sweep) * length;
    r.length[0] = length - c.length[0];
    c.arcLength = c.length[0];
    r.arcLength = r.length[0];

    for (int i = 0; i < 3; ++i) {
        r.end[i] = c.end[i] + shift[i];
        r.center[i] = c.center[i] + shift[i];
    }
    const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(c.plane);
    c.end[axes.first] = c.center[axes.first] + c.radius * std::cos(c.angleEnd);
    c.end[axes.second] = c.center[axes.second] + c.radius * std::sin(c.angleEnd);
    c.end[axes.normal] -= (length - c.length[0]) * c.dirStart[axes.normal];
    std::copy(c.dirStart, c.dirStart + 3, c.dirEnd);
    TurnInPlane(c.dirEnd, axes, d);
    std::copy(c.dirEnd, c.dirEnd + 3, r.dirStart);
}

void Backlash::SplitArcOuterGroups(Data& cur, Data* t, Data* rest, const double* oldEnd,
                                   const double* oldLength) const
{
    // ABC and UVW share the cut in proportion to the XYZ path.
    MotionCmd::MovePayload& c = cur.move;
    const double full = oldLength[0];
    for (int g = 1; g < kGroups; ++g) {
        const double total = oldLength[g];
        c.length[g] = full > 0.0 ? total * (c.length[0] / full) : 0.0;
        const double remaining = total - c.length[g];
        if (rest != nullptr) {
            rest->move.length[g] = full > 0.0 ? total * (rest->move.length[0] / full) : 0.0;
            rest->move.angleToNext[g] = c.angleToNext[g];
        }
        c.angleToNext[g] = 0.0;
        if (t != nullptr) {
            t->move.length[g] = 0.0;
            t->move.angleToNext[g] = 0.0;
        }
        for (int i = 3 * g; i < 3 * g + 3; ++i) {
            if (rest != nullptr) {
                rest->move.dirStart[i] = c.dirStart[i];
                rest->move.dirEnd[i] = c.dirEnd[i];
                rest->move.ratio[i] = c.ratio[i];
                rest->move.end[i] = oldEnd[i];
            }
            c.end[i] = oldEnd[i] - c.dirEnd[i] * remaining;
            if (t != nullptr) {
                t->move.dirStart[i] = 0.0;
                t->move.dirEnd[i] = 0.0;
                t->move.end[i] = c.end[i];
            }
        }
    }
}

bool Backlash::AddArcBacklash(Data* cmd, double d)
{
    Data* cur = subCount == 0 ? cmd : cmd->DataEx(subCount - 1);
    Data* t = cmd->DataEx(subCount);
    Data* rest = cmd->DataEx(subCount + 1);
    if (cur == nullptr || t == nullptr || rest == nullptr)
        return false;
    double oldEnd[9];
    double oldLength[3];
    std::copy(std::begin(cur->move.end), std::end(cur->move.end), oldEnd);
    std::copy(std::begin(cur->move.length), std::end(cur->move.length), oldLength);

    SplitArcPiece(*cur, *rest, d, takeUp);
    // Stop at the reversal and after the take-up.
    cur->move.angleToNext[0] = kPi / 2;

    t->type = MotionCmd::MoveLine;
    t->ringIndex = cur->ringIndex;
    t->line = cur->line;
    t->move.speed = cur->move.speed;
    t->move.angleToNext[0] = kPi / 2;
    const double sq = Dot3(takeUp, takeUp);
    const double norm = std::sqrt(sq);
    t->move.length[0] = norm;
    for (int i = 0; i < 3; ++i) {
        t->move.end[i] = cur->move.end[i] + takeUp[i];
        const double dir = sq > kEps ? takeUp[i] / norm : 0.0;
        t->move.dirStart[i] = dir;
        t->move.dirEnd[i] = dir;
        t->move.ratio[i] = dir;
    }
    // Until the outer groups are split, the take-up stands at the old end there.
    for (int i = 3; i < kAxes; ++i)
        t->move.end[i] = oldEnd[i];
    std::copy(std::begin(offset), std::end(offset), t->move.transitionEnd.backlashDir);
    std::copy(std::begin(offset), std::end(offset), rest->move.transitionEnd.backlashDir);

    const bool ok = !ClipMove(*cur, 1) && !ClipMove(*t, 1);
    if (!ok) {
        // The arc ends at the reversal (or where the limit cut it); the rest is dropped.
        SplitArcOuterGroups(*cur, nullptr, nullptr, oldEnd, oldLength);
        cmd->DataExRemoveLast();
        cmd->DataExRemoveLast();
        return false;
    }
    SplitArcOuterGroups(*cur, t, rest, oldEnd, oldLength);
    subCount += 2;
    return true;
}

void Backlash::AddArcBacklashExternal(Data* cmd, double d)
{
    Data* cur = subCount == 0 ? cmd : cmd->DataEx(subCount - 1);
    Data* rest = cmd->DataEx(subCount);
    if (cur == nullptr || rest == nullptr)
        return;
    double oldEnd[9];
    double oldLength[3];
    std::copy(std::begin(cur->move.end), std::end(cur->move.end), oldEnd);
    std::copy(std::begin(cur->move.length), std::end(cur->move.length), oldLength);
    static constexpr double kNoShift[3] = { 0.0, 0.0, 0.0 };
    SplitArcPiece(*cur, *rest, d, kNoShift);
    // The controller takes up the play while the arc stands at the reversal.
    cur->move.angleToNext[0] = 0.0;
    cur->move.stopAtEnd = 1;
    std::copy(std::begin(offset), std::end(offset), rest->move.transitionEnd.backlashDir);
    SplitArcOuterGroups(*cur, nullptr, rest, oldEnd, oldLength);
    subCount += 1;
}
