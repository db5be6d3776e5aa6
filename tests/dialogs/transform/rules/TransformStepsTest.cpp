// The steps of the mirror, rotate, scale and shift dialogs against numpy's
// matrices, their undo entries, and the steps that are refused.
#include "MatrixFixtures.h"
#include "ProgramRun.h"

#include "dialogs/transform/rules/DisplayUnits.h"
#include "dialogs/transform/rules/TransformSteps.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

using Interpreter::Transformation;
namespace Steps = TransformSteps;

// A tolerance of 0.0 asks for equal values, though 0.0 and -0.0 still match, which matters for
// matrices with mirrored axes.
void ExpectMatrixNear(const Matrix4& got, const Matrix4& want, double tolerance)
{
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(got[i], want[i], tolerance) << "element " << i;
}

// GoogleTest builds a new fixture object for each test, so t starts without steps or undo entries
// every time.
class TransformStepsTest : public ::testing::Test {
protected:
    const std::map<std::string, Matrix4> numpy = dialogtest::ReadMatrices();
    Transformation t;

    // An unknown name is recorded as a failure and answered with a zero matrix. That object is
    // static because the function returns a reference, which must outlive the call.
    const Matrix4& Numpy(const std::string& name) const
    {
        const auto found = numpy.find(name);
        EXPECT_NE(found, numpy.end()) << name;
        static const Matrix4 none{};
        return found == numpy.end() ? none : found->second;
    }
    // The inverse is stored beside the matrix rather than computed on demand, so each step has to
    // update both; their product shows whether they still belong together.
    void ExpectInverseKept() const
    {
        ExpectMatrixNear(MultiplyMatrix4(t.matrix, t.inverse), IdentityMatrix4(), 1e-12);
    }
};

TEST_F(TransformStepsTest, MirrorXAndYEqualsRotationBy180Degrees)
{
    ASSERT_EQ(numpy.size(), 7u);
    EXPECT_TRUE(Steps::Mirror(t, true, true, false).changed);
    // Mirroring only changes signs and must be exact. The rotation gets 1e-15 because the sine of
    // 180 degrees comes out near 1.2e-16 in doubles, not 0.
    ExpectMatrixNear(t.matrix, Numpy("mirror_xy"), 0.0);
    ExpectMatrixNear(t.matrix, Numpy("rotate_180"), 1e-15);
    EXPECT_EQ(t.undoList.size(), 1u);
    ExpectInverseKept();

    Transformation rotated;
    EXPECT_TRUE(Steps::Rotate(rotated, 180.0).changed);
    ExpectMatrixNear(rotated.matrix, t.matrix, 1e-15);
}

TEST_F(TransformStepsTest, RotationBy90DegreesMapsXOntoY)
{
    Steps::Rotate(t, 90.0);
    ExpectMatrixNear(t.matrix, Numpy("rotate_90"), 1e-16);
    // The point (1, 0, 0) must arrive at (0, 1, 0), which fixes the direction of a positive angle
    // as well as its size.
    const AxisVector mapped = TransformPoint(t.matrix, AxisVector{1, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_NEAR(mapped.X, 0.0, 1e-15);
    EXPECT_NEAR(mapped.Y, 1.0, 1e-15);
    EXPECT_EQ(mapped.Z, 0.0);
}

TEST_F(TransformStepsTest, ThreeStepsOf30DegreesGive90WithThreeUndoEntries)
{
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(Steps::Rotate(t, 30.0).changed);
    EXPECT_EQ(t.undoList.size(), 3u);
    ExpectMatrixNear(t.matrix, Numpy("rotate_30_three_times"), 1e-15);
    ExpectMatrixNear(t.matrix, Numpy("rotate_90"), 1e-15);
    ExpectInverseKept();
}

TEST_F(TransformStepsTest, ScaleTwoThenHalfRestoresTheMatrixWithTwoUndoEntries)
{
    Steps::Rotate(t, 30.0);
    // Taken after the rotation, so the scales are tested on a matrix that is not diagonal. The
    // rotation is the first of the three undo entries counted below.
    const Matrix4 before = t.matrix;
    EXPECT_TRUE(Steps::Scale(t, 2, 2, 2).changed);
    EXPECT_TRUE(Steps::Scale(t, 0.5, 0.5, 0.5).changed);
    EXPECT_EQ(t.undoList.size(), 3u);
    ExpectMatrixNear(t.matrix, before, 1e-16);

    Transformation plain;
    Steps::Scale(plain, 2, 2, 2);
    // Factors of 2 and 0.5 are exact in binary, so the round trip may be compared with tolerance
    // 0.
    Steps::Scale(plain, 0.5, 0.5, 0.5);
    EXPECT_EQ(plain.undoList.size(), 2u);
    ExpectMatrixNear(plain.matrix, Numpy("scale_2_then_half"), 0.0);
}

TEST_F(TransformStepsTest, ShiftOfOneInchIs25Point4Millimetres)
{
    const double shown = 1.0;
    EXPECT_TRUE(Steps::Shift(t, DisplayUnits::FromDisplay(shown, true), 0, 0).changed);
    EXPECT_EQ(t.matrix[3], 25.4);
    ExpectMatrixNear(t.matrix, Numpy("shift_one_inch_x"), 0.0);
}

TEST_F(TransformStepsTest, StepsComposeInTheOrderTheyWereApplied)
{
    // Each step acts on the result of those before it: (1, 0, 0) turns to (0, 1, 0) and then
    // shifts to (10, -4, 0). Shifting first would give (5, 11, 0) instead.
    Steps::Rotate(t, 90.0);
    Steps::Shift(t, 10, -5, 0);
    Steps::Mirror(t, false, true, false);
    ExpectMatrixNear(t.matrix, Numpy("rotate_90_shift_mirror_y"), 1e-15);
    EXPECT_EQ(t.undoList.size(), 3u);
    // Three undos must lead back to identity with no rounding left over, which multiplying by
    // inverse steps would not guarantee.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(t.Undo());
    ExpectMatrixNear(t.matrix, IdentityMatrix4(), 0.0);
}

TEST_F(TransformStepsTest, StepsThatChangeNothingMakeNoUndoEntryButRotationByZeroDoes)
{
    EXPECT_FALSE(Steps::Mirror(t, false, false, false).changed);
    EXPECT_FALSE(Steps::Scale(t, 1, 1, 1).changed);
    EXPECT_FALSE(Steps::Shift(t, 0, 0, 0).changed);
    EXPECT_TRUE(t.undoList.empty());
    // Rotation by zero is the exception: it leaves the matrix as it is but still counts as a step
    // and can be undone.
    EXPECT_TRUE(Steps::Rotate(t, 0.0).changed);
    EXPECT_EQ(t.undoList.size(), 1u);
}

TEST_F(TransformStepsTest, ValuesThatAreNotNumbersAndSingularResultsAreRefusedAndChangeNothing)
{
    // Leaves one undo entry behind, so the count of 1 at the end proves that no refused step added
    // another.
    Steps::Rotate(t, 10.0);
    // A matrix that is still invertible, but one more small scale step makes
    // its determinant fall below what the inversion takes.
    t.matrix = TransformSteps::ScaleMatrix(1e-30, 1e-30, 1e-30);
    // The matrix was assigned directly, past the steps, so its inverse has to be refilled by hand.
    // The determinant is about 1e-90 here, and the 1e-4 scale below would take it to about 1e-102.
    ASSERT_TRUE(InvertMatrix4(t.matrix, t.inverse));
    const Matrix4 matrix = t.matrix;
    const Matrix4 inverse = t.inverse;
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();

    // The entries run in order on the same t, so each relies on the one before having changed
    // nothing. The last one is singular because a factor of 0 flattens X.
    const Steps::Outcome refused[] = {
        Steps::Rotate(t, nan),           Steps::Rotate(t, inf),
        Steps::Scale(t, nan, 1, 1),      Steps::Scale(t, 1, inf, 1),
        Steps::Scale(t, 1e-4, 1e-4, 1e-4), Steps::Shift(t, 0, nan, 0),
        Steps::Shift(t, inf, 0, 0),      Steps::Compose(t, TransformSteps::ScaleMatrix(0, 1, 1)),
    };
    for (const Steps::Outcome& outcome : refused) {
        // Refused and unchanged are checked separately, since a step without effect is also
        // unchanged but is no refusal.
        EXPECT_TRUE(outcome.Refused());
        EXPECT_FALSE(outcome.changed);
    }
    EXPECT_EQ(t.undoList.size(), 1u);
    ExpectMatrixNear(t.matrix, matrix, 0.0);
    ExpectMatrixNear(t.inverse, inverse, 0.0);
}

TEST_F(TransformStepsTest, AStepChangesTheProgramsOutputAndUndoRestoresIt)
{
    Interpreter::InterpCls* interp = &theInterp;
    // This is the global interpreter, so the transformation is reset here and again at the end to
    // keep steps from leaking between tests.
    interp->transformation.Reset();
    const auto plain = dialogtest::TransformedPath(dialogtest::kSquareProgram, *interp);
    ASSERT_FALSE(plain.empty());
    Steps::Rotate(interp->transformation, 90.0);
    const auto rotated = dialogtest::TransformedPath(dialogtest::kSquareProgram, *interp);
    ASSERT_EQ(rotated.size(), plain.size());
    // (10, 0) becomes (0, 10).
    bool found = false;
    // The point is searched for in the whole path, so the check does not depend on which entry
    // holds that corner.
    for (const auto& p : rotated)
        found = found || (std::fabs(p[0]) < 1e-9 && std::fabs(p[1] - 10.0) < 1e-9);
    EXPECT_TRUE(found);
    EXPECT_NE(rotated, plain);
    interp->transformation.Undo();
    EXPECT_EQ(dialogtest::TransformedPath(dialogtest::kSquareProgram, *interp), plain);
    interp->transformation.Reset();
}

} // namespace
