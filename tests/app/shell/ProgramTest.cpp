// The program end to end: the korvander executable started under the test
// display with a temporary profile on the simulated controller, driven with
// xdotool and signals.
#include "ProgramProcess.h"

#include "app/look/rules/LookMetrics.h"
#include "app/shell/rules/SingleInstance.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

using korvtest::ProgramProcess;

bool HaveXdotool()
{
    return korvtest::RunAndCapture({"xdotool", "version"}).exitCode == 0;
}

#define KORV_REQUIRE_PROGRAM_DISPLAY()                                        \
    do {                                                                      \
        KORV_REQUIRE_DISPLAY();                                               \
        if (!HaveXdotool())                                                   \
            GTEST_SKIP() << "xdotool is not installed (scripts/setup adds it)"; \
    } while (false)

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        ::chmod(runtime.dir().getFullPathName().toRawUTF8(), 0700);
        title = "KorvTest-" + juce::String::toHexString(juce::Random::getSystemRandom().nextInt64());
        profile = korvtest::MakeProfile(root.dir(), title);
    }
    std::vector<std::string> Arguments(std::vector<std::string> more = {}) const
    {
        std::vector<std::string> arguments = {"-P", root.dir().getChildFile("Test").getFullPathName().toStdString()};
        arguments.insert(arguments.end(), more.begin(), more.end());
        return arguments;
    }
    std::string TitlePattern() const { return "^" + title.toStdString() + "$"; }

    korvtest::TempDir root;
    korvtest::TempDir runtime;
    juce::String title;
    juce::File profile;
};

// The steps of the teardown in the order the output shows them.
std::vector<std::string> TeardownSteps(const std::string& output)
{
    std::vector<std::string> steps;
    juce::StringArray lines;
    lines.addLines(juce::String(output));
    for (const juce::String& line : lines)
        if (line.startsWith("Teardown: ")) {
            const juce::String step = line.fromFirstOccurrenceOf("Teardown: ", false, false);
            if (step != "parameters saved")
                steps.push_back(step.upToFirstOccurrenceOf(":", false, false).toStdString());
        }
    return steps;
}

const std::vector<std::string> kTeardown = {"timers stopped",        "program closed",  "3D view deleted",
                                            "listing deleted",       "main form deleted", "preview loader deleted",
                                            "command layer deleted", "machine side deleted", "settings saved",
                                            "done"};

struct Geometry {
    int x = 0, y = 0, w = 0, h = 0;
};

Geometry WindowGeometry(const std::string& window)
{
    const korvtest::RunResult result = korvtest::RunAndCapture({"xdotool", "getwindowgeometry", "--shell", window});
    Geometry g;
    juce::StringArray lines;
    lines.addLines(juce::String(result.output));
    for (const juce::String& line : lines) {
        const int value = line.fromFirstOccurrenceOf("=", false, false).getIntValue();
        if (line.startsWith("X="))
            g.x = value;
        else if (line.startsWith("Y="))
            g.y = value;
        else if (line.startsWith("WIDTH="))
            g.w = value;
        else if (line.startsWith("HEIGHT="))
            g.h = value;
    }
    return g;
}

} // namespace

TEST_F(Program, StartsWithTheSplashAndClosesThroughItsCloseButton)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    ProgramProcess program(Arguments(), runtime.dir());
    ASSERT_TRUE(program.Started());
    // The splash first ("Korvander", 400 x 180), then the main window.
    ASSERT_TRUE(program.WaitForWindow("^Korvander$", true)) << program.Output();
    const std::vector<std::string> splash = program.Windows("^Korvander$", true);
    ASSERT_EQ(splash.size(), 1u);
    const Geometry s = WindowGeometry(splash[0]);
    EXPECT_EQ(s.w, 400);
    EXPECT_EQ(s.h, 180);
    ASSERT_TRUE(program.WaitForWindow(TitlePattern(), true)) << program.Output();
    ASSERT_TRUE(program.WaitForOutput("Korvander is ready"));
    const std::vector<std::string> windows = program.Windows(TitlePattern(), true);
    ASSERT_EQ(windows.size(), 1u);
    const Geometry g = WindowGeometry(windows[0]);
    EXPECT_EQ(s.x + 200, g.x + 480); // both centred
    // First start: 0.6 of the screen, centred.
    EXPECT_EQ(g.w, 960);
    EXPECT_EQ(g.h, 720);
    EXPECT_EQ(g.x, 320);
    EXPECT_EQ(g.y, 240);
    // The splash goes by itself after its 3 seconds.
    int goneSeen = 0;
    for (int waited = 0; waited < 20000 && goneSeen < 2; waited += 100) {
        goneSeen = program.Windows("^Korvander$", true).empty() ? goneSeen + 1 : 0;
        juce::Thread::sleep(100);
    }
    EXPECT_EQ(goneSeen, 2);

    // The close button: the title bar lies inside the 4-pixel border.
    const LookMetrics::TitleBarButtons buttons =
        LookMetrics::PlaceTitleBarButtons(4, 4, g.w - 8, 24, 20, false, true, true, true);
    const int x = g.x + buttons.close.x + buttons.close.w / 2;
    const int y = g.y + buttons.close.y + buttons.close.h / 2;
    korvtest::RunAndCapture({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
    korvtest::RunAndCapture({"xdotool", "click", "1"});
    EXPECT_EQ(program.Wait(30000), 0) << program.Output();
    EXPECT_EQ(TeardownSteps(program.Output()), kTeardown) << program.Output();

    // The settings were saved with the window's place.
    const juce::String settings = profile.getChildFile("Settings.settings").loadFileAsString();
    EXPECT_TRUE(settings.contains("<displayW>960</displayW>")) << settings;
    EXPECT_TRUE(settings.contains("<displayH>720</displayH>"));
    EXPECT_TRUE(settings.contains("applicatonEnd"));
    EXPECT_TRUE(profile.getChildFile("Keys.txt").existsAsFile());
}

TEST_F(Program, EndsCleanlyOnSigterm)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    ProgramProcess program(Arguments(), runtime.dir());
    ASSERT_TRUE(program.WaitForOutput("Korvander is ready")) << program.Output();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000), 0) << program.Output();
    EXPECT_EQ(TeardownSteps(program.Output()), kTeardown) << program.Output();
    EXPECT_TRUE(profile.getChildFile("Settings.settings").loadFileAsString().contains("applicatonEnd"));
}

TEST_F(Program, ASecondStartEndsWithoutASecondWindow)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    ProgramProcess first(Arguments(), runtime.dir());
    ASSERT_TRUE(first.WaitForOutput("Korvander is ready")) << first.Output();
    ProgramProcess second(Arguments(), runtime.dir());
    EXPECT_EQ(second.Wait(30000), 1);
    EXPECT_NE(second.Output().find("already running"), std::string::npos) << second.Output();
    EXPECT_EQ(second.Output().find("Korvander is ready"), std::string::npos);
    EXPECT_FALSE(first.HasEnded());
    // Another user's runtime folder (another lock) would start; this one
    // still holds its lock.
    EXPECT_EQ(SingleInstance::Lock(runtime.dir()).GetState(), SingleInstance::Lock::State::HeldByOther);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(30000), 0);
    EXPECT_EQ(SingleInstance::Lock(runtime.dir()).GetState(), SingleInstance::Lock::State::Held);
}

// "hide" alone on the command line starts hidden; "HIDE" does not. The
// whole line counts, so these run with the default profile beside a copy
// of the program.
TEST_F(Program, HideStartsHiddenAndUpperCaseDoesNot)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    const juce::File copy = korvtest::CopyProgram(root.dir());
    const juce::File defaultProfile = korvtest::MakeProfile(root.dir(), title, "Default");
    for (const char* word : {"hide", "HIDE"}) {
        ProgramProcess program({word}, runtime.dir(), {}, copy);
        ASSERT_TRUE(program.WaitForOutput("Korvander is ready")) << program.Output();
        const bool shown = program.WaitForWindow(TitlePattern(), true, word[0] == 'h' ? 2000 : 30000);
        EXPECT_EQ(shown, word[0] == 'H') << word;
        EXPECT_EQ(program.Windows(TitlePattern(), false).size(), 1u) << word; // it exists either way
        program.Signal(SIGTERM);
        EXPECT_EQ(program.Wait(30000), 0) << program.Output();
    }
    EXPECT_TRUE(defaultProfile.getChildFile("Keys.txt").existsAsFile());
}

TEST_F(Program, WithoutADisplayItSaysSoAndEnds)
{
    ProgramProcess program(Arguments(), runtime.dir(), {{"DISPLAY", ""}});
    EXPECT_EQ(program.Wait(30000), 1);
    EXPECT_NE(program.Output().find("no X display"), std::string::npos) << program.Output();
    EXPECT_FALSE(profile.getChildFile("Keys.txt").exists()); // nothing was started
}

TEST_F(Program, AnUnwritableProfileFolderIsReportedAndTheProgramStillQuits)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    // A place nobody can create folders in, not even root.
    ProgramProcess program({"-P", "/proc/korvander-test/Test"}, runtime.dir());
    ASSERT_TRUE(program.WaitForOutput("Korvander is ready")) << program.Output();
    EXPECT_NE(program.Output().find("cannot be written"), std::string::npos) << program.Output();
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000), 0) << program.Output();
    EXPECT_EQ(TeardownSteps(program.Output()).back(), "done");
}
