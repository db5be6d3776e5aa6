// Spline moves against curves evaluated apart from this code: the tables in
// tests/data/interpreter/splines come from spline_reference.py (de Casteljau
// for Bezier curves, Cox-de Boor over half-open spans for NURBS, control
// points written down from the words). Every move a spline line emits must
// end on its curve, the arcs and lines between must stay within the curve
// tolerance, and no position may be left without a value.
#include "interpreter/ExecTestSupport.h"
#include "interpreter/ProgramRunSupport.h"

#include "interpreter/exec/SplinePoints.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

using namespace Interpreter;

namespace {

struct PlanePoint {
    double x, y;
};

struct CurveTable {
    int line = 0;  // counted from 1
    int plane = 0; // 0 XY, 1 YZ, 2 ZX
    int order = 0;
    std::vector<SplinePoint> control;
    std::vector<PlanePoint> samples; // at u = j * U / (size - 1)
};

std::vector<CurveTable> ReadCurves(const juce::File& file)
{
    std::ifstream in(file.getFullPathName().toStdString());
    std::vector<CurveTable> curves;
    std::string word;
    while (in >> word) {
        EXPECT_EQ(word, "curve");
        CurveTable c;
        int count = 0;
        int samples = 0;
        in >> c.line >> c.plane >> c.order >> count >> samples;
        for (int i = 0; i < count; ++i) {
            SplinePoint p{};
            in >> p.x >> p.y >> p.weight;
            c.control.push_back(p);
        }
        for (int j = 0; j <= samples; ++j) {
            PlanePoint p{};
            in >> p.x >> p.y;
            c.samples.push_back(p);
        }
        curves.push_back(c);
    }
    return curves;
}

PlanePoint InPlane(const double* position, int plane)
{
    return {position[plane % 3], position[(plane + 1) % 3]};
}

double DistanceToSegment(PlanePoint a, PlanePoint b, PlanePoint p)
{
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double length2 = dx * dx + dy * dy;
    double t = length2 > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / length2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// Distance from the polyline of the curve's samples.
double DistanceToCurve(const CurveTable& c, PlanePoint p)
{
    double best = HUGE_VAL;
    for (std::size_t i = 0; i + 1 < c.samples.size(); ++i)
        best = std::min(best, DistanceToSegment(c.samples[i], c.samples[i + 1], p));
    return best;
}

// How far the curve can stray from the polyline of its samples: an eighth
// of the largest second difference, with a margin.
double PolylineError(const CurveTable& c)
{
    double largest = 0.0;
    for (std::size_t i = 1; i + 1 < c.samples.size(); ++i) {
        const double ddx = c.samples[i - 1].x - 2.0 * c.samples[i].x + c.samples[i + 1].x;
        const double ddy = c.samples[i - 1].y - 2.0 * c.samples[i].y + c.samples[i + 1].y;
        largest = std::max(largest, std::hypot(ddx, ddy));
    }
    return 1.5 * largest / 8.0 + 1e-9;
}

// Points along a move record in plane coordinates: the arc turned about its
// centre by the signed sweep (counter-clockwise in the plane's own axes).
std::vector<PlanePoint> PointsAlong(const MotionCmd::Data& record, int plane, int pieces)
{
    const PlanePoint s = InPlane(record.move.start, plane);
    const PlanePoint e = InPlane(record.move.end, plane);
    std::vector<PlanePoint> out;
    if (record.type == MotionCmd::MoveArc) {
        const PlanePoint c = InPlane(record.move.center, plane);
        for (int k = 1; k < pieces; ++k) {
            const double a = record.move.angle * k / pieces;
            const double dx = s.x - c.x;
            const double dy = s.y - c.y;
            out.push_back({c.x + dx * std::cos(a) - dy * std::sin(a), c.y + dx * std::sin(a) + dy * std::cos(a)});
        }
    } else {
        for (int k = 1; k < pieces; ++k)
            out.push_back({s.x + (e.x - s.x) * k / pieces, s.y + (e.y - s.y) * k / pieces});
    }
    return out;
}

class SplineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings(); // every default: curve tolerance 0.05 mm
    }
    void TearDown() override { theSettings = *saved; }

    std::unique_ptr<SettingsData> saved;
};

juce::File SplineData(const juce::String& name)
{
    return korvtest::dataDir().getChildFile("interpreter/splines").getChildFile(name);
}

// The moves of one curve's line against its table.
void CheckCurve(const runtest::ProgramRun& run, const CurveTable& c, double tolerance)
{
    SCOPED_TRACE("curve of line " + std::to_string(c.line));
    const std::vector<MotionCmd::Data> moves = run.MovesOfLine(c.line);
    ASSERT_FALSE(moves.empty());
    const int other = (c.plane + 2) % 3;
    const double otherValue = moves.front().move.start[other];
    const double chord = PolylineError(c);

    const PlanePoint first = InPlane(moves.front().move.start, c.plane);
    const PlanePoint last = InPlane(moves.back().move.end, c.plane);
    EXPECT_NEAR(first.x, c.samples.front().x, 1e-9);
    EXPECT_NEAR(first.y, c.samples.front().y, 1e-9);
    EXPECT_NEAR(last.x, c.samples.back().x, 1e-9);
    EXPECT_NEAR(last.y, c.samples.back().y, 1e-9);

    double worst = 0.0;
    for (std::size_t i = 0; i < moves.size(); ++i) {
        const MotionCmd::Data& m = moves[i];
        EXPECT_TRUE(m.type == MotionCmd::MoveArc || m.type == MotionCmd::MoveLine) << exectest::Brief(m);
        if (i > 0) {
            for (int axis = 0; axis < kAxisCount; ++axis)
                EXPECT_NEAR(m.move.start[axis], moves[i - 1].move.end[axis], 1e-9);
        }
        // Sample points end biarcs; the joints between lie near the curve.
        EXPECT_LE(DistanceToCurve(c, InPlane(m.move.end, c.plane)), tolerance + chord) << exectest::Brief(m);
        // The spline moves only the plane's two axes.
        EXPECT_EQ(m.move.end[other], otherValue);
        for (int axis = 3; axis < kAxisCount; ++axis)
            EXPECT_EQ(m.move.end[axis], 0.0);
        for (const PlanePoint& p : PointsAlong(m, c.plane, 16))
            worst = std::max(worst, DistanceToCurve(c, p));
    }
    EXPECT_LE(worst, tolerance + chord) << moves.size() << " moves";

    // Every one of the 4 x count evenly spaced samples ends a biarc exactly
    // (or lies on a line that collinear pieces were merged into).
    const int pieces = 4 * static_cast<int>(c.control.size());
    const int rows = static_cast<int>(c.samples.size()) - 1;
    ASSERT_EQ(rows % pieces, 0);
    for (int j = 1; j <= pieces; ++j) {
        const PlanePoint sample = c.samples[j * rows / pieces];
        const bool reached = std::any_of(moves.begin(), moves.end(), [&](const MotionCmd::Data& m) {
            const PlanePoint e = InPlane(m.move.end, c.plane);
            const double near = 1e-7 * std::max(1.0, std::hypot(e.x, e.y));
            if (m.type == MotionCmd::MoveLine)
                return DistanceToSegment(InPlane(m.move.start, c.plane), e, sample) <= near;
            return std::hypot(e.x - sample.x, e.y - sample.y) <= near;
        });
        EXPECT_TRUE(reached) << "sample " << j << " of " << pieces;
    }
}

void CheckCase(const juce::String& name, double tolerance = 0.05)
{
    SCOPED_TRACE(name.toStdString());
    const std::vector<CurveTable> curves = ReadCurves(SplineData(name + ".curves"));
    ASSERT_FALSE(curves.empty());
    const runtest::ProgramRun run(korvtest::readFile(SplineData(name + ".gcode")));
    ASSERT_EQ(run.result, -1) << run.Message();
    runtest::ExpectNoUnsetPositions(run.sink.records);
    for (const CurveTable& c : curves)
        CheckCurve(run, c, tolerance);
}

} // namespace

// ---------------------------------------------------------------------------
// The curve evaluation itself

TEST(NurbsCurve, PointsAgreeWithTheReferenceEvaluation)
{
    for (const char* name : {"cubic_xy", "cubic_large", "quadratic", "nurbs", "cusp"}) {
        for (const CurveTable& c : ReadCurves(SplineData(juce::String(name) + ".curves"))) {
            SCOPED_TRACE(std::string(name) + " line " + std::to_string(c.line));
            NurbsCurve curve;
            for (const SplinePoint& p : c.control)
                *curve.Add() = p;
            curve.order = c.order;
            const KnotVector knots = curve.MakeKnots();
            const double U = curve.ParameterEnd();
            const int n = static_cast<int>(c.samples.size()) - 1;
            for (int j = 0; j <= n; j += 25) {
                const Vec3 p = curve.GetPoint(j * U / n, knots);
                EXPECT_NEAR(p.x, c.samples[j].x, 1e-8 * std::max(1.0, std::fabs(p.x))) << "j " << j;
                EXPECT_NEAR(p.y, c.samples[j].y, 1e-8 * std::max(1.0, std::fabs(p.y))) << "j " << j;
                const Vec3 t = curve.GetTangent(j * U / n, knots);
                EXPECT_NEAR(std::hypot(t.x, t.y), 1.0, 1e-12);
            }
        }
    }
}

TEST(NurbsCurve, ClampedKnotsAndBasis)
{
    NurbsCurve curve;
    for (int i = 0; i < 5; ++i)
        *curve.Add() = {double(i), 0.0, 1.0};
    curve.order = 3;
    EXPECT_EQ(curve.MakeKnots(), (KnotVector{0, 0, 0, 1, 2, 3, 3, 3}));
    const KnotVector knots = curve.MakeKnots();
    // Inside a span the basis functions sum to one; the quadratic basis of a
    // uniform span at its middle is 1/8, 6/8, 1/8.
    EXPECT_NEAR(NurbsCurve::Basis(1, 3, 1.5, knots), 0.125, 1e-15);
    EXPECT_NEAR(NurbsCurve::Basis(2, 3, 1.5, knots), 0.75, 1e-15);
    EXPECT_NEAR(NurbsCurve::Basis(3, 3, 1.5, knots), 0.125, 1e-15);
    EXPECT_NEAR(curve.WeightSum(1.5, 3, knots), 1.0, 1e-15);
    // The ends are the first and the last control point exactly.
    EXPECT_EQ(curve.GetPoint(0.0, knots).x, 0.0);
    EXPECT_EQ(curve.GetPoint(3.0, knots).x, 4.0);
}

TEST(Biarc, EqualTangentLengthsAndACommonTangent)
{
    // A quarter circle's ends: the biarc is the quarter circle itself.
    Biarc b;
    ASSERT_TRUE(SolveBiarc({1, 0, 0}, {0, 1, 0}, {0, 1, 0}, {-1, 0, 0}, b));
    EXPECT_FALSE(b.straight);
    EXPECT_NEAR(std::hypot(b.joint.x, b.joint.y), 1.0, 1e-12);
    EXPECT_NEAR(b.joint.x, std::sqrt(0.5), 1e-12);
    // Parallel equal tangents: one straight piece.
    ASSERT_TRUE(SolveBiarc({0, 0, 0}, {1, 0, 0}, {5, 0, 0}, {1, 0, 0}, b));
    EXPECT_TRUE(b.straight);
    // Tangents whose product rounds to just above 1 are still parallel.
    const double s = std::sqrt(0.5);
    ASSERT_TRUE(SolveBiarc({0, 0, 0}, {s, s, 0}, {3, 3, 0}, {s, s, 0}, b));
    // An S-shaped piece with parallel but offset ends still meets in the middle.
    // (Nearly parallel: the textbook root formula would cancel to nothing.)
    ASSERT_TRUE(SolveBiarc({0, 0, 0}, {std::cos(1e-6), std::sin(1e-6), 0}, {4, 2, 0}, {1, 0, 0}, b));
    EXPECT_FALSE(b.straight);
    EXPECT_NEAR(b.joint.x, 2.0, 1e-5);
    EXPECT_NEAR(b.joint.y, 1.0, 1e-5);
    const TangentArc first = MakeTangentArc(b.p1, b.joint, b.t1);
    EXPECT_FALSE(first.straight);
    EXPECT_FALSE(first.clockwise); // turning left first
}

// ---------------------------------------------------------------------------
// Spline lines against the reference curves

class SplineCases : public SplineTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(SplineCases, MovesFollowTheReferenceCurve)
{
    CheckCase(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Splines, SplineCases,
                         ::testing::Values("cubic_xy", "cubic_large", "cubic_yz", "cubic_zx", "quadratic", "nurbs",
                                           "inch", "incremental", "collinear", "cusp", "closed"));

TEST_F(SplineTest, ATighterToleranceIsKeptBySplittingPieces)
{
    theSettings.curveTolerance = 0.001;
    CheckCase("cubic_large", 0.001);
    const runtest::ProgramRun tight(korvtest::readFile(SplineData("cubic_large.gcode")));
    theSettings.curveTolerance = 0.05;
    const runtest::ProgramRun loose(korvtest::readFile(SplineData("cubic_large.gcode")));
    EXPECT_GT(tight.MovesOfLine(4).size(), loose.MovesOfLine(4).size());
}

TEST_F(SplineTest, AnUnreachableToleranceEndsWithBoundedSplitting)
{
    theSettings.curveTolerance = 1e-12;
    const runtest::ProgramRun run(korvtest::readFile(SplineData("cubic_xy.gcode")));
    EXPECT_EQ(run.result, -1) << run.Message();
    // 16 pieces, each split at most 256 times, two moves each.
    EXPECT_LE(run.MovesOfLine(3).size(), 16u * 256u * 2u);
    runtest::ExpectNoUnsetPositions(run.sink.records);
}

TEST_F(SplineTest, TheCubicExampleIsSixteenBiarcs)
{
    const runtest::ProgramRun run("G21 G90 G17 F600\nG0 X0 Y0\nG5 X10 Y0 I2 J2 P-2 Q2\nM30\n");
    ASSERT_EQ(run.result, -1) << run.Message();
    const std::vector<MotionCmd::Data> moves = run.MovesOfLine(3);
    ASSERT_EQ(moves.size(), 32u);
    EXPECT_EQ(moves.back().move.end[0], 10.0);
    EXPECT_EQ(moves.back().move.end[1], 0.0);
    // The modal motion is the spline.
    EXPECT_EQ(run.interp->runtime.modal.motionMode, 50);
}

TEST_F(SplineTest, CollinearControlPointsGiveStraightMoves)
{
    const runtest::ProgramRun run(korvtest::readFile(SplineData("collinear.gcode")));
    for (const MotionCmd::Data& m : run.MovesOfLine(3))
        EXPECT_EQ(m.type, MotionCmd::MoveLine) << exectest::Brief(m);
}

TEST_F(SplineTest, InchWordsGiveTheMetricPath)
{
    const runtest::ProgramRun inch("G20 G90 G17 F20\nG0 X0 Y0\nG5 X1 Y0 I0.2 J0.2 P-0.2 Q0.2\nM30\n");
    const runtest::ProgramRun metric("G21 G90 G17 F508\nG0 X0 Y0\nG5 X25.4 Y0 I5.08 J5.08 P-5.08 Q5.08\nM30\n");
    const auto a = inch.MovesOfLine(3);
    const auto b = metric.MovesOfLine(3);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        EXPECT_EQ(a[i].type, b[i].type);
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(a[i].move.end[axis], b[i].move.end[axis], 1e-9);
        EXPECT_NEAR(a[i].move.speed, b[i].move.speed, 1e-9);
    }
}

TEST_F(SplineTest, ModesOfTheProgramAreBackAfterTheSpline)
{
    // The pieces go out absolute; the next line is incremental again.
    const runtest::ProgramRun run("G21 G17 F600\nG0 X0 Y0\nG91 G5 X10 Y0 I2 J2 P-2 Q2\nG1 X1\nM30\n");
    ASSERT_EQ(run.result, -1) << run.Message();
    const auto after = run.MovesOfLine(4);
    ASSERT_EQ(after.size(), 1u);
    EXPECT_NEAR(after[0].move.end[0], 11.0, 1e-12);
}

TEST_F(SplineTest, DiameterModeTakesTheTargetAsADiameterOnce)
{
    // G7 halves the X target word; the pieces must not be halved again.
    const runtest::ProgramRun radius("G21 G90 G18 G8 F600\nG0 X0 Y3 Z0\nG5 Z10 X5 K3 I0 R-3 P2\nM30\n");
    const runtest::ProgramRun diameter("G21 G90 G18 G7 F600\nG0 X0 Y3 Z0\nG5 Z10 X10 K3 I0 R-3 P2\nM30\n");
    const auto a = radius.MovesOfLine(3);
    const auto b = diameter.MovesOfLine(3);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_FALSE(a.empty());
    for (std::size_t i = 0; i < a.size(); ++i) {
        for (int axis = 0; axis < 3; ++axis)
            EXPECT_NEAR(a[i].move.end[axis], b[i].move.end[axis], 1e-9);
    }
}

TEST_F(SplineTest, CoincidentControlPointsMoveNowhereWithoutUnsetValues)
{
    const runtest::ProgramRun run("G21 G90 G17 F600\nG0 X3 Y4\nG5 X3 Y4 I0 J0 P0 Q0\nG5 X13 Y4 I0 J0 P0 Q0\nM30\n");
    ASSERT_EQ(run.result, -1) << run.Message();
    runtest::ExpectNoUnsetPositions(run.sink.records);
    for (const MotionCmd::Data& m : run.MovesOfLine(3)) {
        EXPECT_NEAR(m.move.end[0], 3.0, 1e-12);
        EXPECT_NEAR(m.move.end[1], 4.0, 1e-12);
    }
    // Doubled end points: the curve is the straight line between them.
    const auto line = run.MovesOfLine(4);
    ASSERT_FALSE(line.empty());
    EXPECT_EQ(line.back().move.end[0], 13.0);
    for (const MotionCmd::Data& m : line)
        EXPECT_NEAR(m.move.end[1], 4.0, 1e-9) << exectest::Brief(m);
}

TEST_F(SplineTest, AFirstNurbsLineWithoutAWeightWeighsOne)
{
    const runtest::ProgramRun run("G21 G90 G17 F600\nG0 X0 Y0\nG5.2 X10 Y0\nX10 Y10 P1\n");
    const SplinePoints& points = run.interp->runtime.splinePoints;
    ASSERT_EQ(points.count, 3);
    EXPECT_EQ(points.points[0].weight, 1.0);
    EXPECT_EQ(points.points[1].weight, 1.0);
    const runtest::ProgramRun emitted("G21 G90 G17 F600\nG0 X0 Y0\nG5.2 X10 Y0\nX10 Y10 P1\nG5.3\nM30\n");
    ASSERT_EQ(emitted.result, -1) << emitted.Message();
    EXPECT_EQ(emitted.MovesOfLine(5).size(), 24u); // 12 biarcs
    runtest::ExpectNoUnsetPositions(emitted.sink.records);
}

TEST_F(SplineTest, ContinuedCubicReflectsTheLastSecondOffset)
{
    const runtest::ProgramRun run("G21 G90 G17 F600\nG0 X0 Y0\nG5 X10 Y0 I2 J2 P-2 Q2\nG5 X20 Y0 P-2 Q-2\n");
    const SplinePoints& points = run.interp->runtime.splinePoints;
    ASSERT_EQ(points.count, 4);
    EXPECT_EQ(points.points[1].x, 12.0);
    EXPECT_EQ(points.points[1].y, -2.0);
    // The second line's own P Q are stored negated for the next one; R,
    // not given, leaves no offset.
    EXPECT_EQ(points.previousSecondOffset[0], 2.0);
    EXPECT_EQ(points.previousSecondOffset[1], 2.0);
    EXPECT_EQ(points.previousSecondOffset[2], 0.0);
}

// ---------------------------------------------------------------------------
// Refused spline lines

struct SplineErrorCase {
    const char* lines;
    const char* message;
};

class SplineErrors : public SplineTest, public ::testing::WithParamInterface<SplineErrorCase> {};

TEST_P(SplineErrors, FailWithTheirMessageAndNoUnsetPositions)
{
    const SplineErrorCase& c = GetParam();
    const runtest::ProgramRun run(std::string("G21 G90 G17 F600\nG0 X1 Y1\n") + c.lines + "M30\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.Message(), c.message);
    runtest::ExpectNoUnsetPositions(run.sink.records);
}

INSTANTIATE_TEST_SUITE_P(
    Splines, SplineErrors,
    ::testing::Values(
        SplineErrorCase{"G5 X10 Y0 I2 P1 Q1\n", "Spline move without J value is not valid"},
        SplineErrorCase{"G5 X10 I1 J1 P1\n", "Spline move without Q value is not valid"},
        SplineErrorCase{"G5 X10 J1 P1 Q1\n", "Spline move without I value is not valid"},
        SplineErrorCase{"G19 G5 Y10 Z0 J1 Q1 R1\n", "Spline move without K value is not valid"},
        SplineErrorCase{"G18 G5 Z10 X0 K1 I1 R1\n", "Spline move without P value is not valid"},
        SplineErrorCase{"G5.1 X10 Y10 I1\n", "Spline move without J value is not valid"},
        SplineErrorCase{"G5.2 X10 P1\n", "Spline move without Y value is not valid"},
        SplineErrorCase{"G5.2 X10 Y0 P1\nG5.2 P1\n", "Spline move without X, Y value is not valid"},
        SplineErrorCase{"G5.2 X10 Y0 P1\nX10 Y10 P0.05\n", "Spline move with negative or zero weight is not valid"},
        SplineErrorCase{"G5.2 X10 Y0 P1\nX10 Y10\n", "Spline move with negative or zero weight is not valid"},
        SplineErrorCase{"G5.2 X10 Y0 P0\n", "Spline move with negative or zero weight is not valid"},
        SplineErrorCase{"G5.2 X10 Y0 P-1\n", "Spline move with negative or zero weight is not valid"},
        SplineErrorCase{"G5.3\n", "Cannot use G5.3 without G5.2 first"},
        SplineErrorCase{"G1 X2\nG5.3\n", "Cannot use G5.3 without G5.2 first"},
        SplineErrorCase{"G5.2 X10 Y0 P1 L4\nX10 Y10 P1\nG5.3\n",
                        "Spline move number of control points must be at least equal to the order"},
        SplineErrorCase{"G5.2 X10 Y0 P1 L65\n", "Spline move with order above 64 is not valid"},
        SplineErrorCase{"G5.2 X10 Y0 P1 L99999999999999999999\n", "Spline move with order above 64 is not valid"},
        SplineErrorCase{"G93 G5 X10 Y0 I2 J2 P-2 Q2\n", "Inverse time move without F word is not valid"}));
