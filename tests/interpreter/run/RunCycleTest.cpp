// The run cycle from program text: pre-pass, reset, line by line, script
// output before program lines, the end of the text, single steps, a refusing
// owner, and the syntax check of a text, a file and a memory block.
#include "interpreter/ExecTestSupport.h"

#include "interpreter/InterpHooks.h"
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Interpreter;
using exectest::ProgramRun;
using exectest::RecordSink;

namespace {

// Steps an interpreter through program texts and checks what each call returns: 0 for a line done,
// -1 at the end of the text, 1 for an error and 2 when the sink refuses a record. Most run tests
// call Prepare first, which must give -1, and then go on with ProcessLine for one line or Lines
// for the rest. The syntax tests need no run: CheckGCode takes a text, a file or a memory block
// and gives back the error text, empty when there is none.
std::vector<juce::String> statusTexts;
// The hook gets a plain function, which holds nothing itself, so the texts gather in statusTexts;
// a test has to clear it before use.
void CollectStatus(const juce::String& text)
{
    statusTexts.push_back(text);
}

} // namespace

TEST(RunCycle, EmptyProgramEndsAtOnce)
{
    ProgramRun run("");
    EXPECT_EQ(run.interp->ScanLine(), -1);
    run.interp->Reset();
    EXPECT_EQ(run.interp->ProcessLine(), -1);

    auto interp = exectest::MakeInterp();
    // With null in place of a text, both calls must give the same -1 as for the empty program,
    // here without a Reset between them.
    interp->Init(nullptr, nullptr, nullptr);
    EXPECT_EQ(interp->ScanLine(), -1);
    EXPECT_EQ(interp->ProcessLine(), -1);
}

TEST(RunCycle, PrePassWalksTheTextAndResetRewinds)
{
    // Three lines, the middle one empty: each gives 0 and only the fourth call gives -1. The
    // newline after the last line starts no further line, so lineCounter stays at 3.
    ProgramRun run("G0 X1\n\nG1 X2 F100\n");
    EXPECT_EQ(run.interp->ScanLine(), 0);
    EXPECT_EQ(run.interp->ScanLine(), 0);
    EXPECT_EQ(run.interp->ScanLine(), 0);
    EXPECT_EQ(run.interp->ScanLine(), -1);
    EXPECT_EQ(run.interp->runtime.frames[0].lineCounter, 3);
    // Put out of their reset state on purpose, so that the checks below show Reset clearing them.
    run.interp->runtime.skipName.Assign("x");
    run.interp->runtime.top = 3;
    EXPECT_EQ(run.interp->Reset(), 0);
    EXPECT_EQ(run.interp->runtime.frames[0].lineCounter, 0);
    EXPECT_EQ(run.interp->runtime.top, 0);
    EXPECT_STREQ(run.interp->runtime.frames[0].name.CStr(), "MAIN");
    // Compares pointers: frame 0 has to read the very buffer the run holds.
    EXPECT_EQ(run.interp->runtime.frames[0].text, run.text.get());
    EXPECT_TRUE(run.interp->runtime.skipName.IsEmpty());
    // An unset return value is NaN, which equals nothing, itself included, so only isnan can check
    // it.
    EXPECT_TRUE(std::isnan(run.interp->runtime.returnValue));
}

TEST(RunCycle, LinesRunInOrderAndTheTextEnds)
{
    ProgramRun run("G20\n\n(msg,two)\nG17 G21\n");
    ASSERT_EQ(run.Prepare(), -1);
    EXPECT_EQ(run.interp->ProcessLine(), 0);
    EXPECT_EQ(run.interp->runtime.modal.units, 1);
    EXPECT_EQ(run.interp->ProcessLine(), 0); // the empty line
    EXPECT_EQ(run.interp->runtime.frames[0].lineCounter, 2);
    EXPECT_EQ(run.Lines(), -1);
    EXPECT_EQ(run.interp->runtime.modal.units, 0);
    EXPECT_EQ(run.interp->runtime.linesRead, 4) << "the end of the text is not a line";
    // Flushed first, so that a record still held back is counted as well.
    ASSERT_EQ(run.interp->exec.MotionCmd_FlushPending(false), 0);
    ASSERT_EQ(run.sink.records.size(), 1u);
    // Record lines count from 0: the message on the third line carries 2.
    EXPECT_EQ(run.sink.records[0].line, 2);
}

TEST(RunCycle, EndOfTextCanBeAnError)
{
    // The setting leaves the pre-pass alone, which still ends with -1; only the execution turns
    // its end of text into error 1.
    ProgramRun run("G21\n");
    run.interp->setup.endOfTextIsError = 1;
    ASSERT_EQ(run.Prepare(), -1);
    EXPECT_EQ(run.Lines(), 1);
    EXPECT_STREQ(run.interp->error.message, "Unexpected end of file");
}

TEST(RunCycle, ScriptOutputRunsBeforeTheNextProgramLine)
{
    ProgramRun run("G21\nG17\n");
    ASSERT_EQ(run.Prepare(), -1);
    ASSERT_EQ(run.interp->ProcessLine(), 0);
    LineListCls& output = run.interp->script.output;
    output.AddLine(3, "G20");
    output.AddLine(3, "G19");
    // The lines are added, then indexed, then reading is set to the first. The calls that follow
    // take G20 (units 1), G19 (plane 1) and only then G17 from the program (plane 0).
    output.BuildLineIndex();
    run.interp->script.readIndex = 0;
    ASSERT_EQ(run.interp->ProcessLine(), 0);
    EXPECT_EQ(run.interp->runtime.modal.units, 1);
    EXPECT_EQ(run.interp->runtime.frames[0].lineCounter, 1) << "script lines leave the program where it is";
    ASSERT_EQ(run.interp->ProcessLine(), 0);
    EXPECT_EQ(run.interp->runtime.modal.plane, 1);
    EXPECT_EQ(output.GetLineCount(), 0) << "the output is cleared once read";
    ASSERT_EQ(run.interp->ProcessLine(), 0);
    EXPECT_EQ(run.interp->runtime.modal.plane, 0);
    EXPECT_EQ(run.interp->ProcessLine(), -1);
}

TEST(RunCycle, ReaderErrorsStopTheRunWithTheirLine)
{
    ProgramRun run("G21\nG1 X10 X20\n");
    ASSERT_EQ(run.Prepare(), -1);
    EXPECT_EQ(run.Lines(), 1);
    // GetErrorText adds the line's number, counted from 1, and its text to the message.
    // lineCounter counts from 0 and stays at 1, on the line that failed.
    EXPECT_EQ(run.interp->GetErrorText(), "Multiple X codes in one line\n\nLine (2):\nG1 X10 X20");
    EXPECT_EQ(run.interp->runtime.frames[0].lineCounter, 1);
}

TEST(RunCycle, RefusingOwnerEndsTheRunWithTwo)
{
    ProgramRun run("G21\n(msg,a)\n(msg,b)\nG17\n");
    // Refuses the very first record, that of (msg,a). The run stops on that line, index 1, and the
    // sink keeps nothing.
    run.sink.refuseAt = 0;
    ASSERT_EQ(run.Prepare(), -1);
    EXPECT_EQ(run.Lines(), 2);
    EXPECT_EQ(run.interp->runtime.frames[0].lineCounter, 1);
    EXPECT_TRUE(run.sink.records.empty());
}

TEST(RunCycle, SingleStepPausesOnlyAfterLinesThatExecutedCommands)
{
    // theSettings and the status hook are shared by the whole process, so the old value is kept to
    // be put back at the end.
    const int saved = theSettings.singleStepEnabled;
    theSettings.singleStepEnabled = 1;
    Hooks::SetPostStatusText(&CollectStatus);
    statusTexts.clear();

    ProgramRun run("(just a comment)\nG20 (caf\xE9)\nG1 X1 X2\n");
    run.interp->setup.machineRun = true;
    ASSERT_EQ(run.Prepare(), -1);
    ASSERT_EQ(run.interp->ProcessLine(), 0);
    EXPECT_TRUE(statusTexts.empty());
    ASSERT_EQ(run.interp->ProcessLine(), 0);
    ASSERT_EQ(statusTexts.size(), 1u);
    // The program holds the single Latin-1 byte E9, while the status must show the same letter
    // from its UTF-8 form, C3 A9.
    EXPECT_EQ(statusTexts[0], juce::String(juce::CharPointer_UTF8("G20 (caf\xC3\xA9)")));
    EXPECT_EQ(run.interp->ProcessLine(), 1);
    ASSERT_EQ(statusTexts.size(), 2u);
    EXPECT_TRUE(statusTexts[1].isEmpty()) << "an error clears the status";

    Hooks::SetPostStatusText(nullptr);
    theSettings.singleStepEnabled = saved;
}

TEST(SyntaxCheck, TextsOfTheCheck)
{
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckMemory, {}, {}, nullptr, 0), "Program is empty");
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckMemory, {}, {}, "", 0), "Program is empty");
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckFile, {}, "/nonexistent/folder/x.ngc", nullptr, 0),
              "Unable to open file");
    // A name of 300 characters, above the usual limit of 255 for a file name, must end in the
    // ordinary error too.
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckFile, {}, juce::String::repeatedString("a", 300), nullptr, 0),
              "Unable to open file");
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckText, "G21 G17", {}, nullptr, 0), "");
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckText, "G4", {}, nullptr, 0),
              "Command 'G4' without required 'P' word\n\nLine (1):\nG4");
}

TEST(SyntaxCheck, MemoryBlockAndFileReportTheirLine)
{
    const std::string program = "G21\nG17\nM100\nG20\n";
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckMemory, {}, {}, program.data(), program.size()),
              "Unknown M-code 'M100'\n\nLine (3):\nM100");

    korvtest::TempDir dir;
    const juce::File file = dir.file("check.ngc");
    korvtest::writeFile(file, program);
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckFile, {}, file.getFullPathName(), nullptr, 0),
              "Unknown M-code 'M100'\n\nLine (3):\nM100");
}

TEST(SyntaxCheck, PrePassFailureStopsBeforeExecution)
{
    // Defining O100 twice fails in the pre-pass. M100 would fail only when executed, so its
    // absence from the text shows that execution never began.
    const std::string program = "O100 sub\nO100 endsub\nO100 sub\nO100 endsub\nM100\n";
    const juce::String text = InterpCls::CheckGCode(InterpCls::kCheckMemory, {}, {}, program.data(), program.size());
    EXPECT_FALSE(text.isEmpty());
    EXPECT_FALSE(text.contains("M100")) << text;
}

TEST(SyntaxCheck, LeavesTheLiveInterpreterAlone)
{
    // G20 would set units to 1, so a 0 that stays shows the check did not run on theInterp.
    theInterp.runtime.modal.units = 0;
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckText, "G20", {}, nullptr, 0), "");
    EXPECT_EQ(theInterp.runtime.modal.units, 0);
}
