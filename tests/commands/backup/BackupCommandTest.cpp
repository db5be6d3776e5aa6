// "File/Backup Profile ...": the chooser's answer, the busy form and its
// progress, and a failure told to the user.
#include "commands/backup/BackupCommand.h"

#include "app/hooks/MainFormHooks.h"
#include "commands/dispatch/CommandFakes.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// RecordMessage is a free function with no fixture to write to, so the list it fills is static and
// carries over from test to test until SetUp empties it.
std::vector<juce::String>& Messages()
{
    static std::vector<juce::String> shown;
    return shown;
}
void RecordMessage(const juce::String& title, const juce::String& text) { Messages().push_back(title + ": " + text); }

class BackupProfile : public ::testing::Test {
protected:
    void SetUp() override
    {
        command = std::make_unique<Command>(rig.Setup(profile.dir()));
        command->SetPorts(rig.Ports());
        theCommand = command.get();
        Messages().clear();
        MainFormHooks::SetShowMessage(&RecordMessage);
        korvtest::writeFile(profile.file("Keys.txt"), "k");
    }
    // The hook and theCommand are global, so both are reset before the command they could still
    // reach is destroyed.
    void TearDown() override
    {
        MainFormHooks::SetShowMessage(nullptr);
        theCommand = nullptr;
        command.reset();
    }

    BackupCommand Make(juce::File chosen)
    {
        BackupCommandSetup setup;
        // Captured by value, because the parameter is gone by the time BackupProfile asks for the
        // target.
        setup.chooseTarget = [chosen] { return chosen; };
        // Captures the fixture to note the busy flag at the moment the sources are collected, so
        // the returned command must not outlive the test.
        setup.sources = [this] {
            BackupSources sources;
            sources.profileFolder = profile.dir();
            sources.now = juce::Time::getCurrentTime();
            // The form is busy while the archive is written.
            busyWhileWriting = rig.window.busy;
            return sources;
        };
        return BackupCommand(setup);
    }

    korvtest::TempDir profile;
    korvtest::TempDir out;
    commandtest::CommandRig rig;
    std::unique_ptr<Command> command;
    bool busyWhileWriting = false;
};

} // namespace

TEST_F(BackupProfile, ACancelledChoiceDoesNothing)
{
    // A default-constructed File stands for a cancelled chooser.
    Make(juce::File()).BackupProfile();
    EXPECT_TRUE(rig.Take().empty());
    EXPECT_EQ(out.dir().getNumberOfChildFiles(juce::File::findFiles), 0);
}

TEST_F(BackupProfile, ANameWithoutExtensionGetsZipAndTheFormIsBusyMeanwhile)
{
    // Starts away from zero, so that reading 0.0 at the end proves a reset and not merely an
    // untouched value.
    MainFormHooks::SetProgressValue(0.3);
    Make(out.file("backup")).BackupProfile();
    EXPECT_TRUE(out.file("backup.zip").existsAsFile());
    EXPECT_TRUE(busyWhileWriting);
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetBusy(true)", "SetBusy(false)"}));
    EXPECT_EQ(MainFormHooks::GetProgressValue(), 0.0);
    EXPECT_TRUE(Messages().empty());
}

TEST_F(BackupProfile, AFormAlreadyBusyStaysBusy)
{
    // Set directly on the window and not through a logged call, so the log stays empty unless the
    // command itself changes the state.
    rig.window.busy = true;
    Make(out.file("backup.zip")).BackupProfile();
    EXPECT_TRUE(rig.Take().empty()); // neither set nor cleared
    EXPECT_TRUE(out.file("backup.zip").existsAsFile());
}

TEST_F(BackupProfile, AFailureIsToldAndTheFormIsFreedAgain)
{
    // The parent folders do not exist, which makes the write fail after the form has become busy.
    Make(out.file("no/such/folder/backup.zip")).BackupProfile();
    ASSERT_EQ(Messages().size(), 1u);
    // RecordMessage joins title and text with ": ", and only the fixed start is compared because
    // more text may follow it.
    EXPECT_TRUE(Messages()[0].startsWith("Backup Profile: The profile backup could not be written.")) << Messages()[0];
    EXPECT_EQ(rig.Take(), (commandtest::CallLog{"SetBusy(true)", "SetBusy(false)"}));
    EXPECT_EQ(MainFormHooks::GetProgressValue(), 0.0);
}
