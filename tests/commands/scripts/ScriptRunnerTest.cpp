// The script runner over fakes: where the text comes from, when the file is
// written, the editor on Ctrl+Alt, the refusals, the alert and the refresh.
#include "ScriptsFixture.h"

#include "commands/scripts/BuiltInScripts.h"

#include <juce_events/juce_events.h>

#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace scripttest {
namespace {

constexpr int kToZero = 882; // "Machine/Move/To Zero"

std::string LfText(int id) { return BuiltInScripts::CommandText(id).toStdString(); }

// The file the built-in text of "To Zero" is stored as.
std::string Golden() { return "M70\r\nG90 G15\r\nG00 X0 Y0 Z0 A0 B0 C0 U0 V0 W0\r\nM72\r\n"; }

class ScriptRunner : public ScriptsFixture {
protected:
    void SetUp() override
    {
        ScriptsFixture::SetUp();
        // One toolbar button of the command: the refresh shows in its state.
        rig.window.toolbar = {MainWindowPort::ToolbarItem{0, 0, kToZero}};
        rig.window.toolbarStates.clear();
    }

    // Runs the command enabled, and tells whether the refresh reached the toolbar.
    bool RunEnabled(int id = kToZero, MotionEngine::CompletionFn completion = &Done)
    {
        Enable(id);
        rig.window.toolbarStates.clear();
        scripts->RunScriptCommand(id, completion);
        return rig.window.toolbarStates.size() == 1;
    }

    void WriteScript(int id, const std::string& bytes)
    {
        ASSERT_TRUE(Scripts().isDirectory() || Scripts().createDirectory());
        korvtest::writeFile(ScriptFile(id), bytes);
    }
};

TEST_F(ScriptRunner, TheUsersScriptRunsUnchangedAndStaysAsItIs)
{
    const std::string mine = "G0 X1\r\n(mine)\r\n";
    WriteScript(kToZero, mine);
    EXPECT_TRUE(RunEnabled());
    ASSERT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(machine.ran[0], mine);
    EXPECT_EQ(korvtest::readFile(ScriptFile(kToZero)), mine);
    // Blanks and line ends are a text of the user's too.
    WriteScript(kToZero, " \r\n");
    RunEnabled();
    EXPECT_EQ(machine.ran.back(), " \r\n");
    EXPECT_EQ(korvtest::readFile(ScriptFile(kToZero)), " \r\n");
    EXPECT_TRUE(ShownAlerts::Texts().empty());
}

TEST_F(ScriptRunner, AMissingOrEmptyFileRunsTheBuiltInTextAndReceivesIt)
{
    EXPECT_TRUE(RunEnabled());
    ASSERT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(machine.ran[0], LfText(kToZero));
    EXPECT_EQ(machine.completions[0], &Done);
    EXPECT_EQ(korvtest::readFile(ScriptFile(kToZero)), "M70\r\nG90 G15\r\nG00 X0 Y0 Z0 A0 B0 C0 U0 V0 W0\r\nM72\r\n");

    WriteScript(kToZero, "");
    RunEnabled();
    EXPECT_EQ(machine.ran.back(), LfText(kToZero));
    EXPECT_EQ(korvtest::readFile(ScriptFile(kToZero)), "M70\r\nG90 G15\r\nG00 X0 Y0 Z0 A0 B0 C0 U0 V0 W0\r\nM72\r\n");
    // A file that holds only a byte-order mark has no text, but it is the
    // user's file: the built-in text runs and the file stays.
    WriteScript(kToZero, "\xEF\xBB\xBF");
    RunEnabled();
    EXPECT_EQ(machine.ran.back(), LfText(kToZero));
    EXPECT_EQ(korvtest::readFile(ScriptFile(kToZero)), "\xEF\xBB\xBF");
}

TEST_F(ScriptRunner, UnicodeScriptsAreRead)
{
    WriteScript(kToZero, "\xEF\xBB\xBF(\xC3\xA4)\nG0 X2\n");
    RunEnabled();
    EXPECT_EQ(machine.ran.back(), "(\xC3\xA4)\nG0 X2\n");
    WriteScript(kToZero, std::string("\xFF\xFE(\0\xE4\0)\0\n\0", 10));
    RunEnabled();
    EXPECT_EQ(machine.ran.back(), "(\xC3\xA4)\n");
    WriteScript(kToZero, "(\xE4)\n"); // not UTF-8: Windows-1252
    RunEnabled();
    EXPECT_EQ(machine.ran.back(), "(\xC3\xA4)\n");
}

TEST_F(ScriptRunner, CtrlAndAltOpenTheFileAndRunNothing)
{
    keys = ScriptKeys::kCtrl | ScriptKeys::kAlt;
    EXPECT_TRUE(RunEnabled());
    EXPECT_TRUE(machine.ran.empty());
    EXPECT_EQ(opened, std::vector<std::string>{"_Move.To_Zero.gcode"});
    EXPECT_EQ(korvtest::readFile(ScriptFile(kToZero)), Golden()); // created on the first use
    keys = ScriptKeys::kCtrl | ScriptKeys::kAlt | ScriptKeys::kShift;
    RunEnabled();
    EXPECT_TRUE(machine.ran.empty());
    EXPECT_EQ(opened.size(), 2u);
    for (const int held : {ScriptKeys::kCtrl, ScriptKeys::kAlt, ScriptKeys::kShift | ScriptKeys::kAlt}) {
        keys = held;
        RunEnabled();
    }
    EXPECT_EQ(machine.ran.size(), 3u);
    EXPECT_EQ(opened.size(), 2u);
}

// The keys the program's installed source reports (the scripts object was
// made without a reader of its own).
int installedKeys = 0;
int InstalledKeys() { return installedKeys; }

TEST_F(ScriptRunner, WithoutAReaderOfItsOwnTheInstalledModifierSourceDecides)
{
    MachineScriptsSetup setup;
    setup.command = command.get();
    setup.profileFolder = profile.dir();
    setup.machine = &machine;
    setup.desktop.openFile = [this](const juce::File& file) {
        opened.push_back(file.getFileName().toStdString());
        return true;
    };
    scripts = std::make_unique<MachineScripts>(std::move(setup));
    // None installed: nothing counts as held.
    installedKeys = ScriptKeys::kCtrl | ScriptKeys::kAlt;
    RunEnabled();
    EXPECT_EQ(machine.ran.size(), 1u);
    SetHeldModifierKeysSource(&InstalledKeys);
    RunEnabled();
    EXPECT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(opened, std::vector<std::string>{"_Move.To_Zero.gcode"});
    // Read at each command: let go, the command runs.
    installedKeys = 0;
    RunEnabled();
    EXPECT_EQ(machine.ran.size(), 2u);
    SetHeldModifierKeysSource(nullptr);
    EXPECT_EQ(InstalledHeldModifierKeys(), 0);
}

TEST_F(ScriptRunner, HomeWithNoAxisSetToHomeSaysWhereToSetItAndRunsNothing)
{
    constexpr int kHome = 1006;
    rig.window.toolbar = {MainWindowPort::ToolbarItem{0, 0, kHome}};
    // The defaults: every axis's place in the order is "---".
    EXPECT_TRUE(RunEnabled(kHome, &DoneReload));
    EXPECT_TRUE(machine.ran.empty());
    const std::vector<std::string> told = {
        "Home: No axis is set to home. Give at least one axis its place in the order and its direction on the page "
        "\"Home\" under \"Program Options\" of the settings (\"File/Settings ...\")."};
    EXPECT_EQ(ShownAlerts::Texts(), told);
    // The built-in text stored as the file (CR LF) is still the built-in one.
    ASSERT_TRUE(ScriptFile(kHome).existsAsFile());
    ShownAlerts::Texts().clear();
    RunEnabled(kHome, &DoneReload);
    EXPECT_TRUE(machine.ran.empty());
    EXPECT_EQ(ShownAlerts::Texts(), told);
    // A place without a direction homes nothing either; with both it runs.
    theSettings.homeOrder[2] = 1;
    RunEnabled(kHome, &DoneReload);
    EXPECT_TRUE(machine.ran.empty());
    theSettings.homeDir[2] = -1;
    ShownAlerts::Texts().clear();
    RunEnabled(kHome, &DoneReload);
    ASSERT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(juce::String(machine.ran[0]).removeCharacters("\r").toStdString(), LfText(kHome)); // the stored file
    EXPECT_TRUE(ShownAlerts::Texts().empty());
    // The user's own homing script runs whatever the settings say.
    theSettings.homeOrder[2] = 0;
    WriteScript(kHome, "G28\r\n");
    RunEnabled(kHome, &DoneReload);
    ASSERT_EQ(machine.ran.size(), 2u);
    EXPECT_EQ(machine.ran[1], "G28\r\n");
    EXPECT_TRUE(ShownAlerts::Texts().empty());
    // Ctrl+Alt opens the file, with or without an axis to home.
    ScriptFile(kHome).deleteFile();
    keys = ScriptKeys::kCtrl | ScriptKeys::kAlt;
    RunEnabled(kHome, &DoneReload);
    EXPECT_EQ(opened, std::vector<std::string>{"_Home.gcode"});
    EXPECT_EQ(machine.ran.size(), 2u);
    EXPECT_TRUE(ShownAlerts::Texts().empty());
}

TEST_F(ScriptRunner, ADisabledCommandOrAnEngineThatTakesNoCodeTouchesNoFile)
{
    keys = ScriptKeys::kCtrl | ScriptKeys::kAlt; // a look at the file would open it
    Enable(kToZero, false);
    scripts->RunScriptCommand(kToZero, &Done);
    EXPECT_EQ(machine.canRunCodeAsked, 0);
    machine.canRunCode = false;
    EXPECT_TRUE(RunEnabled());
    EXPECT_EQ(machine.canRunCodeAsked, 1);
    EXPECT_FALSE(Scripts().exists());
    WriteScript(kToZero, "G0 X1\n");
    RunEnabled();
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(machine.ran.empty());
    EXPECT_TRUE(ShownAlerts::Texts().empty());
    // An id outside the table: only the refresh.
    rig.window.toolbarStates.clear();
    scripts->RunScriptCommand(5000, &Done);
    EXPECT_EQ(rig.window.toolbarStates.size(), 1u);
    EXPECT_EQ(machine.canRunCodeAsked, 2);
}

TEST_F(ScriptRunner, ARefusedRunShowsTheInterpretersErrorOrUnknownError)
{
    machine.acceptRun = false;
    theInterp.error.Clear();
    EXPECT_TRUE(RunEnabled());
    EXPECT_EQ(ShownAlerts::Texts(), std::vector<std::string>{"Error in G-Code: Unknown error!"});
    theInterp.error.LogError(1, "Test", true, "Machine is busy");
    RunEnabled();
    ASSERT_EQ(ShownAlerts::Texts().size(), 2u);
    EXPECT_NE(ShownAlerts::Texts()[1].find("Machine is busy"), std::string::npos) << ShownAlerts::Texts()[1];
    theInterp.error.Clear();
    // The file was written all the same, and is not changed by the refusal.
    EXPECT_EQ(korvtest::readFile(ScriptFile(kToZero)), Golden());
}

TEST_F(ScriptRunner, WithoutAnEntryNothingIsReadOrOpened)
{
    EXPECT_EQ(scripts->ReadScriptFile(nullptr), "");
    keys = ScriptKeys::kCtrl | ScriptKeys::kAlt;
    EXPECT_FALSE(scripts->EditScriptIfRequested(nullptr));
    EXPECT_EQ(scripts->GetScriptFile(nullptr), juce::File());
}

TEST_F(ScriptRunner, ScriptFilesThatCannotBeTakenAsTextRunNothing)
{
    ASSERT_TRUE(Scripts().createDirectory());
    struct Case {
        const char* what;
        std::function<void(const juce::File&)> make;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"binary", [](const juce::File& f) { korvtest::writeFile(f, std::string("G0 X1\n\0\x01\x02", 9)); },
         "NUL bytes"},
        {"endless", [](const juce::File& f) { ASSERT_EQ(::mkfifo(f.getFullPathName().toRawUTF8(), 0600), 0); },
         "Not a regular file"},
        {"huge",
         [](const juce::File& f) {
             korvtest::writeFile(f, "G0 X1\n");
             ASSERT_EQ(::truncate(f.getFullPathName().toRawUTF8(), ScriptFiles::kMaxScriptBytes + 1), 0);
         },
         "too large"},
    };
    for (const Case& c : cases) {
        ScriptFile(kToZero).deleteFile();
        c.make(ScriptFile(kToZero));
        ShownAlerts::Texts().clear();
        RunEnabled();
        EXPECT_TRUE(machine.ran.empty()) << c.what;
        ASSERT_EQ(ShownAlerts::Texts().size(), 1u) << c.what;
        EXPECT_NE(ShownAlerts::Texts()[0].find(c.reason), std::string::npos) << ShownAlerts::Texts()[0];
        EXPECT_EQ(ShownAlerts::Texts()[0].rfind("Error in G-Code: ", 0), 0u) << ShownAlerts::Texts()[0];
    }
    // The built-in text never replaces such a file.
    EXPECT_EQ(ScriptFile(kToZero).getSize(), ScriptFiles::kMaxScriptBytes + 1);
}

TEST_F(ScriptRunner, AScriptsFolderThatCannotBeWritten)
{
    // A file where the folder should be: nothing can be stored.
    korvtest::writeFile(Scripts(), "not a folder");
    RunEnabled();
    ASSERT_EQ(machine.ran.size(), 1u); // the built-in text runs all the same
    EXPECT_EQ(machine.ran[0], LfText(kToZero));
    EXPECT_TRUE(ShownAlerts::Texts().empty());
    // Asked for the file, the user gets the reason and the machine stays.
    keys = ScriptKeys::kCtrl | ScriptKeys::kAlt;
    RunEnabled();
    EXPECT_EQ(machine.ran.size(), 1u);
    EXPECT_TRUE(opened.empty());
    ASSERT_EQ(ShownAlerts::Texts().size(), 1u);
    EXPECT_NE(ShownAlerts::Texts()[0].find("could not be written"), std::string::npos) << ShownAlerts::Texts()[0];
    EXPECT_EQ(korvtest::readFile(Scripts()), "not a folder");
}

TEST_F(ScriptRunner, WriteTextFileIfMissing)
{
    const juce::File file = Scripts().getChildFile("deep/er/file.gcode");
    EXPECT_TRUE(ScriptFiles::WriteTextFileIfMissing(file, "a\nb\r\nc", false));
    EXPECT_EQ(korvtest::readFile(file), "a\r\nb\r\nc");
    EXPECT_TRUE(ScriptFiles::WriteTextFileIfMissing(file, "other", false)); // left alone
    EXPECT_EQ(korvtest::readFile(file), "a\r\nb\r\nc");
    juce::String error;
    EXPECT_FALSE(ScriptFiles::WriteTextFileIfMissing(file, "other", true, &error)); // never over a text
    EXPECT_EQ(korvtest::readFile(file), "a\r\nb\r\nc");
    EXPECT_TRUE(error.isNotEmpty());
    korvtest::writeFile(file, "");
    EXPECT_TRUE(ScriptFiles::WriteTextFileIfMissing(file, "new\n", true));
    EXPECT_EQ(korvtest::readFile(file), "new\r\n");
    // No temporary file is left beside it.
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ(file.getParentDirectory().getNumberOfChildFiles(juce::File::findFilesAndDirectories, "*"), 1);
    EXPECT_FALSE(ScriptFiles::WriteTextFileIfMissing(juce::File(), "x", true));
}

} // namespace
} // namespace scripttest

namespace scripttest {
namespace {

TEST_F(ScriptRunner, TheEngineReadsTheStartScriptThroughTheHook)
{
    EXPECT_EQ(ReadCommandScript(230), ""); // no file
    WriteScript(230, "G0 Z5\r\n");
    EXPECT_EQ(ReadCommandScript(230), "G0 Z5\r\n");
    EXPECT_EQ(scripts->ReadScriptFile(command->GetEntry(230)), "G0 Z5\r\n");
    // Read from another thread, as the engine does.
    juce::String read;
    std::thread engineThread([&] { read = ReadCommandScript(230); });
    engineThread.join();
    EXPECT_EQ(read, "G0 Z5\r\n");
    scripts.reset();
    EXPECT_EQ(ReadCommandScript(230), ""); // gone with the scripts object
}

TEST_F(ScriptRunner, TheOwnCompletionsRefreshAndReloadThePreview)
{
    theSettings.displayAutoReload2 = 1;
    rig.preview.loaded = true;
    rig.Take();
    rig.window.toolbarStates.clear();
    ScriptRunDone();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(rig.window.toolbarStates.size(), 1u);
    EXPECT_TRUE(rig.Take().empty());
    rig.window.toolbarStates.clear();
    ScriptRunDoneReload();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_EQ(rig.window.toolbarStates.size(), 1u);
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"ClearPreview()", "StartLoading()"}));
    theSettings.displayAutoReload2 = 0;
    ScriptRunDoneReload();
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_TRUE(rig.Take().empty());
}

} // namespace
} // namespace scripttest
