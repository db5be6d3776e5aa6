// The left column as the shell makes it: refreshed by the interface tick,
// the spindle override reaching the command layer, and the tab names
// following the language.
#include "app/refresh/UIStateManager.h"
#include "parts/ShellParts.h"
#include "commands/dispatch/CommandFakes.h"
#include "interpreter/machine/MachineState.h"
#include "panels/jog/JogPanel.h"
#include "panels/position/LeftColumn.h"
#include "panels/position/PositionPanels.h"
#include "panels/position/rules/PositionRules.h"
#include "panels/state/StatePages.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings/Translator.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Gives the tick empty inputs, no command and no main form, so the column is the one state these
// tests see refreshed.
struct QuietTick final : UiTickSources {
    UiTick::InputSample ReadInputs() override { return {}; }
    bool InputCommandsAllowed() override { return false; }
    Command* GetCommand() override { return nullptr; }
    bool Evaluate(const juce::String&) override { return true; }
    UIState* MainFormState() override { return nullptr; }
};

// Works on the global settings, so they are copied before LoadSettings overwrites them and put
// back at the end. Units 0 and three decimals fix the text the panels show: 12.5 reads 12.500.
class LeftColumnFixture : public ::testing::Test {
protected:
    LeftColumnFixture() : saved(theSettings)
    {
        LoadSettings();
        theSettings.units = 0;
        theSettings.displayNumberOfDecimals = 3;
    }
    ~LeftColumnFixture() override
    {
        // The stored MachineState is a local of the test body and gone by now, so the pointer must
        // not stay.
        theMachineState.store(nullptr);
        theSettings = saved;
    }

    std::unique_ptr<ShellParts::LeftColumnPanels> MakeColumn()
    {
        ShellParts::Parts parts;
        Panels::InstallLeftColumn(parts);
        return parts.makeLeftColumn();
    }

    SettingsData saved;
};

TEST_F(LeftColumnFixture, TheInterfaceTickRefreshesTheColumn)
{
    // Comes before the column because the constructor sets theUIStateManager, and the column has
    // to find it there to be counted as a state.
    UIStateManager manager(std::make_unique<QuietTick>());
    ASSERT_EQ(theUIStateManager, &manager);
    MachineState machine;
    machine.isvalid = true;
    machine.machine[0] = 12.5;
    // Set before the column is built, since the first value is expected without any tick.
    theMachineState.store(&machine);
    auto column = MakeColumn();
    EXPECT_EQ(manager.GetStateCount(), 1);
    auto& tabs = dynamic_cast<Comp_PositionTab&>(column->PositionTab());
    // The second container is the machine tab and its first panel the X axis; the assertion on
    // kind catches a changed tab order.
    Comp_PositionPanel& machineX = *tabs.containers[1]->panels[0];
    ASSERT_EQ(machineX.kind, PanelRules::kPositionMachine);
    EXPECT_EQ(machineX.GetValueText(), "12.500");

    machine.machine[0] = -3.25;
    manager.timerCallback();
    EXPECT_EQ(machineX.GetValueText(), "-3.250");

    // The column must sign off when destroyed, or the manager would keep refreshing freed panels.
    column.reset();
    EXPECT_EQ(manager.GetStateCount(), 0);
}

TEST_F(LeftColumnFixture, AChangedSpindleOverrideQueuesTheSpindleSpeed)
{
    korvtest::TempDir profile;
    commandtest::CommandRig rig;
    Command command(rig.Setup(profile.dir()));
    command.SetPorts(rig.Ports());
    theCommand = &command;
    theSettings.speedSpindleOverride = 1.0;
    auto column = MakeColumn();
    Comp_SpindlePanel& spindle = *dynamic_cast<Comp_StateTab&>(column->StateTab()).mainPage.spindle;
    // Empties the log of whatever building the column called, so the count below is from the click
    // alone.
    rig.Take();

    spindle.buttonClicked(&spindle.increaseButton);
    EXPECT_NEAR(theSettings.speedSpindleOverride, 1.1, 1e-9);
    const commandtest::CallLog calls = rig.Take();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "QueueSpindleSpeedUpdate()"), 1);

    // The same factor again queues nothing.
    spindle.panelOverrideChanged(&spindle, theSettings.speedSpindleOverride);
    EXPECT_TRUE(rig.Take().empty());

    // The column goes while theCommand still points to a live object, then the pointer is cleared
    // before command leaves scope.
    column.reset();
    theCommand = nullptr;
    command.SetPorts({});
}

TEST_F(LeftColumnFixture, TabNamesFollowTheLanguage)
{
    korvtest::TempDir languages;
    // The machine tab has no entry here, and a missing key leaves its name as Machine below. The
    // slash in Ein/Aus belongs to the value and has to survive.
    languages.file("Deutsch.txt")
        .replaceWithText("(name,Deutsch)\nWnd/Work=Arbeit\nWnd/GCode=Programm\nWnd/Main=Haupt\nWnd/IO=Ein/Aus\n");
    Translator translator(languages.dir());
    Translator* savedTranslator = theTranslator;
    theTranslator = &translator;
    theSettings.displayMainState = 1;
    theSettings.displayIOState = 1;
    auto column = MakeColumn();
    auto& positions = dynamic_cast<Comp_PositionTab&>(column->PositionTab());
    auto& states = dynamic_cast<Comp_StateTab&>(column->StateTab());
    EXPECT_EQ(positions.getTabNames()[0], "Work");
    ASSERT_GE(states.getNumTabs(), 2);
    EXPECT_EQ(states.getTabNames()[0], "Main");

    ASSERT_TRUE(translator.LoadLanguage("Deutsch.txt"));
    column->UpdateTabNames();
    EXPECT_EQ(positions.getTabNames()[0], "Arbeit");
    EXPECT_EQ(positions.getTabNames()[1], "Machine");
    EXPECT_EQ(positions.getTabNames()[3], "Programm");
    EXPECT_EQ(states.getTabNames()[0], "Haupt");
    EXPECT_EQ(states.getTabNames()[1], "Ein/Aus");

    // The translator is local, so the old pointer returns before it is destroyed, and after the
    // column is gone.
    column.reset();
    theTranslator = savedTranslator;
}

// A settings apply reaches the column's font sizes: the position, speed,
// spindle and jog values take theirs and the rows take the new heights.
TEST_F(LeftColumnFixture, AppliedSizesReachEveryValue)
{
    theSettings.displayPositionSize = 36;
    theSettings.displaySpeedSize = 30;
    theSettings.displaySpindleSize = 30;
    theSettings.displayJogSize = 42;
    theSettings.displaySpeedPanel = 1;
    theSettings.displaySpindlePanel = 1;
    theSettings.speedFeedOverride = 1.2; // its controls shown
    auto column = MakeColumn();
    auto& positions = dynamic_cast<Comp_PositionTab&>(column->PositionTab());
    auto& states = dynamic_cast<Comp_StateTab&>(column->StateTab());
    positions.setBounds(0, 0, 300, 400);
    states.setBounds(0, 400, 300, 500);
    Comp_FeedPanel& feed = *states.mainPage.feed;
    const int feedHeightBefore = feed.getHeight();

    // Every size differs from its first value, so a panel that keeps the old one fails.
    theSettings.displayPositionSize = 50;
    theSettings.displaySpeedSize = 44;
    theSettings.displaySpindleSize = 40;
    theSettings.displayJogSize = 60;
    column->ApplySizes();

    for (auto& container : positions.containers)
        for (auto& panel : container->panels)
            EXPECT_FLOAT_EQ(panel->valueLabel.getFont().getHeight(), 50.0f) << panel->axis;
    // A row is the font size plus 2: 50 gives 52 here, and 60 gives 62 for the jog panel.
    EXPECT_EQ(column->PositionRowHeight(), 52);
    Comp_PositionPanel& workX = *positions.containers[0]->panels[0];
    EXPECT_EQ(workX.getHeight(), 52);
    EXPECT_FLOAT_EQ(feed.valueLabel.getFont().getHeight(), 44.0f);
    EXPECT_FLOAT_EQ(states.mainPage.spindle->valueLabel.getFont().getHeight(), 40.0f);
    // 44 for the font and 35 for the rest with the controls shown; before it was 30 + 35 = 65,
    // hence the difference of 14.
    EXPECT_EQ(feed.getHeight(), 44 + 35);
    EXPECT_EQ(feed.getHeight() - feedHeightBefore, 14);
    // The spindle panel has to move down by the feed panel's growth, which shows that the page was
    // laid out again.
    EXPECT_EQ(states.mainPage.spindle->getY(), feed.getBottom());
    auto& jogPanel = dynamic_cast<Comp_JogPanel&>(column->JogPanel());
    EXPECT_FLOAT_EQ(jogPanel.valueLabel.getFont().getHeight(), 60.0f);
    EXPECT_EQ(column->JogPanelHeight(), 62);
}

} // namespace
