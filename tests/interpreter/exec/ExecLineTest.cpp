// Line execution on parsed lines filled by hand: the word checks, implicit
// motion, the order of the modal groups, comment commands, assignments,
// skipping and seeking, partial runs, modal save and restore, the I/O group
// and the completion messages.
#include "interpreter/ExecTestSupport.h"
#include "interpreter/exec/LineWords.h"

#include "support/PackageTests.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

using namespace Interpreter;
using exectest::LineBuilder;
using exectest::RecordSink;

namespace {

// Joins an interpreter with a sink that collects its records. The sink is attached in the
// constructor body, when both members exist, and is destroyed before the interpreter because it is
// declared after it. Tests put a line into interp->parsedLine through LineBuilder and then call
// Run, which returns 0 to go on, 1 for an error and -1 at the program end.
struct Fixture {
    Fixture() : interp(exectest::MakeInterp()) { sink.Attach(*interp); }
    int Run() { return interp->exec.ExecLine(); }
    std::unique_ptr<InterpCls> interp;
    RecordSink sink;
};

} // namespace

// Each case writes one line that must be refused, and checks the message, the line text kept with
// the error and that the program position has not moved.
TEST(ExecLine, MessagesOfLinesThatFail)
{
    struct FailCase {
        const char* name;
        std::function<void(LineBuilder&)> fill;
        const char* message;
    };
    // G codes are given times ten, so 40 is G4, 331 is G33.1 and 541 is G54.1; M codes are given
    // as they are. The first two cases differ on purpose: G codes clash as soon as their rows
    // share a word, while the M codes case has the shared word written. Several cases write all
    // other required words, so that only the named rule can fail.
    const FailCase cases[] = {
        {"G codes whose rows share a word, written or not", [](LineBuilder& b) { b.G(20).G(40).W('P', 1); },
         "Commands that use same words are not allowed"},
        {"M codes sharing a written word", [](LineBuilder& b) { b.M(17).M(59).W('P', 1); },
         "Commands that use same words are not allowed"},
        {"required word", [](LineBuilder& b) { b.G(40); }, "Command 'G4' without required 'P' word"},
        {"required word of a fractional code", [](LineBuilder& b) { b.G(331).W('X', 1); },
         "Command 'G33.1' without required 'K' word"},
        {"required M word", [](LineBuilder& b) { b.M(61); }, "Command 'M61' without required 'Q' word"},
        {"G80 with an axis word", [](LineBuilder& b) { b.G(800).W('X', 10); },
         "'X' word without command that uses it"},
        {"a word no code takes", [](LineBuilder& b) { b.G(170).W('Q', 1); },
         "'Q' word without command that uses it"},
        {"axis words beside a code that takes none", [](LineBuilder& b) { b.G(53).W('X', 1); },
         "Unexpected"},
        {"polar and plane words", [](LineBuilder& b) { b.G(10).W('@', 10).W('X', 1); },
         "Polar coordinates and X word not allowed"},
        {"G10 with an unknown form", [](LineBuilder& b) { b.G(100).W('L', 5); }, "Settings number is not valid"},
        {"G10 L2 P0", [](LineBuilder& b) { b.G(100).W('L', 2).W('P', 0); },
         "Coordinate system number is not valid"},
        {"G10 L1 without P", [](LineBuilder& b) { b.G(100).W('L', 1); },
         "Command 'G10 L1' without required 'P' word"},
        {"G10 L1 with a tool out of range", [](LineBuilder& b) { b.G(100).W('L', 1).W('P', 301); },
         "Tool number is not valid"},
        {"G54.1 beyond its systems", [](LineBuilder& b) { b.G(541).W('P', 295); },
         "Coordinate system number is not valid"},
        {"G74", [](LineBuilder& b) { b.G(740); }, "Not implemented in this version"},
        {"G76", [](LineBuilder& b) { b.G(760); }, "Not implemented in this version"},
        {"user M code without script", [](LineBuilder& b) { b.M(100); }, "Unknown M-code 'M100'"},
        {"G51 with P and I", [](LineBuilder& b) { b.G(510).W('P', 2).W('I', 1); },
         "Words 'P' and 'IJK' can not be used at same time"},
        {"M63 R with Q", [](LineBuilder& b) { b.M(63).W('P', 1).W('R', 5).W('Q', 1); },
         "'Q' word without command that uses it"},
        {"M63 without R or Q", [](LineBuilder& b) { b.M(63).W('P', 1); }, "Command 'M63' without required 'Q' word"},
        {"M66 R without E", [](LineBuilder& b) { b.M(66).W('H', 1).W('Q', 1).W('R', 1); },
         "'R' word without command that uses it"},
        {"M66 E R without D", [](LineBuilder& b) { b.M(66).W('H', 1).W('Q', 1).W('E', 1).W('R', 1); },
         "Command 'M66' without required 'D' word"},
        {"M68 P with E", [](LineBuilder& b) { b.M(68).W('H', 1).W('Q', 1).W('P', 1).W('E', 2); },
         "'E' word without command that uses it"},
        {"M72 without a saved state", [](LineBuilder& b) { b.M(72); }, "Modal state can not be restored"},
        {"macro call inside a script", [](LineBuilder& b) { b.M(99).FromScript(); },
         "Macro inside script is not allowed"},
        {"name comment reaching execution", [](LineBuilder& b) { b.Comment("name,x"); }, "Unexpected"},
    };
    for (const FailCase& c : cases) {
        Fixture f;
        // Named and not temporary because fill takes it by reference. The text given here is what
        // the error must report as its line.
        LineBuilder builder(*f.interp, "the line");
        c.fill(builder);
        EXPECT_EQ(f.Run(), 1) << c.name;
        EXPECT_STREQ(f.interp->error.message, c.message) << c.name;
        EXPECT_STREQ(f.interp->error.lineText, "the line") << c.name;
        EXPECT_EQ(f.interp->runtime.frames[0].lineCounter, 0) << c.name << ": a failed line is read again";
    }
}

// A line with axis words and no motion code uses the modal motion mode. With 810 active, X10
// becomes a drilling command and its X is stored in the cycle.
TEST(ExecLine, AxisWordsAloneMoveInTheModalMotion)
{
    // The stored cycle shows which command the line became.
    Fixture f;
    f.interp->runtime.modal.motionMode = 810;
    LineBuilder(*f.interp).W('X', 10);
    // The result is left unchecked because only the stored cycle words matter here, whether or not
    // the drilling itself can be carried out.
    f.Run();
    EXPECT_EQ(f.interp->runtime.cycle.code, 810);
    EXPECT_EQ(f.interp->runtime.cycle.X, 10.0);
    EXPECT_EQ(f.interp->runtime.cycle.L, 1.0) << "each drilling line passes its own repeat count";

    Fixture g;
    // With 800 as the modal mode the same line is still accepted and counts as one command. That
    // differs from writing G80 beside an axis word, which is refused above.
    g.interp->runtime.modal.motionMode = 800;
    LineBuilder(*g.interp).W('X', 10);
    EXPECT_EQ(g.Run(), 0);
    EXPECT_EQ(g.interp->parsedLine.commandCount, 1);
    EXPECT_EQ(g.interp->runtime.frames[0].lineCounter, 1);
}

TEST(ExecLine, ModesApplyInTheirOrderAndTheLineAdvances)
{
    Fixture f;
    ModalState& modal = f.interp->runtime.modal;
    // Nine codes that each set a different mode, so they may share a line: G20, G19, G91, G91.1,
    // G91.2, G16, G99, G93 and G7. Each becomes one command, which is why the count below is 9.
    LineBuilder(*f.interp).G(200).G(190).G(910).G(911).G(912).G(160).G(990).G(930).G(70);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(modal.units, 1);
    EXPECT_EQ(modal.plane, 1);
    EXPECT_EQ(modal.distanceMode, 1);
    EXPECT_EQ(modal.arcDistanceMode, 1);
    EXPECT_EQ(modal.rotaryDistanceMode, 1);
    EXPECT_EQ(modal.polarMode, 1);
    EXPECT_EQ(modal.cycleReturnMode, 0);
    EXPECT_EQ(modal.feedMode, 1);
    EXPECT_EQ(modal.latheDiameterMode, 1);
    EXPECT_EQ(f.interp->parsedLine.commandCount, 9);
    EXPECT_EQ(f.interp->runtime.frames[0].lineCounter, 1);
    // Execution must leave the slots empty, or a code of this line would still be there when the
    // next one is filled.
    for (int slot = 0; slot < kSlotCount; ++slot)
        EXPECT_EQ(f.interp->parsedLine.slots[slot], kSlotEmpty) << slot;
}

// The line counter follows the program text. A line produced by a script has no place of its own
// there, and a line marked for another run has to be found again, so neither moves it.
TEST(ExecLine, LinesFromScriptsAndRepeatedLinesDoNotAdvance)
{
    Fixture f;
    LineBuilder(*f.interp).G(170).FromScript();
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.interp->runtime.frames[0].lineCounter, 0);

    LineBuilder(*f.interp).G(170);
    f.interp->parsedLine.reexecute = 1;
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.interp->runtime.frames[0].lineCounter, 0);
    // The mark is used up by one run; if it stayed set, the program would never get past this
    // line.
    EXPECT_EQ(f.interp->parsedLine.reexecute, 0);
}

TEST(ExecLine, CommentCommandsBecomeCommentRecordsOnlyWhenAllowed)
{
    struct CommentCase {
        const char* comment;
        const char* expected; // empty: no record
    };
    // The part before the first comma picks the command and its kind number, and the rest is
    // passed on unchanged, as with a|b. The close commands have no text. Matching is
    // case-sensitive, so "Msg" is an ordinary remark.
    const CommentCase cases[] = {
        {"msg,Hello", "Comment@1 {\"kind\":1,\"text\":\"Hello\"}"},
        {"msgdlg,Load tool", "Comment@1 {\"kind\":2,\"text\":\"Load tool\"}"},
        {"print,x", "Comment@1 {\"kind\":3,\"text\":\"x\"}"},
        {"log,a|b", "Comment@1 {\"kind\":4,\"text\":\"a|b\"}"},
        {"logopen,f.txt", "Comment@1 {\"kind\":5,\"text\":\"f.txt\"}"},
        {"logappend,f.txt", "Comment@1 {\"kind\":6,\"text\":\"f.txt\"}"},
        {"logclose", "Comment@1 {\"kind\":7,\"text\":\"\"}"},
        {"probeopen,p.txt", "Comment@1 {\"kind\":8,\"text\":\"p.txt\"}"},
        {"probeclose", "Comment@1 {\"kind\":9,\"text\":\"\"}"},
        {"exec,prog", "Comment@1 {\"kind\":10,\"text\":\"prog\"}"},
        {"execwait,prog", "Comment@1 {\"kind\":11,\"text\":\"prog\"}"},
        {"just a remark", ""},
        {"Msg,not a command", ""},
    };
    // With the setting off, the same comments must run without an error and leave no record, and
    // the line still advances.
    for (const bool allowed : {true, false}) {
        for (const CommentCase& c : cases) {
            Fixture f;
            f.interp->setup.commentCommands = allowed ? 1 : 0;
            LineBuilder(*f.interp).Comment(c.comment);
            ASSERT_EQ(f.Run(), 0) << c.comment;
            // Hands over anything still waiting, so that the record counts below are final and an
            // empty sink really means that nothing was made.
            ASSERT_EQ(f.interp->exec.MotionCmd_FlushPending(false), 0);
            if (allowed && c.expected[0] != '\0') {
                ASSERT_EQ(f.sink.records.size(), 1u) << c.comment;
                EXPECT_EQ(exectest::Brief(f.sink.records[0]), c.expected);
            } else {
                EXPECT_TRUE(f.sink.records.empty()) << c.comment;
            }
            EXPECT_EQ(f.interp->runtime.frames[0].lineCounter, 1) << c.comment;
        }
    }
}

TEST(ExecLine, CommentsOutsideParenthesesAreNeverCommands)
{
    Fixture f;
    // The setting is on, so the form of the comment, given by the false below, is the only thing
    // that can stop the command.
    f.interp->setup.commentCommands = 1;
    LineBuilder(*f.interp).Comment("msg,Hello", false);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_TRUE(f.sink.records.empty());
}

// The base parameter receives the number of values and the values follow it: base 100 with 5, 6, 7
// gives #100 = 3 and #101 to #103 the values. The same pairs are also entered as assignments of
// the parsed line.
TEST(ExecLine, ArrayCommentsFillNumberedParameters)
{
    Fixture f;
    LineBuilder(*f.interp).Comment("array,100,5,6,7");
    ASSERT_EQ(f.Run(), 0);
    const double* n = f.interp->runtime.numbered;
    EXPECT_EQ(n[100], 3.0);
    EXPECT_EQ(n[101], 5.0);
    EXPECT_EQ(n[102], 6.0);
    EXPECT_EQ(n[103], 7.0);
    ASSERT_NE(f.interp->parsedLine.numberedAssignments.Find(103), nullptr);
    EXPECT_EQ(*f.interp->parsedLine.numberedAssignments.Find(100), 3.0);

    // Only #5000 is left after this base, so one value is stored. The count in #4999 says 1, the
    // number stored, and not the 3 that were written.
    LineBuilder(*f.interp).Comment("array,4999,1,2,3");
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(n[4999], 1.0) << "stops at #5000";
    EXPECT_EQ(n[5000], 1.0);

    // A negative base and one too large for an integer are not errors. The line has to succeed
    // without touching memory outside the parameters.
    LineBuilder(*f.interp).Comment("array,-3,1,2");
    ASSERT_EQ(f.Run(), 0);
    LineBuilder(*f.interp).Comment("array,99999999999999999999,1");
    ASSERT_EQ(f.Run(), 0);
}

// Works like the array comment with one parameter per character. The last character is the byte
// E9, which must be stored as 233; read as a signed char it would come out as -23.
TEST(ExecLine, CharacterArrayCommentsStoreCharacterCodes)
{
    Fixture f;
    LineBuilder(*f.interp).Comment("arrchr,200,AB\xE9");
    ASSERT_EQ(f.Run(), 0);
    const double* n = f.interp->runtime.numbered;
    EXPECT_EQ(n[200], 3.0);
    EXPECT_EQ(n[201], 65.0);
    EXPECT_EQ(n[202], 66.0);
    EXPECT_EQ(n[203], 233.0);

    // There is room for two characters after this base: X goes to #4999 and Y, code 89, to #5000.
    // Z is dropped and the count is 2.
    LineBuilder(*f.interp).Comment("arrchr,4998,XYZ");
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(n[4998], 2.0);
    EXPECT_EQ(n[5000], 89.0);

    LineBuilder(*f.interp).Comment("arrchr,5000,X");
    n = f.interp->runtime.numbered;
    // Read before the run, since the check is that the old value survives: #5000 could hold the
    // count but would leave no room for a character.
    const double before = n[5000];
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(n[5000], before) << "a base beyond 4999 stores nothing";
}

// A leading underscore sends a name to the system parameters, and other names go to the locals of
// the current frame. Lookup ignores case, so "_Global" is found as "_global" and "local" as
// "LOCAL".
TEST(ExecLine, AssignmentsGoToNumberedSystemAndLocalParameters)
{
    Fixture f;
    // Prepares a line without words. The assignments are then entered directly, as parsing would
    // have left them.
    LineBuilder(*f.interp);
    ParsedLine& line = f.interp->parsedLine;
    line.numberedAssignments.Set(5, 3.5);
    line.namedAssignments.Set("_Global", 2.0);
    line.namedAssignments.Set("local", 7.0);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.interp->runtime.numbered[5], 3.5);
    EXPECT_EQ(f.interp->runtime.systemParams.Get("_global"), 2.0);
    EXPECT_EQ(f.interp->runtime.frames[0].locals.Get("LOCAL"), 7.0);
    // An unknown name reads as NaN, which shows that the local did not end up among the system
    // parameters as well.
    EXPECT_TRUE(std::isnan(f.interp->runtime.systemParams.Get("local")));
}

TEST(ExecLine, SkippingAndSeekingPassLinesOver)
{
    Fixture f;
    // While a skip name is set, lines are passed over until that O-word is met. They do not change
    // the modal state, but the counter still moves on.
    f.interp->runtime.skipName.Assign("o100");
    LineBuilder(*f.interp).G(200);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.interp->runtime.modal.units, 0) << "a skipped line does nothing";
    EXPECT_EQ(f.interp->runtime.frames[0].lineCounter, 1);

    // The skip is still active here. A script line cannot take part in it, so this is an error and
    // is not silently passed over.
    LineBuilder(*f.interp).G(200).FromScript();
    EXPECT_EQ(f.Run(), 1);
    EXPECT_STREQ(f.interp->error.message, "O-word inside script is not allowed");

    Fixture g;
    // Seeking passes over lines until one carries this N number. That line is executed itself and
    // clears the target to 0, so the units change only at N20. All three lines advance the
    // counter.
    g.interp->runtime.seekLineNumber = 20;
    LineBuilder(*g.interp).N(10).G(200);
    ASSERT_EQ(g.Run(), 0);
    EXPECT_EQ(g.interp->runtime.modal.units, 0);
    LineBuilder(*g.interp).G(200);
    ASSERT_EQ(g.Run(), 0);
    EXPECT_EQ(g.interp->runtime.modal.units, 0) << "a line without N is passed over too";
    LineBuilder(*g.interp).N(20).G(200);
    ASSERT_EQ(g.Run(), 0);
    EXPECT_EQ(g.interp->runtime.modal.units, 1);
    EXPECT_EQ(g.interp->runtime.seekLineNumber, 0);
    EXPECT_EQ(g.interp->runtime.frames[0].lineCounter, 3);
}

// With scripts switched off, a complete script line counts as done: it is dropped and the program
// moves on.
TEST(ExecLine, ScriptLinesWithoutScriptsAreDiscarded)
{
    Fixture f;
    f.interp->setup.runScripts = 0;
    LineBuilder(*f.interp);
    f.interp->parsedLine.scriptText.Assign("var a = 1;");
    f.interp->parsedLine.scriptComplete = 1;
    f.interp->parsedLine.itemCount = 1;
    // Output left over from before, with the reader already past its first line. Both must be
    // cleared, or the interpreter could go on reading lines of a script that is not to run.
    f.interp->script.output.AddLine(3, "G00");
    f.interp->script.readIndex = 1;
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.interp->script.readIndex, 0);
    EXPECT_EQ(f.interp->script.output.GetTotalBytes(), 0);
    EXPECT_EQ(f.interp->runtime.frames[0].lineCounter, 1);

    // A script line that itself contains script text is an error even while scripts are switched
    // off.
    LineBuilder(*f.interp).FromScript();
    f.interp->parsedLine.scriptText.Assign("x");
    EXPECT_EQ(f.Run(), 1);
    EXPECT_STREQ(f.interp->error.message, "Script inside script is not allowed");
}

// Outside the chosen range lines are still executed, but their records are held back. The first
// half lies before the range, with the counter at 0 and the range starting at 5.
TEST(ExecLine, PartialRunIsSilentBeforeItsFirstLineAndAfterItsLast)
{
    Fixture f;
    f.interp->setup.commentCommands = 1;
    f.interp->setup.firstLine = 5;
    LineBuilder(*f.interp).Comment("msg,before");
    ASSERT_EQ(f.Run(), 0);
    EXPECT_FALSE(f.interp->runtime.outputOn);
    EXPECT_TRUE(f.sink.records.empty());

    Fixture g;
    g.interp->setup.commentCommands = 1;
    g.interp->setup.lastLine = 2;
    // The last line belongs to the range: with the counter at 2 output stays on, and it goes off
    // at the next line, when the counter is 3.
    g.interp->runtime.frames[0].lineCounter = 2;
    LineBuilder(*g.interp).Comment("msg,last");
    ASSERT_EQ(g.Run(), 0);
    EXPECT_TRUE(g.interp->runtime.outputOn);
    LineBuilder(*g.interp).Comment("msg,after");
    // Gives the units a known start, so that the 1 found at the end can come only from the G20 run
    // with output off.
    g.interp->runtime.modal.units = 0;
    ASSERT_EQ(g.Run(), 0);
    EXPECT_FALSE(g.interp->runtime.outputOn);
    ASSERT_EQ(g.sink.records.size(), 1u);
    EXPECT_EQ(g.sink.records[0].comment.Text(), "last");

    // The program end switches output on again with the modal state reached.
    LineBuilder(*g.interp).G(200);
    ASSERT_EQ(g.Run(), 0);
    LineBuilder(*g.interp).M(30);
    // -1 reports the end of the program and is not an error. The units set while output was off
    // must still be there, since the modal state is followed through the silent part.
    EXPECT_EQ(g.Run(), -1);
    EXPECT_TRUE(g.interp->runtime.outputOn);
    EXPECT_EQ(g.interp->runtime.modal.units, 1);
}

// M73 saves the modal state in the current call frame and marks it to be restored automatically.
// M72 brings it back on request, and M71 discards it together with the mark.
TEST(ExecLine, ModalStateSaveAndRestore)
{
    Fixture f;
    CallFrame& frame = f.interp->runtime.frames[0];
    LineBuilder(*f.interp).M(73);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_TRUE(frame.modalSaved);
    EXPECT_TRUE(frame.autoRestore);

    // Moves units and plane away from their saved values; without this the restore would have
    // nothing visible to undo.
    LineBuilder(*f.interp).G(200).G(190);
    ASSERT_EQ(f.Run(), 0);
    LineBuilder(*f.interp).M(72);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(f.interp->runtime.modal.units, 0);
    EXPECT_EQ(f.interp->runtime.modal.plane, 0);

    LineBuilder(*f.interp).M(71);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_FALSE(frame.modalSaved);
    EXPECT_FALSE(frame.autoRestore);
}

TEST(ExecLine, InputOutputGroupRecords)
{
    struct IOCase {
        const char* name;
        std::function<void(LineBuilder&)> fill;
        const char* expected;
    };
    // The same word can mean a value or a parameter. For M66 without E, Q is the data itself, so 5
    // is sent as one byte; with E, Q is the first parameter and E the count, so Q10 E2 sends #10
    // and #11. R names the parameter for the reply and D its length. For M68, Q is where the reply
    // goes and E how many bytes are read, at least one: 0.5 gives 1. The M65 value 65536 needs
    // three bytes, lowest first.
    const IOCase cases[] = {
        {"M59 waits for an input", [](LineBuilder& b) { b.M(59).W('P', 2); },
         "WaitInput@1 {\"channel\":0,\"address\":2,\"count\":0,\"bytes\":[],\"param\":0,\"reply\":0}"},
        {"M64 with P sets a pin", [](LineBuilder& b) { b.M(64).W('H', 1).W('P', 3).W('Q', 1); },
         "ExtOut@1 {\"channel\":1,\"address\":3,\"count\":1,\"bytes\":[1],\"param\":0,\"reply\":0}"},
        {"M65 writes a value", [](LineBuilder& b) { b.M(65).W('Q', 65536); },
         "TXOut@1 {\"channel\":0,\"address\":0,\"count\":3,\"bytes\":[0,0,1],\"param\":0,\"reply\":0}"},
        {"M66 without E", [](LineBuilder& b) { b.M(66).W('H', 0x20).W('Q', 5); },
         "I2C@1 {\"channel\":0,\"address\":32,\"count\":1,\"bytes\":[5],\"param\":0,\"reply\":0}"},
        {"M66 with E and no R", [](LineBuilder& b) { b.M(66).W('H', 1).W('Q', 10).W('E', 2); },
         "I2C@1 {\"channel\":0,\"address\":1,\"count\":2,\"bytes\":[7,8],\"param\":0,\"reply\":0}"},
        {"M66 with E, R and D", [](LineBuilder& b) { b.M(66).W('H', 1).W('Q', 10).W('E', 1).W('R', 30).W('D', 2); },
         "I2C@1 {\"channel\":0,\"address\":1,\"count\":1,\"bytes\":[7],\"param\":30,\"reply\":2}"},
        {"M68 without P", [](LineBuilder& b) { b.M(68).W('H', 2).W('Q', 40).W('E', 3); },
         "ExtIn@1 {\"channel\":2,\"address\":0,\"count\":0,\"bytes\":[],\"param\":40,\"reply\":3}"},
        {"M68 with E of 1 or less reads one", [](LineBuilder& b) { b.M(68).W('H', 2).W('Q', 40).W('E', 0.5); },
         "ExtIn@1 {\"channel\":2,\"address\":0,\"count\":0,\"bytes\":[],\"param\":40,\"reply\":1}"},
        {"M68 with P", [](LineBuilder& b) { b.M(68).W('H', 1).W('P', 4).W('Q', 41); },
         "ExtIn@1 {\"channel\":1,\"address\":4,\"count\":0,\"bytes\":[],\"param\":41,\"reply\":1}"},
        {"M69 reads an aux input", [](LineBuilder& b) { b.M(69).W('P', 2).W('Q', 42); },
         "Aux@1 {\"channel\":0,\"address\":2,\"count\":0,\"bytes\":[],\"param\":42,\"reply\":2}"},
    };
    for (const IOCase& c : cases) {
        Fixture f;
        // The data for the M66 cases that read parameters; the values differ so that a wrong order
        // or start would show.
        f.interp->runtime.numbered[10] = 7.0;
        f.interp->runtime.numbered[11] = 8.0;
        LineBuilder builder(*f.interp);
        c.fill(builder);
        ASSERT_EQ(f.Run(), 0) << c.name << ": " << f.interp->error.message;
        ASSERT_EQ(f.sink.records.size(), 1u) << c.name;
        EXPECT_EQ(exectest::Brief(f.sink.records[0]), c.expected) << c.name;
    }
}

TEST(ExecLine, OptionSwitchesFollowTheirPWord)
{
    Fixture f;
    ModalState& modal = f.interp->runtime.modal;
    // M49 needs no P and turns both overrides off at once, which gives the M50 below a 0 to
    // change.
    LineBuilder(*f.interp).M(49);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(modal.feedOverrideEnabled, 0);
    EXPECT_EQ(modal.spindleOverrideEnabled, 0);
    // Must be refused and not treated as a default. The line after it shows that a failed line
    // does not stop a correct one from running.
    LineBuilder(*f.interp).M(50);
    ASSERT_EQ(f.Run(), 1) << "M50 requires P";
    LineBuilder(*f.interp).M(50).W('P', 1);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(modal.feedOverrideEnabled, 1);
    LineBuilder(*f.interp).M(57).W('P', 0);
    ASSERT_EQ(f.Run(), 0);
    EXPECT_EQ(modal.customScriptsEnabled, 0);
}

TEST(ExecLine, PositioningLineOfAPartialRunIgnoresTheLocale)
{
    AxisVector position;
    // Axes left unset are omitted from the line, which is why the expected texts end with A.
    position.SetUnset();
    position.X = 12.5;
    position.Y = -0.25;
    position.Z = 25.4;
    position.A = 90.0;
    korvtest::CommaLocale comma;
    // Both comparisons run whether or not the locale could be set, and the skip comes after them,
    // so a wrong text is reported in either case. Under a decimal comma, number formatting that
    // follows the locale would write X12,5.
    const bool commaLocale = comma.Enter();
    EXPECT_EQ(LineWords::MachineMoveLine(position, false), "G53 G00 X12.5 Y-0.25 Z25.4 A90.0");
    // The flag asks for inches: 12.5 / 25.4 is 0.492126 and -0.25 / 25.4 is -0.009843 at six
    // decimals, while the angle A is not converted. Trailing zeros are cut but one decimal stays,
    // as in Z1.0.
    EXPECT_EQ(LineWords::MachineMoveLine(position, true), "G53 G00 X0.492126 Y-0.009843 Z1.0 A90.0");
    if (!commaLocale)
        KORV_SKIP_WITHOUT_PACKAGE("locales", "no locale with a decimal comma could be made");
}
