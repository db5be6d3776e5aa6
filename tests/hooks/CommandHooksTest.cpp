/*
 * Checks the functions through which other code reaches the command layer, along with two helpers
 * for pin names and remembered output states. The first test calls the hooks unregistered, then
 * registered, then cleared again, with counters and fixed answers standing in for the real layer.
 * The hooks are global, so a test that sets them must clear them before it ends.
 */
#include "hooks/CommandHooks.h"

#include <gtest/gtest.h>

namespace {
int refreshes = 0;
int stops = 0;
void CountRefresh() { ++refreshes; }
void CountStop() { ++stops; }
juce::String ScriptOf(int id) { return id == kCommandMachineStart ? "G0 X0" : ""; }
int PinOf(int id) { return id == kFirstJogCommand ? 0x1001 : 0; }
} // namespace

TEST(CommandHooks, CallsReachTheCommandLayerAndAnswerFallbacksWithoutIt)
{
    // Nothing is registered yet, so the two actions do nothing and the two queries answer with an
    // empty script and pin 0.
    PostCommandRefresh();
    ToggleEmergencyStop();
    EXPECT_EQ(ReadCommandScript(kCommandMachineStart), "");
    EXPECT_EQ(GetCommandInputPin(kFirstJogCommand), 0);

    CommandHooks::SetPostCommandRefresh(&CountRefresh);
    CommandHooks::SetToggleEmergencyStop(&CountStop);
    CommandHooks::SetReadScriptFile(&ScriptOf);
    CommandHooks::SetGetInputPin(&PinOf);
    PostCommandRefresh();
    ToggleEmergencyStop();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(stops, 1);
    EXPECT_EQ(ReadCommandScript(kCommandMachineStart), "G0 X0");
    EXPECT_EQ(GetCommandInputPin(kFirstJogCommand), 0x1001);

    // Passing null unregisters a function. The refresh count staying at 1 shows that the later
    // call no longer arrives.
    CommandHooks::SetPostCommandRefresh(nullptr);
    CommandHooks::SetToggleEmergencyStop(nullptr);
    CommandHooks::SetReadScriptFile(nullptr);
    CommandHooks::SetGetInputPin(nullptr);
    PostCommandRefresh();
    EXPECT_EQ(refreshes, 1);
    EXPECT_EQ(ReadCommandScript(kCommandMachineStart), "");
}

TEST(CommandHooks, InputPinNames)
{
    struct Case {
        int pin;
        const char* name;
    };
    // The low byte is the number, 1 to 8, and the bits above it pick the group: 0x2003 is 0x2000
    // for "+S" and 3 for "Jog 3". Numbers 0 and 9 have no name, nor has 0x3001, which mixes two
    // groups.
    const Case cases[] = {
        {0x101, "Input 1"},  {0x108, "Input 8"},   {0x1001, "Jog 1"},    {0x1008, "Jog 8"},
        {0x2003, "Jog 3+S"}, {0x4004, "Jog 4+A1"}, {0x8008, "Jog 8+A2"}, {0, ""},
        {0x100, ""},         {0x109, ""},          {0x3001, ""},         {0x1009, ""},
        {-1, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(InputPinName(c.pin), c.name) << std::hex << c.pin;
}

TEST(CommandHooks, RememberedStatesOnEmergencyAndHardStop)
{
    struct Case {
        int spindle, mist, flood;
        int afterMist, afterFlood;
    };
    // A mist state of 1 is cleared but 2 survives the emergency stop, while the spindle is cleared
    // from either value.
    for (const Case& c : {Case{1, 1, 1, 0, 0}, Case{2, 0, 1, 0, 0}, Case{1, 2, 0, 2, 0}}) {
        RememberedStates states;
        states.spindle = c.spindle;
        states.mist = c.mist;
        states.flood = c.flood;
        states.ClearOnEmergencyStop();
        EXPECT_EQ(states.spindle, 0);
        EXPECT_EQ(states.mist, c.afterMist);
        EXPECT_EQ(states.flood, c.afterFlood);
        // Mist is set to the value an emergency stop keeps, to show that SetAllOff clears that one
        // too.
        states.mist = 2;
        states.SetAllOff();
        EXPECT_EQ(states.mist + states.flood + states.spindle, 0);
    }
}
