#include "interpreter/exec/Transformation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

// Reference values in this file come from tests/data/interpreter/
// transformation_reference.py, which works them out independently of this
// code: exact fractions, inverses by Gauss-Jordan elimination instead of
// cofactors, fits by Cramer's rule on the normal equations, and its own
// transcription of the warp quadrant rule. Values small enough to follow by
// hand are worked out in the comments beside them.

using Interpreter::PointArray;
using Interpreter::Transformation;

namespace {

constexpr double kTol = 1e-12;
const double kNaN = std::numeric_limits<double>::quiet_NaN();

void ExpectMatrixNear(const Matrix4& actual, const Matrix4& expected, double tol = kTol)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(actual[i], expected[i], tol) << "element " << i;
}

AxisVector Point(double x, double y, double z)
{
    AxisVector p;
    p.Zero();
    p.X = x;
    p.Y = y;
    p.Z = z;
    return p;
}

Matrix4 Translation(double dx, double dy, double dz)
{
    Matrix4 m = IdentityMatrix4();
    m[3] = dx;
    m[7] = dy;
    m[11] = dz;
    return m;
}

void AddWarpPoints(Transformation& t, const std::vector<AxisVector>& points)
{
    for (const AxisVector& p : points)
        t.warpPoints.Add(p);
}

const Matrix4 kA = {2, -1, 0, 3, 1, 4, -2, 0, 0, 5, 1, -3, 2, 0, 1, 1};
const Matrix4 kB = {1, 0, 2, -1, 3, 1, 0, 2, -2, 4, 1, 0, 0, -1, 3, 5};

} // namespace

// ------------------------------------------------------------ matrix helpers

TEST(Matrix4, ProductOfTwoGeneralMatrices)
{
    // A*B from the reference script (integers, exact).
    const Matrix4 expected = {-1, -4, 13, 11, 17, -4, 0, 7, 13, 12, -8, -5, 0, 3, 8, 3};
    EXPECT_EQ(MultiplyMatrix4(kA, kB), expected);
    EXPECT_EQ(MultiplyMatrix4(IdentityMatrix4(), kA), kA);
    EXPECT_EQ(MultiplyMatrix4(kB, IdentityMatrix4()), kB);
}

TEST(Matrix4, InverseOfGeneralMatrices)
{
    struct Case {
        const Matrix4& matrix;
        Matrix4 inverse; // reference script: Gauss-Jordan on fractions (det A = 31, det B = 448)
    };
    const Case cases[] = {
        {kA, {-26.0 / 31, 11.0 / 31, -14.0 / 31, 36.0 / 31, 16.0 / 31, -2.0 / 31, 11.0 / 31, -15.0 / 31,
              19.0 / 31, -14.0 / 31, 15.0 / 31, -12.0 / 31, 33.0 / 31, -8.0 / 31, 13.0 / 31, -29.0 / 31}},
        {kB, {62.0 / 448, 106.0 / 448, -34.0 / 448, -30.0 / 448, -6.0 / 448, 62.0 / 448, 90.0 / 448,
              -26.0 / 448, 148.0 / 448, -36.0 / 448, 20.0 / 448, 44.0 / 448, -90.0 / 448, 34.0 / 448,
              6.0 / 448, 58.0 / 448}},
    };
    for (const Case& c : cases) {
        Matrix4 inverse{};
        ASSERT_TRUE(InvertMatrix4(c.matrix, inverse));
        ExpectMatrixNear(inverse, c.inverse);
        ExpectMatrixNear(MultiplyMatrix4(c.matrix, inverse), IdentityMatrix4());
    }
    // The out matrix may be the input.
    Matrix4 inPlace = kA;
    ASSERT_TRUE(InvertMatrix4(inPlace, inPlace));
    ExpectMatrixNear(inPlace, cases[0].inverse);
}

TEST(Matrix4, SingularMatricesFailWithTheIdentity)
{
    Matrix4 rankThree = kA;
    for (int j = 0; j < 4; ++j)
        rankThree[12 + j] = kA[j] + kA[4 + j]; // row 3 = row 0 + row 1
    Matrix4 tiny = IdentityMatrix4();
    tiny[0] = 1e-60;
    tiny[5] = 1e-50; // determinant 1e-110
    Matrix4 withNaN = kA;
    withNaN[6] = kNaN;
    Matrix4 overflowing = IdentityMatrix4();
    overflowing[0] = 1e200;
    overflowing[5] = 1e200; // determinant beyond the range of a double
    Matrix4 zero{};

    for (const Matrix4& m : {rankThree, tiny, withNaN, overflowing, zero}) {
        Matrix4 out = kB;
        EXPECT_FALSE(InvertMatrix4(m, out));
        EXPECT_EQ(out, IdentityMatrix4());
    }

    Matrix4 small = IdentityMatrix4();
    small[0] = 1e-50;
    small[5] = 1e-49; // determinant 1e-99: still invertible
    Matrix4 out{};
    ASSERT_TRUE(InvertMatrix4(small, out));
    EXPECT_DOUBLE_EQ(out[0], 1e50);
    EXPECT_DOUBLE_EQ(out[5], 1e49);
}

TEST(Matrix4, IdentityTestIsExact)
{
    EXPECT_FALSE(MatrixIsNotIdentity(IdentityMatrix4()));
    Matrix4 negativeZero = IdentityMatrix4();
    negativeZero[3] = -0.0;
    EXPECT_FALSE(MatrixIsNotIdentity(negativeZero));
    for (int i = 0; i < 16; ++i) {
        Matrix4 m = IdentityMatrix4();
        m[i] += 1e-15;
        EXPECT_TRUE(MatrixIsNotIdentity(m)) << i;
        m = IdentityMatrix4();
        m[i] = kNaN;
        EXPECT_TRUE(MatrixIsNotIdentity(m)) << i;
    }
}

TEST(Matrix4, TransformPointMovesOnlyXYZ)
{
    AxisVector p = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    // Rows of A applied to (1, 2, 3, 1): 2-2+0+3, 1+8-6+0, 0+10+3-3.
    const AxisVector q = TransformPoint(kA, p);
    EXPECT_EQ(q.X, 3.0);
    EXPECT_EQ(q.Y, 3.0);
    EXPECT_EQ(q.Z, 10.0);
    for (int axis = 3; axis < kAxisCount; ++axis)
        EXPECT_EQ(q.GetAxis(axis), p.GetAxis(axis));
}

// ------------------------------------------------------------ point fit

TEST(PointFit, ExactAffineImage)
{
    // (0,0)->(1,1), (1,0)->(2,1), (0,1)->(1,2): a shift by (1, 1).
    const Vec3 first[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Vec3 second[] = {{1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
    FitSystem fit{};
    ASSERT_TRUE(FitTransformToPoints(first, 3, second, 3, fit));
    const double expected[] = {1, 0, 1, 0, 1, 1}; // a b c d e f
    const double actual[] = {fit[3], fit[8], fit[13], fit[4], fit[9], fit[14]};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(actual[i], expected[i], kTol) << i;
}

TEST(PointFit, LeastSquaresOfAnInexactImage)
{
    // Five points whose images fit no affine map exactly; reference script:
    // a = 2, b = -0.3, c = 0.9, d = -0.1, e = 3, f = 2.
    const Vec3 first[] = {{0, 0, 7}, {10, 0, 7}, {0, 10, 7}, {10, 10, 7}, {5, 5, 7}};
    const Vec3 second[] = {{1, 2, 0}, {21, 1, 0}, {-2, 32, 0}, {18, 31, 0}, {9, 16.5, 0}};
    FitSystem fit{};
    ASSERT_TRUE(FitTransformToPoints(first, 5, second, 5, fit));
    const double expected[] = {2, -0.3, 0.9, -0.1, 3, 2};
    const double actual[] = {fit[3], fit[8], fit[13], fit[4], fit[9], fit[14]};
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(actual[i], expected[i], 1e-11) << i;
}

TEST(PointFit, RefusesWhatCannotBeFitted)
{
    const Vec3 line[] = {{0, 0, 0}, {1, 1, 0}, {2, 2, 0}, {5, 5, 0}};
    const Vec3 any[] = {{1, 0, 0}, {2, 0, 0}, {3, 1, 0}, {4, 1, 0}};
    FitSystem fit{};
    EXPECT_FALSE(FitTransformToPoints(line, 4, any, 4, fit));   // on one line
    EXPECT_FALSE(FitTransformToPoints(any, 2, any, 2, fit));    // two points
    EXPECT_FALSE(FitTransformToPoints(any, 3, any, 4, fit));    // unequal counts
    EXPECT_FALSE(FitTransformToPoints(any, 0, any, 0, fit));    // none
    EXPECT_FALSE(FitTransformToPoints(any, -1, any, -1, fit));
    const Vec3 withNaN[] = {{0, 0, 0}, {1, 0, 0}, {0, kNaN, 0}};
    EXPECT_FALSE(FitTransformToPoints(withNaN, 3, any, 3, fit));
}

TEST(PointFit, SolverPivotsPastAZeroDiagonal)
{
    // Rows (0 2 1 | 5 1), (1 1 1 | 6 2), (2 1 0 | 4 3); solutions by Cramer's
    // rule: (5/3, 2/3, 11/3) and (4/3, 1/3, 1/3).
    FitSystem system = {0, 2, 1, 5, 1, 1, 1, 1, 6, 2, 2, 1, 0, 4, 3};
    ASSERT_TRUE(SolveLinearSystem(system));
    const double x[] = {5.0 / 3, 2.0 / 3, 11.0 / 3};
    const double y[] = {4.0 / 3, 1.0 / 3, 1.0 / 3};
    for (int row = 0; row < 3; ++row) {
        EXPECT_NEAR(system[row * 5 + 3], x[row], kTol) << row;
        EXPECT_NEAR(system[row * 5 + 4], y[row], kTol) << row;
    }
    FitSystem nearlySingular = {1, 0, 0, 1, 1, 0, 1e-11, 0, 1, 1, 0, 0, 1, 1, 1};
    EXPECT_FALSE(SolveLinearSystem(nearlySingular));
}

// ------------------------------------------------------------ steps and undo

TEST(Transformation, StartsAsIdentity)
{
    Transformation t;
    EXPECT_EQ(t.matrix, IdentityMatrix4());
    EXPECT_EQ(t.inverse, IdentityMatrix4());
    EXPECT_EQ(t.warpPoints.Count(), 0);
    EXPECT_EQ(t.mode, 0);
    EXPECT_TRUE(t.undoList.empty());
}

TEST(Transformation, ScaleOfOneAddsNoStep)
{
    Transformation t;
    EXPECT_TRUE(t.AddScale(1.0, 1.0, 1.0));
    EXPECT_TRUE(t.undoList.empty());
    EXPECT_EQ(t.matrix, IdentityMatrix4());
}

TEST(Transformation, ScaleMapsAndInverseMapsBack)
{
    Transformation t;
    ASSERT_TRUE(t.AddScale(2, 2, 1));
    EXPECT_EQ(t.undoList.size(), 1u);
    const AxisVector machine = TransformPoint(t.matrix, Point(1, 1, 0));
    EXPECT_EQ(machine.X, 2.0);
    EXPECT_EQ(machine.Y, 2.0);
    EXPECT_EQ(machine.Z, 0.0);
    const AxisVector program = t.ApplyInverse(machine);
    EXPECT_EQ(program.X, 1.0);
    EXPECT_EQ(program.Y, 1.0);
    EXPECT_EQ(program.Z, 0.0);
}

TEST(Transformation, ScaleAfterAShiftScalesTheShift)
{
    Transformation t;
    ASSERT_TRUE(t.ComposeStep(Translation(5, -1, 2)));
    ASSERT_TRUE(t.AddScale(2, 3, 4));
    // (0,0,0) -> shift (5,-1,2) -> scale (10,-3,8); (1,1,1) -> (6,0,3) -> (12,0,12).
    const AxisVector origin = TransformPoint(t.matrix, Point(0, 0, 0));
    EXPECT_EQ(origin.X, 10.0);
    EXPECT_EQ(origin.Y, -3.0);
    EXPECT_EQ(origin.Z, 8.0);
    const AxisVector one = TransformPoint(t.matrix, Point(1, 1, 1));
    EXPECT_EQ(one.X, 12.0);
    EXPECT_EQ(one.Y, 0.0);
    EXPECT_EQ(one.Z, 12.0);
    EXPECT_EQ(t.undoList.size(), 2u);
}

TEST(Transformation, SingularStepIsRefusedAndLeavesEverything)
{
    struct Case { double sx, sy, sz; };
    const Case refused[] = {{0, 1, 1}, {1, 0, 1}, {1, 1, 0}, {1e-60, 1e-50, 1}, {kNaN, 1, 1},
                            {std::numeric_limits<double>::infinity(), 1, 1}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.sx);
        Transformation t;
        ASSERT_TRUE(t.SetMatrix(0, -1, 10, 1, 0, 0));
        ASSERT_TRUE(t.AddScale(2, 3, 1));
        const Matrix4 matrix = t.matrix;
        const Matrix4 inverse = t.inverse;
        EXPECT_FALSE(t.AddScale(c.sx, c.sy, c.sz));
        EXPECT_EQ(t.matrix, matrix);
        EXPECT_EQ(t.inverse, inverse);
        EXPECT_EQ(t.undoList.size(), 1u);
    }
}

TEST(Transformation, SetMatrixRotatesShiftsAndEmptiesTheUndoList)
{
    Transformation t;
    ASSERT_TRUE(t.AddScale(2, 2, 2));
    ASSERT_TRUE(t.SetMatrix(0, -1, 10, 1, 0, 0));
    EXPECT_TRUE(t.undoList.empty());
    // x' = -y + 10, y' = x: a quarter turn and a shift of 10 in X.
    const AxisVector p = TransformPoint(t.matrix, Point(1, 2, 3));
    EXPECT_EQ(p.X, 8.0);
    EXPECT_EQ(p.Y, 1.0);
    EXPECT_EQ(p.Z, 3.0);
    // Inverse by hand: x = y', y = 10 - x'.
    ExpectMatrixNear(t.inverse, {0, 1, 0, 0, -1, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1});
    EXPECT_FALSE(t.Undo());
}

TEST(Transformation, SingularSetMatrixKeepsThePreviousMatrix)
{
    Transformation t;
    ASSERT_TRUE(t.SetMatrix(0, -1, 10, 1, 0, 0));
    ASSERT_TRUE(t.AddScale(2, 2, 1));
    const Matrix4 matrix = t.matrix;
    const Matrix4 inverse = t.inverse;
    for (const Matrix4& rows : {Matrix4{1, 2, 0, 2, 4, 0}, Matrix4{0, 0, 0, 0, 0, 0}, Matrix4{kNaN, 0, 0, 0, 1, 0}}) {
        EXPECT_FALSE(t.SetMatrix(rows[0], rows[1], rows[2], rows[3], rows[4], rows[5]));
        EXPECT_EQ(t.matrix, matrix);
        EXPECT_EQ(t.inverse, inverse);
        EXPECT_TRUE(t.undoList.empty()); // emptied before the attempt
    }
}

TEST(Transformation, UndoWalksBackThroughTheSteps)
{
    // SetMatrix (quarter turn, X + 10), scale (2, 3, 1), then the fit of
    // x' = 0.8x - 0.6y + 7, y' = 0.6x + 0.8y - 2 from four exact point pairs.
    // M1, M2 and their inverses: reference script.
    const Matrix4 m0 = {0, -1, 0, 10, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 m1 = {0, -2, 0, 20, 3, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 inv1 = {0, 1.0 / 3, 0, 0, -0.5, 0, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 m2 = {-1.8, -1.6, 0, 23, 2.4, -1.2, 0, 10, 0, 0, 1, 0, 0, 0, 0, 1};
    const Matrix4 inv2 = {-0.2, 0.26666666666666666, 0, 1.9333333333333333, -0.4, -0.3, 0, 12.2,
                          0, 0, 1, 0, 0, 0, 0, 1};

    Transformation t;
    ASSERT_TRUE(t.SetMatrix(0, -1, 10, 1, 0, 0));
    ASSERT_TRUE(t.AddScale(2, 3, 1));
    ExpectMatrixNear(t.matrix, m1);
    ExpectMatrixNear(t.inverse, inv1);

    const Vec3 first[] = {{0, 0, 0}, {5, 0, 0}, {0, 5, 0}, {5, 5, 0}};
    const Vec3 second[] = {{7, -2, 0}, {11, 1, 0}, {4, 2, 0}, {8, 5, 0}};
    FitSystem fit{};
    ASSERT_TRUE(FitTransformToPoints(first, 4, second, 4, fit));
    ASSERT_TRUE(t.AddPoints(&fit));
    ExpectMatrixNear(t.matrix, m2);
    ExpectMatrixNear(t.inverse, inv2);
    EXPECT_EQ(t.undoList.size(), 2u);

    EXPECT_TRUE(t.AddPoints(nullptr)); // no fit: no change
    EXPECT_EQ(t.undoList.size(), 2u);

    t.mode = 3;
    ASSERT_TRUE(t.Undo());
    ExpectMatrixNear(t.matrix, m1);
    ExpectMatrixNear(t.inverse, inv1);
    EXPECT_EQ(t.mode, 0); // the mode saved with the step
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.matrix, m0);
    EXPECT_TRUE(t.undoList.empty());
    EXPECT_EQ(t.undoList.capacity(), 0u); // storage freed with the last step
    EXPECT_FALSE(t.Undo());
    EXPECT_EQ(t.matrix, m0);
}

TEST(Transformation, UndoClearsWarpPointsWhoseCountChanged)
{
    const std::vector<AxisVector> points = {Point(0, 0, 0), Point(10, 0, 1), Point(0, 10, 2)};
    Transformation t;
    ASSERT_TRUE(t.AddScale(2, 2, 1)); // saved with no warp points
    AddWarpPoints(t, points);
    ASSERT_TRUE(t.AddScale(3, 3, 1)); // saved with three
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.warpPoints.Count(), 3); // same count: kept
    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.warpPoints.Count(), 0); // count differs: cleared
    EXPECT_EQ(t.matrix, IdentityMatrix4());
}

TEST(Transformation, ClearWarpPointsIsAStepWhoseUndoLeavesTheWarpEmpty)
{
    Transformation t;
    t.ClearWarpPoints(); // nothing to clear: no step
    EXPECT_TRUE(t.undoList.empty());

    AddWarpPoints(t, {Point(0, 0, 0), Point(10, 0, 1), Point(0, 10, 2)});
    ASSERT_TRUE(t.AddScale(2, 2, 1));
    t.ClearWarpPoints();
    EXPECT_EQ(t.warpPoints.Count(), 0);
    ASSERT_EQ(t.undoList.size(), 2u);
    EXPECT_EQ(t.undoList.back()->warpPointCount, 3);
    EXPECT_EQ(t.undoList.back()->matrix, t.matrix);

    ASSERT_TRUE(t.Undo());
    EXPECT_EQ(t.warpPoints.Count(), 0);
    EXPECT_EQ(t.matrix[0], 2.0);
}

TEST(Transformation, RemoveLastStepAndClearUndo)
{
    Transformation t;
    t.RemoveLastStep(); // empty: nothing
    ASSERT_TRUE(t.AddScale(2, 2, 1));
    ASSERT_TRUE(t.AddScale(3, 3, 1));
    t.RemoveLastStep();
    EXPECT_EQ(t.undoList.size(), 1u);
    EXPECT_EQ(t.matrix[0], 6.0); // the matrix is the caller's to restore
    ASSERT_TRUE(t.AddScale(5, 5, 1));
    t.ClearUndo();
    EXPECT_TRUE(t.undoList.empty());
    EXPECT_EQ(t.undoList.capacity(), 0u);
}

TEST(Transformation, InitIdentityResetsAStep)
{
    Interpreter::TransformationStep step;
    EXPECT_EQ(step.matrix, IdentityMatrix4());
    step.matrix = kA;
    step.inverse = kB;
    step.warpPointCount = 4;
    Transformation::InitIdentity(step);
    EXPECT_EQ(step.matrix, IdentityMatrix4());
    EXPECT_EQ(step.inverse, IdentityMatrix4());
}

TEST(Transformation, ResetAndCopyOfTheState)
{
    Transformation live;
    ASSERT_TRUE(live.AddScale(2, 2, 1));
    AddWarpPoints(live, {Point(0, 0, 0), Point(10, 0, 1), Point(0, 10, 2)});
    live.mode = 2;

    Transformation preview;
    ASSERT_TRUE(preview.AddScale(7, 7, 7));
    preview.CopyStateFrom(live);
    EXPECT_EQ(preview.matrix, live.matrix);
    EXPECT_EQ(preview.inverse, live.inverse);
    EXPECT_EQ(preview.mode, 2);
    ASSERT_EQ(preview.warpPoints.Count(), 3);
    EXPECT_EQ(preview.warpPoints[1].Z, 1.0);
    EXPECT_TRUE(preview.undoList.empty()); // undo steps stay with the live one

    live.Reset();
    EXPECT_EQ(live.matrix, IdentityMatrix4());
    EXPECT_EQ(live.inverse, IdentityMatrix4());
    EXPECT_EQ(live.warpPoints.Count(), 0);
    EXPECT_EQ(live.warpPoints.Capacity(), 0);
    EXPECT_EQ(live.mode, 0);
    EXPECT_TRUE(live.undoList.empty());
    EXPECT_EQ(preview.warpPoints.Count(), 3); // the copy is its own
}

// ------------------------------------------------------------ point array

TEST(PointArray, GrowsByHalfPlusNineInMultiplesOfEight)
{
    PointArray points;
    std::vector<int> capacities;
    for (int i = 0; i < 60; ++i) {
        ASSERT_TRUE(points.Add(Point(i, 0, 0)));
        if (capacities.empty() || capacities.back() != points.Capacity())
            capacities.push_back(points.Capacity());
    }
    // 0 -> 9 -> 8; 8 -> 8+4+9=21 -> 16; 16 -> 33 -> 32; 32 -> 57 -> 56; 56 -> 93 -> 88.
    EXPECT_EQ(capacities, (std::vector<int>{8, 16, 32, 56, 88}));
    EXPECT_EQ(points.Count(), 60);
    for (int i = 0; i < 60; ++i)
        EXPECT_EQ(points[i].X, i);

    PointArray copy = points;
    points.Clear();
    EXPECT_EQ(points.Count(), 0);
    EXPECT_EQ(copy.Count(), 60);
    EXPECT_EQ(copy[59].X, 59.0);
    PointArray moved = std::move(copy);
    EXPECT_EQ(moved.Count(), 60);
}

// ------------------------------------------------------------ warp

TEST(Warp, OffsetsFromTheNearestPointOfEachQuadrant)
{
    struct Query { double x, y, offset; };
    struct Case {
        const char* name;
        std::vector<AxisVector> points;
        std::vector<Query> queries;
    };
    const Case cases[] = {
        {"three corners",
         {Point(0, 0, 0), Point(10, 0, 1), Point(0, 10, 2)},
         {
             {0, 0, 0.0},     // exact hit
             {5, 5, 1.5},     // upper right from lower right (a tie goes to the same column)
             {2, 3, 0.74},    // upper right from the nearer upper left
             {-1, -1, 0.0},   // all points in one quadrant: (0,0) everywhere
             {20, 5, 1.5},    // both right quadrants empty: taken from the left ones
         }},
        {"grid and an inner point",
         {Point(0, 0, 0), Point(10, 0, 1), Point(0, 10, 2), Point(10, 10, 4), Point(4, 6, 10)},
         {
             {5, 5, 5.8125},
             {2.5, 7.5, 3.8392857142857144},
             {7, 1, 1.4874999999999998},
             {4, 6, 10.0},
             {12, 3, 1.9},
             {-3, 12, 2.0},
             {10, 5, 2.5},
         }},
        {"points on a line",
         {Point(0, 0, 1), Point(10, 0, 3), Point(20, 0, 5)},
         {{5, 5, 2.0}, {15, -2, 4.0}}},
        {"diagonal quadrants only",
         {Point(0, 0, 1), Point(10, 10, 3), Point(-1, -1, 7)},
         {{5, 5, 0.0}}},
    };
    for (const Case& c : cases) {
        Transformation t;
        AddWarpPoints(t, c.points);
        for (const Query& q : c.queries) {
            SCOPED_TRACE(testing::Message() << c.name << " at " << q.x << ", " << q.y);
            double offset = -99.0;
            EXPECT_TRUE(t.GetWarpOffset(q.x, q.y, offset));
            EXPECT_NEAR(offset, q.offset, kTol);
        }
    }
}

TEST(Warp, NeedsThreePoints)
{
    Transformation t;
    double offset = -1.0;
    EXPECT_FALSE(t.GetWarpOffset(0, 0, offset));
    EXPECT_EQ(offset, 0.0);
    AddWarpPoints(t, {Point(0, 0, 5), Point(1, 1, 5)});
    offset = -1.0;
    EXPECT_FALSE(t.GetWarpOffset(0, 0, offset));
    EXPECT_EQ(offset, 0.0);
    t.warpPoints.Add(Point(2, 0, 5));
    offset = -1.0;
    EXPECT_FALSE(t.GetWarpOffset(kNaN, 0, offset)); // no point compares with NaN
    EXPECT_EQ(offset, 0.0);
}

TEST(Warp, NearestPointPerQuadrantAndTheLaterOnATie)
{
    // At (5,5): (2,3) and (3,2) are both lower-left at distance sqrt(13); the
    // later, (3,2,7), counts. Lower: 7 + (0 - 7) * 2/5 = 4.2 at yl = 2;
    // upper: 0 at yu = 8; 4.2 - 4.2 * 3/6 = 2.1. (The earlier point would
    // give 0.2727...)
    Transformation tie;
    AddWarpPoints(tie, {Point(2, 3, 1), Point(3, 2, 7), Point(8, 2, 0), Point(2, 8, 0), Point(8, 8, 0)});
    double offset = -1.0;
    EXPECT_TRUE(tie.GetWarpOffset(5, 5, offset));
    EXPECT_NEAR(offset, 2.1, kTol);

    // At (1, 0.5): (1,0,3) is lower-left (the first quadrant that holds it),
    // (0,1,1) upper-left, (4,4,0) upper-right; the empty lower-right takes the
    // nearer neighbour, lower-left in its row (0.5 away) rather than
    // upper-right in its column. Lower: both at x 1, so 3; upper:
    // 1 + (0 - 1) * 1/4 = 0.75; yl = 0, yu = 2.5; 3 + (0.75 - 3) * 0.5/2.5 = 2.55.
    Transformation row;
    AddWarpPoints(row, {Point(0, 1, 1), Point(1, 0, 3), Point(4, 4, 0)});
    EXPECT_TRUE(row.GetWarpOffset(1, 0.5, offset));
    EXPECT_NEAR(offset, 2.55, kTol);
}

namespace {

// A plane z = 0.1x + 0.2y sampled at four corners: every quadrant rule gives
// the plane's own height inside the square.
Transformation PlaneWarp()
{
    Transformation t;
    AddWarpPoints(t, {Point(0, 0, 0), Point(100, 0, 10), Point(0, 100, 20), Point(100, 100, 30)});
    return t;
}

} // namespace

TEST(Warp, SplitMoveIntoRoundedPieces)
{
    struct Case {
        double endX, length;
        std::vector<double> xs; // X of the points appended
    };
    const Case cases[] = {
        {12, 5, {6, 12}},                 // 2.4 -> 2 pieces
        {5, 5, {5}},                      // exactly L: not split
        {4, 5, {4}},                      // shorter
        {12.5, 5, {6.25, 12.5}},          // 2.5 -> 2 (halves to even)
        {17.5, 5, {4.375, 8.75, 13.125, 17.5}}, // 3.5 -> 4
        {7, 5, {7}},                      // 1.4 -> 1: not split
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.endX);
        const Transformation t = PlaneWarp();
        PointArray out;
        AxisVector start = Point(0, 10, 1);
        start.A = 10;
        AxisVector end = Point(c.endX, 10, 1);
        end.A = 20;
        t.SplitMove(out, start, end, c.length);
        ASSERT_EQ(out.Count(), static_cast<int>(c.xs.size()));
        for (int i = 0; i < out.Count(); ++i) {
            EXPECT_NEAR(out[i].X, c.xs[i], kTol);
            EXPECT_NEAR(out[i].Y, 10.0, kTol);
            // Z 1 plus the plane's height 0.1x + 2; A moves along too.
            EXPECT_NEAR(out[i].Z, 1.0 + 0.1 * c.xs[i] + 2.0, 1e-9);
            EXPECT_NEAR(out[i].A, 10.0 + 10.0 * c.xs[i] / c.endX, 1e-9);
        }
    }
}

TEST(Warp, SplitMoveWithoutWarpOrLength)
{
    const AxisVector start = Point(0, 0, 0);
    const AxisVector end = Point(50, 0, 1);
    {
        Transformation t; // two points are no warp
        AddWarpPoints(t, {Point(0, 0, 5), Point(100, 0, 5)});
        PointArray out;
        t.SplitMove(out, start, end, 5);
        ASSERT_EQ(out.Count(), 1);
        EXPECT_EQ(out[0].Z, 1.0);
    }
    for (double length : {0.0, -1.0, kNaN}) {
        const Transformation t = PlaneWarp();
        PointArray out;
        t.SplitMove(out, start, end, length);
        ASSERT_EQ(out.Count(), 1);
        EXPECT_EQ(out[0].Z, 1.0); // unchanged end
    }
    {
        // A start with an unset axis is not split, but the end is warped.
        const Transformation t = PlaneWarp();
        AxisVector unknown = start;
        unknown.W = kNaN;
        PointArray out;
        t.SplitMove(out, unknown, end, 5);
        ASSERT_EQ(out.Count(), 1);
        EXPECT_NEAR(out[0].Z, 1.0 + 5.0, kTol);
    }
}

TEST(Warp, TinySegmentsAreBounded)
{
    const Transformation t = PlaneWarp();
    PointArray out;
    t.SplitMove(out, Point(0, 0, 0), Point(100, 0, 0), 1e-12);
    EXPECT_EQ(out.Count(), Transformation::kMaxWarpPieces);
    EXPECT_NEAR(out[out.Count() - 1].X, 100.0, kTol);
}
