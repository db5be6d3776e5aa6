/*
 * Tests the rules for worker messages apart from the form and the message queue. ProgressOf turns
 * a progress value and a caption into what the bar shows, and HandleState turns a state number
 * into calls on a Target. FakeTarget writes those calls down in order, so each test compares a
 * whole list, which also shows that nothing else was called.
 */
#include "app/refresh/rules/WorkerMessages.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace WorkerMessages;

namespace {

// Only the actions are recorded; the questions about source, line count and running are answered
// from fields that a test can change.
struct FakeTarget : Target {
    juce::StringArray calls;
    juce::String source = "/tmp/part.dxf";
    int lines = 10;
    bool running = false;

    void FullRefresh() override { calls.add("full"); }
    void CommandRefresh() override { calls.add("commands"); }
    juce::String SourceFilePath() override { return source; }
    void AddRecentFile(const juce::String& path) override { calls.add("recent " + path); }
    int ProgramLineCount() override { return lines; }
    bool IsMachineRunning() override { return running; }
    void StartPreview() override { calls.add("preview"); }
    void ShowAlert(const juce::String& title, const juce::String& text) override
    {
        calls.add("alert " + title + "|" + text);
    }
};

// Takes the target by value, so each call works on its own copy with an empty record, and one
// prepared target can be used again.
juce::StringArray Handle(int state, FakeTarget target = {}, const juce::String& text = {})
{
    HandleState(state, text, target);
    return target.calls;
}

} // namespace

TEST(WorkerMessages, Progress)
{
    EXPECT_FALSE(ProgressOf(0.0, {}).busy);
    EXPECT_TRUE(ProgressOf(100.0, {}).busy);
    EXPECT_TRUE(ProgressOf(0.5, {}).busy);
    // Not-a-number is busy too, since of the values tried only 0 means that the work is over.
    EXPECT_TRUE(ProgressOf(std::nan(""), {}).busy);
    EXPECT_TRUE(ProgressOf(0.5, {}).percentage);
    // A caption takes the place of the percentage.
    const ProgressShow captioned = ProgressOf(0.5, "Reading");
    EXPECT_FALSE(captioned.percentage);
    EXPECT_EQ(captioned.caption, "Reading");
}

TEST(WorkerMessages, States)
{
    EXPECT_EQ(Handle(0), juce::StringArray{"full"});
    EXPECT_EQ(Handle(1), (juce::StringArray{"recent /tmp/part.dxf", "full"}));
    FakeTarget noSource;
    // Without a source path there is no recent file to add, but the refresh still happens.
    noSource.source = {};
    EXPECT_EQ(Handle(1, noSource), juce::StringArray{"full"});
    EXPECT_EQ(Handle(2, {}, "Line 3: unknown code"),
              (juce::StringArray{"full", "alert Error in G-code!|Line 3: unknown code"}));
    // An error without a text still raises its alert, with an empty body.
    EXPECT_EQ(Handle(2), (juce::StringArray{"full", "alert Error in G-code!|"}));
    EXPECT_EQ(Handle(3), (juce::StringArray{"full", "alert Abort!|Operation was aborted."}));
    EXPECT_TRUE(Handle(4).isEmpty());
    // A finished import adds the recent file first and then starts the preview, with no full
    // refresh of its own.
    EXPECT_EQ(Handle(5), (juce::StringArray{"recent /tmp/part.dxf", "preview"}));
    EXPECT_EQ(Handle(6), (juce::StringArray{"commands", "alert Error in import file!|"}));
    EXPECT_EQ(Handle(6, {}, "part.dxf: no entities to import"),
              (juce::StringArray{"commands", "alert Error in import file!|part.dxf: no entities to import"}));
    EXPECT_TRUE(Handle(7).isEmpty());
    EXPECT_TRUE(Handle(-1).isEmpty());
}

TEST(WorkerMessages, AnImportWhileTheMachineRunsIsRecentButNotPreviewed)
{
    FakeTarget running;
    running.running = true;
    EXPECT_EQ(Handle(5, running), juce::StringArray{"recent /tmp/part.dxf"});
    FakeTarget empty;
    // An import that gave no lines is neither recent nor previewed; only the commands are
    // refreshed.
    empty.lines = 0;
    EXPECT_EQ(Handle(5, empty), juce::StringArray{"commands"});
}
