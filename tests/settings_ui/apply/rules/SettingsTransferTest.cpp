/*
 * Drives SettingsTransfer with a fake store and fake dialogs, but with a real SettingsApplier
 * behind it. An import is turned away while the machine runs or an apply waits, and when the path
 * or file is unsuitable; it asks for the password if one is set and not yet entered. It then
 * closes the program, loads the file into the live record, saves and lets the applier set
 * everything up again. Both fake ports write to one list of calls, so the order across them can be
 * checked.
 */
#include "settings_ui/apply/rules/SettingsTransfer.h"

#include "settings_ui/apply/rules/SettingsChanges.h"

#include "ApplyFakes.h"

#include <cstring>

#include <gtest/gtest.h>

using namespace SettingsApply;

namespace {

// The store is a record here: loading a file puts the file's record into
// live (as LoadSettings would from the merged store), with whatever the
// file says of the password.
struct FakeTransferPort : TransferPort {
    // The same record that the applier and the transfer use, so a load here is at once visible to
    // both.
    SettingsData& live;
    FakeApplyPort& log;
    SettingsData fileRecord{};
    bool fileReadable = true;
    bool passwordCorrect = true;
    int asked = 0;
    // Keeps the answer function when answerLater is set, so that a test can change the state
    // between question and answer.
    std::function<void(bool)> pendingAnswer;
    bool answerLater = false;
    juce::String chosen;
    juce::File written;
    int saves = 0;

    FakeTransferPort(SettingsData& l, FakeApplyPort& p) : live(l), log(p) {}

    bool IsMachineRunning() override { return log.running; }
    void RefreshCommands() override { log.calls.add("refresh"); }
    void CloseProgram() override { log.calls.add("close"); }
    juce::StringArray fileNotes;
    bool LoadSettingsFile(const juce::File&, juce::String& error, juce::StringArray& notes) override
    {
        notes = fileNotes;
        if (!fileReadable) {
            error = "not a settings file";
            return false;
        }
        // Taken first because the next line overwrites the whole record, including the profile
        // name, which has to survive. An unreadable file has returned before this point and leaves
        // live untouched.
        const SettingsData kept = live;
        live = fileRecord;
        std::copy(std::begin(kept.profileName), std::end(kept.profileName), std::begin(live.profileName));
        // Loading drops the mark that the password was entered, so the import has to put it back
        // itself.
        live.passwordEntered = 0;
        log.calls.add("load");
        return true;
    }
    bool SaveSettings() override
    {
        ++saves;
        // The entry shows noSave as it was at the time of the save: a temporary import must set it
        // before saving, or "save written" appears.
        log.calls.add(live.noSave != 0 ? "save held" : "save written");
        return true;
    }
    bool WriteSettingsFile(const juce::File& file, juce::String&) override
    {
        written = file;
        log.calls.add("export");
        return true;
    }
    void AskPassword(std::function<void(bool)> answer) override
    {
        ++asked;
        if (answerLater)
            pendingAnswer = std::move(answer);
        else
            answer(passwordCorrect);
    }
    juce::String ChooseExportFile() override { return chosen; }
    void Log(const juce::String& text) override { log.calls.add("log " + text); }
    void ShowError(const juce::String& title, const juce::String& text) override
    {
        log.calls.add("error " + title + ": " + text);
    }
};

// The member order matters: files refers to live and port, and transfer to files, applier and
// live, so each comes after what it refers to.
struct Transfer : ::testing::Test {
    FakeApplyPort port;
    UiTick::RefreshGate gate;
    SettingsData live{};
    SettingsApplier applier{port, gate, live};
    FakeTransferPort files{live, port};
    SettingsTransfer transfer{files, applier, live};
    // A real file, because the import looks at the path on disk. Its content does not matter, as
    // the fake load takes fileRecord instead.
    juce::TemporaryFile settingsFile{".settings"};

    void SetUp() override
    {
        live.displayRefresh = 150;
        live.motionKinematics = 1;
        // The file's record differs from live only in the refresh period, so 400 in live shows
        // that an import took place and 150 that none did.
        files.fileRecord = live;
        files.fileRecord.displayRefresh = 400;
        // TemporaryFile only chooses a name; the file exists once something is written to it.
        ASSERT_TRUE(settingsFile.getFile().replaceWithText("<Settings/>"));
    }
    juce::String Path() const { return settingsFile.getFile().getFullPathName(); }
};

} // namespace

TEST_F(Transfer, APermanentImportSavesAndReinitialises)
{
    bool done = false;
    transfer.ImportSettings(Path(), false, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(live.displayRefresh, 400);
    EXPECT_EQ(live.noSave, 0);
    EXPECT_EQ(port.calls[0], "close");
    EXPECT_EQ(port.calls[1], "load");
    EXPECT_EQ(port.calls[2], "save written");
    // The second number is 0 because this fixture leaves display3DRefresh unset.
    EXPECT_TRUE(port.Has("timers 400 0"));
    EXPECT_FALSE(port.Has("camera")); // the view keeps its camera
    EXPECT_FALSE(port.Has("rebuild"));
    EXPECT_TRUE(port.Has("sizes"));
}

TEST_F(Transfer, ATemporaryImportNeverWritesAndSaysSoOnce)
{
    transfer.ImportSettings(Path(), true);
    EXPECT_EQ(live.noSave, 1);
    EXPECT_TRUE(port.Has("save held"));
    EXPECT_FALSE(port.Has("save written"));
    int logs = 0;
    for (const juce::String& c : port.calls)
        logs += c.contains("for this run only") ? 1 : 0;
    EXPECT_EQ(logs, 1);
    EXPECT_TRUE(port.Has("title Korvander"));
    // A permanent import ends the mark.
    transfer.ImportSettings(Path(), false);
    EXPECT_EQ(live.noSave, 0);
    EXPECT_TRUE(port.Has("save written"));
}

TEST_F(Transfer, TheImportKeepsTheVerifierAndNeverTakesOneFromTheFile)
{
    SetSettingText(live.password, "$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    live.passwordEntered = 1;
    SetSettingText(files.fileRecord.password, "letmein");
    transfer.ImportSettings(Path(), false);
    EXPECT_EQ(GetSettingText(live.password), "$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    // The load cleared this mark, so a 1 here means that the import restored it.
    EXPECT_EQ(live.passwordEntered, 1);
    // Without a password, a file's password is not taken either.
    SetSettingText(live.password, "");
    transfer.ImportSettings(Path(), false);
    EXPECT_EQ(GetSettingText(live.password), "");
}

TEST_F(Transfer, ASetPasswordIsAskedForOncePerRun)
{
    SetSettingText(live.password, "$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    files.passwordCorrect = false;
    bool done = false;
    // A wrong password ends the import without loading, but the callback still runs.
    transfer.ImportSettings(Path(), true, [&] { done = true; });
    EXPECT_TRUE(done);
    EXPECT_EQ(files.asked, 1);
    EXPECT_EQ(live.displayRefresh, 150);
    EXPECT_FALSE(port.Has("load"));
    files.passwordCorrect = true;
    transfer.ImportSettings(Path(), true);
    EXPECT_EQ(files.asked, 2);
    EXPECT_EQ(live.displayRefresh, 400);
    EXPECT_EQ(live.passwordEntered, 1);
    transfer.ImportSettings(Path(), true);
    // Only a correct answer sets passwordEntered. The refused first import is therefore followed
    // by a second question, and the third import needs none.
    EXPECT_EQ(files.asked, 2);
}

TEST_F(Transfer, AnAnswerThatComesWhileTheMachineRunsImportsNothing)
{
    SetSettingText(live.password, "$AAAAAAAAAAAAAAAAAAAAAAAAAAAAAA");
    files.answerLater = true;
    transfer.ImportSettings(Path(), false);
    ASSERT_TRUE(files.pendingAnswer != nullptr);
    // The machine was stopped when the question was asked, so its state has to be looked at again
    // when the answer comes.
    port.running = true;
    files.pendingAnswer(true);
    EXPECT_FALSE(port.Has("load"));
    EXPECT_EQ(live.displayRefresh, 150);
}

TEST_F(Transfer, ABadFileLeavesTheRunningSettingsAsTheyWere)
{
    files.fileReadable = false;
    const SettingsData before = live;
    transfer.ImportSettings(Path(), false);
    // Compares the whole record byte by byte, so fields added later are covered without a change
    // here.
    EXPECT_EQ(std::memcmp(&before, &live, sizeof live), 0);
    EXPECT_TRUE(port.HasPrefix("error Import Settings: "));
    EXPECT_FALSE(port.HasPrefix("save"));
    EXPECT_FALSE(port.HasPrefix("connect"));
    EXPECT_FALSE(port.Has("interpreter"));
}

TEST_F(Transfer, NoImportWhileTheMachineRunsOrAnApplyWaits)
{
    port.running = true;
    transfer.ImportSettings(Path(), false);
    EXPECT_FALSE(port.Has("load"));
    port.running = false;
    // Keeps the next apply waiting, which is the second reason to turn an import away.
    port.bufferEmpty = false;
    applier.ApplyDialogResult(2, live);
    ASSERT_TRUE(applier.IsActive());
    transfer.ImportSettings(Path(), false);
    EXPECT_FALSE(port.Has("load"));
    // Runs the wait to its time limit, so that the applier is free again.
    port.Pump();
    // The buffer is still in use, so the apply started by this import stays waiting; the load
    // comes before that wait.
    transfer.ImportSettings(Path(), false);
    EXPECT_TRUE(port.Has("load"));
}

TEST_F(Transfer, AMissingOrEmptyPathOnlyRefreshesTheCommands)
{
    transfer.ImportSettings({}, false);
    transfer.ImportSettings("/nonexistent/x.settings", false);
    // A directory exists but is not a file, so it is treated like the missing path, without an
    // error message.
    transfer.ImportSettings(settingsFile.getFile().getParentDirectory().getFullPathName(), false);
    EXPECT_EQ(port.calls, (juce::StringArray{"refresh", "refresh", "refresh"}));
}

TEST_F(Transfer, AHugeFileIsRefused)
{
    juce::TemporaryFile big(".settings");
    {
        juce::FileOutputStream out(big.getFile());
        ASSERT_TRUE(out.openedOk());
        // One byte written at this offset makes the file one byte longer than the limit, without
        // writing all that comes before it. The stream closes at the end of the block, before the
        // import looks at the size.
        out.setPosition(kMaxSettingsFileBytes);
        out.writeByte('x');
    }
    transfer.ImportSettings(big.getFile().getFullPathName(), false);
    EXPECT_TRUE(port.HasPrefix("error Import Settings: "));
    EXPECT_FALSE(port.Has("load"));
}

TEST_F(Transfer, ExportSavesThenWritesTheChosenFile)
{
    files.chosen = "/tmp/mill";
    transfer.ExportSettings();
    // A name without an extension gets ".settings", while "mill.xml" below keeps its own.
    EXPECT_EQ(files.written.getFullPathName(), "/tmp/mill.settings");
    // Saving comes first, so the exported file is written after the current settings have reached
    // the store.
    EXPECT_EQ(port.calls, (juce::StringArray{"save written", "export"}));
    files.chosen = "/tmp/mill.xml";
    transfer.ExportSettings();
    EXPECT_EQ(files.written.getFullPathName(), "/tmp/mill.xml");
    files.chosen = {};
    // Cleared before both refusals, so the last check covers an export without a chosen file and
    // one while the machine runs.
    port.calls.clear();
    transfer.ExportSettings();
    port.running = true;
    files.chosen = "/tmp/mill";
    transfer.ExportSettings();
    EXPECT_TRUE(port.calls.isEmpty());
}
