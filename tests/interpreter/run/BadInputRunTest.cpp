// Program texts that used to give silently wrong results: each is now either
// read correctly or refused with a clear error before anything moves.
#include "interpreter/ProgramRunSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The whole run cycle as gcode-run makes it; the records of a run that
// refused its text before the first line.
struct WholeRun : exectest::LoadedProgram {
    explicit WholeRun(const std::string& program) : LoadedProgram(program) { result = interp->RunToEnd(); }
    int result = 0;
};

std::string LongLine(std::size_t length, const std::string& tail)
{
    std::string line = "G1 X1 F100 (" + std::string(length, 'c') + ")";
    return line + tail;
}

} // namespace

TEST(BadInputRun, ALineLongerThanTheReaderTakesIsRefusedNotCut)
{
    // The Y word lies beyond byte 511: cutting would drop it.
    const std::string line = LongLine(520, " Y5");
    const WholeRun run("G0 X0\n" + line + "\nG0 X9\nM30\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(std::string(run.interp->error.message), "Line too long");
    EXPECT_EQ(run.interp->error.lineNumber, 1);
    // The pre-pass refuses it: nothing at all runs.
    EXPECT_TRUE(run.sink.records.empty());

    // 511 bytes still read whole.
    const std::string fits = LongLine(511 - 16, " Y5");
    ASSERT_EQ(fits.size(), 511u);
    const runtest::ProgramRun ok("G0 X0\n" + fits + "\nM30\n");
    ASSERT_EQ(ok.result, -1) << ok.Message();
    ASSERT_EQ(ok.MovesOfLine(2).size(), 1u);
    EXPECT_EQ(ok.MovesOfLine(2)[0].move.end[1], 5.0);
}

TEST(BadInputRun, ANulByteEndsItsLineAndNothingElse)
{
    // Line numbers after the NUL stay as they are.
    std::string program = "G0 X1\nG0 X2";
    program += '\0';
    program += "  \nG0 X3\nM30\n";
    const runtest::ProgramRun run(program);
    ASSERT_EQ(run.result, -1) << run.Message();
    ASSERT_EQ(run.MovesOfLine(3).size(), 1u);
    EXPECT_EQ(run.MovesOfLine(3)[0].move.end[0], 3.0);
    EXPECT_EQ(run.MovesOfLine(2)[0].move.end[0], 2.0);

    // Words behind a NUL would be lost: the line is refused.
    std::string hidden = "G0 X1\nG0 X2";
    hidden += '\0';
    hidden += "Y7\nG0 X3\nM30\n";
    const WholeRun refused(hidden);
    EXPECT_EQ(refused.result, 1);
    EXPECT_EQ(std::string(refused.interp->error.message), "Invalid character");
    EXPECT_TRUE(refused.sink.records.empty());
}

TEST(BadInputRun, AByteOrderMarkBeforeTheFirstLineIsSkipped)
{
    const runtest::ProgramRun run("\xEF\xBB\xBFG0 X4\nM30\n");
    ASSERT_EQ(run.result, -1) << run.Message();
    ASSERT_EQ(run.MovesOfLine(1).size(), 1u);
    EXPECT_EQ(run.MovesOfLine(1)[0].move.end[0], 4.0);
    // Elsewhere it is what it was: bytes the reader refuses.
    const runtest::ProgramRun later("G0 X4\n\xEF\xBB\xBFG0 X5\nM30\n");
    EXPECT_EQ(later.result, 1);
    EXPECT_EQ(later.Message(), "Invalid character");
}

TEST(BadInputRun, AScriptBlockNeverClosedIsAnError)
{
    const runtest::ProgramRun run("G0 X1\n!{\nvar a = 1;\nG0 X2\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.Message(), "Unexpected end of file");
}

TEST(BadInputRun, ANurbsBlockNeverClosedIsAnError)
{
    const char* const programs[] = {
        "G0 X0 Y0\nG5.2 X10 Y0 P1\nG5.2 X10 Y10 P1\nM30\n",
        "G0 X0 Y0\nG5.2 X10 Y0 P1\nG5.2 X10 Y10 P1\n",
        "G0 X0 Y0\nG5.2 X10 Y0 P1\nG5.2 X10 Y10 P1\nG1 X5 F100\nM30\n",
        "G0 X0 Y0\nG5.2 X10 Y0 P1\nG5.2 X10 Y10 P1\nG0 X5\nM30\n",
    };
    for (const char* program : programs) {
        SCOPED_TRACE(program);
        const runtest::ProgramRun run(program);
        EXPECT_EQ(run.result, 1);
        EXPECT_EQ(run.Message(), "G5.2 block must be ended with G5.3");
    }
    // Closed, it moves along the curve and ends normally.
    const runtest::ProgramRun closed("G0 X0 Y0\nG5.2 X10 Y0 P1\nG5.2 X10 Y10 P1\nG5.3\nG1 X5 F100\nM30\n");
    EXPECT_EQ(closed.result, -1) << closed.Message();
    EXPECT_FALSE(closed.MovesOfLine(4).empty());
}
