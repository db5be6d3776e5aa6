// Corner blending where one or both segments are arcs: the blend circle is
// tangent to the line and to the arc's circle (from inside or outside), and
// the arcs are shortened by their angles. Checked against circle geometry
// computed here.
#include "LookaheadTestSupport.h"

#include "motion/lookahead/Geometry.h"

#include <random>

using namespace lookaheadtest;

namespace {

SettingsData ArcBlendSettings()
{
    SettingsData s = DefaultSettings();
    s.motorBacklashType = 0;
    s.ignoreLimits = 3;
    return s;
}

struct Run {
    Analyzer an;
    Data* first = nullptr;
    Data* second = nullptr;
    Data firstBefore;
    Data secondBefore;
    explicit Run(const SettingsData& s) : an(s) {}
};

std::unique_ptr<Run> Blend2(const SettingsData& s, const Data& a, const Data& b, double tolerance)
{
    auto run = std::make_unique<Run>(s);
    run->an.Start(Axes{ a.move.start[0], a.move.start[1], a.move.start[2] });
    for (double& t : run->an.backlash.blend.tolerance)
        t = tolerance;
    run->first = run->an.Take(a);
    run->firstBefore = *run->first;
    run->secondBefore = b;
    LinkAngles(run->firstBefore, b);
    run->second = run->an.Take(b);
    return run;
}

bool Blended(const Run& run) { return run.first->move.transitionEnd.length[0] > 0.0; }

double Dist2(const double* a, const double* b) { return std::hypot(a[0] - b[0], a[1] - b[1]); }

// Distance from point q to the line through p with unit direction u (XY).
double LineDistance(const double* q, const double* p, const double* u)
{
    return std::fabs((q[0] - p[0]) * u[1] - (q[1] - p[1]) * u[0]);
}

// The blend circle of a blended corner is tangent to a line segment (given
// by a point and its direction) at the tangent point t.
void ExpectTangentToLine(const Run& run, const double* t, const Data& line)
{
    const double* c = run.first->move.transitionEnd.center;
    const double r = run.first->move.transitionEnd.radius[0];
    EXPECT_NEAR(LineDistance(c, line.move.start, line.move.dirStart), r, 1e-9);
    EXPECT_NEAR(LineDistance(t, line.move.start, line.move.dirStart), 0.0, 1e-9);
    EXPECT_NEAR(Dist2(t, c), r, 1e-9);
}

// ... and to an arc's circle, from inside (type -1) or outside (type +1).
void ExpectTangentToCircle(const Run& run, const double* t, const Data& arc, int type)
{
    const double* c = run.first->move.transitionEnd.center;
    const double r = run.first->move.transitionEnd.radius[0];
    EXPECT_NEAR(Dist2(c, arc.move.center), arc.move.radius + type * r, 1e-9);
    EXPECT_NEAR(Dist2(t, arc.move.center), arc.move.radius, 1e-9);
    EXPECT_NEAR(Dist2(t, c), r, 1e-9);
}

// An arc whose start (or end) moved to a point: still on its circle, with
// its tangent there and its length from the remaining sweep.
void ExpectArcTouches(const Data& arc, const double* point, bool atStart)
{
    const double a = std::atan2(point[1] - arc.move.center[1], point[0] - arc.move.center[0]);
    EXPECT_NEAR(Lookahead::DeltaAngle(atStart ? arc.move.angleStart : arc.move.angleEnd, a), 0.0, 1e-9);
    EXPECT_NEAR(arc.move.length[0], std::fabs(arc.move.angle) * arc.move.radius, 1e-9);
    const double s = Lookahead::Sgn(arc.move.angle);
    const double* dir = atStart ? arc.move.dirStart : arc.move.dirEnd;
    EXPECT_NEAR(dir[0], -s * std::sin(a), 1e-9);
    EXPECT_NEAR(dir[1], s * std::cos(a), 1e-9);
}

void ExpectArcStartsAt(const Data& arc, const double* point) { ExpectArcTouches(arc, point, true); }
void ExpectArcEndsAt(const Data& arc, const double* point) { ExpectArcTouches(arc, point, false); }

// An arc of radius r and sweep s that ends at p heading at angle heading, and
// one that starts there.
Data ArcEndingAt(const Axes& p, double heading, double r, double s)
{
    const double side = Lookahead::Sgn(s);
    const double c[2] = { p[0] - side * r * std::sin(heading), p[1] + side * r * std::cos(heading) };
    return Arc(XYZ(c[0], c[1]), r, std::atan2(p[1] - c[1], p[0] - c[0]) - s, s);
}

Data ArcStartingAt(const Axes& p, double heading, double r, double s)
{
    const double side = Lookahead::Sgn(s);
    const double c[2] = { p[0] - side * r * std::sin(heading), p[1] + side * r * std::cos(heading) };
    return Arc(XYZ(c[0], c[1]), r, std::atan2(p[1] - c[1], p[0] - c[0]), s);
}

} // namespace

TEST(BlendArc, LineRunningTangentiallyIntoAnArcIsNotBlended)
{
    const Data line = Line(XYZ(-10, 0), XYZ(0, 0));
    const Data arc = Arc(XYZ(0, 5), 5, -kPi / 2, 2.0);
    auto run = Blend2(ArcBlendSettings(), line, arc, 1.0);
    EXPECT_FALSE(Blended(*run));
    EXPECT_EQ(run->first->move.length[0], 10.0);
}

TEST(BlendArc, LineIntoAnArcTurningTheSameWayTouchesItFromInside)
{
    // The line turns left into a counter-clockwise arc of radius 1: the blend
    // circle lies inside the arc's circle and is at most half its size.
    const double theta = 1.0;
    const Data line = Line(XYZ(-10 * std::cos(theta), 10 * std::sin(theta)), XYZ(0, 0));
    const Data arc = Arc(XYZ(0, 1), 1, -kPi / 2, 3.0);
    auto run = Blend2(ArcBlendSettings(), line, arc, 10.0);
    ASSERT_TRUE(Blended(*run));
    EXPECT_EQ(run->an.backlash.blend.typeLast, -1);
    EXPECT_LE(run->first->move.transitionEnd.radius[0], 0.5 + 1e-12);
    const double* t1 = run->first->move.end;
    const double* t2 = run->second->move.transitionStart.point;
    ExpectTangentToLine(*run, t1, line);
    ExpectTangentToCircle(*run, t2, arc, -1);
    ExpectArcStartsAt(*run->second, t2);
    EXPECT_NEAR(run->first->move.length[0] + Dist2(t1, line.move.end), 10.0, 1e-9);
}

TEST(BlendArc, ArcIntoALineTurningAgainstItTouchesItFromOutside)
{
    // A counter-clockwise arc ends heading +Y; the line turns right to +X.
    const Data arc = Arc(XYZ(0, 0), 5, -1.0, 1.0);
    const Data line = Line(XYZ(5, 0), XYZ(15, 0));
    auto run = Blend2(ArcBlendSettings(), arc, line, 0.5);
    ASSERT_TRUE(Blended(*run));
    EXPECT_EQ(run->an.backlash.blend.typeFirst, 1);
    const double* t1 = run->first->move.end;
    const double* t2 = run->second->move.transitionStart.point;
    ExpectTangentToCircle(*run, t1, arc, +1);
    ExpectTangentToLine(*run, t2, line);
    ExpectArcEndsAt(*run->first, t1);
    EXPECT_NEAR(run->second->move.length[0] + Dist2(t2, line.move.start), 10.0, 1e-9);
    EXPECT_EQ(run->first->move.angleToNext[0], 0.0);
}

TEST(BlendArc, TwoArcsAtACuspUseAChordOfTheToleranceSize)
{
    // Two counter-clockwise arcs of radius 5 meeting at (5, 0) with a turn of 0.8.
    const double phi = 0.8;
    const Data first = Arc(XYZ(0, 0), 5, -0.5, 0.5);
    const Data second = Arc(XYZ(5 - 5 * std::cos(phi), -5 * std::sin(phi)), 5, phi, 1.0);
    SettingsData s = ArcBlendSettings();
    s.motorBacklashType = 1;
    auto run = Blend2(s, first, second, 0.1);
    EXPECT_EQ(run->an.backlash.blend.typeFirst, -1);
    EXPECT_EQ(run->an.backlash.blend.typeLast, -1);
    EXPECT_NEAR(run->an.backlash.blend.arcPartFirst[0], std::asin(0.1 / 10), 1e-12);
    ASSERT_TRUE(Blended(*run));
    const double* t1 = run->first->move.end;
    const double* t2 = run->second->move.transitionStart.point;
    ExpectTangentToCircle(*run, t1, first, -1);
    ExpectTangentToCircle(*run, t2, second, -1);
    ExpectArcEndsAt(*run->first, t1);
    ExpectArcStartsAt(*run->second, t2);
}

TEST(BlendArc, ArcsWhoseOffsetCirclesDoNotMeetAreLeftAlone)
{
    // Arcs of radius 2.02 and 18.35 meeting at the origin with a turn of
    // -1.78: the circles R1 - r and R2 + r about the two centres have no
    // common point, so no blend circle touches both arcs.
    const double r1 = 2.023384;
    const double r2 = 18.349277;
    const double in = 4.529997;
    const double turn = -1.779346;
    const Data first = ArcEndingAt(XYZ(0, 0), in, r1, -2.001295);
    const Data second = ArcStartingAt(XYZ(0, 0), in + turn, r2, 1.621386);
    auto run = Blend2(ArcBlendSettings(), first, second, 1.829325);
    const Blend& b = run->an.backlash.blend;
    EXPECT_EQ(b.typeFirst, -1);
    EXPECT_EQ(b.typeLast, 1);
    const double d = Dist2(first.move.center, second.move.center);
    const double a = r1 - b.radius[0];
    const double c = r2 + b.radius[0];
    EXPECT_GT(std::fabs(a - c), d) << "no triangle of the centres";
    EXPECT_FALSE(Blended(*run));
    EXPECT_EQ(run->first->move.angle, first.move.angle);
    EXPECT_EQ(run->second->move.angle, second.move.angle);
    EXPECT_EQ(run->first->move.end[0], first.move.end[0]);
    EXPECT_EQ(run->second->move.length[0], second.move.length[0]);
}

// Random line-arc, arc-line and arc-arc corners in the XY plane: whatever is
// blended is tangent to both neighbours and leaves both arcs on their circles.
TEST(BlendArc, RandomCornersWithArcsStayTangent)
{
    std::mt19937 rng(99);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    int blended = 0;
    for (int trial = 0; trial < 600; ++trial) {
        const int kind = trial % 3; // 0 line-arc, 1 arc-line, 2 arc-arc
        const double r1 = 0.5 + 20 * uni(rng);
        const double r2 = 0.5 + 20 * uni(rng);
        const double inAngle = 2 * kPi * uni(rng);
        const double turn = (uni(rng) < 0.5 ? -1 : 1) * (0.05 + 2.2 * uni(rng));
        const double s1 = (uni(rng) < 0.5 ? -1 : 1) * (0.2 + 2.5 * uni(rng));
        const double s2 = (uni(rng) < 0.5 ? -1 : 1) * (0.2 + 2.5 * uni(rng));
        const double tolerance = 0.01 + 2 * uni(rng);
        const double p[3] = { 20 * uni(rng), 20 * uni(rng), 0 };
        // Direction arriving at the corner and leaving it.
        const double din[2] = { std::cos(inAngle), std::sin(inAngle) };
        const double dout[2] = { std::cos(inAngle + turn), std::sin(inAngle + turn) };
        Data a;
        Data b;
        if (kind == 1 || kind == 2)
            a = ArcEndingAt(XYZ(p[0], p[1]), inAngle, r1, s1);
        else
            a = Line(XYZ(p[0] - 8 * din[0], p[1] - 8 * din[1]), XYZ(p[0], p[1]));
        if (kind == 0 || kind == 2) {
            b = ArcStartingAt(XYZ(p[0], p[1]), inAngle + turn, r2, s2);
        } else {
            b = Line(XYZ(p[0], p[1]), XYZ(p[0] + 8 * dout[0], p[1] + 8 * dout[1]));
        }
        auto run = Blend2(ArcBlendSettings(), a, b, tolerance);
        const Data& f = *run->first;
        const Data& g = *run->second;
        ASSERT_TRUE(AllFinite(f)) << trial;
        ASSERT_TRUE(AllFinite(g)) << trial;
        if (!Blended(*run))
            continue;
        ++blended;
        const double* t1 = f.move.end;
        const double* t2 = g.move.transitionStart.point;
        const Blend& bl = run->an.backlash.blend;
        if (kind == 0) {
            ExpectTangentToLine(*run, t1, a);
            ExpectTangentToCircle(*run, t2, b, bl.typeLast);
        } else if (kind == 1) {
            ExpectTangentToCircle(*run, t1, a, bl.typeFirst);
            ExpectTangentToLine(*run, t2, b);
        } else {
            ExpectTangentToCircle(*run, t1, a, bl.typeFirst);
            ExpectTangentToCircle(*run, t2, b, bl.typeLast);
        }
        if (Lookahead::IsArc(f)) {
            ExpectArcEndsAt(f, t1);
            EXPECT_GT(f.move.angle * a.move.angle, 0.0) << "keeps its direction";
            EXPECT_LE(std::fabs(f.move.angle), std::fabs(a.move.angle) + 1e-12);
        }
        if (Lookahead::IsArc(g)) {
            ExpectArcStartsAt(g, t2);
            EXPECT_GT(g.move.angle * b.move.angle, 0.0);
            EXPECT_LE(std::fabs(g.move.angle), std::fabs(b.move.angle) + 1e-12);
        }
        // The two halves of the blend meet at the midpoint on the blend circle.
        EXPECT_NEAR(Dist2(f.move.transitionEnd.point, f.move.transitionEnd.center), f.move.transitionEnd.radius[0],
                    1e-9);
        EXPECT_NEAR(f.move.transitionEnd.angleEnd[0], g.move.transitionStart.angleStart[0], 1e-12);
    }
    EXPECT_GT(blended, 200);
}

// With backlash compensated, the part of an arc a blend uses never reaches
// past the arc's next axis reversal.
TEST(BlendArc, BlendsStopShortOfTheArcsAxisReversals)
{
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> uni(0.0, 1.0);
    SettingsData s = ArcBlendSettings();
    s.motorBacklashType = 2;
    s.motorBacklash[0] = s.motorBacklash[1] = 0.01;
    Blend table;
    table.SetSettings(&s);
    table.CalcBacklashAngleArray(nullptr);
    for (int trial = 0; trial < 300; ++trial) {
        const double r = 1 + 10 * uni(rng);
        const double sweep = (uni(rng) < 0.5 ? -1 : 1) * (0.3 + 2 * uni(rng));
        const double a0 = 2 * kPi * uni(rng);
        const Data arc = Arc(XYZ(30, 30), r, a0, sweep);
        const double turn = (uni(rng) < 0.5 ? -1 : 1) * (0.1 + 2 * uni(rng));
        const double out = std::atan2(arc.move.dirEnd[1], arc.move.dirEnd[0]) + turn;
        const Data line = Line(XYZ(arc.move.end[0], arc.move.end[1]),
                               XYZ(arc.move.end[0] + 10 * std::cos(out), arc.move.end[1] + 10 * std::sin(out)));
        Analyzer an(s);
        Blend& b = an.backlash.blend;
        for (double& t : b.tolerance)
            t = 0.5;
        Data first = arc;
        Data second = line;
        LinkAngles(first, second);
        b.AnalyzePoints(&first, &second);
        if (first.move.transitionEnd.length[0] == 0.0)
            continue;
        const double reversal = table.FindBacklashAngle(arc.move.angleEnd, -sweep);
        const double allowed = std::fabs(Lookahead::DeltaAngle(arc.move.angleEnd, reversal));
        EXPECT_LE(std::fabs(b.arcPartFirst[0]), allowed + 1e-12) << trial;
    }
}
