// Profile files of any shape, end to end: the real program started on a
// profile with damaged, oversized or odd files starts within the usual
// bounds, leaves out what it cannot read, and says so in its log (and, for
// an unreadable settings file, in an alert).
#include "app/shell/kit/ProgramDriver.h"
#include "app/shell/kit/StartupProfiles.h"
#include "app/toolbar/rules/ButtonPicture.h"
#include "app/toolbar/rules/PictureSamples.h"

#include <gtest/gtest.h>

namespace {

using korvtest::e2e::ProgramSession;
using korvtest::e2e::UiItem;

bool Crashed(const std::string& output)
{
    return output.find("CrashHandler:") != std::string::npos;
}

void Write(const juce::File& file, const picturetest::Bytes& bytes)
{
    ASSERT_TRUE(file.replaceWithData(bytes.data(), bytes.size())) << file.getFullPathName();
}

} // namespace

// A PNG cut in its pixel data (which crashed the start inside libpng) and
// one whose header claims 20000 x 20000 pixels (which took minutes and
// gigabytes): both buttons are there, without pictures, and the log names
// each file and why.
TEST(ProfileFilesEndToEnd, ToolbarPicturesThatCannotBeShownAreLeftOut)
{
    KORV_REQUIRE_E2E();
    ProgramSession::Options options;
    options.settings = {"<displayToolbarButtons>0</displayToolbarButtons>"};
    ProgramSession program(options);
    const picturetest::Bytes png = picturetest::Png(48, 48);
    const size_t idat = picturetest::PngChunk(png, "IDAT");
    ASSERT_NE(idat, std::string::npos);
    Write(program.Profile().getChildFile("cut.png"), picturetest::Bytes(png.begin(), png.begin() + static_cast<long>(idat + 30)));
    Write(program.Profile().getChildFile("huge.png"), picturetest::PngClaiming(20000, 20000));
    Write(program.Profile().getChildFile("fine.png"), png);
    ASSERT_TRUE(program.Profile().getChildFile("BtnTop.txt").replaceWithText(
        "Machine.Stop \"Cut\" \"cut.png\"\nMachine.Pause \"Huge\" \"huge.png\"\nMachine.Start \"Fine\" \"fine.png\"\n"));

    ASSERT_TRUE(program.Start()) << program.Why();
    const std::optional<korvtest::e2e::UiSnapshot> ui = program.Ui();
    ASSERT_TRUE(ui);
    for (const char* button : {"Toolbar/Stop", "Toolbar/Pause", "Toolbar/Start"})
        EXPECT_NE(ui->Find(button), nullptr) << button << "\n" << ui->raw;
    const std::string output = program.Output();
    const std::string cut = program.Profile().getChildFile("cut.png").getFullPathName().toStdString();
    const std::string huge = program.Profile().getChildFile("huge.png").getFullPathName().toStdString();
    EXPECT_NE(output.find("Toolbar picture " + cut + " left out: damaged PNG"), std::string::npos) << output;
    EXPECT_NE(output.find("Toolbar picture " + huge + " left out: the picture is 20000 x 20000 pixels"),
              std::string::npos)
        << output;
    EXPECT_EQ(output.find("fine.png"), std::string::npos) << output;
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_FALSE(Crashed(program.Output()));
}

// A settings file that cannot be read: the start tells the user in an
// alert and the log that the settings could not be read, which file keeps
// the damaged copy, and that the defaults are in use; the copy holds what
// the file held.
TEST(ProfileFilesEndToEnd, AnUnreadableSettingsFileIsToldInAnAlertAndTheLog)
{
    KORV_REQUIRE_E2E();
    const std::string damaged = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings>\n  <description>half";
    ProgramSession::Options options;
    options.settingsFile = damaged;
    options.otherWindowsAtStart = true;
    ProgramSession program(options);
    ASSERT_TRUE(program.Start()) << program.Why();

    const juce::File copy = program.Profile().getChildFile("Settings.settings.bad");
    const std::string copyPath = copy.getFullPathName().toStdString();
    const std::optional<UiItem> alert = program.WaitForItem("AlertWindow", [&](const UiItem& item) {
        return item.text.find("The settings could not be read") != std::string::npos;
    });
    ASSERT_TRUE(alert) << program.Why();
    EXPECT_NE(alert->text.find("The damaged file is kept as " + copyPath), std::string::npos) << alert->text;
    EXPECT_NE(alert->text.find("The default settings are in use."), std::string::npos) << alert->text;
    EXPECT_NE(alert->text.find("not a well-formed XML document"), std::string::npos) << alert->text;
    EXPECT_EQ(copy.loadFileAsString().toStdString(), damaged);

    const std::string output = program.Output();
    EXPECT_NE(output.find("The settings could not be read:"), std::string::npos) << output;
    EXPECT_NE(output.find("The damaged file is kept as " + copyPath), std::string::npos) << output;

    // The user closes the alert with its button.
    const std::optional<UiItem> ok = program.WaitForItem("AlertWindow/OK");
    ASSERT_TRUE(ok) << program.Why();
    ASSERT_TRUE(korvtest::e2e::Xdo::Click(ok->CentreX(), ok->CentreY()));
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        const auto now = program.Ui("AlertWindow");
        return now && now->items.empty();
    }));
    EXPECT_EQ(program.Terminate(), 0);
}

// Values that are not numbers keep their defaults with a log line; an
// 8 MB state file is refused by its size, naming it.
TEST(ProfileFilesEndToEnd, OddValuesAndLargeStateFilesAreNamedInTheLog)
{
    KORV_REQUIRE_E2E();
    ProgramSession::Options options;
    options.settings = {"<motorStepsPerUnit0>NaN</motorStepsPerUnit0>", "<displayRefresh>inf</displayRefresh>"};
    ProgramSession program(options);
    const juce::File state = program.Profile().getChildFile("State1.txt");
    {
        juce::FileOutputStream out(state);
        const std::string line = "named _x 3 \"X\"\n";
        for (size_t written = 0; written < (size_t(8) << 20); written += line.size())
            out.write(line.data(), line.size());
    }
    ASSERT_TRUE(program.Start()) << program.Why();
    const std::string output = program.Output();
    EXPECT_NE(output.find("Settings.settings: motorStepsPerUnit0: \"NaN\" is not a number; its default 100 is used"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("Settings.settings: displayRefresh: \"inf\" is not a number; its default 150 is used"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find(state.getFullPathName().toStdString() + ": File is too large"), std::string::npos) << output;
    EXPECT_EQ(program.Terminate(), 0);
}

// A profile that holds all that once held the start up (a settings value of
// 60 MB, four toolbars of 200 buttons each naming a picture of its own of
// 2048 x 2048 pixels, a "Kinematics.txt" that never ends): the program
// starts, and its log names the value it cut, the script it left out and
// every picture past the budget of the toolbars' pictures. How long the
// start takes is measured by bench/startup_bench.
TEST(ProfileFilesEndToEnd, AProfileOfEverythingThatOnceHeldTheStartUpStartsAndNamesWhatItLeftOut)
{
    KORV_REQUIRE_E2E();
    namespace startup = korvtest::startup;
    ProgramSession::Options options;
    options.settings = {startup::LargeValueElement("notes")};
    options.otherWindowsAtStart = true; // the kinematics warning
    ProgramSession program(options);
    ASSERT_TRUE(startup::WriteCrowdedToolbars(program.Profile()));
    ASSERT_TRUE(startup::WriteEndlessKinematics(program.Profile()));

    ASSERT_TRUE(program.Start()) << program.Why();
    const std::string output = program.Output();
    EXPECT_NE(output.find("Settings.settings: notes: \"vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv...\" has "
                          + std::to_string(startup::kLargeValueBytes) + " characters; its first 1039 are used"),
              std::string::npos)
        << output.substr(0, 4000);
    const std::string kinematics = program.Profile().getChildFile("Kinematics.txt").getFullPathName().toStdString();
    EXPECT_NE(output.find("Kinematics script " + kinematics + " left out: Script time limit exceeded"),
              std::string::npos)
        << output.substr(0, 4000);
    int shown = 0, leftOut = 0;
    for (int toolbar = 0; toolbar < 4; ++toolbar)
        for (int button = 0; button < startup::kButtonsPerToolbar; ++button) {
            const std::string path =
                program.Profile().getChildFile(startup::PictureName(toolbar, button)).getFullPathName().toStdString();
            const bool named = output.find("Toolbar picture " + path + " left out: ") != std::string::npos;
            (named ? leftOut : shown) += 1;
        }
    EXPECT_EQ(shown, static_cast<int>(ButtonPicture::kMaxTotalPixels / (int64_t(startup::kPictureSide) * startup::kPictureSide)));
    EXPECT_EQ(leftOut, 4 * startup::kButtonsPerToolbar - shown);
    EXPECT_EQ(program.Terminate(), 0);
    EXPECT_FALSE(Crashed(program.Output()));
}
