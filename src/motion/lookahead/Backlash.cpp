/*
 * Prepares commands for look-ahead one at a time in stream order: at a motor reversal it works out
 * how much play has to be taken up and places that take-up, and it hands blendable corners to the
 * blend object. Analyze chooses the path: compensation by the planner shifts the programmed
 * points, compensation by the controller marks a stop instead, and without compensation the move
 * is only clipped and blended. The state carried between commands is the play per axis (offset,
 * prevOffset, takeUp), the last end position (lastPos) and the ring indices prevIndex and
 * analyzeIndex. Planner compensation edits moves in place, so analyzing the same move twice would
 * shift it twice.
 */
#include "motion/lookahead/Backlash.h"

#include "motion/lookahead/Geometry.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using MotionCmd::Data;
using namespace Lookahead;

namespace {

constexpr int kBacklashByPlanner = 2;

// motionBlendBacklash: where a take-up at a blendable corner goes.
constexpr int kTakeUpIntoNextMove = 0;
// A value other than these two makes the take-up a line of its own, appended to the previous
// command. Absorbing falls back to that same line when the corner is not between two lines or when
// the shifted corner would lie too far away.
constexpr int kTakeUpAbsorbedInCorner = 2;

// The in-plane start direction of an arc that starts exactly at an axis
// reversal is looked at this far along the arc (pi/10).
constexpr double kReversalLookAhead = 0.3141592653589793;

double GroupSquares(const double* v, int g)
{
    return Dot3(v + 3 * g, v + 3 * g);
}

// What FindIntersection changes, so that a corner absorbed in only some of
// its groups can be put back.
struct CornerSnapshot {
    // These fields must cover whatever FindIntersection writes: a field it changes but that is not
    // saved here would survive Restore and leave the corner half moved.
    double firstLength[3];
    double firstEnd[9];
    MotionCmd::TransitionBlock firstTransitionEnd;
    double secondLength[3];

    CornerSnapshot(const Data& first, const Data& second)
    {
        std::copy(std::begin(first.move.length), std::end(first.move.length), firstLength);
        std::copy(std::begin(first.move.end), std::end(first.move.end), firstEnd);
        firstTransitionEnd = first.move.transitionEnd;
        std::copy(std::begin(second.move.length), std::end(second.move.length), secondLength);
    }

    void Restore(Data& first, Data& second) const
    {
        std::copy(std::begin(firstLength), std::end(firstLength), first.move.length);
        std::copy(std::begin(firstEnd), std::end(firstEnd), first.move.end);
        first.move.transitionEnd = firstTransitionEnd;
        std::copy(std::begin(secondLength), std::end(secondLength), second.move.length);
    }
};

// Solves s a + t b = d (three rows, two unknowns) by Gaussian elimination with
// row exchange; false when a and b are parallel (or zero) or d does not lie
// in their plane.
bool SolveInPlane(const double* a, const double* b, const double* d, double& s, double& t)
{
    // Each row is one coordinate of the equation. For a = (0.6, 0.8, 0), b = (0.6, -0.8, 0) and d
    // = (0, -0.02, 0) the result is s = -0.0125 and t = 0.0125.
    double rows[3][3] = { { a[0], b[0], d[0] }, { a[1], b[1], d[1] }, { a[2], b[2], d[2] } };
    for (int col = 0; col < 2; ++col) {
        int pivot = col;
        for (int r = col + 1; r < 3; ++r)
            if (std::fabs(rows[r][col]) > std::fabs(rows[pivot][col]))
                pivot = r;
        // Even the largest remaining entry is about zero, so the column depends on the one before
        // it or is zero; dividing by it would blow up.
        if (std::fabs(rows[pivot][col]) < kEps)
            return false;
        std::swap(rows[col], rows[pivot]);
        for (int r = col + 1; r < 3; ++r) {
            const double factor = rows[r][col] / rows[col][col];
            for (int c = col; c < 3; ++c)
                rows[r][c] -= factor * rows[col][c];
        }
    }
    t = rows[1][2] / rows[1][1];
    s = (rows[0][2] - rows[0][1] * t) / rows[0][0];
    // Two unknowns use up two rows, so the third equation has played no part yet. Putting s and t
    // back into the three original rows reveals a d that points out of the plane of a and b.
    for (int k = 0; k < 3; ++k)
        if (std::fabs(s * a[k] + t * b[k] - d[k]) > kEps)
            return false;
    return std::isfinite(s) && std::isfinite(t);
}

} // namespace

Backlash::Backlash() : settings(&theSettings) {}

// The pointer is kept, not a copy, so source must outlive this object. The blend object gets the
// same one, so that both judge a corner by the same settings.
void Backlash::SetSettings(const SettingsData* source)
{
    settings = source;
    blend.SetSettings(source);
}

// Forgets the move to blend with and turns analysis on. The play state and lastPos are left as
// they are.
void Backlash::Init()
{
    blend.Init();
    prevIndex = -1;
    analyzeIndex = 0;
    analysisEnabled = true;
}

void Backlash::InitPause() { blend.InitPause(); }

int Backlash::RingSize() const { return ring != nullptr ? ring->RingSize() : 0; }

Data* Backlash::Entry(int index) const
{
    if (ring == nullptr || index < 0 || index >= ring->RingSize())
        return nullptr;
    return ring->RingEntry(index);
}

// Steps back one slot around the ring: with 100 slots, index 0 gives (-1 % 100 + 100) % 100 = 99.
// The added n is needed because % keeps the negative sign.
int Backlash::PrevIndex(int index) const
{
    const int n = RingSize();
    return n > 0 ? ((index - 1) % n + n) % n : index - 1;
}

bool Backlash::BreaksChain(const Data& cmd) const
{
    // A thread or a rigid tap runs along its line exactly, from and to a
    // standstill: it is blended with nothing.
    return cmd.type == MotionCmd::MoveTraverse || cmd.IsSpeedZero(settings->pauseOptionalEnabled != 0) ||
           (cmd.IsMove() && (cmd.move.speedMode == 3 || cmd.move.speedMode == 4));
}

bool Backlash::CompensationActive() const
{
    if (settings->motorBacklashType == 0)
        return false;
    for (int i = 0; i < kAxes; ++i)
        if (settings->motorBacklash[i] > kEps)
            return true;
    return false;
}

bool Backlash::AnyTakeUp() const
{
    for (int i = 0; i < kAxes; ++i)
        if (std::fabs(takeUp[i]) > kEps)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Analysis of one command

int Backlash::Analyze(Data* cmd)
{
    if (cmd == nullptr)
        return analyzeIndex;
    if (cmd->IsMove()) {
        // A damaged record (non-finite geometry) or a move the controller
        // cannot represent is refused: the machine stops before it.
        if (!HasFiniteGeometry(*cmd) || CheckMachineRange(cmd)) {
            // The refused move counts as analyzed and ends the chain, so the next move is not
            // blended with it. lastPos is not advanced to its end.
            RefuseMove(*cmd);
            prevIndex = -1;
            analyzeIndex = cmd->ringIndex;
            return analyzeIndex;
        }
        if (analysisEnabled) {
            if (CompensationActive()) {
                if (settings->motorBacklashType == kBacklashByPlanner)
                    AnalyzeCornerBacklash(cmd);
                else
                    AnalyzeCornerBacklashExternal(cmd);
                AnalyzeArcBacklash(cmd);
            } else {
                ClipMove(*cmd, 1);
                AnalyzeBlend(cmd);
            }
        } else {
            AnalyzeBlend(cmd);
        }
        // The last segment counts, not cmd itself, because a command can carry further segments
        // behind its own. The next take-up is measured from this position, which already includes
        // the shift by the play.
        const double* end = LastSegment(cmd)->GetPosition();
        std::copy(end, end + kAxes, lastPos);
        return analyzeIndex;
    }
    if (cmd->type == MotionCmd::MotionMode) {
        blend.blendEnabled = cmd->motionMode.blend != 0;
        const double requested = cmd->motionMode.tolerance;
        for (int g = 0; g < kGroups; ++g) {
            // A finite request can only tighten the configured tolerance. With 0.05 configured, a
            // request of 0.02 gives 0.02, 0.2 gives 0.05 and -1 gives 0; a non-finite request
            // leaves 0.05.
            double tol = settings->motionBlendTolerance[g];
            if (std::isfinite(requested))
                tol = std::min(tol, std::max(requested, 0.0));
            blend.tolerance[g] = tol;
        }
    }
    // Other commands that do not stop the machine leave both indices alone, so the moves on either
    // side of them can still be blended with each other.
    if (cmd->IsSpeedZero(settings->pauseOptionalEnabled != 0)) {
        prevIndex = -1;
        analyzeIndex = cmd->ringIndex;
    }
    return analyzeIndex;
}

int Backlash::GetAnalyzeIndex(Data* cmd)
{
    if (cmd == nullptr)
        return analyzeIndex;
    if (BreaksChain(*cmd) || maxSpeedMode) {
        prevIndex = -1;
        analyzeIndex = cmd->ringIndex;
    } else {
        analyzeIndex = PrevIndex(cmd->ringIndex);
        prevIndex = cmd->ringIndex;
    }
    return analyzeIndex;
}

void Backlash::AnalyzeBlend(Data* cmd)
{
    if (BreaksChain(*cmd) || maxSpeedMode) {
        prevIndex = -1;
        analyzeIndex = cmd->ringIndex;
        return;
    }
    // The index stays one behind because the end of this move can still change when the next one
    // is blended with it. A move that breaks the chain has no such successor and is reported at
    // once.
    analyzeIndex = PrevIndex(cmd->ringIndex);
    if (!blend.blendEnabled)
        return;
    if (prevIndex != -1) {
        if (Data* prev = Entry(prevIndex)) {
            Data* prevLast = LastSegment(prev);
            if (AnalyzePlane(prevLast, cmd))
                blend.AnalyzePoints(prevLast, cmd);
        }
    }
    prevIndex = cmd->ringIndex;
}

// ---------------------------------------------------------------------------
// Backlash state

void Backlash::CalcBacklashArray(Data* cmd)
{
    // A working copy: the turn below serves only to find the signs, and the move keeps its true
    // start direction.
    double dir[9];
    std::copy(std::begin(cmd->move.dirStart), std::end(cmd->move.dirStart), dir);
    if (IsArc(*cmd)) {
        // An arc that starts exactly at a reversal has no direction on that
        // axis yet: look a little further along the arc.
        const MotionCmd::PlaneAxes axes = MotionCmd::AxesOfPlane(cmd->move.plane);
        if (std::fabs(dir[axes.first]) < kEps || std::fabs(dir[axes.second]) < kEps)
            TurnInPlane(dir, axes, Sgn(cmd->move.angle) * kReversalLookAhead);
    }
    for (int g = 0; g < kGroups; ++g) {
        // A group that does not move stays on the side of its play where the last move left it.
        if (!(cmd->move.length[g] > kEps))
            continue;
        for (int i = 3 * g; i < 3 * g + 3; ++i) {
            // The offset takes one of two values: 0 after travel in the positive direction, the
            // full play after travel in the negative one. An axis whose direction is about zero
            // keeps its value, so a pause in its travel is not taken for a reversal.
            if (dir[i] > kEps && offset[i] > 0.0)
                offset[i] = 0.0;
            else if (dir[i] < -kEps && offset[i] < kEps)
                offset[i] = settings->motorBacklash[i];
        }
    }
    std::copy(std::begin(offset), std::end(offset), cmd->move.transitionEnd.backlashDir);
}

void Backlash::DeltaBacklash(Data*)
{
    for (int i = 0; i < kAxes; ++i) {
        // With a play of 0.02, turning from positive to negative travel moves offset from 0 to
        // 0.02, so takeUp is -0.02. prevOffset advances here too, so a second call for the same
        // command would find no take-up.
        takeUp[i] = prevOffset[i] - offset[i];
        prevOffset[i] = offset[i];
    }
}

void Backlash::MovePoint(Data* cmd)
{
    // A programmed end of 5 with an offset of 0.02 becomes 4.98. The start shifts alike, since
    // lastPos + takeUp is the previous programmed end less the new offset; shifting the centre by
    // the same amount keeps an arc's radius.
    for (int i = 0; i < kAxes; ++i)
        cmd->move.end[i] -= offset[i];
    if (IsArc(*cmd))
        for (int i = 0; i < 3; ++i)
            cmd->move.center[i] -= offset[i];
}

// ---------------------------------------------------------------------------
// Corners with compensation by the planner

void Backlash::AnalyzeCornerBacklash(Data* cmd)
{
    // The order matters: the new offset must exist before the difference to the old one is taken,
    // and the limit check needs both the take-up and the shifted end.
    CalcBacklashArray(cmd);
    DeltaBacklash(cmd);
    MovePoint(cmd);
    // The take-up itself would cross a motor limit: the machine stops before it.
    if (CheckLimits(cmd))
        return;

    bool change = false;
    for (int g = 0; g < kGroups; ++g) {
        groupChanged[g] = false;
        // One axis with a take-up marks its whole group. FindIntersection reads these flags, so
        // they must be set before the corner is worked on.
        for (int i = 3 * g; i < 3 * g + 3; ++i)
            groupChanged[g] = groupChanged[g] || std::fabs(takeUp[i]) > kEps;
        change = change || groupChanged[g];
    }

    bool placed = false;
    if (BreaksChain(*cmd)) {
        prevIndex = -1;
        analyzeIndex = cmd->ringIndex;
    } else {
        analyzeIndex = PrevIndex(cmd->ringIndex);
        if (blend.blendEnabled) {
            Data* prev = prevIndex != -1 ? Entry(prevIndex) : nullptr;
            if (prev != nullptr) {
                Data* prevLast = LastSegment(prev);
                const int mode = settings->motionBlendBacklash;
                if (!change) {
                    if (AnalyzePlane(prevLast, cmd))
                        blend.AnalyzePoints(prevLast, cmd);
                } else if (mode != kTakeUpIntoNextMove) {
                    bool absorbed = false;
                    if (mode == kTakeUpAbsorbedInCorner && IsLine(*prevLast) && IsLine(*cmd)) {
                        const CornerSnapshot before(*prevLast, *cmd);
                        FindIntersection(prevLast, cmd);
                        absorbed = true;
                        for (int g = 0; g < kGroups; ++g)
                            absorbed = absorbed && (!groupChanged[g] || cornerMoved[g]);
                        // Moved only in some groups, the corner would take up
                        // those groups twice with the take-up move below.
                        if (!absorbed)
                            before.Restore(*prevLast, *cmd);
                    }
                    if (absorbed) {
                        // No plane check is needed here: both segments are lines, which
                        // AnalyzePlane accepts in every case.
                        blend.AnalyzePoints(prevLast, cmd);
                    } else {
                        // prevLast was fetched before the append and is used after it, so adding a
                        // segment must not move the existing ones. From here on LastSegment(prev)
                        // is the take-up, and the one corner has become two, blended in running
                        // order.
                        AppendCornerBacklash(prev, cmd);
                        Data* t = LastSegment(prev);
                        if (AnalyzePlane(prevLast, t))
                            blend.AnalyzePoints(prevLast, t);
                        if (AnalyzePlane(t, cmd))
                            blend.AnalyzePoints(t, cmd);
                    }
                    placed = true;
                }
            }
            prevIndex = cmd->ringIndex;
        }
    }
    // Reached with blending off, with no previous move, after a break in the chain, or when the
    // setting puts the take-up into the next move. Without this the shifted move would start away
    // from where the last one ended.
    if (change && !placed)
        AddCornerBacklash(cmd);
}

void Backlash::AddCornerBacklash(Data* cmd)
{
    // Puts the take-up at the start of the move itself. lastPos must still be the end of the
    // previous move, which holds because Analyze updates it only after the corner is done. From 10
    // with a take-up of -0.02 the point is 9.98.
    MotionCmd::TransitionBlock& t = cmd->move.transitionStart;
    for (int g = 0; g < kGroups; ++g) {
        for (int i = 3 * g; i < 3 * g + 3; ++i)
            t.point[i] = lastPos[i] + takeUp[i];
        t.radius[g] = 0.0;
        const double sq = GroupSquares(takeUp, g);
        if (sq > kEps) {
            const double norm = std::sqrt(sq);
            t.length[g] = norm;
            for (int i = 3 * g; i < 3 * g + 3; ++i)
                t.dir[i] = takeUp[i] / norm;
        }
    }
}

void Backlash::FillTakeUpMove(Data& t, const Data& source, const double* base) const
{
    t.type = MotionCmd::MoveLine;
    // The take-up shares the ring slot and program line of the command it is attached to, and runs
    // at that command's speed.
    t.ringIndex = source.ringIndex;
    t.line = source.line;
    t.move.speed = source.IsMove() ? source.move.speed : 0.0;
    for (int g = 0; g < kGroups; ++g) {
        for (int i = 3 * g; i < 3 * g + 3; ++i)
            t.move.end[i] = base[i] + takeUp[i];
        const double sq = GroupSquares(takeUp, g);
        if (!(sq > kEps))
            continue;
        const double norm = std::sqrt(sq);
        t.move.length[g] = norm;
        for (int i = 3 * g; i < 3 * g + 3; ++i) {
            const double dir = takeUp[i] / norm;
            t.move.dirStart[i] = dir;
            t.move.dirEnd[i] = dir;
            t.move.ratio[i] = dir;
            t.move.transitionEnd.backlashDir[i] = offset[i];
        }
    }
}

void Backlash::AppendCornerBacklash(Data* prev, Data* cmd)
{
    // The take-up follows the segment that runs last in prev; the corner
    // angles belong to that segment.
    Data* prevLast = LastSegment(prev);
    Data* t = prev->DataExAdd();
    FillTakeUpMove(*t, *prev, lastPos);
    for (int g = 0; g < kGroups; ++g) {
        if (!(GroupSquares(takeUp, g) > kEps))
            continue;
        const double* in = prevLast->move.dirEnd + 3 * g;
        // For a plain reversal on X, the incoming direction (1, 0, 0) against the take-up (-1, 0,
        // 0) gives an angle of pi. The take-up then runs on into the next move at an angle of 0.
        prevLast->move.angleToNext[g] = std::fabs(SafeAcos(Dot3(in, t->move.dirStart + 3 * g)));
        t->move.angleToNext[g] = std::fabs(SafeAcos(Dot3(t->move.dirEnd + 3 * g, cmd->move.dirStart + 3 * g)));
    }
}

// Moves the corner to where the two lines, extended or shortened, meet after the shift, so that no
// separate take-up move is needed. This is done group by group; cornerMoved tells the caller which
// groups succeeded.
void Backlash::FindIntersection(Data* first, Data* second)
{
    for (int g = 0; g < kGroups; ++g) {
        cornerMoved[g] = false;
        if (!groupChanged[g] || !(second->move.length[g] > kEps))
            continue;
        const double* a = first->move.dirEnd + 3 * g;
        const double* b = second->move.dirStart + 3 * g;
        const double* d = takeUp + 3 * g;
        double s = 0.0;
        double t = 0.0;
        if (!SolveInPlane(a, b, d, s, t))
            continue;
        double* end = first->move.end + 3 * g;
        double corner[3];
        double viaSecond[3];
        for (int k = 0; k < 3; ++k) {
            // With the numbers at SolveInPlane the corner moves by (-0.0075, -0.01, 0). The second
            // line, shifted by (0, -0.02, 0), passes through that same point 0.0125 before its
            // shifted start.
            corner[k] = end[k] + s * a[k];
            viaSecond[k] = end[k] + d[k] - corner[k];
        }
        const double d1 = Distance3(corner, end);
        const double d2 = Norm3(viaSecond);
        const double tol = blend.tolerance[g];
        // The comparisons are strict, so a tolerance of 0 moves nothing, and neither line is
        // changed by its whole length or more.
        if (!(d1 < tol && d1 < first->move.length[g] && d2 < tol && d2 < second->move.length[g]))
            continue;
        cornerMoved[g] = true;
        // s is signed: a negative value shortens the first line, a positive one extends it.
        first->move.length[g] += s;
        std::copy(corner, corner + 3, end);
        second->move.length[g] = Distance3(corner, second->move.end + 3 * g);
        // A blend made earlier at this corner no longer fits it.
        ClearTransitionGroup(first->move.transitionEnd, g, true);
    }
}

// ---------------------------------------------------------------------------
// Corners with compensation by the controller

void Backlash::AnalyzeCornerBacklashExternal(Data* cmd)
{
    CalcBacklashArray(cmd);
    DeltaBacklash(cmd);
    // The end points are not shifted on this path, because the controller adds the play itself;
    // only the reversal has to be found.
    CheckLimitsExternal(cmd);
    if (!AnyTakeUp()) {
        AnalyzeBlend(cmd);
        return;
    }
    // The controller takes up the play while the machine stands.
    if (blend.blendEnabled && prevIndex != -1)
        if (Data* prev = Entry(prevIndex))
            LastSegment(prev)->move.stopAtEnd = 1;
    if (BreaksChain(*cmd)) {
        prevIndex = -1;
        analyzeIndex = cmd->ringIndex;
    } else {
        analyzeIndex = PrevIndex(cmd->ringIndex);
        prevIndex = cmd->ringIndex;
    }
}

bool Backlash::AnalyzePlane(const Data* first, const Data* second) const
{
    if (first == nullptr || second == nullptr)
        return false;
    const bool firstArc = IsArc(*first);
    const bool secondArc = IsArc(*second);
    bool ok = true;
    if (firstArc && secondArc) {
        // Two arcs must share a plane. Two lines skip this whole test and pass.
        ok = first->move.plane == second->move.plane;
    } else if (firstArc || secondArc) {
        const Data& arc = firstArc ? *first : *second;
        if (arc.move.plane != 0) {
            ok = false;
        } else {
            // The line lies in the XY plane and is not tangent to the arc.
            double n[3];
            Cross3(first->move.dirEnd, second->move.dirStart, n);
            const double sq = Dot3(n, n);
            // Parallel directions give a zero normal, which must not be divided. It stays zero and
            // then fails the comparison with Z below, which is how a tangent line is rejected.
            if (sq > 0.0)
                for (double& c : n)
                    c /= std::sqrt(sq);
            // The sign of the normal only tells a left turn from a right one. From (1, 0, 0) into
            // (0, -1, 0) it is (0, 0, -1), which is flipped so that both turns pass.
            if (n[2] < 0.0)
                for (double& c : n)
                    c = -c;
            ok = std::fabs(n[0]) <= kEps && std::fabs(n[1]) <= kEps && std::fabs(n[2] - 1.0) <= kEps;
        }
    }
    // No blending at a helix.
    for (const Data* seg : { first, second }) {
        if (!IsArc(*seg))
            continue;
        // Travel along the axis normal to the arc's plane makes it a helix. This also rules out
        // two arcs that share a plane.
        const int normalAxis = MotionCmd::AxesOfPlane(seg->move.plane).normal;
        if (std::fabs(seg->move.ratio[normalAxis]) > kEps)
            ok = false;
    }
    return ok;
}
