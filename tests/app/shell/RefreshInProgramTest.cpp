// The interface tick, the status row and the settings window's busy state in
// the whole main window, as the program installs its parts, on the
// simulated controller.
#include "app/mainform/MainForm.h"
#include "app/refresh/UIStateManager.h"
#include "app/refresh/WorkerMessageHandlers.h"
#include "app/refresh/rules/StatusRefresh.h"
#include "app/shell/Entry.h"
#include "app/shell/MainWindow.h"
#include "commands/dispatch/Command.h"
#include "interpreter/machine/MachineState.h"
#include "settings/SettingsData.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

namespace refresh_program_test {

// The shell's parts are shared by the whole process, so the fixture swaps them for the program's
// own in SetUp and gives the earlier ones back in TearDown. Each test builds its own MainWindow
// after that.
class RefreshInProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.displayX = theSettings.displayY = theSettings.displayW = theSettings.displayH = 0;
        theSettings.displayState = 0;
        theSettings.connectionPrimaryDevice = 0; // the simulator
        // The first test expects this same number back from the timer's interval.
        theSettings.displayRefresh = 50;
        ShellParts::InstallProgramParts(ShellParts::Get());
    }
    void TearDown() override
    {
        // The window goes first, while the handlers and parts it was built with are still in
        // place; the messages left over are drained last.
        window.reset();
        UninstallWorkerMessageHandlers();
        ShellParts::Get() = saved;
        korvtest::gui::DrainMessages();
    }

    korvtest::ShellProfile profile;
    // Copied when the fixture is built, which is before SetUp installs the program's parts.
    ShellParts::Parts saved = ShellParts::Get();
    korvtest::LogCapture log;
    std::unique_ptr<MainWindow> window;
};

} // namespace refresh_program_test

using refresh_program_test::RefreshInProgram;

TEST_F(RefreshInProgram, TheTickRunsAndTheLampShowsTheSimulator)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    ASSERT_NE(theUIStateManager, nullptr);
    EXPECT_TRUE(theUIStateManager->isTimerRunning());
    EXPECT_EQ(theUIStateManager->getTimerInterval(), 50);
    MainForm* form = window->GetForm();
    ASSERT_TRUE(theMachineState.load()->isinit);
    // Callbacks of the interface need the message thread, which the test occupies, so messages are
    // pumped until the colour has changed.
    EXPECT_TRUE(korvtest::gui::PumpUntil(
        [form] { return form->GetLamp().GetColour().getARGB() == StatusRow::kLampConnected; }, 20000));
    // The start-up checks recorded the computer.
    EXPECT_TRUE(GetSettingText(theSettings.os).endsWith(" (64 bit)"));
    EXPECT_GT(theSettings.mem, 1);
}

TEST_F(RefreshInProgram, WhileTheSettingsWindowIsOpenNothingStarts)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    Command* command = theCommand.load();
    // The port is what the commands themselves ask about the window.
    MainWindowPort* port = command->GetPorts().window;
    ASSERT_NE(port, nullptr);
    EXPECT_FALSE(port->IsBusy());
    window->GetForm()->ShowSettings();
    ASSERT_NE(window->GetForm()->GetSettingsWindow(), nullptr);
    EXPECT_TRUE(port->IsBusy());
    // Brings the enabled flags up to date by hand, so the loop does not depend on a tick.
    command->UpdateStates(0, 0);
    for (int id : {230, 1146, 882, 1022})
        EXPECT_FALSE(command->GetEntry(id)->enabled.load()) << id;
    window->GetForm()->GetSettingsWindow()->CloseWithResult(MyDocumentWindow::kCancel);
    korvtest::gui::DrainMessages();
    EXPECT_FALSE(port->IsBusy());
}
