// Script lines in whole program runs: parameters set by a script reach the
// following lines, GCode.Add lines run right after their block, failing
// blocks stop the run with their error.
#include "interpreter/ExecTestSupport.h"

#include "interpreter/script/Script.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using exectest::ProgramRun;

namespace {

// Plays whole programs with script lines and checks the moves, parameters and errors that come
// out. ScriptRun switches scripts on and sets their limits when it is made; a test may then change
// the setup or add system parameters before it calls Run. Moves and Error are read after Run,
// since the sink and the interpreter's error are filled by it. A run that reaches its end gives
// -1, a failing script gives 1.
constexpr int kTestTimeoutMs = 200;
// For scripts that end by themselves, so that a slow (sanitizer) build still
// sees them end the way they do.
constexpr int kLongTimeoutMs = 20000;

// A run with scripts on; scripts meant to loop get the short time limit.
struct ScriptRun : ProgramRun {
    explicit ScriptRun(const std::string& program, int timeoutMs = kLongTimeoutMs) : ProgramRun(program)
    {
        interp->setup.runScripts = 1;
        Script::Limits limits;
        limits.timeoutMs = timeoutMs;
        // 4u << 20 is 4 MiB. The case that pushes strings of 1000 characters without end needs
        // only some four thousand of them to reach it, and so is meant to fail on memory long
        // before the 20 seconds are over.
        limits.memoryBytes = 4u << 20;
        interp->script.SetLimits(limits, 1u << 20);
    }

    // The whole run with the pending moves flushed; the run's result.
    int Run()
    {
        // The result is kept before the flush, so that the caller gets the outcome of the run and
        // not that of the flush.
        const int result = Whole();
        interp->exec.MotionCmd_FlushPending(false);
        return result;
    }

    // Records of other kinds are left out, so that counts and indexes in the tests refer to moves
    // alone. Each text holds the start and end points, as in "(0,0,0)->(1.5,0,0)".
    std::vector<std::string> Moves() const
    {
        std::vector<std::string> moves;
        for (const MotionCmd::Data& record : sink.records) {
            if (record.IsMove())
                moves.push_back(exectest::Brief(record));
        }
        return moves;
    }

    std::string Error() const { return interp->error.message; }
};

bool Contains(const std::vector<std::string>& moves, const std::string& part)
{
    for (const std::string& move : moves) {
        if (move.find(part) != std::string::npos)
            return true;
    }
    return false;
}

TEST(ScriptRun, ParameterSetByAScriptLineReachesTheNextLine)
{
    // The script stores the square root of 16 in #100, and the next line must read it only
    // afterwards: X#100 then moves to 4.
    ScriptRun run("G90 G21\n!Program.SetParam(100, Math.Sqrt(16));\nG0 X#100\nM2\n");
    ASSERT_EQ(run.Run(), -1) << run.Error();
    EXPECT_EQ(run.interp->runtime.numbered[100], 4.0);
    const auto moves = run.Moves();
    ASSERT_EQ(moves.size(), 1u) << run.sink.Dump();
    EXPECT_NE(moves[0].find("->(4,0,0)"), std::string::npos) << moves[0];
}

TEST(ScriptRun, GeneratedLinesRunRightAfterTheirLine)
{
    // The order shows in the start points. The generated G0 X1.5 comes first, so G0 Y2 starts at X
    // 1.5; run the other way round, it would start at 0.
    ScriptRun run("G90 G21\n!GCode.Add('G0 X' + Utils.NumToStr(1.5));\nG0 Y2\nM2\n");
    ASSERT_EQ(run.Run(), -1) << run.Error();
    const auto moves = run.Moves();
    ASSERT_EQ(moves.size(), 2u) << run.sink.Dump();
    EXPECT_NE(moves[0].find("(0,0,0)->(1.5,0,0)"), std::string::npos) << moves[0];
    EXPECT_NE(moves[1].find("(1.5,0,0)->(1.5,2,0)"), std::string::npos) << moves[1];
}

TEST(ScriptRun, BlockGeneratesAPathAndKeepsItsGlobalsForLaterLines)
{
    // The lines between !{ and !} run as one script. Its variable side is still there for the
    // later script line, where side / 2 gives Z5, after the three generated moves.
    ScriptRun run("G90 G21 F600\n"
                  "!{\n"
                  "var side = 10;\n"
                  "GCode.Add('G1 X' + side);\n"
                  "GCode.Add('G1 Y' + side);\n"
                  "GCode.Add('G1 X0');\n"
                  "!}\n"
                  "!GCode.Add('G0 Z' + side / 2);\n"
                  "M2\n");
    ASSERT_EQ(run.Run(), -1) << run.Error();
    const auto moves = run.Moves();
    ASSERT_EQ(moves.size(), 4u) << run.sink.Dump();
    EXPECT_NE(moves[0].find("(0,0,0)->(10,0,0)"), std::string::npos) << moves[0];
    EXPECT_NE(moves[1].find("(10,0,0)->(10,10,0)"), std::string::npos) << moves[1];
    EXPECT_NE(moves[2].find("(10,10,0)->(0,10,0)"), std::string::npos) << moves[2];
    EXPECT_NE(moves[3].find("(0,10,0)->(0,10,5)"), std::string::npos) << moves[3];
}

TEST(ScriptRun, InchModeReadsASystemParameterAsTheProgramLineDoes)
{
    ScriptRun run("G20\n!Program.SetParam(1, Program.GetNamedParam('_probe_len'));\n#2 = #<_probe_len>\nM2\n");
    // Stored as a length of 25.4 mm, which is 1 inch. Under G20 the script and the program line
    // must both read 1, and reading must leave the stored 25.4 as it is.
    run.interp->runtime.systemParams.Set("_probe_len", 25.4, Interpreter::kSystemIdPlain, nullptr,
                                         Interpreter::kUnitLength);
    ASSERT_EQ(run.Run(), -1) << run.Error();
    EXPECT_DOUBLE_EQ(run.interp->runtime.numbered[1], 1.0);
    EXPECT_DOUBLE_EQ(run.interp->runtime.numbered[2], 1.0);
    EXPECT_EQ(run.interp->runtime.systemParams.Get("_probe_len"), 25.4);
}

TEST(ScriptRun, InchModeWritesASystemParameterAsTheProgramLineDoes)
{
    // Both writes give 1 inch; the stored value is millimetres either way.
    ScriptRun run("G20\n!Program.SetNamedParam('_probe_len', 1);\n#1 = #<_probe_len>\n"
                  "#<_probe_dia> = 1\n!Program.SetParam(2, Program.GetNamedParam('_probe_dia'));\nM2\n");
    // Both start at 0, so a 25.4 can only come from the writes. Each is read back the other way:
    // the script's by a program line, the program line's by a script.
    for (const char* name : {"_probe_len", "_probe_dia"})
        run.interp->runtime.systemParams.Set(name, 0.0, Interpreter::kSystemIdPlain, nullptr,
                                             Interpreter::kUnitLength);
    ASSERT_EQ(run.Run(), -1) << run.Error();
    EXPECT_DOUBLE_EQ(run.interp->runtime.systemParams.Get("_probe_len"), 25.4);
    EXPECT_DOUBLE_EQ(run.interp->runtime.systemParams.Get("_probe_dia"), 25.4);
    EXPECT_DOUBLE_EQ(run.interp->runtime.numbered[1], 1.0);
    EXPECT_DOUBLE_EQ(run.interp->runtime.numbered[2], 1.0);
}

TEST(ScriptRun, FailingScriptsStopTheRunWithTheirError)
{
    struct Case {
        const char* program;
        const char* error;
        // Only the endless loop takes the short limit. Its expected text spells out 200 ms, so it
        // has to change together with kTestTimeoutMs.
        int timeoutMs = kLongTimeoutMs;
    };
    // Each program ends with G0 X1 after the failing script, so a move to (1,0,0) gives away a run
    // that did not stop.
    const Case cases[] = {
        {"!throw new Error('no tool');\nG0 X1\n", "Script error: Error: no tool"},
        {"!var = ;\nG0 X1\n", "Script error: SyntaxError"},
        {"!for (;;) {}\nG0 X1\n", "Script error: Script time limit exceeded (200 ms)", kTestTimeoutMs},
        {"!(function() { var a = []; for (;;) a.push('x'.repeat(1000) + a.length); })();\nG0 X1\n",
         "Script error: Script memory limit exceeded"},
        {"!Math.Div(Program.GetParam(1), 0);\nG0 X1\n", "Script error: RangeError: Math.Div: division by zero"},
        {"!Include('/no/such/file.js');\nG0 X1\n", "Script error: Error: Include: cannot open '/no/such/file.js'"},
        {"!GCode.Add('G0 X5'); GCode.Add('!GCode.Add(1)');\nG0 X1\n", "Script inside script is not allowed"},
        {"!GCode.Add('M98 P100');\nG0 X1\n", "Macro inside script is not allowed"},
        {"!GCode.Add('o100 sub');\nG0 X1\n", "O-word inside script is not allowed"},
    };
    for (const Case& c : cases) {
        ScriptRun run(c.program, c.timeoutMs);
        EXPECT_EQ(run.Run(), 1) << c.program;
        const std::string error = run.Error();
        // Compares only the beginning, as long as the expected text, so that whatever follows,
        // such as the details of a SyntaxError, may differ.
        EXPECT_EQ(error.compare(0, std::strlen(c.error), c.error), 0) << c.program << " gave " << error;
        // Looks for that one point instead of asking for no moves at all, because the case with G0
        // X5 adds a valid line before the one that is refused.
        EXPECT_FALSE(Contains(run.Moves(), "(1,0,0)")) << c.program << ": the run went on";
    }
}

TEST(ScriptRun, ScriptsOffDiscardTheScriptLines)
{
    ScriptRun run("G90 G21\n!GCode.Add('G0 X7'); Program.SetParam(1, 1);\nG0 Y1\nM2\n");
    // Turned off after the constructor turned it on. Neither effect of the script may show:
    // parameter 1 stays 0, and the only move ends at (0,1,0), where an executed G0 X7 would have
    // led to (7,1,0).
    run.interp->setup.runScripts = 0;
    ASSERT_EQ(run.Run(), -1) << run.Error();
    EXPECT_EQ(run.interp->runtime.numbered[1], 0.0);
    const auto moves = run.Moves();
    ASSERT_EQ(moves.size(), 1u) << run.sink.Dump();
    EXPECT_NE(moves[0].find("->(0,1,0)"), std::string::npos) << moves[0];
}

TEST(ScriptRun, IncludedFileDefinesFunctionsForTheProgram)
{
    // Include opens the file while the program runs, so the folder has to exist until Run is over.
    korvtest::TempDir dir;
    const juce::File lib = dir.file("square.js");
    korvtest::writeFile(lib, "function square(s) {\n  GCode.Add('G1 X' + s);\n  GCode.Add('G1 Y' + s);\n"
                             "  GCode.Add('G1 X0');\n  GCode.Add('G1 Y0');\n}\n");
    ScriptRun run("G90 G21 F300\n!Include('" + lib.getFullPathName().toStdString() + "');\n!square(3);\nM2\n");
    ASSERT_EQ(run.Run(), -1) << run.Error();
    const auto moves = run.Moves();
    ASSERT_EQ(moves.size(), 4u) << run.sink.Dump();
    // square(3) adds X3, Y3, X0 and Y0; the fourth move closes the square from (0,3,0) back to the
    // origin.
    EXPECT_NE(moves[3].find("(0,3,0)->(0,0,0)"), std::string::npos)
        << moves[3];
}

} // namespace
