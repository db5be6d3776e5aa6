// The program end to end: the korvander executable started under the test
// display with a temporary profile on the simulated controller, driven with
// xdotool and signals.
#include "ProgramProcess.h"

#include "kit/look/rules/LookMetrics.h"
#include "app/shell/rules/SingleInstance.h"
#include "support/gui/GuiTestSupport.h"
#include "support/WindowTests.h"

#include <gtest/gtest.h>

#include <csignal>
#include <map>
#include <memory>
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
            KORV_SKIP_WINDOW_TEST("xdotool is not installed (scripts/setup adds it)"); \
    } while (false)

class Program : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Windows of the GUI tests running beside this one would cover the
        // program's own on a shared display.
        if (korvtest::gui::HasDisplay())
            display = std::make_unique<korvtest::PrivateDisplay>();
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
    // The folder of the user's lock and the control socket in the runtime
    // folder the program is given.
    juce::File UserLockFolder() const
    {
        const juce::File folder = runtime.dir().getChildFile("korvander");
        folder.createDirectory();
        ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
        return folder;
    }

    std::unique_ptr<korvtest::PrivateDisplay> display;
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

const std::vector<std::string> kTeardown = {"text control channel stopped",
                                            "timers stopped",        "program closed",  "3D view deleted",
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
    // The splash first ("Korvander", 400 x 180, centred), then the main
    // window. The log tells the order; the splash's own window is looked at
    // while it is there (a loaded machine may start so slowly that its 3
    // seconds are over before anyone looks: its size is then the in-process
    // tests' to check).
    ASSERT_TRUE(program.WaitForOutput("Splash shown")) << program.Output();
    std::vector<std::string> splash;
    for (int waited = 0; waited < 30000 && splash.empty(); waited += 50) {
        splash = program.Windows("^Korvander$", true);
        if (splash.empty() && program.Output().find("Splash closed") != std::string::npos)
            break;
        if (splash.empty())
            juce::Thread::sleep(50);
    }
    Geometry s;
    if (!splash.empty())
        s = WindowGeometry(splash[0]);
    ASSERT_TRUE(program.WaitForWindow(TitlePattern(), true)) << program.Output();
    ASSERT_TRUE(program.WaitForOutput("Korvander is ready"));
    const std::vector<std::string> windows = program.Windows(TitlePattern(), true);
    ASSERT_EQ(windows.size(), 1u);
    const Geometry g = WindowGeometry(windows[0]);
    if (s.w != 0) {
        EXPECT_EQ(s.w, 400);
        EXPECT_EQ(s.h, 180);
        EXPECT_EQ(s.x + 200, g.x + 480); // both centred
    }
    // First start: 0.6 of the screen, centred.
    EXPECT_EQ(g.w, 960);
    EXPECT_EQ(g.h, 720);
    EXPECT_EQ(g.x, 320);
    EXPECT_EQ(g.y, 240);
    // The splash goes by itself after its 3 seconds, without a click.
    ASSERT_TRUE(program.WaitForOutput("Splash closed")) << program.Output();
    bool gone = false;
    for (int waited = 0; waited < 30000 && !gone; waited += 50) {
        gone = program.Windows("^Korvander$", false).empty();
        if (!gone)
            juce::Thread::sleep(50);
    }
    EXPECT_TRUE(gone);
    const std::string output = program.Output();
    EXPECT_LT(output.find("Splash shown"), output.find("Korvander is ready"));

    // The close button: the title bar lies inside the 4-pixel border.
    const LookMetrics::TitleBarButtons buttons =
        LookMetrics::PlaceTitleBarButtons(4, 4, g.w - 8, 24, 20, false, true, true, true);
    const int x = g.x + buttons.close.x + buttons.close.w / 2;
    const int y = g.y + buttons.close.y + buttons.close.h / 2;
    // On a loaded machine a click can come before the new window takes
    // pointer input (no window manager gives it focus): the button is
    // clicked again, a bounded number of times, until the program ends.
    const auto click = [&] {
        korvtest::RunAndCapture({"xdotool", "mousemove", "--sync", std::to_string(x), std::to_string(y)});
        korvtest::RunAndCapture({"xdotool", "click", "1"});
    };
    click();
    for (int again = 0; again < 5 && program.Wait(4000) == -1; ++again)
        click();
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

// A later start hands its command line to the running program over the
// control socket and ends without a window of its own; the running one logs
// the line it was given.
TEST_F(Program, ASecondStartHandsItsCommandLineToTheFirst)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    ProgramProcess first(Arguments(), runtime.dir());
    ASSERT_TRUE(first.WaitForOutput("Korvander is ready")) << first.Output();
    ProgramProcess second(Arguments({"nothing-to-do"}), runtime.dir());
    EXPECT_EQ(second.Wait(30000), 0) << second.Output();
    EXPECT_NE(second.Output().find("went to it"), std::string::npos) << second.Output();
    EXPECT_EQ(second.Output().find("Korvander is ready"), std::string::npos);
    EXPECT_TRUE(first.WaitForOutput("Command line of a later start: -P ")) << first.Output();
    EXPECT_NE(first.Output().find(" nothing-to-do"), std::string::npos);
    EXPECT_FALSE(first.HasEnded());
    EXPECT_EQ(first.Windows(TitlePattern(), false).size(), 1u);
    // The first still holds both locks.
    EXPECT_EQ(SingleInstance::Lock(UserLockFolder()).GetState(), SingleInstance::Lock::State::HeldByOther);
    EXPECT_EQ(SingleInstance::Lock(profile).GetState(), SingleInstance::Lock::State::HeldByOther);
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(30000), 0);
    EXPECT_EQ(SingleInstance::Lock(UserLockFolder()).GetState(), SingleInstance::Lock::State::Held);
    EXPECT_EQ(SingleInstance::Lock(profile).GetState(), SingleInstance::Lock::State::Held);
}

// One profile, one program, whatever the environment of a later start: with
// a runtime folder of its own it meets the profile's lock and hands its
// command line to the program that runs there, which records where it can
// be reached.
TEST_F(Program, ASecondStartOnTheSameProfileWithAnotherRuntimeFolderHandsOver)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    ProgramProcess first(Arguments(), runtime.dir());
    ASSERT_TRUE(first.WaitForOutput("Korvander is ready")) << first.Output();
    const SingleInstance::Holder holder =
        SingleInstance::ParseHolder(profile.getChildFile("Korvander.lock").loadFileAsString());
    EXPECT_EQ(holder.socketPath, UserLockFolder().getChildFile("control.sock").getFullPathName().toStdString());
    EXPECT_EQ(holder.processId, first.Pid());

    korvtest::TempDir otherRuntime;
    ::chmod(otherRuntime.dir().getFullPathName().toRawUTF8(), 0700);
    for (const std::map<std::string, std::string>& environment :
         {std::map<std::string, std::string>{}, std::map<std::string, std::string>{{"XDG_RUNTIME_DIR", ""},
                                                                                  {"TMPDIR", otherRuntime.dir().getFullPathName().toStdString()}}}) {
        ProgramProcess second(Arguments({"from-elsewhere"}), otherRuntime.dir(), environment);
        EXPECT_EQ(second.Wait(30000), 0) << second.Output();
        EXPECT_NE(second.Output().find("went to it"), std::string::npos) << second.Output();
        EXPECT_EQ(second.Output().find("Korvander is ready"), std::string::npos);
    }
    EXPECT_TRUE(first.WaitForOutput("Command line of a later start: -P ")) << first.Output();
    EXPECT_NE(first.Output().find(" from-elsewhere"), std::string::npos);
    EXPECT_FALSE(first.HasEnded());
    first.Signal(SIGTERM);
    EXPECT_EQ(first.Wait(30000), 0);
}

// The profile's lock is held by a program that cannot be reached (it
// recorded a socket nobody serves): the later start says which program runs
// on the profile and ends with 1 after a bounded number of tries, without
// touching the profile.
TEST_F(Program, ASecondStartOnAProfileWhoseProgramCannotBeReachedSaysSoAndEnds)
{
    SingleInstance::Lock held(profile);
    ASSERT_EQ(held.GetState(), SingleInstance::Lock::State::Held);
    ASSERT_TRUE(held.Record(SingleInstance::FormatHolder({root.file("gone.sock").getFullPathName().toStdString(), 4242})));
    ProgramProcess second(Arguments(), runtime.dir());
    EXPECT_EQ(second.Wait(60000), 1) << second.Output();
    const std::string output = second.Output();
    EXPECT_NE(output.find("already running on the profile " + profile.getFullPathName().toStdString() + " (process 4242)"),
              std::string::npos) << output;
    EXPECT_NE(output.find("gone.sock"), std::string::npos) << output;
    EXPECT_EQ(output.find("Korvander is ready"), std::string::npos);
    EXPECT_FALSE(profile.getChildFile("Keys.txt").exists());
}

// A lock file left behind by a program that is gone (its record names a
// process and a socket that no longer exist) blocks nothing.
TEST_F(Program, AStaleLockFileInTheProfileDoesNotBlockTheStart)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    ASSERT_TRUE(profile.getChildFile("Korvander.lock").replaceWithText("socket /nowhere/control.sock\nprocess 999999\n"));
    ProgramProcess program(Arguments(), runtime.dir());
    ASSERT_TRUE(program.WaitForOutput("Korvander is ready")) << program.Output();
    EXPECT_EQ(SingleInstance::ParseHolder(profile.getChildFile("Korvander.lock").loadFileAsString()).processId,
              program.Pid());
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000), 0) << program.Output();
}

// Without a runtime directory the folder of the lock and the socket is in
// the temporary folder. Another user who made its usual name first does not
// stop the start: the program takes a fresh private folder and says so, and
// control-send, started with the same environment, finds it there.
TEST_F(Program, AFolderTakenFirstInTheTemporaryFolderDoesNotStopTheStart)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    korvtest::TempDir temporary;
    const std::string base = temporary.dir().getFullPathName().toStdString();
    const std::string named = base + "/korvander-" + std::to_string(::geteuid());
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(named.c_str(), 0777), 0);
        ASSERT_EQ(::chown(named.c_str(), 65534, 65534), 0); // nobody's
    } else {
        ASSERT_EQ(::symlink("/tmp", named.c_str()), 0); // a link is not a folder of ours
    }
    const std::map<std::string, std::string> environment = {{"XDG_RUNTIME_DIR", ""}, {"TMPDIR", base}};
    ProgramProcess program(Arguments(), runtime.dir(), environment);
    ASSERT_TRUE(program.WaitForOutput("Korvander is ready")) << program.Output();
    EXPECT_NE(program.Output().find("the program uses " + named + "-"), std::string::npos) << program.Output();
    const korvtest::RunResult reply =
        korvtest::RunAndCapture({"env", "-u", "XDG_RUNTIME_DIR", "TMPDIR=" + base, KORV_CONTROL_SEND, "linecount"});
    EXPECT_EQ(reply.exitCode, 0) << reply.output;
    EXPECT_EQ(juce::String(reply.output).trim(), "0") << reply.output;
    program.Signal(SIGTERM);
    EXPECT_EQ(program.Wait(30000), 0) << program.Output();
}

// The lock is held but nobody serves the control socket (a program that
// runs without it): the later start says that one runs and ends with 1,
// after a bounded number of tries.
TEST_F(Program, ASecondStartThatFindsNoSocketSaysSoAndEnds)
{
    const SingleInstance::Lock held(UserLockFolder());
    ASSERT_EQ(held.GetState(), SingleInstance::Lock::State::Held);
    ProgramProcess second(Arguments(), runtime.dir());
    EXPECT_EQ(second.Wait(60000), 1) << second.Output();
    EXPECT_NE(second.Output().find("already running"), std::string::npos) << second.Output();
    EXPECT_EQ(second.Output().find("Korvander is ready"), std::string::npos);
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
        // It exists either way; a hidden start never maps it, so one look
        // once it exists tells.
        ASSERT_TRUE(program.WaitForWindow(TitlePattern(), false)) << word;
        if (word[0] == 'H')
            EXPECT_TRUE(program.WaitForWindow(TitlePattern(), true)) << word;
        else
            EXPECT_TRUE(program.Windows(TitlePattern(), true).empty()) << word;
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

// A program file named on the command line is loaded and previewed; the
// control socket answers for it and its "exit" ends the program cleanly. The
// whole command line names the file (as scripts/run starts it), so this
// runs with the default profile beside a copy of the program.
TEST_F(Program, OpensTheProgramOnItsCommandLineAndAnswersOnItsSocket)
{
    KORV_REQUIRE_PROGRAM_DISPLAY();
    const juce::File copy = korvtest::CopyProgram(root.dir());
    profile = korvtest::MakeProfile(root.dir(), title, "Default");
    const juce::File file = root.dir().getChildFile("square part.gcode");
    file.replaceWithText("G21 G90\nG0 X0 Y0\nG1 X10 F600\nG1 Y10\nG1 X0\nG1 Y0\n");
    ProgramProcess program({file.getFullPathName().toStdString()}, runtime.dir(), {}, copy);
    ASSERT_TRUE(program.WaitForOutput("Korvander is ready")) << program.Output();
    ASSERT_TRUE(program.WaitForOutput("Program " + file.getFullPathName().toStdString() + " loaded, 6 lines"))
        << program.Output();

    const std::string socket = runtime.dir().getChildFile("korvander/control.sock").getFullPathName().toStdString();
    const auto ask = [&](const std::string& line) {
        const korvtest::RunResult reply = korvtest::RunAndCapture({KORV_CONTROL_SEND, "--socket", socket, line});
        return juce::String(reply.output).trim().toStdString();
    };
    EXPECT_EQ(ask("linecount"), "6");
    // The preview's own count arrives once the preview thread has run.
    double previewed = 0;
    for (int waited = 0; waited < 30000 && previewed != 6.0; waited += 100) {
        previewed = juce::String(ask("param _linecount")).getDoubleValue();
        if (previewed != 6.0)
            juce::Thread::sleep(100);
    }
    EXPECT_EQ(previewed, 6.0) << program.Output();

    // "exit" is said again (a bounded number of times) when the program has
    // not ended after a while: on a loaded machine one was once not acted on.
    ask("exit");
    for (int again = 0; again < 3 && program.Wait(8000) == -1; ++again)
        ask("exit");
    EXPECT_EQ(program.Wait(30000), 0) << program.Output();
    EXPECT_EQ(TeardownSteps(program.Output()), kTeardown) << program.Output();
}
