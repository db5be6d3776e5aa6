// The main window built in this process with the parts the program installs
// (all but the control socket): the preview loader, the operations with the
// machine scripts, the program dialogs.
#include "app/mainform/MainForm.h"
#include "app/shell/DefaultParts.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramParts.h"
#include "app/windows/Placeholder.h"
#include "app/windows/ShellParts.h"
#include "dialogs/transform/host/ShellDialogHost.h"
#include "view3d/loader/MainWindowPreview.h"
#include "commands/dispatch/Command.h"
#include "commands/text/TextActions.h"
#include "interpreter/LineList.h"
#include "panels/listing/Comp_GCode.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"
#include "view3d/loader/GCodeLoader.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

namespace {

class ProgramPartsFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.displayX = theSettings.displayY = theSettings.displayW = theSettings.displayH = 0;
        theSettings.connectionPrimaryDevice = 0; // the simulator
        ShellParts::Parts parts;
        ProgramParts::Install(parts);
        parts.makePreviewLoader = &MakeMainWindowPreview;
        ShellParts::InstallDefaultParts(parts);
        InstallProgramDialogs(parts);
        parts.makeTextChannel = nullptr; // no socket of this test process
        ShellParts::Get() = parts;
    }
    void TearDown() override
    {
        window.reset();
        korvtest::gui::DrainMessages();
        ShellParts::Get() = saved;
    }

    static juce::String DetailOf(juce::Component& component)
    {
        auto* placeholder = dynamic_cast<Placeholder*>(&component);
        if (placeholder == nullptr)
            return "(not a stand-in)";
        placeholder->RefreshDetail();
        return placeholder->GetDetail();
    }

    korvtest::ShellProfile profile;
    korvtest::LogCapture log;
    ShellParts::Parts saved = ShellParts::Get();
    std::unique_ptr<MainWindow> window;
};

} // namespace

TEST_F(ProgramPartsFixture, AnOpenedProgramIsPreviewedAndClosedAgain)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    GCode_Loader* loader = theGCodeLoader.load();
    ASSERT_NE(loader, nullptr);
    // The default M-code scripts were written when the command object was made.
    EXPECT_TRUE(profile.File("Scripts/M3.gcode").existsAsFile());

    const juce::File file = profile.File("part.gcode");
    file.replaceWithText("G21 G90\nG0 X0 Y0\nG1 X10 F600\nG1 Y5\nG1 X0\nG1 Y0\n");
    ASSERT_TRUE(ShellParts::Get().openOrImport);
    ShellParts::Get().openOrImport(file);
    EXPECT_EQ(theProgram.GetLineCount(), 6);
    ASSERT_TRUE(korvtest::gui::PumpUntil([loader] { return loader->IsLoaded(); }, 30000));
    // The loader's progress posts reach the status row and end at 0, which
    // lifts the busy overlay.
    MainForm* form = window->GetForm();
    ASSERT_TRUE(korvtest::gui::PumpUntil([form] { return form->GetProgress() == 0.0 && !form->IsBusy(); }));
    // The listing is the program listing and shows the program's rows.
    auto* listing = dynamic_cast<Comp_GCode*>(&window->GetListingComponent());
    ASSERT_NE(listing, nullptr);
    ASSERT_TRUE(korvtest::gui::PumpUntil([listing] { return listing->GetList().getModel()->getNumRows() == 6; }));
    const juce::String preview = DetailOf(window->GetViewComponent());
    EXPECT_TRUE(preview.startsWith("Preview: ")) << preview;
    EXPECT_TRUE(preview.contains(" of 6 lines, X 0 .. 10, Y 0 .. 5, Z 0 .. 0, path 30 mm")) << preview;

    // The close command empties the program and the preview.
    Command* command = theCommand.load();
    ASSERT_NE(command, nullptr);
    ASSERT_NE(command->GetPorts().operations, nullptr);
    command->GetPorts().operations->CloseProgram();
    EXPECT_EQ(theProgram.GetLineCount(), 0);
    ASSERT_TRUE(korvtest::gui::PumpUntil([loader] { return !loader->IsBusy() && !loader->IsLoaded(); }, 30000));
    ASSERT_TRUE(korvtest::gui::PumpUntil([listing] { return listing->GetList().getModel()->getNumRows() == 0; }));

    window.reset();
    EXPECT_EQ(theGCodeLoader.load(), nullptr);
}

TEST_F(ProgramPartsFixture, TextLinesBecomeTheProgram)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    ProgramParts::ShellTextPort port;
    port.LoadProgramLines("G0 X1\nG0 X2\n");
    EXPECT_EQ(theProgram.GetLineCount(), 2);
    port.SetMainWindowVisible(false);
    EXPECT_FALSE(window->isVisible());
    port.SetMainWindowVisible(true);
    EXPECT_TRUE(window->isVisible());
}

TEST_F(ProgramPartsFixture, AProgramDialogOpensOverTheShellAndClosesItsWindow)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    MainForm* form = window->GetForm();
    ASSERT_NE(form, nullptr);
    form->ShowProgramDialog(3);
    MyDocumentWindow* dialogWindow = form->GetProgramDialogWindow();
    ASSERT_NE(dialogWindow, nullptr);
    EXPECT_TRUE(dialogWindow->getName().startsWith("Korvander ")) << dialogWindow->getName();
    EXPECT_NE(dialogWindow->getName(), "Korvander Program dialog"); // the real dialog, not a stand-in
    EXPECT_TRUE(dialogWindow->isAlwaysOnTop());
    EXPECT_GT(dialogWindow->GetContent()->getWidth(), 0);
    // The dialog's own closing button ends its window through the function
    // the shell handed it.
    juce::Component::SafePointer<MyDocumentWindow> watched(dialogWindow);
    juce::TextButton* closeButton = nullptr;
    for (juce::Component* child : dialogWindow->GetContent()->getChildren())
        if (auto* button = dynamic_cast<juce::TextButton*>(child))
            if (button->getButtonText() == "Cancel" || button->getButtonText() == "Close")
                closeButton = button;
    ASSERT_NE(closeButton, nullptr);
    closeButton->triggerClick();
    ASSERT_TRUE(korvtest::gui::PumpUntil([&watched] { return watched == nullptr; }));
    EXPECT_EQ(form->GetProgramDialogWindow(), nullptr);
}
