// Whole programs from text to motion records: for each program of the table
// the records the owner receives (after the Begin record) equal the
// expected ones. Implicit motion, the shared-word rule, the G10 forms with
// the tables they write, merging of line moves, stops and program ends,
// machine I/O and a run cut at its last line.
#include "interpreter/ExecTestSupport.h"

#include "settings/SettingsData.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace Interpreter;
using exectest::ProgramRun;

namespace {

// Rapid and feed speeds the expected records use: 2400 and 600 per minute.
class SpeedSettings {
public:
    // The initializer list reads both speeds before the body overwrites them, so the order
    // matters. The records give speed per second: 2400 / 60 is the v=40 of the traverses, and F600
    // gives v=10.
    SpeedSettings() : traverse(theSettings.speedTraverse), traverseABC(theSettings.speedTraverseABC)
    {
        theSettings.speedTraverse = 2400.0;
        theSettings.speedTraverseABC = 2400.0;
    }
    // theSettings is shared by the whole test program, so both speeds go back even when a failed
    // ASSERT leaves the function early.
    ~SpeedSettings()
    {
        theSettings.speedTraverse = traverse;
        theSettings.speedTraverseABC = traverseABC;
    }

private:
    double traverse;
    double traverseABC;
};

// An aggregate filled in member order: a row may stop after records, and then expects an empty
// error text and has no hooks. A row with a check but no prepare must write nullptr in between.
// The char pointers own nothing, so text built at run time must outlive the table.
struct TableCase {
    const char* name;
    const char* program;
    // What Whole() returns: -1 for a program that reached its end, 1 for one stopped by an error.
    int result;
    const char* records;       // every record after Begin, one brief per line; End carries the failing line
    const char* error = "";    // the error text
    // Called after the ProgramRun is built and before it runs, the place to change setup or
    // register parameters.
    std::function<void(InterpCls&)> prepare = nullptr;
    // Called after the run, for state that the records don't show.
    std::function<void(InterpCls&)> check = nullptr;
};

std::string RecordsAfterBegin(const exectest::RecordSink& sink)
{
    std::string text;
    // Index 0 is Begin, which RunTable checks by itself. With an empty sink the loop doesn't run
    // and the text is empty.
    for (std::size_t i = 1; i < sink.records.size(); ++i)
        text += exectest::Brief(sink.records[i]) + "\n";
    return text;
}

// Runs each row in a ProgramRun of its own, so rows don't depend on what earlier ones left in the
// interpreter. Each expectation prints the row's name, since the line of a failure is the same for
// all rows.
void RunTable(const TableCase* cases, std::size_t count)
{
    SpeedSettings speeds;
    for (std::size_t i = 0; i < count; ++i) {
        const TableCase& c = cases[i];
        ProgramRun run(c.program);
        // A nullptr hook makes an empty std::function, and calling that would throw.
        if (c.prepare)
            c.prepare(*run.interp);
        EXPECT_EQ(run.Whole(), c.result) << c.name;
        // Must be an ASSERT because the next line reads records[0]. It returns from RunTable, so
        // the remaining rows of the table are then not run.
        ASSERT_FALSE(run.sink.records.empty()) << c.name;
        EXPECT_EQ(run.sink.records[0].type, MotionCmd::Begin) << c.name;
        EXPECT_EQ(RecordsAfterBegin(run.sink), c.records) << c.name;
        EXPECT_EQ(run.interp->GetErrorText(), juce::String(c.error)) << c.name;
        if (c.check)
            c.check(*run.interp);
    }
}

} // namespace

// The mode left by one line decides what bare axis words do on the next. In the arc row the first
// centre is X 0 + 5 = 5; the second line names no G code and no Y, starts at X10 with I-5, so its
// centre is again 10 - 5 = 5 and the half circle closes at X0.
TEST(ExecTable, ImplicitMotionAndTheSharedWordRule)
{
    // End carries the line after the last when the text runs out, so four lines give End@5. After
    // an error it carries the failing line, and the lines below it leave no record.
    const TableCase cases[] = {
        {"axis words alone continue G1", "G61\nG1 X1 F600\nX2\nY1\n", -1,
         "MotionMode@1 {\"blend\":0,\"tolerance\":0.0}\n"
         "MoveLine@2 (0,0,0)->(1,0,0) v=10\n"
         "MoveLine@3 (1,0,0)->(2,0,0) v=10\n"
         "MoveLine@4 (2,0,0)->(2,1,0) v=10\n"
         "End@5\n"},
        {"after G0 they continue G0, after G80 they are G1", "G61 F600\nG0 X1\nX2\nG80\nX3\n", -1,
         "MotionMode@1 {\"blend\":0,\"tolerance\":0.0}\n"
         "MoveTraverse@2 (0,0,0)->(1,0,0) v=40\n"
         "MoveTraverse@3 (1,0,0)->(2,0,0) v=40\n"
         "MoveLine@5 (2,0,0)->(3,0,0) v=10\n"
         "End@6\n"},
        {"an arc mode continues", "G61\nG2 X10 Y0 I5 J0 F600\nX0 I-5\n", -1,
         "MotionMode@1 {\"blend\":0,\"tolerance\":0.0}\n"
         "MoveArc@2 (0,0,0)->(10,0,0) v=10\n"
         "MoveArc@3 (10,0,0)->(0,0,0) v=10\n"
         "End@4\n"},
        {"G codes whose rows share a word fail even without it", "G61 F600\nG1 X1\nG2 G4 P1 X2 I1\nG1 X3\n", 1,
         "MotionMode@1 {\"blend\":0,\"tolerance\":0.0}\n"
         "MoveLine@2 (0,0,0)->(1,0,0) v=10\n"
         "End@3\n",
         "Commands that use same words are not allowed\n\nLine (3):\nG2 G4 P1 X2 I1"},
        {"M codes fail only when the shared word is written", "M17 M18\nM17 M18 P1\n", 1,
         "CoolantMist@1 {\"on\":0,\"immediate\":0}\n"
         "CoolantFlood@1 {\"on\":0,\"immediate\":0}\n"
         "End@2\n",
         "Commands that use same words are not allowed\n\nLine (2):\nM17 M18 P1"},
    };
    RunTable(cases, std::size(cases));
}

// Each program writes a table through G10 and the check reads the table back, because the records
// show little more than a Synchronize for L1, L2, L10 and L20. The L3 line leaves no record at
// all, so its matrix can be seen only in the check.
TEST(ExecTable, SettingsWrittenByG10)
{
    const TableCase cases[] = {
        {"L9, L2, L1 and L3", "G10 L9 X5 Y6\nG10 L2 P2 X10 Y20 R30\nG10 L1 P3 Z-20 R3\nG10 L3 D2 E0 F5 I0 J2 K0\n",
         -1,
         "SetPosition@1 {\"mask\":3,\"position\":[5.0,6.0,0.0,0.0,0.0,0.0,0.0,0.0,0.0]}\n"
         "Synchronize@2\n"
         "Synchronize@3\n"
         "End@5\n",
         "", nullptr,
         [](InterpCls& interp) {
             const CoordinateSystemEntry* cs = interp.setup.coordinateSystems.Get(2);
             EXPECT_EQ(cs->number, 2);
             EXPECT_EQ(cs->offsets.X, 10.0);
             EXPECT_EQ(cs->offsets.Y, 20.0);
             EXPECT_EQ(cs->rotation, 30.0);
             const ToolRecord* tool = interp.setup.toolTable.Get(3);
             EXPECT_EQ(tool->number, 3);
             EXPECT_EQ(tool->offsets.Z, -20.0);
             EXPECT_EQ(tool->D, 6.0) << "twice R without D";
             // Only X and Y are set below, so Zero() gives the other axes a known value first.
             AxisVector p;
             p.Zero();
             p.X = 1.0;
             p.Y = 1.0;
             // The matrix is tested by what it does to a point. With X and Y both 1 each result is
             // the plain sum of its three words: D2 + E0 + F5 = 7 for X and I0 + J2 + K0 = 2 for
             // Y.
             const AxisVector mapped = TransformPoint(interp.transformation.matrix, p);
             EXPECT_DOUBLE_EQ(mapped.X, 7.0);
             EXPECT_DOUBLE_EQ(mapped.Y, 2.0);
         }},
        {"L10 and L20 make the current position read as the words", "G0 X10 Y5 Z3\nG10 L10 P1 Z0\nG10 L20 P1 X0 Y0\n",
         -1,
         "MoveTraverse@1 (0,0,0)->(10,5,3) v=40\n"
         "Synchronize@2\n"
         "Synchronize@3\n"
         "End@4\n",
         "", nullptr,
         [](InterpCls& interp) {
             // The stored offset is the position minus the word: Z 3 - 0 = 3 for the tool, and X
             // 10 - 0 and Y 5 - 0 for the coordinate system.
             EXPECT_EQ(interp.setup.toolTable.Get(1)->offsets.Z, 3.0);
             EXPECT_EQ(interp.setup.coordinateSystems.Get(1)->offsets.X, 10.0);
             EXPECT_EQ(interp.setup.coordinateSystems.Get(1)->offsets.Y, 5.0);
             // The L20 line has no Z word, so Z must not take the tool's height of 3. Both an
             // unset NaN and 0 are accepted.
             EXPECT_TRUE(std::isnan(interp.setup.coordinateSystems.Get(1)->offsets.Z) ||
                         interp.setup.coordinateSystems.Get(1)->offsets.Z == 0.0);
         }},
        {"L10 and L20 in inches store millimetres", "G20\nG0 X1 Y1 Z1\nG10 L20 P1 X0\nG10 L10 P1 Z0.5\n", -1,
         "MoveTraverse@2 (0,0,0)->(25.4,25.4,25.4) v=40\n"
         "Synchronize@3\n"
         "Synchronize@4\n"
         "End@5\n",
         "", nullptr,
         [](InterpCls& interp) {
             // Position and word are both in inches, the table in millimetres: X is (1 - 0) * 25.4
             // = 25.4 and Z is (1 - 0.5) * 25.4 = 12.7.
             EXPECT_DOUBLE_EQ(interp.setup.coordinateSystems.Get(1)->offsets.X, 25.4);
             EXPECT_DOUBLE_EQ(interp.setup.toolTable.Get(1)->offsets.Z, 12.7);
         }},
        {"an unknown form", "G10 L5\n", 1, "End@1\n", "Settings number is not valid\n\nLine (1):\nG10 L5"},
        {"a coordinate system 0", "G10 L2 P0 X1\n", 1, "End@1\n",
         "Coordinate system number is not valid\n\nLine (1):\nG10 L2 P0 X1"},
    };
    RunTable(cases, std::size(cases));
}

TEST(ExecTable, MergingStopsAndEnds)
{
    const TableCase cases[] = {
        {"lines within G64 Q merge; the first move of a run is never held back",
         "G64 P0.01 Q0.05\nG1 X10 F600\nX20 Y0.01\nX30\nX30 Y10\nM0\nM1\nM2\nG1 X0\n", -1,
         "MotionMode@1 {\"blend\":1,\"tolerance\":0.01}\n"
         "MoveLine@2 (0,0,0)->(10,0,0) v=10\n"
         "MoveLine@4 (10,0,0)->(30,0.01,0) v=10\n"
         "MoveLine@5 (30,0.01,0)->(30,10,0) v=10\n"
         "Pause@6 {\"optional\":0}\n"
         "Pause@7 {\"optional\":1}\n"
         "End@8\n"},
        {"moves merged before a failing line go out before the end", "G64 P0.01 Q0.05\nG1 X10 F600\nX20\nX30\nM100\n", 1,
         "MotionMode@1 {\"blend\":1,\"tolerance\":0.01}\n"
         "MoveLine@2 (0,0,0)->(10,0,0) v=10\n"
         "MoveLine@4 (10,0,0)->(30,0,0) v=10\n"
         "End@5\n",
         "Unknown M-code 'M100'\n\nLine (5):\nM100"},
        {"so do they when the failing line is not closed", "G1 X1 F600\nG1 X2\nG1 X3 Y[1/0\n", 1,
         "MoveLine@1 (0,0,0)->(1,0,0) v=10\n"
         "MoveLine@2 (1,0,0)->(2,0,0) v=10\n"
         "End@3\n",
         "Missing right expression bracket\n\nLine (3):\nG1 X3 Y[1/0"},
        {"machine I/O in program order", "(msg,Hello)\nM3 S1000\nM8\nG4 P0.5\nM5 M9\nM30\n", -1,
         "Comment@1 {\"kind\":1,\"text\":\"Hello\"}\n"
         "Spindle@2 {\"state\":1,\"rpm\":1000.0,\"immediate\":0}\n"
         "CoolantFlood@3 {\"on\":1,\"immediate\":0}\n"
         "Delay@4 {\"seconds\":0.5,\"wait\":0}\n"
         "Spindle@5 {\"state\":0,\"rpm\":1000.0,\"immediate\":0}\n"
         "CoolantMist@5 {\"on\":0,\"immediate\":0}\n"
         "CoolantFlood@5 {\"on\":0,\"immediate\":0}\n"
         "End@6\n"},
        {"a run cut at its last line is silent after it", "G61 F600\nG1 X1\nG1 X2\nG1 X3\nM3 S100\nM30\n", -1,
         "MotionMode@1 {\"blend\":0,\"tolerance\":0.0}\n"
         "MoveLine@2 (0,0,0)->(1,0,0) v=10\n"
         "MoveLine@3 (1,0,0)->(2,0,0) v=10\n"
         "End@6\n",
         "", [](InterpCls& interp) { interp.setup.lastLine = 2; },
         [](InterpCls& interp) {
             EXPECT_TRUE(interp.runtime.outputOn);
             EXPECT_EQ(interp.runtime.modal.spindle, 1) << "the end leaves the state the program reached";
         }},
    };
    RunTable(cases, std::size(cases));
}

// Each faulty value must stop the run with an error that quotes its line, and what was there
// before must stay: earlier moves are sent, tables and offsets keep their old values. The last row
// is the counterpart, with writes that are accepted.
TEST(ExecTable, ValuesThatCannotBeTakenStopTheRunAtTheirLine)
{
    // Prepare hook for the rows that write system names such as #<_units>.
    auto registered = [](InterpCls& interp) { interp.RegisterSystemParams(); };
    // A 1 with 309 zeros is 1e309, above the largest double of about 1.8e308.
    const std::string digits = "1" + std::string(309, '0');
    // Named strings, because the table keeps only their c_str() pointers and they must live until
    // RunTable returns.
    const std::string tooLarge = "G1 X1 F600\nG1 Y" + digits + "\n";
    // The message shortens the number and ends it with dots, while the quoted line below shows it
    // in full.
    const std::string tooLargeError = "Invalid number '100000000000000000000000...'\n\nLine (2):\nG1 Y" + digits;
    const TableCase cases[] = {
        {"a parameter holding NaN as an axis word", "G1 X1 F600\n#1=[sqrt[-1]]\nG1 Y#1\n", 1,
         "MoveLine@1 (0,0,0)->(1,0,0) v=10\nEnd@3\n", "Value of Y word is not a finite number\n\nLine (3):\nG1 Y#1"},
        {"an infinite value in G1", "G1 X1 F600\nG1 X[exp[1000]]\n", 1, "MoveLine@1 (0,0,0)->(1,0,0) v=10\nEnd@2\n",
         "Value of X word is not a finite number\n\nLine (2):\nG1 X[exp[1000]]"},
        {"NaN in G10 L2 leaves the system as it was", "G10 L2 P1 X5\nG10 L2 P1 X[sqrt[-1]]\n", 1,
         "Synchronize@1\nEnd@2\n", "Value of X word is not a finite number\n\nLine (2):\nG10 L2 P1 X[sqrt[-1]]",
         nullptr,
         [](InterpCls& interp) { EXPECT_EQ(interp.setup.coordinateSystems.Get(1)->offsets.X, 5.0); }},
        {"NaN in G92 leaves the offsets as they were", "G92 X[0/1 + sqrt[-1]]\n", 1, "End@1\n",
         "Value of X word is not a finite number\n\nLine (1):\nG92 X[0/1 + sqrt[-1]]", nullptr,
         [](InterpCls& interp) { EXPECT_EQ(interp.runtime.modal.workOffsets.X, 0.0); }},
        {"a number beyond the double range", tooLarge.c_str(), 1, "MoveLine@1 (0,0,0)->(1,0,0) v=10\nEnd@2\n",
         tooLargeError.c_str()},
        {"a negative dwell", "G4 P0.5\nG4 P-0.5\n", 1, "Delay@1 {\"seconds\":0.5,\"wait\":0}\nEnd@2\n",
         "Dwell time must not be negative\n\nLine (2):\nG4 P-0.5"},
        {"a negative dwell of a drilling cycle, before it moves", "G0 Z5\nG82 X1 Y1 Z-1 R2 P-1 F600\n", 1,
         "MoveTraverse@1 (0,0,0)->(0,0,5) v=40\nEnd@2\n",
         "Dwell time must not be negative\n\nLine (2):\nG82 X1 Y1 Z-1 R2 P-1 F600"},
        {"a write to a name that can only be read", "G0 X1\n#<_x>=10\nG0 X2\n", 1,
         "MoveTraverse@1 (0,0,0)->(1,0,0) v=40\nEnd@2\n", "Parameter is read-only '_x'\n\nLine (2):\n#<_x>=10",
         registered, [](InterpCls& interp) { EXPECT_EQ(interp.runtime.workPosition.X, 1.0); }},
        {"a mode value the name does not take", "#<_units>=22\n", 1, "End@1\n",
         "Value 22.0 is not valid for parameter '_units'\n\nLine (1):\n#<_units>=22", registered},
        {"a write whose command fails", "#<_selected_tool>=400\n", 1, "End@1\n",
         "Tool number is not valid\n\nLine (1):\n#<_selected_tool>=400", registered},
        {"the writes the names take still work", "#<_units>=20\n#<_spindle>=3\n#<_myvalue>=4\nG0 X#<_myvalue>\n",
         -1, "Spindle@- {\"state\":1,\"rpm\":0.0,\"immediate\":0}\nMoveTraverse@4 (0,0,0)->(101.6,0,0) v=40\nEnd@5\n",
         "", [](InterpCls& interp) {
             // This row needs a hook of its own because it also sets the speed. After #<_units>=20
             // the 4 in #<_myvalue> is read as inches, so X ends at 4 * 25.4 = 101.6.
             interp.RegisterSystemParams();
             // The Spindle record of #<_spindle>=3 carries the modal speed, so it is set to 0 here
             // to match the expected rpm of 0.0.
             interp.runtime.modal.spindleSpeed = 0.0;
         }},
    };
    RunTable(cases, std::size(cases));
}

TEST(ExecTable, OWordKeywordsWithoutTheirNumberAreRefusedAtTheirLine)
{
    // Refused by the pre-pass, before anything runs: a bare endsub would
    // leave the sub open to the end of the text.
    for (const char* program : {"o1 sub\nG0 X1\nendsub\no1 call\n", "o1 sub\nG0 X1\nO endsub\no1 call\n",
                                "o1 sub\nG0 X1\nreturn [2]\no1 endsub\no1 call\n"}) {
        SCOPED_TRACE(program);
        ProgramRun run(program);
        EXPECT_EQ(run.Whole(), 1);
        // Not even Begin is sent, unlike a run that fails at its first line, which still gives
        // Begin and End.
        EXPECT_TRUE(run.sink.records.empty());
        const juce::String text = run.interp->GetErrorText();
        EXPECT_TRUE(text.contains("without O-number\n\nLine (3):\n")) << text;
    }
    // Inside a sub file, read only when called: at its line, while skipping.
    korvtest::TempDir folder;
    korvtest::writeFile(folder.file("edge.sub"), "o<edge> sub\nG0 X1\nRETURN\no<edge> endsub\n");
    ProgramRun run("G0 Y1\no<edge> call\nG0 Y2\n");
    // Put at the front so that the temporary folder comes before the include paths already there.
    run.interp->setup.includePaths.push_front(folder.dir().getFullPathName());
    EXPECT_EQ(run.Whole(), 1);
    const juce::String text = run.interp->GetErrorText();
    EXPECT_TRUE(text.startsWith("O-word 'return' without O-number\n\nLine (3) in sub 'edge' of ")) << text;
    EXPECT_TRUE(text.endsWith("edge.sub:\nRETURN\nCalled from line (2)")) << text;
}

// A refusal is not an error: the result is 2, the error text stays empty and no End follows Begin.
TEST(ExecTable, RefusingOwnerStopsTheRunAtTheRefusedRecord)
{
    SpeedSettings speeds;
    ProgramRun run("G1 X1 F600\nG1 X2\n");
    run.sink.refuseAt = 1; // takes Begin, refuses the first move
    EXPECT_EQ(run.Whole(), 2);
    ASSERT_EQ(run.sink.records.size(), 1u);
    EXPECT_EQ(run.sink.records[0].type, MotionCmd::Begin);
    EXPECT_EQ(run.interp->GetErrorText(), "");
    // Still at the first line, counted from 0, so the second G1 was never reached.
    EXPECT_EQ(run.interp->runtime.frames[0].lineCounter, 0);
}

// The pause carries the program line reached: the line that runs next.
TEST(ExecTable, SingleStepPausesAfterEachLineWithCommands)
{
    // Restored by hand right after Whole(). Nothing between here and there may leave the test
    // early, or later tests would run in single step.
    const int saved = theSettings.singleStepEnabled;
    theSettings.singleStepEnabled = 1;
    SpeedSettings speeds;
    ProgramRun run("G61 F600\n(nothing)\nG1 X1\n");
    run.interp->setup.machineRun = true;
    run.interp->setup.commentCommands = 0;
    EXPECT_EQ(run.Whole(), -1);
    theSettings.singleStepEnabled = saved;
    EXPECT_EQ(RecordsAfterBegin(run.sink),
              "MotionMode@1 {\"blend\":0,\"tolerance\":0.0}\n"
              "Pause@2 {\"optional\":0}\n"
              "MoveLine@3 (0,0,0)->(1,0,0) v=10\n"
              "Pause@4 {\"optional\":0}\n"
              "End@4\n");
}
