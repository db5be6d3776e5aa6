// The error record: what the detecting level stores, what the levels that
// pass an error on add to the trace, and the display text.
#include "interpreter/Interp.h"

#include "interpreter/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace Interpreter;
using interptest::NewInterp;

namespace {

// Copies the function names in the order GetTrace yields them, so index 0 is the outermost caller
// logged last and the final element is the level that detected the error.
std::vector<std::string> TraceOf(const ErrorCls& error)
{
    std::vector<std::string> names;
    for (const ErrorEntry& entry : error.GetTrace())
        names.emplace_back(entry.functionName);
    return names;
}

// A caller that passes a callee's error on, as every interpreter level does.
int PassOn(InterpCls& interp, int code, const char* name)
{
    // Code 0 returns before LogError is reached, so a call that succeeded leaves the trace alone.
    // A non-zero code goes through with no message, which adds the name and keeps the text the
    // detector stored.
    if (code != 0)
        return interp.error.LogError(code, name, false, nullptr);
    return 0;
}

} // namespace

TEST(InterpError, DetectorStoresLineAndMessageCallersAddTheirNames)
{
    auto interp = NewInterp();
    const char line[] = "G1 X10 X20";
    interp->parsedLine.text = line;
    // Line counters are zero-based: 4 is stored as lineNumber 4 but displayed as "Line (5)".
    interp->runtime.frames[0].lineCounter = 4;

    int code = interp->error.LogError(1, "Interpreter::LineReaderCls::ReadX", true, "Multiple %s codes in one line",
                                      "X");
    EXPECT_EQ(code, 1);
    interp->runtime.frames[0].lineCounter = 5; // later changes do not move the stored line
    // Each level hands on the code it got back, so the value must survive every LogError call
    // unchanged for the last check of code to see 1.
    code = PassOn(*interp, code, "Interpreter::LineReaderCls::ReadLine");
    code = PassOn(*interp, code, "Interpreter::InterpCls::ProcessLine");
    EXPECT_EQ(code, 1);
    EXPECT_EQ(interp->parsedLine.errorCode, 1);
    EXPECT_EQ(TraceOf(interp->error),
              (std::vector<std::string>{"Interpreter::InterpCls::ProcessLine", "Interpreter::LineReaderCls::ReadLine",
                                        "Interpreter::LineReaderCls::ReadX"}));
    EXPECT_STREQ(interp->error.message, "Multiple X codes in one line");
    EXPECT_STREQ(interp->error.lineText, line);
    EXPECT_EQ(interp->error.lineNumber, 4);
    EXPECT_EQ(interp->GetErrorText(), "Multiple X codes in one line\n\nLine (5):\nG1 X10 X20");
}

TEST(InterpError, CodeZeroMarksOnlyWhileAnErrorIsRecorded)
{
    auto interp = NewInterp();
    // With no error recorded, code 0 stores nothing even though the message flag is set and a text
    // is given. The trace stays empty and lineNumber keeps its unset value of -1.
    EXPECT_EQ(interp->error.LogError(0, "Interpreter::LineExecCls::ExecLine", true, "ignored"), 0);
    EXPECT_TRUE(interp->error.GetTrace().empty());
    EXPECT_STREQ(interp->error.message, "");
    EXPECT_EQ(interp->error.lineNumber, -1);

    interp->error.LogError(2, "Interpreter::LineExecCls::MotionCmd_Output", false, nullptr);
    EXPECT_EQ(interp->parsedLine.errorCode, 2);
    // Once an error is recorded, code 0 does add an entry, but under the name of LogError itself
    // and not the name passed in. The trace therefore has two entries, with the zero code in
    // front.
    interp->error.LogError(0, "Interpreter::LineExecCls::ExecLine", false, nullptr);
    const auto trace = TraceOf(interp->error);
    ASSERT_EQ(trace.size(), 2u);
    EXPECT_EQ(trace[0], "Interpreter::ErrorCls::LogError");
    EXPECT_EQ(interp->error.GetTrace().front().code, 0);
    // A stop without a message shows no text.
    EXPECT_TRUE(interp->GetErrorText().isEmpty());
}

// With top at 1 the current line is that of frame 1, while frame 0 holds the line of the call. The
// text shows both plus one: 17 becomes "Line (18) in sub '100'" and 3 becomes "Called from line
// (4)". The lineNumber field keeps the main program's 3.
TEST(InterpError, ErrorInsideASubNamesTheSubLineAndTheCall)
{
    auto interp = NewInterp();
    interp->runtime.frames[0].lineCounter = 3;
    interp->runtime.top = 1;
    interp->runtime.frames[1].name.Assign("100");
    interp->runtime.frames[1].lineCounter = 17;
    interp->parsedLine.text = "G2 X1";
    interp->error.LogError(1, "Interpreter::LineExecCls::Cmd_MoveArc", true, "Arc radius too small");
    EXPECT_EQ(interp->error.lineNumber, 3) << "the main program's line: the call";
    EXPECT_EQ(interp->GetErrorText(), "Arc radius too small\n\nLine (18) in sub '100':\nG2 X1\nCalled from line (4)");
}

TEST(InterpError, MessageWithoutLineTextStandsAlone)
{
    auto interp = NewInterp();
    interp->error.LogError(1, "Interpreter::InterpCls::ProcessLine", true, "Unexpected end of file");
    EXPECT_EQ(interp->error.lineNumber, -1); // no current line
    EXPECT_EQ(interp->GetErrorText(), "Unexpected end of file");

    interp->error.Clear();
    interp->parsedLine.text = "M3";
    interp->error.LogError(1, "x", true, "first");
    EXPECT_EQ(interp->GetErrorText(), "first\n\nLine (1):\nM3");
}

TEST(InterpError, SetMessageRecordsWithoutTraceAndClearEmpties)
{
    auto interp = NewInterp();
    interp->parsedLine.text = "T400";
    interp->runtime.frames[0].lineCounter = 8;
    interp->error.SetMessage("Tool %d out of range", 400);
    EXPECT_EQ(interp->parsedLine.errorCode, 1);
    EXPECT_TRUE(interp->error.GetTrace().empty());
    EXPECT_EQ(interp->GetErrorText(), "Tool 400 out of range\n\nLine (9):\nT400");

    // Adds a trace entry so that Clear has one to remove, besides the message and line text
    // already stored.
    interp->error.LogError(1, "a", false, nullptr);
    interp->error.Clear();
    EXPECT_TRUE(interp->error.GetTrace().empty());
    EXPECT_EQ(interp->error.lineNumber, -1);
    EXPECT_STREQ(interp->error.message, "");
    EXPECT_STREQ(interp->error.lineText, "");
    EXPECT_TRUE(interp->GetErrorText().isEmpty());
}

TEST(InterpError, FixedBuffersAreNeverOverrun)
{
    auto interp = NewInterp();
    const std::string longName(300, 'f');
    const std::string longMessage(5000, 'm');
    // A line buffer without a terminator within its 512 bytes.
    std::vector<char> line(700, 'L');
    line.back() = '\0';
    interp->parsedLine.text = line.data();

    interp->error.LogError(1, longName.c_str(), true, "%s", longMessage.c_str());
    // The 300-character name is cut to 78 characters, while message and line text are each cut to
    // 511, which leaves one byte of 512 for the terminator.
    EXPECT_EQ(std::strlen(interp->error.GetTrace().front().functionName), 78u);
    EXPECT_EQ(std::strlen(interp->error.message), 511u);
    EXPECT_EQ(std::strlen(interp->error.lineText), 511u);
    // The 12 is the length of "\n\nLine (1):\n": two line breaks, nine visible characters and a
    // closing line break.
    EXPECT_EQ(interp->GetErrorText().length(), 511 + 12 + 511);
}

TEST(InterpError, TextWithHighBytesIsDecodedAsWindows1252)
{
    auto interp = NewInterp();
    // Byte E9 is an accented e in Windows-1252 but not valid UTF-8 on its own. The expected text
    // holds the same letter as the UTF-8 pair C3 A9, both in the message and in the quoted line.
    interp->parsedLine.text = "(caf\xE9)";
    interp->error.LogError(1, "x", true, "Unknown character '%s'", "\xE9");
    EXPECT_EQ(interp->GetErrorText(),
              juce::String(juce::CharPointer_UTF8("Unknown character '\xC3\xA9'\n\nLine (1):\n(caf\xC3\xA9)")));
}
