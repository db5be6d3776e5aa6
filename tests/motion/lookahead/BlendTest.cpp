// Corner blending between straight segments, the blend-arc records and the
// rotation helpers, checked against geometry computed here.
#include "LookaheadTestSupport.h"

#include "motion/lookahead/Blend.h"
#include "motion/lookahead/Geometry.h"

#include <random>

using namespace lookaheadtest;

namespace {

// Cofactor expansion along the first row of a row-major 3x3 matrix. For a matrix with orthonormal
// rows the result is +1 for a pure rotation and -1 if a mirroring crept in.
double Det3(const double* m)
{
    return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

// Row-major matrix times column vector. out must not overlap v, because out[0] is written before
// the later rows read v again.
void Mul3(const double* m, const double* v, double* out)
{
    for (int r = 0; r < 3; ++r)
        out[r] = m[3 * r] * v[0] + m[3 * r + 1] * v[1] + m[3 * r + 2] * v[2];
}

// A point of a transition arc of group g at angle a, mapped back from the
// frame where the arc's axis is +Z.
void ArcPoint(const MotionCmd::TransitionBlock& t, int g, double a, double* out)
{
    // Each array holds three row-major 3x3 matrices back to back, one for each group, so the
    // matrix of group g starts at index 9 * g.
    double rot[27];
    double inv[27];
    double axis[9] = {};
    for (int k = 0; k < 3; ++k)
        axis[3 * g + k] = t.axis[3 * g + k];
    // The rotation helpers work on all three groups at once. The two groups not asked for get +Z,
    // so that they receive a unit vector rather than a zero one with no direction.
    for (int h = 0; h < 3; ++h)
        if (h != g)
            axis[3 * h + 2] = 1.0;
    Blend::CalcRotation(axis, rot);
    Blend::CalcInvRotation(rot, inv);
    // In the rotated frame the arc lies in the plane z = 0 around the origin. The inverse rotation
    // tilts it back into its real plane, and adding the centre last moves it into place.
    const double local[3] = { t.radius[g] * std::cos(a), t.radius[g] * std::sin(a), 0.0 };
    Mul3(inv + 9 * g, local, out);
    for (int k = 0; k < 3; ++k)
        out[k] += t.center[3 * g + k];
}

// Keeps the analyzer together with the two records its Take calls return. The pointers are not
// owned here, so hold on to the Corner for as long as they are read.
struct Corner {
    Analyzer an;
    Data* first = nullptr;
    Data* second = nullptr;
    explicit Corner(const SettingsData& s) : an(s) {}
};

// Two lines a -> p -> b through the product's own path (ring, chain rule, blend).
std::unique_ptr<Corner> RunCorner(const SettingsData& s, const Axes& a, const Axes& p, const Axes& b,
                                  double tolerance, double speed = 10.0)
{
    auto c = std::make_unique<Corner>(s);
    c->an.Start(a);
    // The tolerance goes into each group before the first Take, so it is in place when the corner
    // between the two lines is worked out.
    for (double& t : c->an.backlash.blend.tolerance)
        t = tolerance;
    c->first = c->an.Take(Line(a, p, speed));
    // The ring commits the first line with its angle once the second arrives.
    Data second = Line(p, b, speed);
    LinkAngles(*c->first, second);
    c->second = c->an.Take(second);
    return c;
}

SettingsData BlendSettings()
{
    SettingsData s = DefaultSettings();
    s.motorBacklashType = 0;
    s.ignoreLimits = 3; // random corners reach beyond the default soft limits
    return s;
}

} // namespace

TEST(BlendHelpers, DeltaAngleWrapsTheDifferenceIntoHalfOpenRange)
{
    // The result lies in (-pi, pi], so a half turn comes out as +pi whichever way it is asked for.
    // From -3 to 3 the plain difference is 6, and taking off one turn gives about -0.283. For 7 pi
    // + 0.5 four turns come off, which leaves -pi + 0.5.
    struct Case {
        double a, b, expected;
    } cases[] = {
        { 0.0, 1.0, 1.0 },
        { 1.0, 0.0, -1.0 },
        { -3.0, 3.0, 6.0 - 2 * kPi },
        { 3.0, -3.0, 2 * kPi - 6.0 },
        { 0.0, kPi, kPi },
        { 0.0, -kPi, kPi },
        { 0.0, 7 * kPi + 0.5, -kPi + 0.5 },
        { 0.2, 0.2 + 4 * kPi, 0.0 },
    };
    for (const Case& c : cases)
        EXPECT_NEAR(Blend::DeltaAngle(c.a, c.b), c.expected, 1e-12) << c.a << " -> " << c.b;
    // Sgn has no zero result: 0 counts as positive, so a factor built from it cannot wipe out a
    // product. The tiny negative value shows that there is no dead band around zero either.
    EXPECT_EQ(Blend::Sgn(0.0), 1.0);
    EXPECT_EQ(Blend::Sgn(-1e-300), -1.0);
}

TEST(BlendHelpers, RotationIsOrthonormalAndTurnsTheNormalOntoZ)
{
    std::mt19937 rng(7);
    std::normal_distribution<double> n01(0.0, 1.0);
    for (int trial = 0; trial < 200; ++trial) {
        double normal[9];
        for (int g = 0; g < 3; ++g) {
            // The absolute value keeps the normals in the upper half space, which matches the sign
            // rule the CalcNorm test checks. The first trial uses +Z itself, where the cross
            // product of normal and Z vanishes and gives no axis to turn about.
            double v[3] = { n01(rng), n01(rng), std::fabs(n01(rng)) };
            if (trial == 0)
                v[0] = v[1] = 0.0; // +Z itself
            const double len = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
            for (int k = 0; k < 3; ++k)
                normal[3 * g + k] = v[k] / len;
        }
        double rot[27];
        double inv[27];
        Blend::CalcRotation(normal, rot);
        Blend::CalcInvRotation(rot, inv);
        for (int g = 0; g < 3; ++g) {
            const double* m = rot + 9 * g;
            // Orthonormal rows alone would also accept a reflection; the determinant of +1 rules
            // that out.
            EXPECT_NEAR(Det3(m), 1.0, 1e-12);
            for (int r = 0; r < 3; ++r)
                for (int c = 0; c < 3; ++c) {
                    // Dot product of rows r and c: 1 for a row with itself, 0 for two different
                    // rows.
                    double dot = 0.0;
                    for (int k = 0; k < 3; ++k)
                        dot += m[3 * r + k] * m[3 * c + k];
                    EXPECT_NEAR(dot, r == c ? 1.0 : 0.0, 1e-12);
                    EXPECT_NEAR(inv[9 * g + 3 * r + c], m[3 * c + r], 1e-15); // the transpose
                }
            double z[3];
            Mul3(m, normal + 3 * g, z);
            EXPECT_NEAR(z[0], 0.0, 1e-12);
            EXPECT_NEAR(z[1], 0.0, 1e-12);
            EXPECT_NEAR(z[2], 1.0, 1e-12);
        }
        double v[9];
        double out[9];
        // The nine values are three independent vectors, one for each group, so using the matrix
        // of the wrong group would show up as a different result.
        for (double& x : v)
            x = n01(rng);
        Blend::Rotate(v, rot, out);
        for (int g = 0; g < 3; ++g) {
            double expected[3];
            Mul3(rot + 9 * g, v + 3 * g, expected);
            for (int k = 0; k < 3; ++k)
                EXPECT_DOUBLE_EQ(out[3 * g + k], expected[k]);
        }
    }
}

TEST(BlendHelpers, NormIsTheUnitCrossProductWithZNotNegative)
{
    // Each array packs three vectors, one for each group: X with Y, Y with X, and (2, 0, 0) with
    // itself. The last pair has a zero cross product, so dividing by its length would give NaN;
    // the expected result is a plain zero vector.
    const double a[9] = { 1, 0, 0, 0, 1, 0, 2, 0, 0 };
    const double b[9] = { 0, 1, 0, 1, 0, 0, 2, 0, 0 };
    double n[9];
    Blend::CalcNorm(a, b, n);
    EXPECT_EQ(n[2], 1.0);   // X x Y = +Z
    EXPECT_EQ(n[5], 1.0);   // Y x X = -Z, turned
    EXPECT_EQ(n[6], 0.0);   // parallel: zero
    EXPECT_EQ(n[8], 0.0);
}

TEST(BlendCorner, RightAngleWithToleranceGivesTheTangentArcOfThatMidpointDistance)
{
    const SettingsData s = BlendSettings();
    // The midpoint of a right-angle blend lies (sqrt(2) - 1) * r from the corner, so a tolerance
    // of 0.1 allows r = 0.2414. The speed sets a second bound, v^2/a with a = 25: at speed 10 it
    // is 4 and the tolerance decides, at speed 1 it is 0.04 and the speed decides.
    struct Case {
        double speed;
        double radius;
    } cases[] = {
        { 10.0, 0.1 * std::sqrt(0.5) / (1 - std::sqrt(0.5)) }, // 0.2414: v^2/a is larger
        { 1.0, 0.04 },                                         // v^2/a = 1/25
    };
    for (const Case& c : cases) {
        auto corner = RunCorner(s, XYZ(0, 0), XYZ(100, 0), XYZ(100, 100), 0.1, c.speed);
        const Data& f = *corner->first;
        const Data& g = *corner->second;
        const double r = c.radius;
        const double d = r; // r / tan(pi / 4)
        EXPECT_NEAR(f.move.transitionEnd.radius[0], r, 1e-12) << c.speed;
        EXPECT_NEAR(g.move.transitionStart.radius[0], r, 1e-12);
        EXPECT_NEAR(f.move.length[0], 100 - d, 1e-12);
        EXPECT_NEAR(g.move.length[0], 100 - d, 1e-12);
        EXPECT_NEAR(f.move.end[0], 100 - d, 1e-12);
        EXPECT_NEAR(f.move.end[1], 0.0, 1e-12);
        EXPECT_NEAR(g.move.transitionStart.point[0], 100.0, 1e-12);
        EXPECT_NEAR(g.move.transitionStart.point[1], d, 1e-12);
        // The quarter turn is split at the arc's midpoint: the first move carries one half in
        // transitionEnd, the second the other half in transitionStart. Each record therefore has
        // an angle of pi / 4 and its own length of r * pi / 4.
        EXPECT_NEAR(std::fabs(f.move.transitionEnd.angle[0]), kPi / 4, 1e-12);
        EXPECT_NEAR(std::fabs(g.move.transitionStart.angle[0]), kPi / 4, 1e-12);
        EXPECT_NEAR(f.move.transitionEnd.length[0], r * kPi / 4, 1e-12);
        const double corner3[3] = { 100, 0, 0 };
        const double distance = Dist3(f.move.transitionEnd.point, corner3);
        EXPECT_NEAR(distance, (std::sqrt(2.0) - 1) * r, 1e-12);
        // Only the tolerance-bound case uses up the whole tolerance. With r = 0.04 the midpoint
        // stays about 0.0166 from the corner.
        if (c.speed == 10.0) {
            EXPECT_NEAR(distance, 0.1, 1e-12);
        }
        // The arc leaves the first line tangentially, so no corner remains, and the stored angle
        // is exactly zero rather than merely small.
        EXPECT_EQ(f.move.angleToNext[0], 0.0);
        // Both halves turn the same way and meet at the midpoint.
        EXPECT_EQ(f.move.transitionEnd.angle[0] > 0, g.move.transitionStart.angle[0] > 0);
        EXPECT_NEAR(f.move.transitionEnd.angleEnd[0], g.move.transitionStart.angleStart[0], 1e-15);
    }
}

TEST(BlendCorner, AnglesOutsideTheJoinBreakBandAreNotBlended)
{
    SettingsData s = BlendSettings();
    // Read from the settings so that the cases follow the configured limit. They sit 0.0001 to
    // either side of the edge at breakAngle - 0.001, so a small change of that margin fails one of
    // them.
    const double breakAngle = s.motionBreakAngle[0];
    struct Case {
        double turn; // angle between the two directions
        bool blended;
    } cases[] = {
        { 0.0005, false },              // needs more than join + 0.001
        { 0.0015, true },
        { breakAngle - 0.0011, true },
        { breakAngle - 0.0009, false }, // within 0.001 of the break angle
        { breakAngle, false },
        { 3.0, false },
    };
    for (const Case& c : cases) {
        auto corner = RunCorner(s, XYZ(-100, 0), XYZ(0, 0), XYZ(100 * std::cos(c.turn), 100 * std::sin(c.turn)), 0.1);
        EXPECT_EQ(corner->first->move.transitionEnd.length[0] > 0, c.blended) << c.turn;
        EXPECT_EQ(corner->second->move.transitionStart.length[0] > 0, c.blended) << c.turn;
        if (!c.blended) {
            // An exact comparison: a corner that is not blended must leave the length untouched,
            // not shortened and then restored with rounding.
            EXPECT_EQ(corner->first->move.length[0], 100.0);
        }
    }
}

TEST(BlendCorner, TooSharpInOneGroupIsAnExactStopInAll)
{
    const SettingsData s = BlendSettings();
    // XYZ turns 90 degrees, ABC reverses.
    Axes a = XYZ(0, 0);
    Axes p = XYZ(10, 0);
    Axes b = XYZ(10, 10);
    // Index 3 belongs to the second group, which runs 0 to 10 and back to 0, a turn of pi. The XYZ
    // corner could be blended on its own, yet both groups must end up without an arc.
    p[3] = 10;
    b[3] = 0;
    auto corner = RunCorner(s, a, p, b, 0.1);
    EXPECT_EQ(corner->first->move.transitionEnd.length[0], 0.0);
    EXPECT_EQ(corner->first->move.transitionEnd.length[1], 0.0);
}

TEST(BlendCorner, ShortMovesCapTheTangentDistance)
{
    const SettingsData s = BlendSettings();
    // Tolerance 1.0 would allow a radius of 2.414 and speed 10 one of 4, so in both cases the move
    // lengths decide. 0.75 * 0.2 and 0.5 * 0.3 both give 0.15. The second move keeps at least half
    // its length, which leaves room for a cut at its far end.
    struct Case {
        double firstLength, secondLength, distance;
    } cases[] = {
        { 0.2, 100, 0.15 },  // 0.75 of the first move
        { 100, 0.3, 0.15 },  // 0.5 of the second move
    };
    for (const Case& c : cases) {
        auto corner = RunCorner(s, XYZ(-c.firstLength, 0), XYZ(0, 0), XYZ(0, c.secondLength), 1.0);
        EXPECT_NEAR(corner->first->move.length[0], c.firstLength - c.distance, 1e-12);
        EXPECT_NEAR(corner->second->move.length[0], c.secondLength - c.distance, 1e-12);
        EXPECT_NEAR(corner->first->move.transitionEnd.radius[0], c.distance, 1e-12); // tan(pi/4) = 1
    }
}

TEST(BlendCorner, ZeroToleranceInOneGroupBlendsOnlyTheOthers)
{
    const SettingsData s = BlendSettings();
    Analyzer an(s);
    an.Start();
    an.backlash.blend.tolerance[0] = 0.1;
    an.backlash.blend.tolerance[1] = 0.0;
    Axes p = XYZ(10, 0);
    // Both groups make the same right-angle turn with the same lengths, so the tolerance is the
    // only thing that tells them apart. Unlike a turn that is too sharp, a zero tolerance switches
    // off blending for its own group only.
    p[3] = 10;
    Axes b = XYZ(10, 10);
    b[3] = 10;
    b[4] = 10;
    Data* first = an.Take(Line({}, p));
    Data second = Line(p, b);
    LinkAngles(*first, second);
    an.Take(second);
    EXPECT_GT(first->move.transitionEnd.length[0], 0.0);
    EXPECT_EQ(first->move.transitionEnd.length[1], 0.0);
    EXPECT_EQ(first->move.length[1], 10.0);
}

// Random corners keep every invariant of a blend arc: tangent to both lines,
// midpoint within the tolerance of the corner, the lines shortened by the
// tangent distance, and the recorded angles reproduce the recorded points.
TEST(BlendCorner, RandomCornersGiveTangentArcsWithinTheTolerance)
{
    const SettingsData s = BlendSettings();
    // The fixed seed repeats the same engine output on each run. The distributions may still map
    // it to different numbers under another standard library, so the checks must not depend on
    // particular corners.
    std::mt19937 rng(12345);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_real_distribution<double> angle(0.01, 2.3);
    std::uniform_real_distribution<double> length(0.05, 50.0);
    std::uniform_real_distribution<double> tol(0.001, 3.0);
    std::uniform_real_distribution<double> speed(0.1, 100.0);
    int blendedCount = 0;
    for (int trial = 0; trial < 500; ++trial) {
        // Unit u, and v at the chosen angle from it in a random plane.
        double u[3];
        double w[3];
        // Draws until u and w are both usable. Vectors shorter than 0.1 are rejected before
        // normalising, because dividing by a tiny length would magnify rounding errors; for w this
        // also throws out draws nearly parallel to u.
        for (;;) {
            for (int k = 0; k < 3; ++k) {
                u[k] = unit(rng);
                w[k] = unit(rng);
            }
            const double nu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
            if (nu < 0.1)
                continue;
            for (double& x : u)
                x /= nu;
            // Removing the part of w along u leaves it perpendicular to u. With both at unit
            // length, cos(turn) * u + sin(turn) * w is a unit vector at exactly the angle turn
            // from u.
            const double dw = w[0] * u[0] + w[1] * u[1] + w[2] * u[2];
            for (int k = 0; k < 3; ++k)
                w[k] -= dw * u[k];
            const double nw = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
            if (nw < 0.1)
                continue;
            for (double& x : w)
                x /= nw;
            break;
        }
        const double turn = angle(rng);
        double v[3];
        for (int k = 0; k < 3; ++k)
            v[k] = std::cos(turn) * u[k] + std::sin(turn) * w[k];
        const double l1 = length(rng);
        const double l2 = length(rng);
        const double tolerance = tol(rng);
        const Axes p = XYZ(unit(rng) * 50, unit(rng) * 50, unit(rng) * 20);
        Axes a = p;
        Axes b = p;
        for (int k = 0; k < 3; ++k) {
            a[k] = p[k] - l1 * u[k];
            b[k] = p[k] + l2 * v[k];
        }
        auto corner = RunCorner(s, a, p, b, tolerance, speed(rng));
        const Data& f = *corner->first;
        const Data& g = *corner->second;
        const MotionCmd::TransitionBlock& te = f.move.transitionEnd;
        const MotionCmd::TransitionBlock& ts = g.move.transitionStart;
        // A corner may stay unblended, but then the first line must be exactly as long as one
        // built fresh from the same two points.
        if (te.length[0] == 0.0) {
            EXPECT_EQ(f.move.length[0], Line(a, p).move.length[0]);
            continue;
        }
        ++blendedCount;
        const double r = te.radius[0];
        const double* c = te.center;
        // The two point fields mean different things: transitionStart.point is where the arc meets
        // the second line, transitionEnd.point is the arc's midpoint. The start of the arc is read
        // from the shortened end of the first move.
        const double* t1 = f.move.end;
        const double* t2 = ts.point;
        const double* m = te.point;
        EXPECT_NEAR(Dist3(t1, c), r, 1e-9);
        EXPECT_NEAR(Dist3(t2, c), r, 1e-9);
        EXPECT_NEAR(Dist3(m, c), r, 1e-9);
        double d1 = 0.0;
        double d2 = 0.0;
        // A circle touches a line where the radius to the contact point is perpendicular to it, so
        // these dot products with the line directions must vanish.
        for (int k = 0; k < 3; ++k) {
            d1 += (t1[k] - c[k]) * u[k];
            d2 += (t2[k] - c[k]) * v[k];
        }
        EXPECT_NEAR(d1, 0.0, 1e-9) << "tangent to the first line";
        EXPECT_NEAR(d2, 0.0, 1e-9) << "tangent to the second line";
        // An upper bound, not an equality, since the speed or a short move can make the arc
        // smaller than the tolerance would allow.
        EXPECT_LE(Dist3(m, p.data()), tolerance + 1e-9);
        // T1 on the first line, T2 on the second, each the tangent distance from the corner.
        const double cut1 = Dist3(t1, p.data());
        const double cut2 = Dist3(t2, p.data());
        EXPECT_NEAR(cut1, cut2, 1e-9);
        EXPECT_NEAR(f.move.length[0] + cut1, l1, 1e-9);
        EXPECT_NEAR(g.move.length[0] + cut2, l2, 1e-9);
        EXPECT_LE(cut1, 0.75 * l1 + 1e-9);
        EXPECT_LE(cut2, 0.5 * l2 + 1e-9);
        // The two halves sweep the turn of the corner between them.
        EXPECT_NEAR(std::fabs(te.angle[0]) + std::fabs(ts.angle[0]), turn, 1e-9);
        EXPECT_NEAR(te.length[0] + ts.length[0], r * turn, 1e-9);
        double q[3];
        // Ties the angles to the axis and centre stored with them. Angles count in the frame
        // CalcRotation builds from the axis, so a change to how that frame is chosen must be
        // matched where the angles are recorded.
        ArcPoint(te, 0, te.angleStart[0], q);
        EXPECT_NEAR(Dist3(q, t1), 0.0, 1e-9);
        ArcPoint(te, 0, te.angleEnd[0], q);
        EXPECT_NEAR(Dist3(q, m), 0.0, 1e-9);
        ArcPoint(ts, 0, ts.angleEnd[0], q);
        EXPECT_NEAR(Dist3(q, t2), 0.0, 1e-9);
        // Any angle gives a point at distance r from the centre, so that check says nothing about
        // the side. The comparison with the corner does: a point halfway along the sweep must be
        // nearer the corner than the centre is.
        ArcPoint(te, 0, te.angleStart[0] + te.angle[0] / 2, q);
        EXPECT_NEAR(Dist3(q, c), r, 1e-9);
        EXPECT_LT(Dist3(q, p.data()), Dist3(c, p.data())) << "the arc runs on the corner's side";
    }
    // Unblended trials skip the geometry checks, so without this count the test could pass while
    // blending almost nothing.
    EXPECT_GT(blendedCount, 400);
}
