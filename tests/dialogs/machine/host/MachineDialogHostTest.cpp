// The machine dialogs in the running program's parts: the log window and
// the network dialog the main form opens, the G-code opener every
// interpreter uses, and the target coordinates dialog of the "To ..."
// commands in its window.
#include "dialogs/machine/host/MachineDialogHost.h"

#include "kit/windows/MyDocumentWindow.h"
#include "parts/ShellParts.h"
#include "commands/scripts/ScriptPorts.h"
#include "dialogs/log/LogWindow.h"
#include "dialogs/machine/ControllerParamsDialog.h"
#include "dialogs/machine/CoordDialog.h"
#include "interpreter/Interp.h"
#include "interpreter/reader/DialogRequest.h"
#include "settings/SettingsData.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The opener and the coordinates port are process-wide, so the destructor takes back what the
// constructor installed. Without this a later test in the same process would still reach these
// dialogs.
struct Installed {
    Installed() { InstallMachineDialogs(parts); }
    ~Installed()
    {
        SetGCodeDialogOpener(nullptr);
        SetCoordDialogPort(nullptr);
    }
    ShellParts::Parts parts;
};

} // namespace

TEST(MachineDialogHost, TheMainFormGetsTheLogWindowAndTheNetworkDialog)
{
    Installed installed;
    ASSERT_TRUE(installed.parts.makeLog);
    // The single seed line must show up in the editor as "first" plus a line break.
    std::unique_ptr<juce::Component> log = installed.parts.makeLog(juce::StringArray{"first"}, {});
    auto* form = dynamic_cast<Form_Log*>(log.get());
    ASSERT_NE(nullptr, form);
    EXPECT_NE(nullptr, dynamic_cast<ShellParts::LogView*>(log.get()));
    EXPECT_EQ(juce::String("first\n"), form->GetEditor().getText());

    ASSERT_TRUE(installed.parts.makeControllerParameters);
    std::unique_ptr<juce::Component> network = installed.parts.makeControllerParameters();
    auto* parameters = dynamic_cast<Form_ControllerParams*>(network.get());
    ASSERT_NE(nullptr, parameters);
    EXPECT_FALSE(parameters->WasRead()); // no machine state in this process
    EXPECT_FALSE(parameters->GetOkButton().isEnabled());
    EXPECT_TRUE(GetGCodeDialogOpener() != nullptr);
}

TEST(MachineDialogHost, TheToCommandsDialogWritesTheInterpretersParametersAndReportsItsResult)
{
    Installed installed;
    CoordDialogPort* port = InstalledCoordDialogPort();
    ASSERT_NE(nullptr, port);
    // No result has arrived while this is -1, which is what the pump below waits on.
    int result = -1;
    port->Open("Korvander Move", "Move", {1, 2, 3, 4, 5, 6, 7, 8, 9}, [&](int r) { result = r; });
    Form_DlgCoord* dialog = nullptr;
    MyDocumentWindow* window = nullptr;
    // Open hands back no window, so the test searches the top-level windows. The loop stops at the
    // first one whose content is the dialog, which leaves window pointing at its owner.
    for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows() && dialog == nullptr; ++i)
        if ((window = dynamic_cast<MyDocumentWindow*>(juce::TopLevelWindow::getTopLevelWindow(i))) != nullptr)
            dialog = dynamic_cast<Form_DlgCoord*>(window->GetContent());
    ASSERT_NE(nullptr, dialog);
    EXPECT_EQ(juce::String("Korvander Move"), window->getName());
    EXPECT_TRUE(window->isAlwaysOnTop());
    EXPECT_EQ(3.0, dialog->Field(2).GetValue());
    // Overwriting Z with -1 first proves that the 3.0 read at the end was written by OK.
    theInterp.runtime.systemParams.Set("_coord_z_dlg", -1.0);
    dialog->GetOkButton().triggerClick();
    // triggerClick posts the click instead of running it at once, so messages must be pumped
    // before the callback can fire.
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return result != -1; }));
    EXPECT_EQ(2, result);
    EXPECT_EQ(3.0, theInterp.runtime.systemParams.Get("_coord_z_dlg"));
}
