// The settings window in the program's own objects: the main form opens it
// over a copy, the General page edits the copy, and OK applies and saves it
// (the saved "Settings.settings" holds the change) while Cancel leaves the
// file as it was.
#include "app/mainform/MainForm.h"
#include "app/refresh/UIStateManager.h"
#include "kit/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "hooks/MainFormHooks.h"
#include "settings/MySettings.h"
#include "settings/Password.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "app/apply/SettingsCommands.h"
#include "parts/rules/ViewSettingsTarget.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/Form_Settings_General.h"
#include "settings_ui/pages/SettingsDialogParts.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ProgramFormRig.h"

#include <gtest/gtest.h>

namespace settings_window_program_test {

// Drives the settings window through the main form, from opening it to the saved file. The fixture
// installs the settings parts, starts the program rig with a known description and silences the
// log. The tests then open the window, edit the General page, press a button and compare
// theSettings, the file text and whether the window is still there. The parts and the log hook are
// program-wide, so tear-down has to put them back.
struct NoView : ViewSettingsTarget {
    void SetRotationAndScale(const float[3], const float[3]) override {}
    void RequestSceneRebuild() override {}
    void RestartPositionTimer(int) override {}
};

void IgnoreLog(const juce::String&) {}

class SettingsWindow : public ::testing::Test, protected settingstest::ProgramFormRig {
protected:
    void SetUp() override
    {
        // Copied before the two installs change the shared parts; taken any later, the copy would
        // carry the installed parts over into the next test.
        savedParts = ShellParts::Get();
        ShellParts::InstallSettingsParts(ShellParts::Get());
        ShellParts::InstallSettingsDialog(ShellParts::Get());
        ASSERT_TRUE(Start(view, [](SettingsData& s) {
            SetSettingText(s.description, "Mill one");
            // OpenAndEdit expects the General page to be the current one, and this page number is
            // what the window opens on.
            s.settingsPageNumber = 0;
        }));
        MainFormHooks::SetPostLog(&IgnoreLog);
    }
    void TearDown() override
    {
        // The program stops first, while the log hook and the parts it runs with are still in
        // place; only then are they reset.
        Stop();
        MainFormHooks::SetPostLog(nullptr);
        ShellParts::Get() = savedParts;
        korvtest::gui::DrainMessages();
    }

    // Opens the window on the General page and types a new description.
    Form_Settings* OpenAndEdit(const juce::String& description)
    {
        form->ShowSettings();
        MyDocumentWindow* window = form->GetSettingsWindow();
        if (window == nullptr)
            return nullptr;
        auto* dialog = dynamic_cast<Form_Settings*>(window->GetContent());
        if (dialog == nullptr)
            return nullptr;
        auto* page = dynamic_cast<Form_Settings_General*>(dialog->GetCurrentPage());
        if (page == nullptr)
            return nullptr;
        // Selecting everything makes the insertion replace "Mill one" instead of adding to it.
        page->description.selectAll();
        page->description.insertTextAtCaret(description);
        korvtest::gui::DrainMessages();
        return dialog;
    }
    void Press(juce::Button& button)
    {
        // triggerClick only posts the click, so the messages must be drained before the button's
        // handler has run. The handler may start settings work that goes on afterwards, hence the
        // wait for IsBusy to turn false and a second drain for what that work posted. A timeout
        // here ends Press, not the calling test.
        button.triggerClick();
        korvtest::gui::DrainMessages();
        ASSERT_TRUE(korvtest::gui::PumpUntil([] { return !SettingsCommands::IsBusy(); }));
        korvtest::gui::DrainMessages();
    }
    ShellParts::Parts savedParts;
    // A member, so that it outlives the Stop call in TearDown; the rig is started with it.
    NoView view;
};

} // namespace settings_window_program_test

using namespace settings_window_program_test;

TEST_F(SettingsWindow, OkSavesTheChangedValue)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings* dialog = OpenAndEdit("Lathe two");
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(GetSettingText(theSettings.description), "Mill one"); // only the copy changed so far
    Press(dialog->GetOkButton());
    // The window is gone after the press, so the dialog pointer must not be used from here on.
    EXPECT_EQ(form->GetSettingsWindow(), nullptr);
    EXPECT_EQ(GetSettingText(theSettings.description), "Lathe two");
    EXPECT_TRUE(FileText().contains("<description>Lathe two</description>"));
    EXPECT_TRUE(profile.File("Keys.txt").existsAsFile());
}

TEST_F(SettingsWindow, CancelKeepsTheOldValue)
{
    KORV_REQUIRE_DISPLAY();
    // The whole file text is kept, so that the last check catches a rewrite of any setting, not
    // just of the description.
    const juce::String before = FileText();
    Form_Settings* dialog = OpenAndEdit("Lathe two");
    ASSERT_NE(dialog, nullptr);
    Press(dialog->GetCancelButton());
    EXPECT_EQ(form->GetSettingsWindow(), nullptr);
    EXPECT_EQ(GetSettingText(theSettings.description), "Mill one");
    EXPECT_TRUE(FileText().contains("<description>Mill one</description>"));
    EXPECT_EQ(FileText(), before);
}

TEST_F(SettingsWindow, APasswordTypedAndConfirmedIsSavedAsItsVerifier)
{
    KORV_REQUIRE_DISPLAY();
    form->ShowSettings();
    auto* dialog = dynamic_cast<Form_Settings*>(form->GetSettingsWindow()->GetContent());
    ASSERT_NE(dialog, nullptr);
    auto* page = dynamic_cast<Form_Settings_General*>(dialog->GetCurrentPage());
    ASSERT_NE(page, nullptr);
    page->password.insertTextAtCaret("letmein");
    korvtest::gui::DrainMessages();
    Press(dialog->GetOkButton());
    // The stored text is a verifier: it matches "letmein" when checked but does not contain it,
    // which is why the file must hold the verifier and nowhere the typed word.
    const juce::String stored = GetSettingText(theSettings.password);
    EXPECT_TRUE(MatchesPasswordVerifier(stored, "letmein"));
    EXPECT_FALSE(FileText().contains("letmein"));
    EXPECT_TRUE(FileText().contains(stored));
    EXPECT_EQ(theSettings.passwordEntered, 0); // asked for at the next opening
}
