// The main window built in this process with the parts the program installs
// (all but the control socket): the preview loader, the operations object
// with the machine scripts, the program dialogs, the refresh and the
// settings apply.
#include "app/mainform/MainForm.h"
#include "app/refresh/WorkerMessageHandlers.h"
#include "app/shell/DefaultParts.h"
#include "app/shell/Entry.h"
#include "app/shell/MainWindow.h"
#include "app/shell/ProgramParts.h"
#include "parts/ShellParts.h"
#include "dialogs/transform/host/ShellDialogHost.h"
#include "view3d/loader/MainWindowPreview.h"
#include "commands/dispatch/Command.h"
#include "commands/files/ProgramFiles.h"
#include "commands/table/CommandIds.h"
#include "commands/machine/MachineSide.h"
#include "commands/operations/gui/ProgramOperationsGui.h"
#include "settings/SettingsIO.h"
#include "app/apply/SettingsCommands.h"
#include "commands/text/TextActions.h"
#include "hooks/MainFormHooks.h"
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
        ShellParts::InstallProgramParts(parts);
        parts.makeTextChannel = nullptr; // no socket of this test process
        ShellParts::Get() = parts;
    }
    void TearDown() override
    {
        window.reset();
        UninstallWorkerMessageHandlers();
        korvtest::gui::DrainMessages();
        ShellParts::Get() = saved;
    }

    // The texts of the File menu's recent rows, in order.
    static juce::StringArray RecentRows()
    {
        juce::StringArray rows;
        CollectRecentRows(ShellParts::Get().buildMenu(0), rows);
        return rows;
    }
    static void CollectRecentRows(const juce::PopupMenu& menu, juce::StringArray& rows)
    {
        for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.subMenu != nullptr)
                CollectRecentRows(*item.subMenu, rows);
            else if (CommandId::kRecentFiles.Contains(item.itemID))
                rows.add(item.text);
        }
    }
    static bool MachineReady()
    {
        return korvtest::gui::PumpUntil([] { return TheMachineSide().IsFirmwareAccepted(); }, 20000);
    }

    korvtest::ShellProfile profile;
    korvtest::LogCapture log;
    ShellParts::Parts saved = ShellParts::Get();
    std::unique_ptr<MainWindow> window;
};

// A file's read, which runs off the message thread, has been taken in.
bool Opened()
{
    return korvtest::gui::PumpUntil([] { return TheProgramFiles() != nullptr && !TheProgramFiles()->IsOpening(); },
                                    30000);
}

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
    ASSERT_TRUE(Opened());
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
    // What the preview published, which the 3D view draws.
    const ToolpathFigures& figures = loader->Snapshot()->Figures();
    EXPECT_EQ(figures.linesExecuted, 6);
    EXPECT_DOUBLE_EQ(figures.maxAll.GetAxis(0), 10.0);
    EXPECT_DOUBLE_EQ(figures.maxAll.GetAxis(1), 5.0);
    EXPECT_DOUBLE_EQ(figures.minAll.GetAxis(0), 0.0);
    EXPECT_NEAR(figures.totalLength, 30.0, 1e-9);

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
    // The break at the end gives one more, empty, line.
    EXPECT_EQ(theProgram.GetLineCount(), 3);
    EXPECT_EQ(theSourceFilePath.Get(), juce::String());
    // The protocol's "open" goes by the file's kind through the files part.
    const juce::File file = profile.File("odd name $(x).nc");
    file.replaceWithText("G0 X5\n");
    port.OpenOrImport(file.getFullPathName());
    ASSERT_TRUE(Opened());
    EXPECT_EQ(theSourceFilePath.Get(), file.getFullPathName());
    EXPECT_EQ(theProgram.GetLineCount(), 1);
    // The protocol's "gcode" with a line longer than the interpreter reads is
    // refused whole, never cut; the open program stays.
    port.LoadProgramLines("G0 X1\n(" + juce::String::repeatedString("x", 600) + ")\n");
    EXPECT_EQ(theSourceFilePath.Get(), file.getFullPathName());
    EXPECT_EQ(theProgram.GetLineCount(), 1);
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
    EXPECT_FALSE(dialogWindow->isAlwaysOnTop()); // only the tool table stays on top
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

// The network parameters window is modal but neither stays above the other
// windows nor is placed as a dialog; closing it runs the opener's callback.
TEST_F(ProgramPartsFixture, TheControllerParametersWindowIsModalNotOnTopAndReportsItsClosing)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    MainForm* form = window->GetForm();
    ASSERT_NE(form, nullptr);
    bool closed = false;
    form->ShowControllerParameters([&closed] { closed = true; });
    MyDocumentWindow* parameters = form->GetControllerWindow();
    ASSERT_NE(parameters, nullptr);
    EXPECT_FALSE(parameters->isAlwaysOnTop());
    EXPECT_TRUE(parameters->isCurrentlyModal());
    form->ShowControllerParameters([] {}); // a second request opens nothing
    EXPECT_EQ(form->GetControllerWindow(), parameters);
    parameters->CloseWithResult(1);
    ASSERT_TRUE(korvtest::gui::PumpUntil([&closed] { return closed; }));
    EXPECT_EQ(form->GetControllerWindow(), nullptr);
}

TEST_F(ProgramPartsFixture, ALoadedFileReachesTheRecentRowsAndStartRunsItOnTheSimulator)
{
    KORV_REQUIRE_DISPLAY();
    theRecentFiles.clear();
    window = std::make_unique<MainWindow>();
    GCode_Loader* loader = theGCodeLoader.load();
    ASSERT_NE(loader, nullptr);
    ProgramOperations* operations = TheProgramOperations();
    ASSERT_NE(operations, nullptr);
    ASSERT_EQ(TheProgramFiles(), &operations->Files());
    Command* command = theCommand.load();
    ASSERT_EQ(command->GetPorts().operations, operations); // the one operations object of the program

    // A path with spaces and over 300 characters stays whole.
    juce::File folder = profile.Folder();
    for (int i = 0; i < 8; ++i)
        folder = folder.getChildFile("a folder with a long name number " + juce::String(i) + " of eight");
    ASSERT_TRUE(folder.createDirectory());
    const juce::File file = folder.getChildFile("part one.nc");
    ASSERT_GT(file.getFullPathName().length(), 300);
    file.replaceWithText("G21 G91\nG1 X2 F6000\nG90\nM30\n");
    ShellParts::Get().openOrImport(file);
    ASSERT_TRUE(korvtest::gui::PumpUntil([loader] { return loader->IsLoaded(); }, 30000));
    // The main form's "program loaded" put it at the front of the list and
    // named the first recent row after it.
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return theRecentFiles.size() == 1; }));
    EXPECT_EQ(theRecentFiles[0], file.getFullPathName());
    EXPECT_EQ(RecentRows(), juce::StringArray(file.getFullPathName()));

    // Start runs the previewed program on the simulator, and its end is the
    // operations' run completion.
    ASSERT_TRUE(MachineReady());
    command->UpdateStates(0, 0);
    ASSERT_TRUE(command->GetEntry(230)->enabled.load());
    const int before = operations->Starts().GetAfterRunsDone();
    command->Execute(230);
    ASSERT_TRUE(korvtest::gui::PumpUntil(
        [&] { return operations->Starts().GetAfterRunsDone() > before && !IsMachineRunning(); }, 60000));
    EXPECT_EQ(0, operations->Starts().GetRestarts());

    // An import that finished names its source the same way.
    const juce::String drawing = folder.getChildFile("drawing.dxf").getFullPathName();
    theSourceFilePath.Set(drawing);
    HandleWorkerState(WorkerMessages::kImportFinished, {});
    EXPECT_EQ(RecentRows(), (juce::StringArray{drawing, file.getFullPathName()}));
    ASSERT_TRUE(korvtest::gui::PumpUntil([loader] { return !loader->IsBusy(); }, 30000));
    theRecentFiles.clear();
}

TEST_F(ProgramPartsFixture, ASettingsApplyCutsTheRecentListAndRenamesItsRows)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.fileRecentSize = 30;
    theRecentFiles.clear();
    window = std::make_unique<MainWindow>();
    ProgramFiles* files = TheProgramFiles();
    ASSERT_NE(files, nullptr);
    for (const char* name : {"/m/c.nc", "/m/b.nc", "/m/a.nc"})
        files->AddRecentFile(name);
    EXPECT_EQ(RecentRows(), (juce::StringArray{"/m/a.nc", "/m/b.nc", "/m/c.nc"}));

    // The list changed elsewhere (a settings import brings its own): the
    // apply names the rows after it, cut to the new size.
    theRecentFiles = {"/n/x.nc", "/n/y.nc", "/n/z.nc"};
    SettingsData copy = theSettings;
    copy.fileRecentSize = 2;
    bool applied = false;
    SettingsCommands::Applier().ApplyDialogResult(2, copy, [&applied] { applied = true; });
    ASSERT_TRUE(korvtest::gui::PumpUntil([&applied] { return applied; }, 20000));
    EXPECT_EQ(theRecentFiles, (juce::StringArray{"/n/x.nc", "/n/y.nc"}));
    EXPECT_EQ(RecentRows(), (juce::StringArray{"/n/x.nc", "/n/y.nc"}));
    theRecentFiles.clear();
}

TEST_F(ProgramPartsFixture, EveryProgramDialogButThePointPairsMakesTheMachineBusyAndOnlyTheToolTableStaysOnTop)
{
    KORV_REQUIRE_DISPLAY();
    // The shift .. mirror dialogs float beside the main window.
    theSettings.displayDialogOptionModal = 0;
    window = std::make_unique<MainWindow>();
    MainForm* form = window->GetForm();
    Command* command = theCommand.load();
    MainWindowPort* port = command->GetPorts().window;
    ASSERT_NE(port, nullptr);
    ASSERT_TRUE(MachineReady());
    struct Case {
        int kind;
        bool busy;
    };
    // 0 matrix, 1 shift, 2 scale, 3 rotate, 4 mirror (floating by the
    // setting), 5 point pairs (never modal: the machine jogs to the points),
    // 6 warp and 7 tool table (always modal).
    for (const Case c : {Case{0, true}, Case{1, true}, Case{2, true}, Case{3, true}, Case{4, true}, Case{5, false},
                         Case{6, true}, Case{7, true}}) {
        form->ShowProgramDialog(c.kind);
        MyDocumentWindow* dialogWindow = form->GetProgramDialogWindow();
        ASSERT_NE(dialogWindow, nullptr) << c.kind;
        EXPECT_EQ(dialogWindow->isAlwaysOnTop(), c.kind == 7) << c.kind;
        EXPECT_EQ(port->IsBusy(), c.busy) << c.kind;
        EXPECT_TRUE(port->IsProgramDialogOpen()) << c.kind;
        command->UpdateStates(0, 0);
        // Jogging only while the point-pair dialog collects positions; the
        // scripts wait for every dialog.
        EXPECT_EQ(command->GetEntry(1146)->enabled.load(), !c.busy) << c.kind;
        EXPECT_EQ(command->GetEntry(1022)->enabled.load(), !c.busy) << c.kind;
        juce::Component::SafePointer<MyDocumentWindow> watched(dialogWindow);
        dialogWindow->CloseWithResult(MyDocumentWindow::kCancel);
        ASSERT_TRUE(korvtest::gui::PumpUntil([&watched] { return watched == nullptr; })) << c.kind;
        EXPECT_FALSE(port->IsBusy()) << c.kind;
        EXPECT_FALSE(port->IsProgramDialogOpen()) << c.kind;
    }
}
