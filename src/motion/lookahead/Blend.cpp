/*
 * Rounds the corner between two consecutive moves with a circular arc tangent to both, judged
 * separately for each of the three axis groups, and supplies the angles at which the axes of a
 * circular move reverse. AnalyzePoints picks the groups worth rounding and passes the pair to
 * StartBlend, which finds directions, sizes the arc, shortens both moves and stores half of the
 * arc in each. The steps hand their results on through members such as blendGroup, dirFirst,
 * radius and tangentDist, so they depend on the order StartBlend runs them in. A step that finds a
 * group unsuitable clears its blendGroup flag, and the later steps then skip it. The reversal
 * table must be filled before FindBacklashAngle is asked.
 */
#include "motion/lookahead/Blend.h"

#include "settings/kinematics/Kinematics_Trivial.h"
#include "motion/lookahead/Geometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace Lookahead;

namespace {

// The corner band is narrowed by this on both sides.
constexpr double kAngleMargin = 0.001;

// Largest share of a move that a blend at its end (first) or its start
// (second) may take: the second move keeps room for the blend at its own end.
constexpr double kFirstShare = 0.75;
// The shares apply to the length left at that time. A straight move of length 10 can give 5 to the
// blend at its start; StartBlend subtracts that, so the blend at its end can take at most 0.75 * 5
// = 3.75.
constexpr double kSecondShare = 0.5;

bool FiniteAll(const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// The matrix is stored row by row. The output must not be the input vector, because later rows
// still read all of it.
void MulMat3(const double* m, const double* v, double* out)
{
    for (int row = 0; row < 3; ++row)
        out[row] = m[3 * row] * v[0] + m[3 * row + 1] * v[1] + m[3 * row + 2] * v[2];
}

// Polar angle about centre of a point, in the frame where the arc's normal is +Z.
double RotatedAngle(const double* point, const double* centre, const double* rotation)
{
    const double v[3] = { point[0] - centre[0], point[1] - centre[1], point[2] - centre[2] };
    double r[3];
    MulMat3(rotation, v, r);
    return std::atan2(r[1], r[0]);
}

// point and centre hold just the three coordinates of this group, while normal is the full
// nine-value array and is indexed by group. The sweep keeps its sign in angle; length uses its
// magnitude.
void FillTransitionArc(MotionCmd::TransitionBlock& t, int group, const double* point, const double* centre,
                       const double* normal, double r, double angleStart, double angleEnd)
{
    for (int k = 0; k < 3; ++k) {
        t.point[3 * group + k] = point[k];
        t.center[3 * group + k] = centre[k];
        t.axis[3 * group + k] = normal[3 * group + k];
    }
    t.radius[group] = r;
    t.angleStart[group] = angleStart;
    t.angleEnd[group] = angleEnd;
    t.angle[group] = DeltaAngle(angleStart, angleEnd);
    t.length[group] = std::fabs(t.angle[group]) * r;
}

} // namespace

// Holds a pointer to the global settings, not a copy, so a changed setting takes effect at the
// next corner analysed.
Blend::Blend() : settings(&theSettings) {}

void Blend::Init()
{
    std::fill(std::begin(blendGroup), std::end(blendGroup), false);
    typeFirst = 0;
    typeLast = 0;
}

void Blend::InitPause() { Init(); }

bool Blend::TrivialKinematics() const { return settings->motionKinematics == Kinematics_Trivial::kId; }

// ---------------------------------------------------------------------------
// Helpers

double Blend::DeltaAngle(double a, double b) { return Lookahead::DeltaAngle(a, b); }

double Blend::Sgn(double x) { return Lookahead::Sgn(x); }

double Blend::GetDistance(const double* a, const double* b) { return Distance3(a, b); }

// Gives one unit normal per group. Parallel directions leave the zero vector, which StartBlend
// recognises by its length. Flipping to z >= 0 keeps CalcRotation away from z = -1, where its
// rotation is undefined; the price is that a blend may turn clockwise about the normal, so its
// sweep can be negative.
void Blend::CalcNorm(const double* a, const double* b, double* out)
{
    for (int g = 0; g < kGroups; ++g) {
        double* n = out + 3 * g;
        Cross3(a + 3 * g, b + 3 * g, n);
        const double sq = Dot3(n, n);
        if (sq > 0.0) {
            const double len = std::sqrt(sq);
            for (int k = 0; k < 3; ++k)
                n[k] /= len;
        }
        if (n[2] < 0.0)
            for (int k = 0; k < 3; ++k)
                n[k] = -n[k];
    }
}

// Builds the matrix that turns each group's normal onto +Z. For a unit normal f equals 1 / (1 +
// z), finite because CalcNorm keeps z >= 0. With x = y = 0 the factor is set to 0 and the result
// is the identity, which also covers a zero normal.
void Blend::CalcRotation(const double* n, double* out)
{
    for (int g = 0; g < kGroups; ++g) {
        const double x = n[3 * g];
        const double y = n[3 * g + 1];
        const double z = n[3 * g + 2];
        const double k = x * x + y * y;
        const double f = k > 0.0 ? (1.0 - z) / k : 0.0;
        // I + K + f K^2 with K the cross-product matrix of n x (0, 0, 1).
        double* m = out + 9 * g;
        m[0] = 1.0 - f * x * x;
        m[1] = -f * x * y;
        m[2] = -x;
        m[3] = -f * x * y;
        m[4] = 1.0 - f * y * y;
        m[5] = -y;
        m[6] = x;
        m[7] = y;
        m[8] = 1.0 - f * k;
    }
}

// The inverse of a rotation is its transpose. Elements 1 and 3 are equal in CalcRotation's
// matrices, so changing the sign of the four elements that hold x and y is enough; this shortcut
// does not hold for an arbitrary rotation matrix.
void Blend::CalcInvRotation(const double* m, double* out)
{
    for (int g = 0; g < kGroups; ++g) {
        const double* in = m + 9 * g;
        double* o = out + 9 * g;
        std::copy(in, in + 9, o);
        o[2] = -in[2];
        o[5] = -in[5];
        o[6] = -in[6];
        o[7] = -in[7];
    }
}

void Blend::Rotate(const double* v, const double* m, double* out)
{
    for (int g = 0; g < kGroups; ++g)
        MulMat3(m + 9 * g, v + 3 * g, out + 3 * g);
}

// With other kinematics it returns false and leaves the table and angleCount as they were. The
// angles must stay in ascending order, since FindBacklashAngle treats neighbouring entries as an
// interval.
bool Blend::CalcBacklashAngleArray(const Data*)
{
    if (!TrivialKinematics())
        return false;
    static constexpr double kReversals[6] = { -kPi, -kPi / 2, 0.0, kPi / 2, kPi, 1.5 * kPi };
    angleCount = 6;
    std::copy(std::begin(kReversals), std::end(kReversals), angles);
    return true;
}

// Returns the first reversal reached from angle a in the direction of sweep. Standing on a
// reversal gives the next one, not the same: from 0 it returns pi/2 for a positive sweep and -pi/2
// for a negative one, and from 0.3 it returns pi/2 or 0. The result can be 3pi/2, so callers must
// wrap the difference to a. A zero sweep, an empty table or a non-finite angle gives 0, which is
// also a valid reversal.
double Blend::FindBacklashAngle(double a, double sweep) const
{
    if (!std::isfinite(a) || angleCount <= 0)
        return 0.0;
    // -pi and pi are the same reversal; an angle at -pi is taken as pi, so
    // that the reversal before it is pi/2, not the 3pi/2 that follows pi.
    a = WrapAngle(a);
    if (a <= -kPi + kEps)
        a += kTwoPi;
    const int n = std::min<int>(angleCount, 6);
    double result = 0.0;
    for (int i = 0; i < n; ++i) {
        const double t = angles[i];
        const double next = angles[(i + 1) % n];
        const double prev = angles[(i + n - 1) % n];
        if (std::fabs(a - t) <= kEps) {
            if (sweep > 0.0)
                result = next;
            else if (sweep < 0.0)
                result = prev;
        }
        if (t + kEps < a && a < next - kEps) {
            if (sweep > 0.0)
                result = next;
            else if (sweep < 0.0)
                result = t;
        }
    }
    return result;
}

// ---------------------------------------------------------------------------
// The corner decision

void Blend::AnalyzePoints(Data* first, Data* second)
{
    if (first == nullptr || second == nullptr || !first->IsMove() || !second->IsMove())
        return;
    const SettingsData& s = *settings;
    std::fill(std::begin(blendGroup), std::end(blendGroup), false);
    for (int g = 0; g < kGroups; ++g) {
        const double a = first->move.angleToNext[g];
        // With a join angle of 0.1 and a break angle of 1.5, a corner of 0.05 is left unrounded,
        // 0.8 is rounded, and 1.4995 already counts as too sharp because the limit is lowered to
        // 1.499.
        if (a >= s.motionBreakAngle[g] - kAngleMargin) {
            // Too sharp in one group: an exact stop in all of them.
            std::fill(std::begin(blendGroup), std::end(blendGroup), false);
            break;
        }
        blendGroup[g] = s.motionJoinAngle[g] + kAngleMargin < a;
    }
    bool any = false;
    // The negated comparison also rejects a tolerance that is NaN.
    for (int g = 0; g < kGroups; ++g) {
        // A group that does not move on one side has no corner to round.
        if (!(tolerance[g] >= kEps) || first->move.length[g] <= kEps || second->move.length[g] <= kEps)
            blendGroup[g] = false;
        any = any || blendGroup[g];
    }
    if (any)
        StartBlend(first, second);
}

void Blend::StartBlend(Data* first, Data* second)
{
    Data& f = *first;
    Data& s = *second;
    const bool firstArc = IsArc(f);
    const bool secondArc = IsArc(s);
    // Both radii are measured to the end of the first move, because that point is the corner the
    // two moves share. This must happen before WriteTransitions moves that end.
    if (firstArc)
        f.move.radius = Distance3(f.move.center, f.move.end);
    if (secondArc)
        s.move.radius = Distance3(s.move.center, f.move.end);
    anyBacklash = false;
    for (int i = 0; i < kAxes; ++i)
        anyBacklash = anyBacklash || settings->motorBacklash[i] > kEps;

    // A blend at a degenerate arc (no radius or no sweep) has no geometry.
    if ((firstArc && (f.move.radius <= kEps || std::fabs(f.move.angle) <= kEps)) ||
        (secondArc && (s.move.radius <= kEps || std::fabs(s.move.angle) <= kEps)))
        blendGroup[0] = false;

    // CalcBlendingArc needs the types, the directions and the arc parts, so it has to come last of
    // these three. It can clear further groups.
    DetermineType(first, second);
    GetDirVectors(first, second);
    CalcBlendingArc(first, second);
    if (firstArc && secondArc && blendGroup[0] && !ArcsCanTouch(f, s))
        blendGroup[0] = false;

    // The normals come from the directions at the original corner, before an edit for arcs can
    // change the moves.
    double normal[9];
    CalcNorm(f.move.dirEnd, s.move.dirStart, normal);
    double rotation[27];
    CalcRotation(normal, rotation);

    for (int g = 0; g < kGroups; ++g) {
        if (!blendGroup[g])
            continue;
        Corner corner;
        // A normal is either a unit vector or zero, so 0.5 separates the two. Zero means that the
        // directions span no plane to lay the arc in.
        bool ok = Norm3(normal + 3 * g) > 0.5 && radius[g] > kEps && std::isfinite(radius[g]);
        if (ok && g == 0 && (firstArc || secondArc)) {
            ArcEdit edit;
            ok = ArcCorner(f, s, corner, edit);
            if (ok)
                ApplyArcEdit(f, s, edit);
        } else if (ok) {
            ok = StraightCorner(f, s, g, corner);
            if (ok) {
                // The lengths shrink only after the corner has been computed successfully. A
                // failed group therefore keeps its length and its angleToNext, and with them its
                // unrounded corner, while the other groups can still blend.
                f.move.length[g] -= tangentDist[g];
                s.move.length[g] -= tangentDist[g];
            }
        }
        if (!ok) {
            blendGroup[g] = false;
            continue;
        }
        // The path is now tangent here, so no corner angle remains to slow down or stop for.
        f.move.angleToNext[g] = 0.0;
        WriteTransitions(f, s, g, corner, radius[g], normal, rotation + 9 * g);
    }
}

// Both directions point away from the corner: u back along the first move, v forward along the
// second. The centre lies on their bisector at sqrt(r^2 + d^2). For a right angle with r = d = 1
// that is 1.414, which puts the middle of the arc 0.414 from the corner. A tangent distance that
// would use up a whole move is refused.
bool Blend::StraightCorner(const Data& first, const Data& second, int g, Corner& corner) const
{
    const double* u = dirFirst + 3 * g;
    const double* v = dirLast + 3 * g;
    const double r = radius[g];
    const double d = tangentDist[g];
    if (!(d > kEps) || d >= first.move.length[g] || d >= second.move.length[g])
        return false;
    const double bisector[3] = { u[0] + v[0], u[1] + v[1], u[2] + v[2] };
    const double nb = Norm3(bisector);
    if (nb <= kEps)
        return false;
    const double* p = first.move.end + 3 * g;
    const double h = std::sqrt(r * r + d * d);
    for (int k = 0; k < 3; ++k) {
        const double b = bisector[k] / nb;
        corner.t1[k] = p[k] + d * u[k];
        corner.t2[k] = p[k] + d * v[k];
        corner.center[k] = p[k] + h * b;
        corner.mid[k] = p[k] + (h - r) * b;
    }
    return FiniteAll(corner.t1, 3) && FiniteAll(corner.t2, 3) && FiniteAll(corner.center, 3) &&
           FiniteAll(corner.mid, 3);
}

void Blend::WriteTransitions(Data& first, Data& second, int g, const Corner& corner, double r,
                             const double* normal, const double* rotation)
{
    // The first move now ends where the arc begins, and the programmed corner is gone from the
    // record. The arc is cut at its midpoint: t1 to mid belongs to the end of the first move, mid
    // to t2 to the start of the second.
    for (int k = 0; k < 3; ++k)
        first.move.end[3 * g + k] = corner.t1[k];
    const double a1 = RotatedAngle(corner.t1, corner.center, rotation);
    const double am = RotatedAngle(corner.mid, corner.center, rotation);
    const double a2 = RotatedAngle(corner.t2, corner.center, rotation);
    FillTransitionArc(first.move.transitionEnd, g, corner.mid, corner.center, normal, r, a1, am);
    FillTransitionArc(second.move.transitionStart, g, corner.t2, corner.center, normal, r, am, a2);
}

// ---------------------------------------------------------------------------
// Directions and the size of the blend arc

void Blend::GetDirVectors(Data* first, Data* second)
{
    const Data& f = *first;
    const Data& s = *second;
    for (int g = 0; g < kGroups; ++g) {
        if (!blendGroup[g])
            continue;
        if (g == 0 && (IsArc(f) || IsArc(s))) {
            ArcDirVectors(f, s);
            continue;
        }
        for (int k = 3 * g; k < 3 * g + 3; ++k) {
            // The sign is reversed so that the vector points back from the corner. The angle
            // between the two vectors is then the interior one: pi for a straight run, 0 for a
            // full reversal.
            dirFirst[k] = -f.move.dirEnd[k];
            dirLast[k] = s.move.dirStart[k];
        }
        arcPartFirst[g] = 0.0;
        arcPartLast[g] = 0.0;
    }
}

void Blend::CornerSpeedLimits(const Data& first, const Data& second, int g, double& speed,
                              double& acceleration) const
{
    const SettingsData& st = *settings;
    double v = st.speedFeedOverride * std::min(first.GetSpeed(), second.GetSpeed());
    if (st.motionMaxSpeed > kEps)
        v = std::min(v, st.motionMaxSpeed);
    double a1 = st.motionMaxAcceleration;
    double a2 = st.motionMaxDeceleration;
    // The tightest axis limit of the axes that move at the corner; a limit
    // of 0 means none.
    auto tighten = [](double& value, double limit) {
        // A value below kEps counts as not set and takes the axis limit, however large. Without
        // that case a base setting of 0 would win over every axis limit.
        if (limit > kEps && (limit < value || value < kEps))
            value = limit;
    };
    for (int i = 3 * g; i < 3 * g + 3; ++i) {
        const double share = std::max(std::fabs(first.move.dirEnd[i]), std::fabs(second.move.dirStart[i]));
        if (share <= kEps)
            continue;
        tighten(a1, st.motorMaxAcceleration[i]);
        tighten(a2, st.motorMaxDeceleration[i]);
        // An axis's speed limit holds the path to that over the axis's
        // share of the direction: an axis that moves a little of the path
        // lets it go faster than its own limit.
        if (st.motorMaxSpeed[i] > kEps)
            tighten(v, st.motorMaxSpeed[i] / share);
    }
    speed = v;
    acceleration = std::max(a1, a2);
}

void Blend::CalcBlendingArc(Data* first, Data* second)
{
    const Data& f = *first;
    const Data& s = *second;
    for (int g = 0; g < kGroups; ++g) {
        radius[g] = 0.0;
        tangentDist[g] = 0.0;
        if (!blendGroup[g])
            continue;
        const double theta = std::fabs(SafeAcos(Dot3(dirFirst + 3 * g, dirLast + 3 * g)));
        // A straight run or a full reversal has no tangent circle.
        if (!(theta > kEps && theta < kPi - kEps)) {
            blendGroup[g] = false;
            continue;
        }
        const bool arcs = g == 0;
        // On an arc the limit is the chord over the usable part of its sweep, not a share of its
        // length: radius 10 and a part of 1 rad give 2 * 10 * sin(0.5) = 9.59.
        const double limitFirst = arcs && typeFirst != 0
                                      ? 2.0 * f.move.radius * std::sin(std::fabs(arcPartFirst[0]) / 2.0)
                                      : kFirstShare * f.move.length[g];
        const double limitSecond = arcs && typeLast != 0
                                       ? 2.0 * s.move.radius * std::sin(std::fabs(arcPartLast[0]) / 2.0)
                                       : kSecondShare * s.move.length[g];
        // The arc's midpoint lies r / sin(theta/2) - r from the corner; setting that equal to the
        // tolerance gives the radius below. For a right angle and a tolerance of 0.1, r = 0.1 *
        // 0.7071 / 0.2929 = 0.241, and the tangent distance is the same since tan(45 degrees) is
        // 1.
        const double half = std::sin(theta / 2.0);
        const double tanHalf = std::tan(theta / 2.0);
        // The radius whose midpoint lies exactly the tolerance from the corner.
        double r = tolerance[g] * half / (1.0 - half);
        if (arcs && typeFirst == -1 && r > 0.5 * f.move.radius)
            r = 0.5 * f.move.radius;
        if (arcs && typeLast == -1 && r > 0.5 * s.move.radius)
            r = 0.5 * s.move.radius;
        double d = r / tanHalf;
        // Radius and tangent distance must shrink together, or the arc would no longer touch both
        // moves. Each step from here on only reduces them, so the tolerance stays respected.
        if (d > limitFirst) {
            d = limitFirst;
            r = d * tanHalf;
        }
        if (d > limitSecond) {
            d = limitSecond;
            r = d * tanHalf;
        }
        // No larger than the corner speed needs: the smallest arc that still
        // allows that speed at the acceleration limit.
        double v = 0.0;
        double a = 0.0;
        CornerSpeedLimits(f, s, g, v, a);
        // At speed 10 and acceleration 100 a radius of 1 is enough, so a radius of 4 is cut to 1.
        // If either value is missing, the geometric size stands.
        if (v > kEps && a > kEps && v * v / r < a) {
            r = v * v / a;
            d = r / tanHalf;
        }
        if (!(r > kEps) || !std::isfinite(r) || !std::isfinite(d)) {
            blendGroup[g] = false;
            continue;
        }
        // Reached only by a usable size; a group dropped on the way keeps the zeros set at the top
        // of the loop.
        radius[g] = r;
        tangentDist[g] = d;
    }
}
