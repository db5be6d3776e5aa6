// The log window: opening with and without lines, adding, the posted clear,
// reports replacing the text with a posted line continuing the last one,
// and the line limit.
#include "dialogs/log/LogWindow.h"

#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

// A text compared as the bytes it holds.
#define EXPECT_TEXT(expected, actual) EXPECT_EQ(std::string(expected), juce::String(actual).toStdString())

namespace {

// Fixed texts replace the real reports, so the tests need no device. A counter, if given, is
// captured by pointer and must outlive the log, because the clear runs later from the message
// loop; without one clearLog stays empty.
Form_Log::Calls FixedReports(int* clears = nullptr)
{
    Form_Log::Calls calls;
    calls.reportComputer = [] { return juce::String("Files:\n  Exe: /x"); };
    calls.reportDevice = [] { return juce::String("Device not connected!"); };
    calls.reportUsb = [] { return juce::String("USB devices:\nHID devices:"); };
    if (clears != nullptr)
        calls.clearLog = [clears] { ++*clears; };
    return calls;
}

// The synchronous notification runs the choice's handler before this returns, so a report can be
// checked at once.
void Choose(Form_Log& log, int id)
{
    log.GetChoice().setSelectedId(id, juce::sendNotificationSync);
}

} // namespace

TEST(LogWindow, OpensWithOneEmptyLineOrTheLinesAndAddsLines)
{
    Form_Log empty({}, FixedReports());
    EXPECT_TEXT("\n", empty.GetEditor().getText());
    EXPECT_TRUE(empty.GetEditor().isReadOnly());
    // Id 0 is how a ComboBox says that nothing is selected.
    EXPECT_EQ(0, empty.GetChoice().getSelectedId());
    EXPECT_EQ(4, empty.GetChoice().getNumItems());

    Form_Log log(juce::StringArray{"one", "two"}, FixedReports());
    EXPECT_TEXT("one\ntwo\n", log.GetEditor().getText());
    log.AddText("three");
    log.AddText("four");
    EXPECT_TEXT("one\ntwo\n", log.GetEditor().getText()); // in when the message loop turns
    korvtest::gui::DrainMessages();
    EXPECT_TEXT("one\ntwo\nthree\nfour\n", log.GetEditor().getText());
    log.setSize(542, 480);
    EXPECT_EQ(juce::Rectangle<int>(5, 2, 200, 22), log.GetChoice().getBounds());
    // 5 pixels stay free at the left, right and bottom: 542 - 10 = 532 wide and 480 - 35 - 5 = 440
    // high.
    EXPECT_EQ(juce::Rectangle<int>(5, 35, 532, 440), log.GetEditor().getBounds());
    // Narrower than both margins together: 4 - 10 would be -6, and the width has to stop at 0.
    log.setSize(4, 20);
    EXPECT_EQ(0, log.GetEditor().getWidth());
}

TEST(LogWindow, ClearIsPostedAndAReportIsFollowedByAPostedLine)
{
    int clears = 0;
    Form_Log log(juce::StringArray{"a"}, FixedReports(&clears));
    Choose(log, Form_Log::kClear);
    EXPECT_EQ(0, clears); // only when the posted call runs
    // The choice goes back to nothing selected, because a ComboBox reports no change when the same
    // id is chosen again.
    EXPECT_EQ(0, log.GetChoice().getSelectedId());
    korvtest::gui::DrainMessages();
    EXPECT_EQ(1, clears);
    log.ClearText();
    EXPECT_TEXT("", log.GetEditor().getText());

    Choose(log, Form_Log::kUsb);
    EXPECT_TEXT("USB devices:\nHID devices:", log.GetEditor().getText());
    EXPECT_EQ(0, log.GetChoice().getSelectedId());
    // The report ends without a line feed, so the posted text runs on in its last line and then
    // closes that line.
    log.AddText(" posted");
    log.Flush();
    EXPECT_TEXT("USB devices:\nHID devices: posted\n", log.GetEditor().getText());
    Choose(log, Form_Log::kUsb); // the same item again shows the report again
    EXPECT_TEXT("USB devices:\nHID devices:", log.GetEditor().getText());
    Choose(log, Form_Log::kDevice);
    EXPECT_TEXT("Device not connected!", log.GetEditor().getText());
}

TEST(LogWindow, KeepsAtMostTheLineLimit)
{
    juce::StringArray lines;
    for (int i = 0; i < Form_Log::kMaxLines + 50; ++i)
        lines.add("line " + juce::String(i));
    Form_Log log(lines, FixedReports());
    EXPECT_EQ(Form_Log::kMaxLines, log.GetLineCount());
    EXPECT_TRUE(log.GetEditor().getText().startsWith("line 50\n"));
    for (int i = 0; i < 2000; ++i) {
        log.AddText("more " + juce::String(i));
        // The last flush falls on i = 1999, so no line is still waiting when the checks start.
        if (i % 100 == 99)
            log.Flush();
    }
    EXPECT_LE(log.GetLineCount(), Form_Log::kMaxLines);
    const juce::String text = log.GetEditor().getText();
    EXPECT_TRUE(text.endsWith("more 1999\n"));
    int feeds = 0;
    // Counting the line feeds checks the log's own line count against the text really shown.
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p)
        feeds += *p == '\n' ? 1 : 0;
    EXPECT_EQ(log.GetLineCount(), feeds);
    // Trimming may remove more than the surplus in one go; up to 500 lines below the limit are
    // accepted.
    EXPECT_GE(feeds, Form_Log::kMaxLines - 500);
    EXPECT_TRUE(text.contains("\nmore 1000\n"));
}

TEST(LogWindow, TheFontIsMonospaced)
{
    const juce::Font font = Form_Log::LogFont();
    EXPECT_EQ(16.0f, font.getHeight());
    EXPECT_FLOAT_EQ(font.getStringWidthFloat("iiii"), font.getStringWidthFloat("MMMM"));
}
