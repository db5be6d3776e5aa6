// The settings dialog: the page it opens on, what OK writes ("Keys.txt",
// the command table, the kinematics) and what Cancel and the close button
// leave alone, and its layout.
#include "SettingsUiFixture.h"

#include "kit/windows/MyDocumentWindow.h"
#include "settings/kinematics/KinematicsItem.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "settings_ui/pages/Form_Settings_UserInterfaceShortcuts.h"

using namespace settingsuitest;

namespace settings_dialog_test {

constexpr int kShortcutsRow = 6;

// The dialog in a modal settings window, as the main form shows it.
class OpenDialog {
public:
    OpenDialog(SettingsData& copy, Command& command)
    {
        dialog = new Form_Settings(&copy, SettingsPageList::GetPages(), &command);
        window = new MyDocumentWindow(dialog, false, true, 780, 600, false);
        window->setVisible(true);
        window->enterModalState(true, juce::ModalCallbackFunction::create([this](int r) { result = r; }), false);
        safeWindow = window;
    }
    ~OpenDialog()
    {
        if (safeWindow != nullptr)
            safeWindow->CloseWithResult(MyDocumentWindow::kClosed);
        korvtest::gui::DrainMessages();
    }
    bool IsOpen() const { return safeWindow != nullptr; }

    Form_Settings* dialog = nullptr;
    MyDocumentWindow* window = nullptr;
    juce::Component::SafePointer<MyDocumentWindow> safeWindow;
    int result = -1;
};

class SettingsDialog : public SettingsUiFixture {
protected:
    Form_Settings_UserInterfaceShortcuts& ShowShortcuts(Form_Settings& dialog)
    {
        dialog.ShowPage(kShortcutsRow);
        auto* page = dynamic_cast<Form_Settings_UserInterfaceShortcuts*>(dialog.GetCurrentPage());
        EXPECT_NE(page, nullptr);
        return *page;
    }
    // The edits of the golden file's case, made as the page's cells make them.
    void EditShortcuts(Form_Settings& dialog)
    {
        Form_Settings_UserInterfaceShortcuts& page = ShowShortcuts(dialog);
        const int start = RowOf(dialog, 230), home = RowOf(dialog, 1006), top = RowOf(dialog, 157),
                  jog7 = RowOf(dialog, 1152);
        ASSERT_GE(start, 0);
        ASSERT_GE(home, 0);
        page.KeyCaptured(start, juce::KeyPress(juce::KeyPress::F12Key));
        page.MdiTextEdited(start, "start");
        page.PinChosen(start, 0x101);
        page.KeyCaptured(home, juce::KeyPress('f', juce::ModifierKeys::ctrlModifier, 0)); // Find Comment has it
        page.MdiTextEdited(home, "home");
        page.MdiTextEdited(home, "ho\"me"); // refused: the file could not hold it
        page.ClearRow(top);
        page.PinChosen(jog7, -1); // "---"
        EXPECT_TRUE(dialog.GetShortcutRows()[static_cast<size_t>(home)].keyDuplicate);
    }
};

// A kind of its own, registered only while a test runs (other tests count
// the registered kinds), so that the test sees what OK and Cancel do.
struct TestKindStore : KinematicsItemStore<Kinematics_Trivial> {
    TestKindStore() : KinematicsItemStore<Kinematics_Trivial>(911, "DialogTestKind", "two values", {"p", "q"}) {}
};

} // namespace settings_dialog_test

using namespace settings_dialog_test;

TEST_F(SettingsDialog, ItOpensOnTheRememberedPageLimitedToTheList)
{
    KORV_REQUIRE_DISPLAY();
    const struct {
        int remembered, row;
        const char* path;
    } cases[] = {{57, 29, "Set/Motor Drivers"}, {-3, 0, "Set/General"}, {6, 6, "Set/User Interface:Shortcuts"}};
    for (const auto& c : cases) {
        theSettings.settingsPageNumber = c.remembered;
        Form_Settings dialog(&copy, SettingsPageList::GetPages(), command.get());
        EXPECT_EQ(theSettings.settingsPageNumber, c.row);
        EXPECT_EQ(copy.settingsPageNumber, c.row);
        ASSERT_NE(dialog.GetCurrentPage(), nullptr);
        EXPECT_EQ(dialog.GetCurrentPage()->getName(), c.path);
        EXPECT_EQ(dialog.GetPageList().getSelectedRow(), c.row);
    }
}

TEST_F(SettingsDialog, OkWritesTheKeysFileAndRebindsTheTable)
{
    KORV_REQUIRE_DISPLAY();
    OpenDialog open(copy, *command);
    EditShortcuts(*open.dialog);
    open.dialog->buttonClicked(&open.dialog->GetOkButton());
    korvtest::gui::DrainMessages();
    EXPECT_FALSE(open.IsOpen());
    EXPECT_EQ(open.result, MyDocumentWindow::kOk);

    // The golden file: the default bindings in id order (checked line by line
    // against the command layer's default table) with the edits above: F1 of
    // "View/Top View" gone, "Machine/Start" with F12, "start" and input 1,
    // "Machine/Home" with its text but without the duplicated Ctrl+F, the pin
    // of "Jog Axis A-" gone.
    const juce::File golden = korvtest::dataDir().getChildFile("settings_ui/Keys-after-ok.txt");
    ASSERT_TRUE(golden.existsAsFile());
    EXPECT_EQ(korvtest::readFile(Keys()), korvtest::readFile(golden));

    // The table took the same bindings.
    const CommandEntry* start = command->GetEntry(230);
    EXPECT_EQ(start->keyCode, 0x1007B);
    EXPECT_EQ(start->mdiText, "start");
    EXPECT_EQ(start->pin.load(), 0x101);
    EXPECT_EQ(command->FindCommandByKey(0x1007B), 230);
    const CommandEntry* home = command->GetEntry(1006);
    EXPECT_EQ(home->keyCode, 0); // the duplicated key alone was dropped
    EXPECT_EQ(home->mdiText, "home");
    EXPECT_EQ(command->FindCommandByKey(kCtrl + 'F'), 196);
    EXPECT_EQ(command->FindCommandByMdiLine("/HOME"), 1006);
    EXPECT_EQ(command->GetEntry(157)->keyCode, 0);
    EXPECT_EQ(command->GetEntry(1152)->pin.load(), 0);
}

TEST_F(SettingsDialog, CancelAndTheCloseButtonLeaveFileTableAndKinematics)
{
    KORV_REQUIRE_DISPLAY();
    TestKindStore kind;
    kind.SetParamValue(0, 1.25);
    const std::string keysBefore = korvtest::readFile(Keys());
    ASSERT_FALSE(keysBefore.empty());
    for (const bool viaCloseButton : {false, true}) {
        theSettings.settingsPageNumber = 0;
        {
            OpenDialog open(copy, *command);
            EditShortcuts(*open.dialog);
            open.dialog->SetKinematicsParams(911, {9, 9});
            open.dialog->ShowPage(5); // the Colors page: remembered though cancelled
            if (viaCloseButton)
                open.window->closeButtonPressed();
            else
                open.dialog->buttonClicked(&open.dialog->GetCancelButton());
            korvtest::gui::DrainMessages();
            EXPECT_FALSE(open.IsOpen());
            EXPECT_EQ(open.result, viaCloseButton ? MyDocumentWindow::kClosed : MyDocumentWindow::kCancel);
        }
        EXPECT_EQ(korvtest::readFile(Keys()), keysBefore);
        EXPECT_EQ(command->GetEntry(230)->keyCode, 0);
        EXPECT_EQ(command->FindCommandByKey(0x10070), 157); // F1 still bound
        EXPECT_EQ(kind.GetParamValue(0), 1.25);
        EXPECT_EQ(kind.GetParamValue(1), 0.0);
        EXPECT_EQ(theSettings.settingsPageNumber, 5);
    }
}

TEST_F(SettingsDialog, OkHandsTheKinematicsListsToTheRegistry)
{
    KORV_REQUIRE_DISPLAY();
    TestKindStore kind;
    kind.SetParamValue(0, 0);
    Form_Settings dialog(&copy, noPages, command.get());
    std::vector<double> values;
    dialog.GetKinematicsParams(911, values);
    EXPECT_EQ(values, (std::vector<double>{0, 0}));
    dialog.SetKinematicsParams(911, {3.5});
    EXPECT_EQ(kind.GetParamValue(0), 0.0);
    // No window around it: OK still writes and applies, and closes nothing.
    dialog.buttonClicked(&dialog.GetOkButton());
    EXPECT_EQ(kind.GetParamValue(0), 3.5);
    EXPECT_EQ(kind.GetParamValue(1), 0.0);
    EXPECT_EQ(dialog.GetResult(), MyDocumentWindow::kOk);
}

TEST_F(SettingsDialog, AKeysFileThatCannotBeWrittenIsReportedAndTheOldOneStays)
{
    KORV_REQUIRE_DISPLAY();
    CommandSetup setup;
    setup.profileFolder = profile.Folder();
    setup.sources.settings = &theSettings;
    setup.writeFile = [](const juce::File&, const std::string&, juce::String* error) {
        if (error != nullptr)
            *error = "disk full";
        return false;
    };
    const std::string keysBefore = korvtest::readFile(Keys());
    Command failing(std::move(setup));
    Form_Settings dialog(&copy, noPages, &failing);
    ShortcutRows::SetKey(dialog.GetShortcutRows(), RowOf(dialog, 230), 0x1007B);
    EXPECT_TRUE(dialog.Accept());
    EXPECT_TRUE(dialog.GetProblem().contains("Keys.txt could not be written (disk full)"));
    EXPECT_EQ(korvtest::readFile(Keys()), keysBefore);
    // The bindings still hold for this run.
    EXPECT_EQ(failing.FindCommandByKey(0x1007B), 230);
    korvtest::gui::DrainMessages();
    // The report is an alert window; close it.
    EXPECT_EQ(korvtest::gui::CloseAlertWindows(), 1);
}

TEST_F(SettingsDialog, TheListTheViewportAndTheButtons)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, SettingsPageList::GetPages(), command.get());
    dialog.setSize(780, 562);
    EXPECT_EQ(dialog.getNumRows(), 30);
    EXPECT_EQ(dialog.GetPageList().getBounds(), juce::Rectangle<int>(2, 2, 170, 562 - 4 - 35));
    EXPECT_EQ(dialog.GetViewport().getBounds(), juce::Rectangle<int>(175, 2, 780 - 4 - 173, 562 - 4 - 35));
    EXPECT_EQ(dialog.GetCancelButton().getBounds(), juce::Rectangle<int>(780 - 2 - 80 + 5, 562 - 2 - 35 + 5, 70, 25));
    EXPECT_EQ(dialog.GetOkButton().getBounds(), juce::Rectangle<int>(780 - 2 - 160 + 5, 562 - 2 - 35 + 5, 70, 25));
    ASSERT_NE(dialog.GetCurrentPage(), nullptr);
    EXPECT_EQ(dialog.GetCurrentPage()->getWidth(), dialog.GetViewport().getWidth() - 20);
    EXPECT_EQ(dialog.GetPageList().getRowHeight(), 22);
}

TEST_F(SettingsDialog, ADamagedKeysFileIsKeptAsideWhenOkWritesANewOne)
{
    KORV_REQUIRE_DISPLAY();
    const std::string damaged("Machine/Start=\x01\x02\x00garbage", 24);
    korvtest::writeFile(Keys(), damaged);
    CommandSetup setup;
    setup.profileFolder = profile.Folder();
    setup.sources.settings = &theSettings;
    Command reread(std::move(setup)); // reads the damaged file: the defaults are used
    Form_Settings dialog(&copy, noPages, &reread);
    EXPECT_EQ(dialog.GetShortcutRows()[static_cast<size_t>(RowOf(dialog, 157))].keyCode, 0x10070);
    ASSERT_TRUE(dialog.Accept());
    EXPECT_EQ(dialog.GetProblem(), "");
    const juce::File aside = profile.File("Keys.unreadable.txt");
    ASSERT_TRUE(aside.existsAsFile());
    EXPECT_EQ(korvtest::readFile(aside), damaged); // nothing of it is lost
    EXPECT_EQ(korvtest::readFile(Keys()).rfind("View/Top View=65648\r\n", 0), 0u);
}

TEST_F(SettingsDialog, ACopyWithValuesOutOfRangeOpensEveryBuiltPage)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = -9;
    copy.machineType = 123456789;
    copy.connectionPrimaryDevice = -1;
    copy.connectionPrimarySerial = -5;
    copy.connectionTypeUSB = 7;
    for (auto* field : {copy.description, copy.connectionPrimaryIdent})
        for (int i = 0; i < 260; ++i)
            field[i] = u'x'; // no terminator
    theSettings.settingsPageNumber = 0;
    Form_Settings dialog(&copy, SettingsPageList::GetPages(), command.get());
    dialog.setSize(780, 562);
    for (int row = 0; row < dialog.getNumRows(); ++row) {
        dialog.ShowPage(row);
        ASSERT_NE(dialog.GetCurrentPage(), nullptr) << row;
        EXPECT_GT(dialog.GetCurrentPage()->getHeight(), 0) << row;
    }
    dialog.ShowPage(0);
    auto* general = dialog.GetCurrentPage();
    ASSERT_NE(general, nullptr);
    EXPECT_EQ(general->GetUnitsText(), "mm");
    dialog.ShowPage(99); // outside the list: nothing changes
    EXPECT_EQ(dialog.GetCurrentRow(), 0);
}
