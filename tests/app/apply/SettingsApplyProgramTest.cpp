// The settings apply, import, export and language switch in the program's
// own objects: a real main form, interface tick, settings store and
// translator, over a temporary profile; the 3D view is a recording double.
#include "hooks/MainFormHooks.h"
#include "kit/look/rules/LookMetrics.h"
#include "kit/look/rules/LookSettings.h"
#include "app/mainform/MainForm.h"
#include "app/refresh/UIStateManager.h"
#include "kit/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/MySettings.h"
#include "settings/Password.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings/Translator.h"
#include "app/apply/SettingsCommands.h"
#include "parts/rules/ViewSettingsTarget.h"
#include "settings_ui/apply/rules/SettingsChanges.h"
#include "support/gui/GuiTestSupport.h"
#include "settings_ui/support/ProgramFormRig.h"

#include "settings/SettingsKeys.h"

#include <gtest/gtest.h>

namespace settings_apply_test {

// Keeps the last values it was given and counts the rebuild requests. A new fixture, and so a new
// view, is made for each test, so a zero left in a field means the call has not come.
struct FakeView : ViewSettingsTarget {
    int rebuilds = 0;
    int timer = 0;
    float rotation[3]{}, scale[3]{};
    void SetRotationAndScale(const float r[3], const float s[3]) override
    {
        for (int i = 0; i < 3; ++i) {
            rotation[i] = r[i];
            scale[i] = s[i];
        }
    }
    void RequestSceneRebuild() override { ++rebuilds; }
    void RestartPositionTimer(int ms) override { timer = ms; }
};

// Log and Alert are installed as plain functions and can't reach the fixture, so their lines go to
// function statics. These outlive a test, which is why SetUp clears them.
juce::StringArray& Logged()
{
    static juce::StringArray lines;
    return lines;
}
void Log(const juce::String& text) { Logged().add(text); }
juce::StringArray& Alerts()
{
    static juce::StringArray alerts;
    return alerts;
}
// Title and text are joined with "|" so that one string check covers both, as in "Import
// Settings|Some values of ...". No window opens, and the closed callback is not called.
void Alert(int, const juce::String& title, const juce::String& text, MainFormHooks::AlertClosedFn)
{
    Alerts().add(title + "|" + text);
}

class ProgramSettings : public ::testing::Test, protected settingstest::ProgramFormRig {
protected:
    void SetUp() override
    {
        // The copy has to be taken before the settings parts are installed. TearDown puts the
        // whole record back, which also undoes a part that a test replaced, such as applySettings.
        savedParts = ShellParts::Get();
        ShellParts::InstallSettingsParts(ShellParts::Get());
        // If the start fails, the assertion leaves SetUp here: the hooks below are not installed
        // and the test body is skipped, but TearDown still runs.
        ASSERT_TRUE(Start(view, [](SettingsData& s) {
            s.displayMenuDlgSize = 20;
            s.displayToolbarButtons = 1;
        }));
        // The lists are emptied and the hooks set after the start, so a test counts only what is
        // logged or shown from here on.
        Logged().clear();
        Alerts().clear();
        MainFormHooks::SetPostLog(&Log);
        MainFormHooks::SetShowAlert(&Alert);
    }
    void TearDown() override
    {
        // The program stops while the hooks are still set, so what it logs on the way down still
        // reaches the lists.
        Stop();
        MainFormHooks::SetShowAlert(nullptr);
        MainFormHooks::SetPostLog(nullptr);
        // The port is shared by all tests and may still hold a test's own chooser, which would
        // otherwise answer the next test's export.
        SettingsCommands::TransferPort().chooseExportFile = nullptr;
        ShellParts::Get() = savedParts;
        // Last, so that messages left by the stop are delivered now and not in the middle of the
        // next test.
        korvtest::gui::DrainMessages();
    }

    // The settings window opened and closed with OK over a changed copy.
    void ApplyThroughTheWindow(const std::function<void(SettingsData&)>& change)
    {
        form->ShowSettings();
        MyDocumentWindow* window = form->GetSettingsWindow();
        ASSERT_NE(window, nullptr);
        // The window edits the copy; here the live record plays the copy's
        // part as the test changes it, then goes back.
        SettingsData edited = theSettings;
        // Only the local copy changes. theSettings keeps its old values until the applier runs, so
        // a new value seen there later has come through the apply.
        change(edited);
        // This must be in place before the window closes with OK. The record passed in is ignored
        // and the test's copy, captured by value, is applied instead, so the lambda stays valid
        // after this method returns. It remains installed until TearDown.
        ShellParts::Get().applySettings = [edited](int result, SettingsData&) {
            SettingsCommands::Applier().ApplyDialogResult(result, edited);
        };
        window->CloseWithResult(MyDocumentWindow::kOk);
        // The apply may go on after the close call returns, so the method waits for it to end and
        // then delivers what is still queued. The tests can check the results directly afterwards.
        ASSERT_TRUE(korvtest::gui::PumpUntil([] { return !SettingsCommands::IsBusy(); }));
        korvtest::gui::DrainMessages();
    }

    ShellParts::Parts savedParts;
    // Members are destroyed before the ProgramFormRig base, so the rig has to be stopped in
    // TearDown, while the view it was started with still exists.
    FakeView view;
};

} // namespace settings_apply_test

using namespace settings_apply_test;

TEST_F(ProgramSettings, ARefreshPeriodChangeRestartsTheTimerWithoutASceneRebuild)
{
    KORV_REQUIRE_DISPLAY();
    ApplyThroughTheWindow([](SettingsData& s) { s.displayRefresh = 400; });
    EXPECT_EQ(theSettings.displayRefresh, 400);
    EXPECT_EQ(manager->getTimerInterval(), 400);
    EXPECT_EQ(view.rebuilds, 0);
    // The 3D period itself did not change, yet its timer is restarted too: the recorded value has
    // moved from 0 to the period in the settings.
    EXPECT_EQ(view.timer, theSettings.display3DRefresh);
    EXPECT_TRUE(FileText().contains("<displayRefresh>400</displayRefresh>"));
    EXPECT_EQ(form->GetSettingsWindow(), nullptr);
}

TEST_F(ProgramSettings, AKinematicsChangeRebuildsAndAnUnknownOneFallsBackToTheFirst)
{
    KORV_REQUIRE_DISPLAY();
    // Kept for the comparison below: the index alone would not show that the apply put a new
    // kinematics in place.
    const KinematicsRef before = AcquireKinematics();
    ApplyThroughTheWindow([](SettingsData& s) { s.motionKinematics = 999; });
    EXPECT_EQ(view.rebuilds, 1);
    const KinematicsRef after = AcquireKinematics();
    ASSERT_NE(after, nullptr);
    EXPECT_EQ(after->GetIdx(), 1);
    EXPECT_NE(after, before);
    // StringArray::contains compares whole lines, so the logged text must match exactly, with both
    // the refused number 999 and the 1 used instead.
    EXPECT_TRUE(Logged().contains("Kinematics 999 is not known: kinematics 1 is used."));
}

TEST_F(ProgramSettings, TheCameraOfTheSettingsGoesToTheView)
{
    KORV_REQUIRE_DISPLAY();
    ApplyThroughTheWindow([](SettingsData& s) {
        // 0.5 and -1 are exact in both double and float, so the checks below can use plain
        // equality after the conversion. Element 2 is Z and element 0 is X.
        s.displayCameraRotationZ = 0.5;
        s.displayCameraScaleX = -1;
    });
    EXPECT_EQ(view.rotation[2], 0.5f);
    EXPECT_EQ(view.scale[0], -1.0f);
    EXPECT_EQ(view.rebuilds, 1);
}

TEST_F(ProgramSettings, CancelLeavesEverything)
{
    KORV_REQUIRE_DISPLAY();
    // Read before the window opens, so that a write made by opening it would be noticed as well as
    // one made by Cancel.
    const juce::String text = FileText();
    form->ShowSettings();
    ASSERT_NE(form->GetSettingsWindow(), nullptr);
    // While the window is open no input command may run.
    EXPECT_FALSE(MakeProgramTickSources()->InputCommandsAllowed());
    form->GetSettingsWindow()->CloseWithResult(MyDocumentWindow::kCancel);
    korvtest::gui::DrainMessages();
    EXPECT_EQ(FileText(), text);
    EXPECT_EQ(manager->getTimerInterval(), theSettings.displayRefresh);
    // Still the initial 0: RestartPositionTimer has not been called at all, whereas an OK with a
    // changed refresh period calls it.
    EXPECT_EQ(view.timer, 0);
}

TEST_F(ProgramSettings, ExportAndImportRoundTrip)
{
    KORV_REQUIRE_DISPLAY();
    // The chosen name has no extension and the export adds ".settings", so "mill" is looked for as
    // "mill.settings" below.
    const juce::File exported = profile.Folder().getSiblingFile("mill");
    SettingsCommands::TransferPort().chooseExportFile = [exported] { return exported.getFullPathName(); };
    theSettings.displayRefresh = 321;
    SetSettingText(theSettings.description, "Mill one");
    SettingsCommands::ExportSettings();
    const juce::File written = exported.withFileExtension(".settings");
    ASSERT_TRUE(written.existsAsFile());
    EXPECT_TRUE(written.loadFileAsString().contains("<displayRefresh>321</displayRefresh>"));

    // Both the record and the profile's file now hold 999, so the 321 found after the import can
    // only come from the exported file.
    theSettings.displayRefresh = 999;
    SetSettingText(theSettings.description, "changed");
    ASSERT_TRUE(SaveSettings());
    bool done = false;
    // With false the import is a lasting one: noSave stays 0 and the profile's file takes the
    // imported values. The callback reports the end, and the test pumps messages until then.
    SettingsCommands::ImportSettings(written.getFullPathName(), false, [&] { done = true; });
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return done; }));
    EXPECT_EQ(theSettings.displayRefresh, 321);
    EXPECT_EQ(GetSettingText(theSettings.description), "Mill one");
    EXPECT_EQ(theSettings.noSave, 0);
    EXPECT_TRUE(FileText().contains("<displayRefresh>321</displayRefresh>"));
    EXPECT_EQ(manager->getTimerInterval(), 321);
}

TEST_F(ProgramSettings, ATemporaryImportNeverWritesTheProfileEvenAtQuit)
{
    KORV_REQUIRE_DISPLAY();
    juce::TemporaryFile other(".settings");
    {
        // Sets up two files that differ: the other file is written with 222, then the profile is
        // saved again with 150. After the import, 222 in the record and 150 still in the profile's
        // file show that nothing was written back.
        theSettings.displayRefresh = 222;
        ASSERT_TRUE(SaveSettings());
        ASSERT_TRUE(theMySettings->SaveXml(other.getFile()));
        theSettings.displayRefresh = 150;
        ASSERT_TRUE(SaveSettings());
    }
    const juce::String before = FileText();
    // As a file opened by name (File/Open, a drop, the socket's "open").
    ShellParts::Get().openOrImport(other.getFile());
    // Opening by name takes no callback, so the end of the import is seen from IsBusy.
    ASSERT_TRUE(korvtest::gui::PumpUntil([] { return !SettingsCommands::IsBusy(); }));
    EXPECT_EQ(theSettings.displayRefresh, 222);
    EXPECT_EQ(theSettings.noSave, 1);
    int notices = 0;
    for (const juce::String& line : Logged())
        notices += line.contains("for this run only: changes will not be saved") ? 1 : 0;
    // Exactly one: a missing notice and a repeated one both fail.
    EXPECT_EQ(notices, 1);
    // The title bar says so once: the window's name and its "(R)".
    const juce::String shown =
        LookMetrics::TitleBarText(SettingsChanges::WindowTitle(theSettings), LookSettings::ReadOnlySettings());
    // Equal first and last positions rule out a second "(R)", but they are also equal (-1) when
    // there is none. The endsWith check below closes that gap.
    EXPECT_EQ(shown.indexOf("(R)"), shown.lastIndexOf("(R)")) << shown;
    EXPECT_TRUE(shown.endsWith("(R)")) << shown;
    // The settings window's OK and the save at quit write nothing either.
    ApplyThroughTheWindow([](SettingsData& s) { s.displayRefresh = 260; });
    // With noSave set, a save reports success although it leaves the file alone, so the result
    // alone does not tell that something was written.
    EXPECT_TRUE(SaveSettings());
    EXPECT_EQ(FileText(), before);
    EXPECT_EQ(theSettings.noSave, 1);
}

TEST_F(ProgramSettings, TheImportKeepsThePasswordAndTheExportHoldsOnlyItsVerifier)
{
    KORV_REQUIRE_DISPLAY();
    const juce::String verifier = MakePasswordVerifier("secret");
    ASSERT_TRUE(IsPasswordVerifier(verifier));
    // The file brings a clear-text password of its own next to an ordinary value. The import has
    // to take the 500 and drop the password.
    juce::TemporaryFile hostile(".settings");
    ASSERT_TRUE(hostile.getFile().replaceWithText(
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><password>plain</password>"
        "<displayRefresh>500</displayRefresh></Settings>\n"));
    SetSettingText(theSettings.password, verifier);
    theSettings.passwordEntered = 1;
    ASSERT_TRUE(SaveSettings());
    bool done = false;
    SettingsCommands::ImportSettings(hostile.getFile().getFullPathName(), false, [&] { done = true; });
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return done; }));
    EXPECT_EQ(theSettings.displayRefresh, 500);
    EXPECT_EQ(GetSettingText(theSettings.password), verifier);
    // Checks that the old password still opens the settings, beyond the stored text being the
    // same.
    EXPECT_TRUE(CheckSettingsPassword("secret"));
    EXPECT_FALSE(FileText().contains("plain"));

    const juce::File exported = profile.Folder().getSiblingFile("out.settings");
    SettingsCommands::TransferPort().chooseExportFile = [exported] { return exported.getFullPathName(); };
    SettingsCommands::ExportSettings();
    const juce::String out = exported.loadFileAsString();
    EXPECT_TRUE(out.contains(verifier));
    EXPECT_FALSE(out.contains("plain"));
    EXPECT_FALSE(out.contains("secret"));
}

TEST_F(ProgramSettings, ADamagedFileLeavesTheProfileAsItWas)
{
    KORV_REQUIRE_DISPLAY();
    juce::TemporaryFile damaged(".settings");
    // Two kinds of bad input: this text breaks off inside a closing tag and is not well-formed
    // XML, while the next one is well-formed but has a root other than Settings.
    ASSERT_TRUE(damaged.getFile().replaceWithText("<Settings><displayRefresh>500</display"));
    juce::TemporaryFile foreign(".settings");
    ASSERT_TRUE(foreign.getFile().replaceWithText("<Other><displayRefresh>500</displayRefresh></Other>"));
    const SettingsData before = theSettings;
    const juce::String text = FileText();
    for (const juce::TemporaryFile* file : {&damaged, &foreign}) {
        bool done = false;
        SettingsCommands::ImportSettings(file->getFile().getFullPathName(), false, [&] { done = true; });
        // The callback has to come after a failed import too, or this wait would run out.
        ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return done; }));
    }
    // Comparing the record byte by byte also covers the fields this test does not name.
    EXPECT_EQ(std::memcmp(&before, &theSettings, sizeof theSettings), 0);
    EXPECT_EQ(FileText(), text);
    ASSERT_EQ(Alerts().size(), 2);
    EXPECT_TRUE(Alerts()[0].startsWith("Import Settings|"));
}

// The import: steps per unit as NaN keeps the key's default (the
// position display no longer jumps), and the import's message and the log
// name the key; a number out of range is limited and named too.
TEST_F(ProgramSettings, AnImportNamesTheValuesItDidNotTakeAsWritten)
{
    KORV_REQUIRE_DISPLAY();
    // The expected default is taken from the settings table, whereas the message check below
    // spells it out as 100. A changed default needs that text changed too.
    const SettingEntry* steps = FindSettingEntry("motorStepsPerUnit0");
    ASSERT_NE(steps, nullptr);
    juce::TemporaryFile odd(".settings");
    ASSERT_TRUE(odd.getFile().replaceWithText("<Settings><motorStepsPerUnit0>NaN</motorStepsPerUnit0>"
                                              "<displayRefresh>5000</displayRefresh></Settings>"));
    bool done = false;
    SettingsCommands::ImportSettings(odd.getFile().getFullPathName(), false, [&] { done = true; });
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return done; }));
    EXPECT_EQ(theSettings.motorStepsPerUnit[0], steps->Default());
    EXPECT_EQ(theSettings.displayRefresh, 1000);
    // Both values are named in a single alert: the NaN replaced by its default and 5000 limited to
    // the upper bound of 1000.
    ASSERT_EQ(Alerts().size(), 1);
    EXPECT_TRUE(Alerts()[0].startsWith("Import Settings|Some values of " + odd.getFile().getFullPathName()))
        << Alerts()[0];
    EXPECT_TRUE(Alerts()[0].contains("motorStepsPerUnit0: \"NaN\" is not a number; its default 100 is used"))
        << Alerts()[0];
    EXPECT_TRUE(Alerts()[0].contains("displayRefresh: 5000 is outside 50 to 1000; 1000 is used")) << Alerts()[0];
    // The lines are joined first because this is only the beginning of the message, and contains
    // on the array itself would want a whole line.
    EXPECT_TRUE(Logged().joinIntoString("\n").contains("motorStepsPerUnit0: \"NaN\" is not a number"));
}

TEST_F(ProgramSettings, SwitchingTheLanguageRetitlesCommandsAndToolbarButtons)
{
    KORV_REQUIRE_DISPLAY();
    const juce::File lang = profile.Folder().getChildFile("Lang");
    ASSERT_TRUE(lang.createDirectory());
    CommandEntry* start = command->GetEntry(230);
    ASSERT_NE(start, nullptr);
    const juce::String key = start->TranslationKey();
    // The first line gives the language's name; the second translates the one key the test looks
    // at, taken from the command so that it follows a change of the key.
    ASSERT_TRUE(lang.getChildFile("Deutsch.txt").replaceWithText("(name,Deutsch)\n" + key + "=Starten\n"));
    Translator translator(lang);
    translator.FindLanguages();
    Translator* previous = theTranslator;
    // The global now points to a local object, so the old translator must be put back before the
    // test ends. Only EXPECT checks follow, which do not leave the test early.
    theTranslator = &translator;

    SettingsCommands::SelectLanguage(1);
    EXPECT_EQ(GetSettingText(theSettings.lang), "Deutsch.txt");
    EXPECT_EQ(start->displayName, "Starten");
    bool found = false;
    for (const MainForm::ToolbarItem& item : form->GetToolbarItems()) {
        // The low 28 bits are compared with the command's number, so 0x100000E6 counts as 230
        // (0xE6). Negative ids are passed over.
        if ((item.itemId & 0x0fffffff) != 230 || item.itemId < 0)
            continue;
        juce::Toolbar& bar = form->GetLayout().GetToolbar(static_cast<Layout_Main::ToolbarPosition>(item.toolbar));
        EXPECT_EQ(bar.getItemComponent(item.index)->getButtonText(), command->GetFullName(230, "/"));
        EXPECT_TRUE(command->GetFullName(230, "/").endsWith("Starten"));
        found = true;
        break;
    }
    // Without this the test would pass even if no toolbar held the command's button.
    EXPECT_TRUE(found);

    SettingsCommands::SelectLanguage(0);
    EXPECT_EQ(GetSettingText(theSettings.lang), "");
    EXPECT_NE(start->displayName, "Starten");
    // Only one language file exists, so 5 is out of range and the selection must stay as it was.
    SettingsCommands::SelectLanguage(5);
    EXPECT_EQ(GetSettingText(theSettings.lang), "");
    theTranslator = previous;
    // Comes after the translator is restored, so that the command texts are made from it and not
    // from the test's file.
    command->UpdateAllTexts();
}

TEST_F(ProgramSettings, TheFileMenuCommandsReachTheSettings)
{
    KORV_REQUIRE_DISPLAY();
    const std::unique_ptr<CommandOperations> operations = SettingsCommands::MakeSettingsOperations();
    CommandPorts ports;
    // The port holds a bare pointer while this test owns the operations, so the ports are emptied
    // at the end, before the operations are destroyed.
    ports.operations = operations.get();
    command->SetPorts(ports);
    const juce::File exported = profile.Folder().getSiblingFile("menu.settings");
    SettingsCommands::TransferPort().chooseExportFile = [exported] { return exported.getFullPathName(); };
    theSettings.displayRefresh = 333;
    EXPECT_TRUE(command->Execute(118));
    EXPECT_TRUE(exported.loadFileAsString().contains("<displayRefresh>333</displayRefresh>"));
    Translator translator(profile.Folder());
    translator.FindLanguages();
    Translator* previous = theTranslator;
    theTranslator = &translator;
    // A name that differs from the expected empty text, so that the command's effect can be seen.
    SetSettingText(theSettings.lang, "x.txt");
    EXPECT_TRUE(command->Execute(121));
    EXPECT_EQ(GetSettingText(theSettings.lang), "");
    theTranslator = previous;
    // File/Open of a settings file is an import for this run only.
    theSettings.displayRefresh = 150;
    operations->ImportSettings(exported.getFullPathName(), 1);
    ASSERT_TRUE(korvtest::gui::PumpUntil([] { return !SettingsCommands::IsBusy(); }));
    EXPECT_EQ(theSettings.displayRefresh, 333);
    EXPECT_EQ(theSettings.noSave, 1);
    command->SetPorts({});
}

TEST_F(ProgramSettings, AnOldClearTextPasswordIsNeverExportedInClear)
{
    KORV_REQUIRE_DISPLAY();
    // The global is cleared before the store it points to is destroyed. The file is then replaced
    // with no store open and read by a new one, as at a program start with an old profile.
    theMySettings = nullptr;
    store.reset();
    ASSERT_TRUE(settingsFile.replaceWithText("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                             "<Settings><password>hunter2</password></Settings>\n"));
    store = std::make_unique<MySettings>(settingsFile, "Settings");
    theMySettings = store.get();
    LoadSettings();
    // Loading alone has turned the clear text into a verifier, and the old password still matches
    // it.
    EXPECT_TRUE(IsPasswordVerifier(GetSettingText(theSettings.password)));
    EXPECT_TRUE(CheckSettingsPassword("hunter2"));
    const juce::File exported = profile.Folder().getSiblingFile("old.settings");
    SettingsCommands::TransferPort().chooseExportFile = [exported] { return exported.getFullPathName(); };
    SettingsCommands::ExportSettings();
    // A missing file would read as empty text, and the check that "hunter2" is absent would then
    // pass without proving anything.
    ASSERT_TRUE(exported.existsAsFile());
    EXPECT_FALSE(exported.loadFileAsString().contains("hunter2"));
    EXPECT_FALSE(FileText().contains("hunter2"));
}
