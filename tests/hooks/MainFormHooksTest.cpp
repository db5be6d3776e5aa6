#include "hooks/MainFormHooks.h"

#include <gtest/gtest.h>

namespace {

juce::StringArray calls;

void Log(const juce::String& text) { calls.add("log " + text); }
void Status(const juce::String& text) { calls.add("status " + text); }
void Progress(double value, const juce::String& caption) { calls.add("progress " + juce::String(value) + " " + caption); }
void State(int state, const juce::String& text) { calls.add("state " + juce::String(state) + " " + text); }
void Busy(bool busy) { calls.add(busy ? "busy" : "idle"); }

TEST(MainFormHooks, CallsReachTheRegisteredFunctionsAndNothingWithout)
{
    calls.clear();
    MainFormHooks::PostLog("lost");
    MainForm_Progress_CB(100);
    MainForm_State_CB(5);
    EXPECT_TRUE(calls.isEmpty());

    MainFormHooks::SetPostLog(&Log);
    MainFormHooks::SetPostStatusText(&Status);
    MainFormHooks::SetProgress(&Progress);
    MainFormHooks::SetState(&State);
    MainFormHooks::PostLog("a");
    MainFormHooks::PostStatusText("b");
    MainForm_Progress_CB(0.5, "Reading");
    // ImportFailed arrives as its number, which is why the expected text reads "state 6 c".
    MainForm_State_CB(static_cast<int>(MainFormState::ImportFailed), "c");
    MainFormHooks::SetPostLog(nullptr);
    MainFormHooks::SetPostStatusText(nullptr);
    MainFormHooks::SetProgress(nullptr);
    MainFormHooks::SetState(nullptr);
    // The function is gone by now, so this text must be absent from the joined list.
    MainFormHooks::PostLog("gone");

    EXPECT_EQ(calls.joinIntoString("|"), "log a|status b|progress 0.5 Reading|state 6 c");
}

TEST(MainFormHooks, BusyOverlayAndProgressValue)
{
    calls.clear();
    // A call made before registration is dropped, not stored: registering Busy afterwards does not
    // replay it.
    MainFormHooks::SetBusy(true);
    EXPECT_TRUE(calls.isEmpty());
    MainFormHooks::SetSetBusy(&Busy);
    MainFormHooks::SetBusy(true);
    MainFormHooks::SetBusy(false);
    MainFormHooks::SetSetBusy(nullptr);
    MainFormHooks::SetBusy(true);
    EXPECT_EQ(calls.joinIntoString("|"), "busy|idle");

    // The progress value can be set and read back with no function registered.
    EXPECT_EQ(MainFormHooks::GetProgressValue(), 0.0);
    MainFormHooks::SetProgressValue(0.25);
    EXPECT_EQ(MainFormHooks::GetProgressValue(), 0.25);
    // Puts back the 0.0 that the first check of the value expects, as the value is kept outside
    // the test.
    MainFormHooks::SetProgressValue(0.0);
}

} // namespace
