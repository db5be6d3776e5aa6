// What the user and the host run goes through the enabled state; the
// emergency stop; state refresh and the toolbar pass; the menu slot items.
#include "CommandFixture.h"

#include "commands/dispatch/MenuItems.h"
#include "hooks/CommandHooks.h"
#include "settings/Translator.h"

#include <juce_events/juce_events.h>

using namespace commandtest;

namespace {

class Gate : public CommandFixture {};

} // namespace

TEST_F(Gate, ADisabledCommandIsRefusedWithoutReachingItsTarget)
{
    rig.machine.MakeReady();
    rig.machine.engineIdle = false; // the machine runs
    rig.machine.controllerType = 258;
    for (const int id : {1125, 1124, 1126, 1128, 1130, 230, 3, 116, 882, 1006, 279, 1146}) {
        hookCalls().clear();
        rig.Take();
        EXPECT_FALSE(command->ExecuteIfEnabled(id)) << id;
        EXPECT_TRUE(rig.Take().empty()) << id;
        EXPECT_TRUE(hookCalls().empty()) << id;
        EXPECT_FALSE(command->GetEntry(id)->enabled) << id;
    }
    // A key bound to the controller reset: the same refusal.
    ASSERT_TRUE(command->SaveKeysFile({{"Machine/Controller/Reset", int64_t('R'), {}, 0}}));
    const int id = command->FindCommandByKey('R');
    EXPECT_EQ(id, 1125);
    EXPECT_FALSE(command->ExecuteIfEnabled(id));
    // Stop and Pause are what the running machine takes.
    rig.Take();
    EXPECT_TRUE(command->ExecuteIfEnabled(231));
    EXPECT_EQ(rig.Take(), CallLog{"SetCtrlStopSoftBegin()"});
}

TEST_F(Gate, AnEnabledCommandRunsAndTheHookHearsIt)
{
    rig.machine.MakeReady();
    rig.preview.loaded = true;
    const std::string program = "G0 X1\n";
    theProgram.SetText(program.data(), program.size());
    theProgram.BuildLineIndex();
    hookCalls().clear();
    EXPECT_TRUE(command->ExecuteIfEnabled(230));
    EXPECT_EQ(rig.Take(), CallLog{"Start()"});
    EXPECT_EQ(hookCalls(), std::vector<int>{230});
    // The state is evaluated afresh: a stale flag does not let it through.
    command->GetEntry(230)->enabled = true;
    rig.preview.loaded = false;
    EXPECT_FALSE(command->ExecuteIfEnabled(230));
    EXPECT_TRUE(rig.Take().empty());
    // Ids outside the table are refused.
    EXPECT_FALSE(command->ExecuteIfEnabled(1205));
    EXPECT_FALSE(command->ExecuteIfEnabled(-1));
    EXPECT_FALSE(command->ExecuteIfEnabled(0));
}

TEST_F(Gate, TheEmergencyStopReleasesOnlyFromTheMenuOrTheButton)
{
    rig.machine.MakeReady();
    rig.window.busy = true; // even a busy window does not hold it back
    struct Case {
        int flags;
        int ctrl; // the engine's control word: 8 and 9 while it is engaged
        const char* call;
    };
    constexpr int kKey = 0, kPin = CommandFlags::kInputPin, kMenu = CommandFlags::kMenuOrButton;
    for (const Case c : {Case{kKey, 0, "SetEmergencyStop(true)"}, Case{kKey, 8, "SetEmergencyStop(true)"},
                         Case{kKey, 9, "SetEmergencyStop(true)"}, Case{kPin, 9, "SetEmergencyStop(true)"},
                         Case{kMenu, 0, "SetEmergencyStop(true)"}, Case{kMenu, 5, "SetEmergencyStop(true)"},
                         Case{kMenu, 7, "SetEmergencyStop(true)"}, Case{kMenu, 8, "SetEmergencyStop(false)"},
                         Case{kMenu, 9, "SetEmergencyStop(false)"}}) {
        rig.machine.ctrl = c.ctrl;
        EXPECT_TRUE(command->ExecuteIfEnabled(229, nullptr, c.flags)) << c.flags << " " << c.ctrl;
        EXPECT_EQ(rig.Take(), CallLog{c.call}) << c.flags << " " << c.ctrl;
        EXPECT_EQ(command->GetEntry(229)->ticked, c.ctrl >= 8) << c.flags << " " << c.ctrl;
    }
    // The red button, an engaged stop and a running preview: the preview is
    // asked to stop as well; without a controller nothing is released.
    rig.preview.loading = true;
    rig.machine.ctrl = 8;
    command->Execute(229, nullptr, kMenu);
    EXPECT_EQ(rig.Take(), (CallLog{"RequestAbort()", "SetEmergencyStop(false)"}));
    rig.machine.connected = false;
    command->Execute(229, nullptr, kMenu);
    EXPECT_EQ(rig.Take(), CallLog{"RequestAbort()"});
    // The explicit release of the control socket.
    rig.machine.connected = true;
    rig.preview.loading = false;
    command->ReleaseEmergencyStop();
    EXPECT_EQ(rig.Take(), CallLog{"SetEmergencyStop(false)"});
}

TEST_F(Gate, TheEmergencyStopAlsoAbortsARunningPreview)
{
    rig.machine.MakeReady();
    rig.preview.loading = true;
    command->Execute(229, nullptr, 0);
    EXPECT_EQ(rig.Take(), (CallLog{"SetEmergencyStop(true)", "RequestAbort()"}));
    // Without a controller only the preview stops.
    rig.machine.connected = false;
    command->Execute(229, nullptr, 0);
    EXPECT_EQ(rig.Take(), CallLog{"RequestAbort()"});
    rig.preview.loading = false;
    command->Execute(229, nullptr, 0);
    EXPECT_TRUE(rig.Take().empty());
    // The key bound by default, and the machine side's hook, do the same.
    rig.machine.connected = true;
    EXPECT_TRUE(command->ExecuteIfEnabled(command->FindCommandByKey(27)));
    EXPECT_EQ(rig.Take(), CallLog{"SetEmergencyStop(true)"});
    ToggleEmergencyStop();
    EXPECT_EQ(rig.Take(), CallLog{"SetEmergencyStop(true)"});
    // Nor do they release an engaged one.
    rig.machine.ctrl = 9;
    EXPECT_TRUE(command->ExecuteIfEnabled(command->FindCommandByKey(27)));
    EXPECT_EQ(rig.Take(), CallLog{"SetEmergencyStop(true)"});
    ToggleEmergencyStop();
    EXPECT_EQ(rig.Take(), CallLog{"SetEmergencyStop(true)"});
}

TEST_F(Gate, UpdateStatesTouchesOnlyItsRangeAndNeverIdZero)
{
    command->GetEntry(0)->enabled = true;
    command->GetEntry(3)->enabled = false;
    command->GetEntry(5)->enabled = false;
    command->UpdateStates(3, 4);
    EXPECT_TRUE(command->GetEntry(3)->enabled);
    EXPECT_FALSE(command->GetEntry(5)->enabled);
    command->UpdateStates(0, 0);
    EXPECT_TRUE(command->GetEntry(0)->enabled);
    EXPECT_TRUE(command->GetEntry(5)->enabled);
    EXPECT_FALSE(command->GetEntry(1)->enabled); // the top menus keep their flags

    // The engine is asked whether it takes code only while the machine runs.
    rig.machine.MakeReady();
    command->UpdateStates(0, 0);
    EXPECT_EQ(rig.machine.canRunCodeAsked, 0);
    rig.machine.engineIdle = false;
    command->UpdateStates(0, 0);
    EXPECT_EQ(rig.machine.canRunCodeAsked, 1);
    EXPECT_TRUE(command->IsMachineRunning());
}

TEST_F(Gate, RefreshAllSetsTheToolbarButtons)
{
    rig.machine.MakeReady();
    rig.preview.loaded = true;
    const std::string program = "G0 X1\n";
    theProgram.SetText(program.data(), program.size());
    theProgram.BuildLineIndex();
    rig.window.toolbar = {{0, 0, -1}, {0, 1, 0x40000000 + 230}, {1, 2, 232}, {1, 3, 5000}, {2, 4, 0x10000000 + 168}};
    rig.window.toolbarStates.assign(5, {false, true});
    theSettings.displayGrid = 1;
    command->GetEntry(168)->ticked = true;
    command->RefreshAll();
    const auto& states = rig.window.toolbarStates;
    EXPECT_TRUE(states[0].enabled);
    EXPECT_FALSE(states[0].toggled);
    EXPECT_TRUE(states[1].enabled);  // follows 230
    EXPECT_FALSE(states[1].toggled);
    EXPECT_FALSE(states[2].enabled); // Pause while idle
    EXPECT_TRUE(states[3].toggled);  // outside the table: left as it was
    EXPECT_FALSE(states[3].enabled);
    EXPECT_TRUE(states[4].enabled);
    EXPECT_TRUE(states[4].toggled);
}

TEST_F(Gate, PostedRefreshesRunOnTheMessageThreadOnce)
{
    rig.window.toolbar = {{0, 0, -1}};
    rig.window.toolbarStates.assign(1, {false, true});
    PostRefreshAllCall();
    PostRefreshAllCall();
    PostCommandRefresh(); // the machine side's hook
    juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    EXPECT_TRUE(rig.window.toolbarStates[0].enabled);
    EXPECT_FALSE(rig.window.toolbarStates[0].toggled);
}

TEST(MenuItems, ToolItemsShowAndPassTheirNumberUpTo256)
{
    auto table = std::make_unique<Interpreter::ToolTable>();
    for (const int tool : {1, 7, 256, 257, 300}) {
        Interpreter::ToolRecord* record = table->Get(tool);
        record->number = tool;
        record->D = tool / 4.0;
    }
    table->Get(7)->SetComment("flat 6");
    const std::vector<ToolMenuItem> items = ToolMenuItems(*table);
    ASSERT_EQ(items.size(), 3u);
    EXPECT_EQ(items[0].text, "Tool: 1, Dia: 0.25");
    EXPECT_EQ(items[0].changeId, 279);
    EXPECT_EQ(items[0].selectId, 580);
    EXPECT_EQ(items[1].text, "Tool: 7, Dia: 1.75, flat 6");
    EXPECT_EQ(items[1].changeId, 285);
    EXPECT_EQ(items[2].tool, 256);
    EXPECT_EQ(items[2].changeId, 534);
    EXPECT_EQ(items[2].selectId, 835);
}

TEST(MenuItems, TheLanguageListStopsAt32)
{
    korvtest::TempDir folder;
    for (int n = 0; n < 40; ++n)
        korvtest::writeFile(folder.file(juce::String::formatted("L%02d.txt", n)),
                            "(name,Lang" + std::to_string(n) + ")\nFile/Close=Zu\n");
    Translator translator(folder.dir());
    translator.FindLanguages();
    ASSERT_EQ(translator.GetLanguageCount(), 41);
    const std::vector<LanguageMenuItem> items = LanguageMenuItems(translator);
    ASSERT_EQ(items.size(), 32u);
    EXPECT_EQ(items.front().id, 121);
    EXPECT_EQ(items.front().name, "English");
    EXPECT_EQ(items.back().id, 152);
    EXPECT_EQ(items.back().index, 31);
}
