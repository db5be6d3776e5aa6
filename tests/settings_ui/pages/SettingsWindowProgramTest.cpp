// The settings window in the program's own objects: the main form opens it
// over a copy, the General page edits the copy, and OK applies and saves it
// (the saved "Settings.settings" holds the change) while Cancel leaves the
// file as it was.
#include "app/mainform/MainForm.h"
#include "app/refresh/UIStateManager.h"
#include "app/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "hooks/MainFormHooks.h"
#include "settings/MySettings.h"
#include "settings/Password.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings_ui/apply/SettingsCommands.h"
#include "settings_ui/apply/ViewSettingsTarget.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/Form_Settings_General.h"
#include "settings_ui/pages/SettingsDialogParts.h"
#include "support/gui/GuiTestSupport.h"
#include "../../app/support/ShellProfile.h"

#include <gtest/gtest.h>

namespace settings_window_program_test {

struct NoView : ViewSettingsTarget {
    void SetRotationAndScale(const float[3], const float[3]) override {}
    void RequestSceneRebuild() override {}
    void RestartPositionTimer(int) override {}
};

void IgnoreLog(const juce::String&) {}

class SettingsWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        savedParts = ShellParts::Get();
        ShellParts::InstallSettingsParts(ShellParts::Get());
        ShellParts::InstallSettingsDialog(ShellParts::Get());
        settingsFile = profile.File("Settings.settings");
        store = std::make_unique<MySettings>(settingsFile, "Settings");
        theMySettings = store.get();
        LoadSettings();
        SetSettingText(theSettings.profilesFolder, profile.Folder().getParentDirectory().getFullPathName() + "/");
        SetSettingText(theSettings.profileName, "Test");
        SetSettingText(theSettings.description, "Mill one");
        theSettings.settingsPageNumber = 0;
        ASSERT_TRUE(SaveSettings());

        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        theCommand = command.get();
        form = std::make_unique<MainForm>(nullptr, command.get(), profile.Folder(), &view3d, &listing);
        theMainForm = form.get();
        manager = std::make_unique<UIStateManager>();
        manager->Start(theSettings.displayRefresh);
        theViewSettingsTarget = &view;
        MainFormHooks::SetPostLog(&IgnoreLog);
    }
    void TearDown() override
    {
        korvtest::gui::PumpUntil([] { return !SettingsCommands::IsBusy(); });
        MainFormHooks::SetPostLog(nullptr);
        theViewSettingsTarget = nullptr;
        manager.reset();
        theMainForm = nullptr;
        form.reset();
        theCommand = nullptr;
        command.reset();
        theMySettings = nullptr;
        store.reset();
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
        page->description.selectAll();
        page->description.insertTextAtCaret(description);
        korvtest::gui::DrainMessages();
        return dialog;
    }
    void Press(juce::Button& button)
    {
        button.triggerClick();
        korvtest::gui::DrainMessages();
        ASSERT_TRUE(korvtest::gui::PumpUntil([] { return !SettingsCommands::IsBusy(); }));
        korvtest::gui::DrainMessages();
    }
    juce::String FileText() const { return settingsFile.loadFileAsString(); }

    korvtest::ShellProfile profile;
    ShellParts::Parts savedParts;
    juce::File settingsFile;
    std::unique_ptr<MySettings> store;
    std::unique_ptr<Command> command;
    Placeholder view3d{"3D view"};
    Placeholder listing{"Program listing"};
    std::unique_ptr<MainForm> form;
    std::unique_ptr<UIStateManager> manager;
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
    EXPECT_EQ(form->GetSettingsWindow(), nullptr);
    EXPECT_EQ(GetSettingText(theSettings.description), "Lathe two");
    EXPECT_TRUE(FileText().contains("<description>Lathe two</description>"));
    EXPECT_TRUE(profile.File("Keys.txt").existsAsFile());
}

TEST_F(SettingsWindow, CancelKeepsTheOldValue)
{
    KORV_REQUIRE_DISPLAY();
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
    const juce::String stored = GetSettingText(theSettings.password);
    EXPECT_TRUE(MatchesPasswordVerifier(stored, "letmein"));
    EXPECT_FALSE(FileText().contains("letmein"));
    EXPECT_TRUE(FileText().contains(stored));
    EXPECT_EQ(theSettings.passwordEntered, 0); // asked for at the next opening
}
