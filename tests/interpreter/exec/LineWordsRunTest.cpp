// What the words of a line do when the line runs as in a machine run: polar
// words under G16, the stored home positions of G28.1 and G30.1, G10 L20 in a
// rotated coordinate system, number words that are not numbers or lie beyond
// the int range, and the turn count of an arc.
#include "interpreter/ProgramRunSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// The last move's end, X and Y.
struct PlanePoint {
    double x, y;
};

PlanePoint LastEnd(const runtest::ProgramRun& run)
{
    for (auto it = run.sink.records.rbegin(); it != run.sink.records.rend(); ++it) {
        if (it->IsMove())
            return {it->move.end[0], it->move.end[1]};
    }
    return {NAN, NAN};
}

} // namespace

TEST(PolarWordsOfARun, G16TakesThePlaneWordsAsDistanceAndAngle)
{
    const struct {
        const char* program;
        double x, y;
    } cases[] = {
        {"G0 X5 Y5\nG91 G16\nG1 X10 Y90 F100\nM30\n", 5.0, 15.0},
        {"G17 G16 G1 X10 Y45 F100\nM30\n", 10.0 * std::sqrt(0.5), 10.0 * std::sqrt(0.5)},
        {"G16 G0 X10 Y90\nG15 G0 X3 Y4\nM30\n", 3.0, 4.0},
        // Arcs take them too: a half circle from (10, 0) to the polar (10, 180).
        {"G0 X10 Y0\nG16 G3 X10 Y180 I-10 J0 F100\nM30\n", -10.0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const runtest::ProgramRun run(c.program);
        ASSERT_EQ(run.result, -1) << run.Message();
        const PlanePoint end = LastEnd(run);
        EXPECT_NEAR(end.x, c.x, 1e-9);
        EXPECT_NEAR(end.y, c.y, 1e-9);
    }
}

TEST(PolarWordsOfARun, G16WithAPolarWordRefusesThePlaneWords)
{
    const runtest::ProgramRun run("G16 G1 X10 ^30 F100\nM30\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.Message(), "Polar coordinates and X word not allowed");
    EXPECT_TRUE(run.OfType(MotionCmd::MoveLine).empty());
}

TEST(HomeSetOfARun, G28_1AndG30_1StoreTheCurrentPositionAndTheWordsMove)
{
    // The X1 word is the line's own move; the home is where the line starts.
    const runtest::ProgramRun run("G1 X8 Y2 F100\nG28.1 X1\nG30.1\nG0 X20 Y20\nG28\nG30\nM30\n");
    ASSERT_EQ(run.result, -1) << run.Message();
    const std::vector<MotionCmd::Data> line2 = run.MovesOfLine(2);
    ASSERT_EQ(line2.size(), 1u);
    EXPECT_EQ(line2[0].move.end[0], 1.0);
    EXPECT_EQ(line2[0].move.end[1], 2.0);
    const std::vector<MotionCmd::Data> toHome1 = run.MovesOfLine(5);
    ASSERT_FALSE(toHome1.empty());
    EXPECT_EQ(toHome1.back().move.end[0], 8.0);
    EXPECT_EQ(toHome1.back().move.end[1], 2.0);
    const std::vector<MotionCmd::Data> toHome2 = run.MovesOfLine(6);
    ASSERT_FALSE(toHome2.empty());
    EXPECT_EQ(toHome2.back().move.end[0], 1.0);
    EXPECT_EQ(toHome2.back().move.end[1], 2.0);
}

TEST(G10L20OfARun, ARotatedSystemReadsTheWordsWhereTheToolStands)
{
    const struct {
        const char* program;
        double x, y;
    } cases[] = {
        // The point already reads X10 after L20: G1 X10 stays.
        {"G10 L2 P1 R90\nG54 G0 X0 Y0\nG10 L20 P1 X10\nG1 X10 F100\nM30\n", 0.0, 0.0},
        {"G10 L2 P1 X5 Y-3 R30\nG54 G0 X2 Y7\nG10 L20 P1 X1 Y1\nG1 X1 Y1 F100\nM30\n", NAN, NAN},
        // Without rotation the offset is work + active offset - word.
        {"G10 L2 P1 X5\nG54 G0 X2 Y7\nG10 L20 P1 X0\nG1 X3 F100\nM30\n", 10.0, 7.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.program);
        const runtest::ProgramRun run(c.program);
        ASSERT_EQ(run.result, -1) << run.Message();
        const std::vector<MotionCmd::Data> before = run.MovesOfLine(2);
        const std::vector<MotionCmd::Data> after = run.MovesOfLine(4);
        ASSERT_FALSE(before.empty());
        const double* stand = before.back().move.end;
        if (std::isnan(c.x)) {
            // The words read where the tool stands: the move goes nowhere.
            for (const MotionCmd::Data& m : after) {
                EXPECT_NEAR(m.move.end[0], stand[0], 1e-9);
                EXPECT_NEAR(m.move.end[1], stand[1], 1e-9);
            }
        } else {
            const PlanePoint end = LastEnd(run);
            EXPECT_NEAR(end.x, c.x, 1e-9);
            EXPECT_NEAR(end.y, c.y, 1e-9);
        }
    }
}

TEST(NumberWordsOfARun, NumbersBeyondTheIntRangeOrNotNumbersAreRefused)
{
    const struct {
        const char* line;
        const char* message;
    } cases[] = {
        {"T2147483648 M6", "Tool number is not valid"},
        {"T[sqrt[-1]] M6", "Value of T word is not a finite number"},
        {"M61 Q2147483648", "Tool number is not valid"},
        {"M61 Q[sqrt[-1]]", "Value of Q word is not a finite number"},
        {"G10 L1 P2147483648 Z1", "Tool number is not valid"},
        {"G10 L2 P2147483649 X1", "Coordinate system number is not valid"},
        {"G10 L[sqrt[-1]] P1 X1", "Value of L word is not a finite number"},
        {"G43 H[sqrt[-1]]", "Value of H word is not a finite number"},
        {"G43 H999999", "Tool number is not valid"},
        {"G43 H-1", "Tool number is not valid"},
        {"G43 H301", "Tool number is not valid"},
        {"G44 H2147483648", "Tool number is not valid"},
        {"G41 D301", "Tool number is not valid"},
        {"G59 P4294967297", "Coordinate system number is not valid"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const runtest::ProgramRun run(std::string("G0 X1\n") + c.line + "\nG0 X2\nM30\n");
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.Message(), c.message);
        // Nothing after the line moves.
        EXPECT_TRUE(run.MovesOfLine(3).empty());
    }
    // The edges of the tool range still work.
    const runtest::ProgramRun run("G43 H0\nG43 H300\nT300 M6\nM61 Q0\nM30\n");
    EXPECT_EQ(run.result, -1) << run.Message();
}

TEST(ArcTurnsOfARun, ATurnCountBelowOneOrNotANumberIsRefused)
{
    for (const char* p : {"P0", "P-1", "P0.4", "P[sqrt[-1]]", "P2147483648", "P-2147483649"}) {
        SCOPED_TRACE(p);
        const runtest::ProgramRun run(std::string("G0 X10 Y0\nG2 X-10 Y0 I-10 J0 F100 ") + p + "\nM30\n");
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.Message(), std::string(p) == "P[sqrt[-1]]" ? "Value of P word is not a finite number"
                                                                 : "Number of turns P must be 1 or more");
        EXPECT_TRUE(run.MovesOfLine(2).empty());
    }
    const runtest::ProgramRun once("G0 X10 Y0\nG2 X-10 Y0 I-10 J0 F100 P1\nM30\n");
    ASSERT_EQ(once.result, -1) << once.Message();
    const std::vector<MotionCmd::Data> arcs = once.OfType(MotionCmd::MoveArc);
    ASSERT_EQ(arcs.size(), 1u);
}
