// Temporary subs through whole programs: user M-code scripts from the
// include paths (the built-in action inside its own script, the rest of the
// line after the script, M57 P0), their P, Q and R words, text run as a sub
// before the program, a pushed sub with a completion callback, the frame
// limit, and a G-code dialog answered inside a sub.
#include "interpreter/OWordTestSupport.h"

#include "interpreter/reader/DialogRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace Interpreter;
using owordtest::ProgramRun;

namespace {

// A folder of M-code scripts, searched by the run.
struct ScriptFolder {
    ScriptFolder()
    {
        // The script moves before and after the M6 it stands for, so the recorded ends show
        // whether it ran. Its last line reads #1 of the calling line: Z10 while #1 is 0, Z11 after
        // #1=1.
        korvtest::writeFile(folder.file("M6.gcode"), "(tool change)\nG0 Z50\nM6\nG0 Z[#1+10]\n");
        // M100 keeps its code number in #100 and tests Q with exists. With Q it moves in X, Y and
        // Z; without Q it moves in X alone and does not read R.
        korvtest::writeFile(folder.file("M100.gcode"), "#100=#<_lastm>\n"
                                                       "o1 if [exists[#<_lastm_q>]]\n"
                                                       "  G0 X[#<_lastm_p>] Y[#<_lastm_q>] Z[#<_lastm_r>]\n"
                                                       "o1 else\n"
                                                       "  G0 X[#<_lastm_p>]\n"
                                                       "o1 endif\n");
        // M103 uses Q without the exists test of M100, so a call without Q gets through the X move
        // and fails on the second line.
        korvtest::writeFile(folder.file("M103.gcode"), "G0 X1\nG0 Y[#<_lastm_q>]\n");
        korvtest::writeFile(folder.file("M101.gcode"), "M101\n");
    }
    // The tests make their ScriptFolder before the ProgramRun, so the folder object is destroyed
    // after the run that searches it.
    void Use(ProgramRun& run) const { run.AddIncludePath(folder.dir()); }
    korvtest::TempDir folder;
};

// Counts over the whole run, so records made by lines of a script are included.
int CountComments(const ProgramRun& run)
{
    int count = 0;
    for (const MotionCmd::Data& record : run.sink.records)
        count += record.type == MotionCmd::Comment ? 1 : 0;
    return count;
}

// A temporary name is tmp and eight digits or capital letters, such as tmp0A1B2C3D. The length is
// tested first, which keeps index 10 of the loop inside the string.
bool IsTempName(const char* name)
{
    if (std::strlen(name) != 11 || std::strncmp(name, "tmp", 3) != 0)
        return false;
    for (int i = 3; i < 11; ++i) {
        if (!((name[i] >= '0' && name[i] <= '9') || (name[i] >= 'A' && name[i] <= 'Z')))
            return false;
    }
    return true;
}

} // namespace

TEST(MCodeScripts, ScriptReplacesTheCodeAndItsOwnCodeIsBuiltIn)
{
    ScriptFolder scripts;
    ProgramRun run("T3 M6 G0 X10\n"
                   "G0 Y5\n");
    scripts.Use(run);
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"0,0,50", "0,0,10", "10,0,10", "10,5,10"}))
        << "the script first, then the rest of its line once, then the next line";
    EXPECT_EQ(run.interp->runtime.modal.currentTool, 3) << "the M6 inside the script changed the tool";
    EXPECT_TRUE(run.interp->runtime.subs.IsEmpty()) << "the temporary sub is gone";
    EXPECT_EQ(run.interp->runtime.top, 0);
}

TEST(MCodeScripts, BuiltInCodeRunsWithoutAScriptOrAfterM57P0)
{
    ScriptFolder scripts;
    // The first M6 gives the two Z moves of the script. After M57 P0 the second one changes the
    // tool to 4 without any move, so X1 starts from Z10.
    ProgramRun off("T2 M6\nM57 P0\nT4 M6\nG0 X1\n");
    scripts.Use(off);
    ASSERT_EQ(off.Run(), -1) << off.Message();
    EXPECT_EQ(off.Ends(), (std::vector<std::string>{"0,0,50", "0,0,10", "1,0,10"}));
    EXPECT_EQ(off.interp->runtime.modal.currentTool, 4);

    // This run gets no include path, so M6 has no script to find and the X1 move is the only one.
    ProgramRun none("T2 M6\nG0 X1\n");
    ASSERT_EQ(none.Run(), -1) << none.Message();
    EXPECT_EQ(none.Ends(), (std::vector<std::string>{"1,0,0"}));
    EXPECT_EQ(none.interp->runtime.modal.currentTool, 2);
}

TEST(MCodeScripts, UserCodeGetsItsWordsAndLineArguments)
{
    ScriptFolder scripts;
    // #1 is assigned on the M100 line itself, and the next line copies it to #101 to show that it
    // still holds 4 after the script. The last call gives P alone, so only X changes, from 1,2,3
    // to 5,2,3.
    ProgramRun run("#1=4 M100 P1 Q2 R3\n"
                   "#101=#1\n"
                   "M100 P5\n");
    scripts.Use(run);
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(100), 100.0);
    EXPECT_EQ(run.P(101), 4.0);
    // The second script's Q and R are absent: NaN, which the script tests.
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"1,2,3", "5,2,3"}));
    EXPECT_EQ(run.interp->runtime.systemParams.Get("_lastm_p"), 5.0);
    // Q was 2 in the first call. NaN here shows that a call also resets the words it was not
    // given, instead of leaving the values of the call before.
    EXPECT_TRUE(std::isnan(run.interp->runtime.systemParams.Get("_lastm_q")));
}

TEST(MCodeScripts, AnAbsentWordUsedAsAValueFailsAtTheScriptLine)
{
    // A word given a NaN is no word not given: the move would lose its Y.
    ScriptFolder scripts;
    // M103 P1 leaves Q absent. The script's X1 move is recorded, its Y move fails, and the Z2 of
    // the program is not reached.
    ProgramRun run("G0 Z1\nM103 P1\nG0 Z2\n");
    scripts.Use(run);
    ASSERT_EQ(run.Run(), 1);
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"0,0,1", "1,0,1"}));
    const juce::String text = run.interp->GetErrorText();
    EXPECT_TRUE(text.startsWith("Value of Y word is not a finite number\n\nLine (2) of ")) << text;
    EXPECT_TRUE(text.contains("M103.gcode:\nG0 Y[#<_lastm_q>]\nCalled from line (2)")) << text;
}

TEST(MCodeScripts, UserCodeWithoutScriptIsUnknown)
{
    ScriptFolder scripts;
    ProgramRun missing("M102\n");
    scripts.Use(missing);
    EXPECT_EQ(missing.Run(), 1);
    EXPECT_EQ(missing.Message(), "Unknown M-code 'M102'");
    // The code number is stored before the search for an action fails, so it can be read after the
    // error.
    EXPECT_EQ(missing.interp->runtime.systemParams.Get("_lastm"), 102.0);

    // The M101 inside M101.gcode is not sent to the script again. If it were, the script would
    // call itself until the frames ran out and the message would be a different one.
    ProgramRun ownScript("M101\n");
    scripts.Use(ownScript);
    EXPECT_EQ(ownScript.Run(), 1) << "inside its own script a user code has no action";
    EXPECT_EQ(ownScript.Message(), "Unknown M-code 'M101'");
}

TEST(MCodeScripts, TheRestOfTheLineDoesNotRepeatItsCommentOrAssignments)
{
    ScriptFolder scripts;
    // #1000 counts how often the assignments of the line run: a second pass after the script would
    // leave 2. The script's own comment line is part of the run whose comments are counted below.
    ProgramRun run("#1=1 #1000=[#1000+1] M6 (msg,changing)\n");
    scripts.Use(run);
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(CountComments(run), 1);
    EXPECT_EQ(run.P(1000), 1.0);
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"0,0,50", "0,0,11"})) << "the script saw #1 of its line";
}

TEST(MCodeScripts, ScriptAtTheFrameLimitFailsInsteadOfRunningPastTheFrames)
{
    ScriptFolder scripts;
    // Each level calls the next with #1 one lower, so frame 1 has 99 and frame 100 has 0. There M6
    // would need frame 101 for its script, and the call is refused.
    ProgramRun deep("o<r> sub\n"
                    "  o1 if [#1 le 0]\n"
                    "    M6\n"
                    "    o<r> return\n"
                    "  o1 endif\n"
                    "  o<r> call [#1-1]\n"
                    "o<r> endsub\n"
                    "o<r> call [99]\n");
    scripts.Use(deep);
    EXPECT_EQ(deep.Run(), 1);
    EXPECT_EQ(deep.Message(), "O-word 'call' has too many levels 'M6'");
    EXPECT_EQ(deep.interp->runtime.top, 100);
    // The last frame still belongs to r, so the refused script did not write its name over it.
    EXPECT_EQ(deep.interp->runtime.frames[100].name.CStr(), std::string("r"));
}

TEST(TempSubs, PushAtTheFrameLimitIsRefused)
{
    ProgramRun run("G0 X1\n");
    ASSERT_EQ(run.Start(), 0);
    RuntimeState& runtime = run.interp->runtime;
    // Setting the top index by hand puts the run at the limit without a hundred real calls. The
    // three ways to start a temporary sub must then return null and leave the frame and the list
    // of subs as they were.
    runtime.top = kMaxFrameIndex;
    const int line = runtime.frames[kMaxFrameIndex].lineCounter;
    EXPECT_EQ(run.interp->exec.PushTempSub(nullptr), nullptr);
    EXPECT_TRUE(juce::String(run.interp->error.message).startsWith("O-word 'call' has too many levels 'tmp"));
    EXPECT_EQ(run.interp->exec.BeginTempSub(), nullptr);
    EXPECT_EQ(run.interp->exec.CallTextAsSub("G0 X2"), nullptr);
    EXPECT_EQ(runtime.top, kMaxFrameIndex);
    EXPECT_EQ(runtime.frames[kMaxFrameIndex].lineCounter, line) << "the refused sub did not advance the line";
    EXPECT_TRUE(runtime.subs.IsEmpty());
}

TEST(TempSubs, TextRunsBeforeTheProgramAndGetsFreshNames)
{
    ProgramRun run("G0 X1\nG0 X2\n");
    ASSERT_EQ(run.Start(), 0);
    // As the start of a machine run does it: the program's line counter
    // must not move.
    run.interp->parsedLine.reexecute = 1;
    // The text has two lines, the second with a character outside ASCII in its comment. The sub
    // made from it has four, as the text is wrapped in O-word lines that carry the temporary name.
    SubCls* first = run.interp->exec.CallTextAsSub("G0 Y5\nG0 Y6 (caf\xC3\xA9)");
    ASSERT_NE(first, nullptr);
    const std::string firstName = first->name;
    EXPECT_TRUE(IsTempName(first->name)) << first->name;
    EXPECT_EQ(first->text.GetLineCount(), 4);
    EXPECT_EQ(first->text.GetProgramLine(0), juce::String("O<") + firstName + ">sub");
    EXPECT_EQ(run.interp->runtime.frames[0].lineCounter, 0);

    std::set<std::string> names{firstName};
    // Each pushed sub is taken off again by hand: out of the list, its frame cleared, then the top
    // index lowered. Clearing comes first because it needs the index of the pushed frame.
    for (int i = 0; i < 20; ++i) {
        SubCls* next = run.interp->exec.PushTempSub(nullptr);
        ASSERT_NE(next, nullptr);
        EXPECT_TRUE(IsTempName(next->name)) << next->name;
        names.insert(next->name);
        run.interp->runtime.subs.Remove(next);
        run.interp->runtime.frames[run.interp->runtime.top].Clear();
        --run.interp->runtime.top;
    }
    EXPECT_EQ(names.size(), 21u);
    // The pushes in the loop were undone by hand, so the skip name is set back by hand too, to the
    // sub whose text is to run next.
    run.interp->runtime.skipName.Assign(firstName.c_str());

    ASSERT_EQ(run.Lines(), -1) << run.Message();
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"0,5,0", "0,6,0", "1,6,0", "2,6,0"}));
}

namespace {

// The completion callback is a plain function that gets only the interpreter, so its count is kept
// here and the test sets it to zero before use.
int returnCalls = 0;
void OnTempReturn(InterpCls* interp)
{
    ++returnCalls;
    // Storing the top index in #1000 lets the test see whether the sub's frame was still there
    // during the callback.
    interp->runtime.numbered[1000] = interp->runtime.top;
}

} // namespace

TEST(TempSubs, PushedTextRunsInFrontOfTheRestOfTheLine)
{
    // As queued command text inside a paused program: the line was read,
    // its first part ran, and the rest waits for the pushed text.
    ProgramRun run("G0 X1\nG0 X2\n");
    ASSERT_EQ(run.Start(), 0);
    ASSERT_EQ(run.interp->ProcessLine(), 0);
    returnCalls = 0;
    // Builds by hand what is left of an interrupted line, a move to Y9. The item count of 2
    // matches the slot and the word set here.
    run.interp->parsedLine.Reset();
    run.interp->parsedLine.slots[1] = 0;
    run.interp->parsedLine.words[kWordY].present = 1;
    run.interp->parsedLine.words[kWordY].value = 9;
    run.interp->parsedLine.itemCount = 2;
    SubCls* sub = run.interp->exec.PushTempSub(&OnTempReturn);
    ASSERT_NE(sub, nullptr);
    // The rest of the line is copied before the pushed text runs, because parsing that text reuses
    // parsedLine. On return the copy gives the Y9 move, after Z3 and before the X2 of the next
    // program line.
    sub->savedLine.CopyFrom(run.interp->parsedLine);
    sub->text.AddLineF("O<%s>sub", sub->name);
    sub->text.AddLineF("G0 Z3");
    sub->text.AddLineF("O<%s>endsub", sub->name);
    sub->text.BuildLineIndex();
    ASSERT_EQ(run.Lines(), -1) << run.Message();
    EXPECT_EQ(returnCalls, 1);
    EXPECT_EQ(run.P(1000), 1.0) << "the callback runs before the frame is left";
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"1,0,0", "1,0,3", "1,9,3", "2,9,3"}));
}

TEST(TempSubs, AnInterruptedLineHoldingAProgramEndEndsTheRunOnReturn)
{
    ProgramRun run("G0 X1\nG0 X2\n");
    ASSERT_EQ(run.Start(), 0);
    run.interp->parsedLine.Reset();
    run.interp->parsedLine.slots[23] = 30;
    run.interp->parsedLine.itemCount = 1;
    // Unlike the test above, nothing is copied into savedLine here, yet the interrupted line must
    // still take effect when the sub returns. It ends the run, so neither X1 nor X2 is recorded.
    SubCls* sub = run.interp->exec.BeginTempSub();
    ASSERT_NE(sub, nullptr);
    sub->text.AddLineF("O<%s>sub", sub->name);
    sub->text.AddLineF("G0 Z3");
    sub->text.AddLineF("O<%s>endsub", sub->name);
    sub->text.BuildLineIndex();
    EXPECT_EQ(run.Lines(), -1) << run.Message();
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"0,0,3"}));
}

TEST(TempSubs, DialogInsideASubIsAnsweredByTheOpener)
{
    // The answer is filled in and accepted before closed is signalled, since the signal tells the
    // waiting side that it may read the session.
    SetGCodeDialogOpener([](const std::shared_ptr<GCodeDialogSession>& session) {
        for (GCodeDialogField& field : session->request->fields)
            field.value = 12.5;
        session->accepted = true;
        session->closed.signal();
    });
    // The name comment and the letter of the dialog field together give the parameter _depth-z.
    // The answer 12.5 is none of the numbers in the dlg line, so the Z move shows that the
    // opener's value arrived.
    ProgramRun run("o<ask> sub\n"
                   "  (name,Depth)\n"
                   "  (dlg,Z,3,1,-10,20)\n"
                   "  (shown before this comment)\n"
                   "  G0 Z[#<_depth-z>]\n"
                   "o<ask> endsub\n"
                   "o<ask> call\n");
    run.interp->setup.showDialogs = 1;
    // The result is kept so that the opener is removed before the ASSERT, which may leave the test
    // early. The opener is not part of the run and would otherwise stay set for later tests.
    const int result = run.Run();
    SetGCodeDialogOpener(nullptr);
    ASSERT_EQ(result, -1) << run.Message();
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"0,0,12.5"}));
}
