// The hooks through which the interpreter reaches the layers above it: calls
// without a registered hook do nothing, registered ones are called, and
// removing a hook makes them do nothing again.
#include "interpreter/InterpHooks.h"

#include <gtest/gtest.h>

namespace {

juce::String lastPosted;
int postCount = 0;

juce::String ScriptOf(int commandId)
{
    return "G0 X" + juce::String(commandId);
}

void Record(const juce::String& text)
{
    lastPosted = text;
    ++postCount;
}

} // namespace

TEST(InterpHooks, DoNothingUntilRegistered)
{
    using namespace Interpreter::Hooks;
    EXPECT_TRUE(ReadScriptFile(kMachineStartCommand).isEmpty());
    PostStatusText("ignored");
    PostLog("ignored");

    SetReadScriptFile(&ScriptOf);
    SetPostStatusText(&Record);
    SetPostLog(&Record);
    EXPECT_EQ(ReadScriptFile(230), "G0 X230");
    PostStatusText("status");
    EXPECT_EQ(lastPosted, "status");
    PostLog("log");
    EXPECT_EQ(lastPosted, "log");
    EXPECT_EQ(postCount, 2);

    SetReadScriptFile(nullptr);
    SetPostStatusText(nullptr);
    SetPostLog(nullptr);
    EXPECT_TRUE(ReadScriptFile(230).isEmpty());
    PostLog("ignored again");
    EXPECT_EQ(postCount, 2);
}
