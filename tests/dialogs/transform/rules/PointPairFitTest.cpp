// The point-pair fit against numpy's lstsq, in millimetres also in inch
// display, the sets it refuses, and the positions pairs are filled from.
#include "MatrixFixtures.h"

#include "dialogs/transform/rules/PointPairFit.h"
#include "interpreter/Interp.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace {

using PointFiles::PointPair;
using namespace PointPairFit;

// The array order a to f is the order of the fixtures' six numbers, so one index serves both sides
// of a comparison. i must lie in 0 to 5, as nothing checks it.
double Coefficient(const Coefficients& c, int i)
{
    const double all[6] = {c.a, c.b, c.c, c.d, c.e, c.f};
    return all[i];
}

// Within 1e-9 of the value, relative (absolute below 1).
void ExpectCoefficients(const Coefficients& got, const double* want, const std::string& what)
{
    // A wanted 1000 allows a difference of 1e-6, while a wanted 0.001 still allows 1e-9, so
    // coefficients near zero are not held to an impossibly small tolerance.
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(Coefficient(got, i), want[i], 1e-9 * std::max(1.0, std::fabs(want[i]))) << what << " coefficient " << i;
}

TEST(PointPairFit, ThreePairsOfAPureShift)
{
    // A pair reads source X, source Y, destination X, destination Y. Three sources off one line
    // fix all six coefficients exactly: (0, 0) going to (10, 5) gives c and f, and the unit steps
    // along X and Y give a, d and b, e.
    const Fit fit = FitPairs({{0, 0, 10, 5}, {1, 0, 11, 5}, {0, 1, 10, 6}}, false);
    ASSERT_TRUE(fit.error.isEmpty()) << fit.error;
    const double want[6] = {1, 0, 10, 0, 1, 5};
    ExpectCoefficients(fit.coefficients, want, "shift");
}

TEST(PointPairFit, EqualsNumpysLeastSquaresOnNoisySetsOf3To200Pairs)
{
    const std::vector<dialogtest::FitFixture> fixtures = dialogtest::ReadFits();
    // Without this count an empty fixture list would skip the loop and the test would pass having
    // compared nothing.
    ASSERT_EQ(fixtures.size(), 15u);
    double worst = 0;
    for (const dialogtest::FitFixture& fixture : fixtures) {
        const std::string what = std::to_string(fixture.pairs.size()) + " pairs";
        const Fit fit = FitPairs(fixture.pairs, false);
        ASSERT_TRUE(fit.error.isEmpty()) << what << ": " << fit.error;
        ExpectCoefficients(fit.coefficients, fixture.coefficients, what);
        for (int i = 0; i < 6; ++i)
            worst = std::max(worst, std::fabs(Coefficient(fit.coefficients, i) - fixture.coefficients[i])
                                        / std::max(1.0, std::fabs(fixture.coefficients[i])));
    }
    // Printed for information only; the limit itself is enforced by ExpectCoefficients.
    std::cout << "largest relative difference to numpy: " << worst << "\n";
}

TEST(PointPairFit, PairsShownInInchesAreFittedInMillimetres)
{
    // Dividing both halves by 25.4 leaves a, b, d and e as they were but makes c and f 25.4 times
    // smaller. Matching the unchanged millimetre fixture therefore shows that the fit converts the
    // pairs first.
    for (const dialogtest::FitFixture& fixture : dialogtest::ReadFits()) {
        std::vector<PointPair> inches;
        for (const PointPair& p : fixture.pairs)
            inches.push_back({p.sourceX / 25.4, p.sourceY / 25.4, p.destinationX / 25.4, p.destinationY / 25.4});
        const Fit fit = FitPairs(inches, true);
        ASSERT_TRUE(fit.error.isEmpty()) << fit.error;
        ExpectCoefficients(fit.coefficients, fixture.coefficients, std::to_string(inches.size()) + " pairs in inches");
    }
}

TEST(PointPairFit, SetsThatDetermineNoFitAreRefused)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    std::vector<PointPair> collinear, bigCollinear, samePoint;
    for (int i = 0; i < 200; ++i) {
        // The sources run (0, 1), (0.5, 2), (1, 3), all on y = 2x + 1, so they say nothing about
        // movement across that line.
        collinear.push_back({i * 0.5, i * 1.0 + 1, i * 2.0, i * 3.0});
        // Also one line, of slope 0.3, but far from the origin and with rounded products, so the
        // points may miss it by rounding errors and the refusal cannot count on an exact zero.
        bigCollinear.push_back({1000.0 + i * 7.3, -500.0 + i * 7.3 * 0.3, i * 1.0, i * 1.0 + 3});
        samePoint.push_back({5, 5, i * 1.0, 0});
    }
    const std::vector<PointPair> refused[] = {
        {},
        {{0, 0, 1, 1}, {1, 0, 2, 1}},
        collinear,
        bigCollinear,
        samePoint,
        {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, nan, 1, 2}},
        {{0, 0, 1, 1}, {1, 0, 2, 1}, {0, 1, 1, std::numeric_limits<double>::infinity()}},
        {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 0, 0}}, // onto one point: no inverse
    };
    for (const auto& pairs : refused) {
        const Fit fit = FitPairs(pairs, false);
        EXPECT_TRUE(fit.error.isNotEmpty()) << pairs.size() << " pairs";
        // A refused fit is still handed to ApplyFit, which must pass the refusal on and leave a
        // fresh transformation without an undo entry and at identity.
        Interpreter::Transformation t;
        EXPECT_TRUE(ApplyFit(t, fit).Refused());
        EXPECT_TRUE(t.undoList.empty());
        EXPECT_EQ(t.matrix, IdentityMatrix4());
    }
}

TEST(PointPairFit, AFitIsOneStepOntoTheMatrix)
{
    Interpreter::Transformation t;
    const Fit fit = FitPairs({{0, 0, 10, 5}, {1, 0, 11, 5}, {0, 1, 10, 6}}, false);
    EXPECT_TRUE(ApplyFit(t, fit).changed);
    EXPECT_EQ(t.undoList.size(), 1u);
    // Elements 3 and 7 are the last column of the first two rows, where the fit's c = 10 and f = 5
    // must land.
    EXPECT_NEAR(t.matrix[3], 10.0, 1e-12);
    EXPECT_NEAR(t.matrix[7], 5.0, 1e-12);
    EXPECT_NEAR(t.matrix[0], 1.0, 1e-12);
}

struct CopyPointTest : ::testing::Test {
    Positions positions;

    void SetUp() override
    {
        positions.hasMachine = true;
        positions.machine = {50.8, 25.4, -10, 0, 0, 0, 0, 0, 0};
        positions.hasLine = true;
        positions.line = {1, 2, 3, 0, 0, 0, 0, 0, 0};
        // The two offsets belong to Z 0 and Z -20. At the machine's Z -10 the value halfway is ((1
        // + 3) / 2, (2 + 4) / 2) = (2, 3).
        positions.cameraOffset1 = {1, 2, 0};
        positions.cameraOffset2 = {3, 4, -20};
    }
};

TEST_F(CopyPointTest, EachOriginFillsItsHalf)
{
    // The sevens match none of the positions, so a half that was left alone can be told from one
    // that was filled.
    PointPair pair{7, 7, 7, 7};
    CopyPoint(pair, kZero, kNone, positions, false);
    EXPECT_EQ(pair, (PointPair{0, 0, 7, 7}));
    CopyPoint(pair, kLine, kPosition, positions, false);
    EXPECT_EQ(pair, (PointPair{1, 2, 50.8, 25.4}));
    CopyPoint(pair, kNone, kCamera, positions, false);
    // The camera offset at Z -10 lies halfway between the two points.
    EXPECT_DOUBLE_EQ(pair.destinationX, 50.8 + 2);
    EXPECT_DOUBLE_EQ(pair.destinationY, 25.4 + 3);
}

TEST_F(CopyPointTest, InInchDisplayThePositionIsShownInInches)
{
    PointPair pair;
    // The offset is added in millimetres and the sum is converted afterwards: 50.8 / 25.4 = 2 for
    // the source, (50.8 + 2) / 25.4 for the destination.
    CopyPoint(pair, kPosition, kCamera, positions, true);
    EXPECT_DOUBLE_EQ(pair.sourceX, 2.0);
    EXPECT_DOUBLE_EQ(pair.sourceY, 1.0);
    EXPECT_DOUBLE_EQ(pair.destinationX, (50.8 + 2) / 25.4);
}

TEST_F(CopyPointTest, APositionThatIsMissingOrNotFullyKnownLeavesItsHalf)
{
    Positions unknown = positions;
    // Only X and Y would be copied, yet one unset axis makes the whole position count as unknown.
    // The camera choice is refused too, since it builds on the machine position.
    unknown.machine.B = kAxisUnset;
    unknown.hasLine = false;
    PointPair pair{7, 7, 7, 7};
    CopyPoint(pair, kLine, kPosition, unknown, false);
    CopyPoint(pair, 99, kCamera, unknown, false);
    EXPECT_EQ(pair, (PointPair{7, 7, 7, 7}));
    EXPECT_EQ(OriginKey(99), nullptr);
}

} // namespace
