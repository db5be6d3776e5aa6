// The program's end, end to end: by SIGTERM again and again (at different
// moments of the start, at random moments of an idle program's life), by
// the close button clicked with the mouse, and by the loss of its X display
// (the server killed under it: at random moments from the start on, idle
// and while a program runs). Every way ends every thread in order and keeps the
// settings; only a lost display ends with a non-zero status.
#include "app/shell/kit/ProgramDriver.h"
#include "platform/Priority.h"
#include "platform/Realtime.h"
#include "platform/control/ControlSocket.h"

#include "support/PackageTests.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <random>
#include <thread>
#include <map>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

using korvtest::e2e::FullTeardown;
using korvtest::e2e::ProgramSession;
using korvtest::e2e::TeardownSteps;

bool Crashed(const std::string& output)
{
    return output.find("CrashHandler:") != std::string::npos;
}

// The end after a lost display: what needs no display, in the teardown's
// order (the window's own parts need the display to be released).
const std::vector<std::string>& TeardownWithoutDisplay()
{
    static const std::vector<std::string> steps = {"text control channel stopped", "timers stopped", "program closed",
                                                   "machine side deleted", "settings saved", "done"};
    return steps;
}

// The teardown as far as the machine side, from either path: every thread
// of the program ended in order and the settings saved.
bool EndedInOrder(const std::vector<std::string>& steps)
{
    if (steps == FullTeardown() || steps == TeardownWithoutDisplay())
        return true;
    // The display went during the window's part of the teardown.
    const std::vector<std::string> tail = {"machine side deleted", "settings saved", "done"};
    return steps.size() >= tail.size() && std::equal(tail.begin(), tail.end(), steps.end() - 3)
           && steps.front() == "text control channel stopped";
}

// steps holds only steps of the whole in their order, and its last ones.
bool OrderedPartOf(const std::vector<std::string>& steps, const std::vector<std::string>& whole,
                   const std::vector<std::string>& last)
{
    auto next = whole.begin();
    for (const std::string& step : steps) {
        next = std::find(next, whole.end(), step);
        if (next == whole.end())
            return false;
        ++next;
    }
    return steps.size() >= last.size() && std::equal(last.begin(), last.end(), steps.end() - static_cast<long>(last.size()));
}

// A program started on the display DISPLAY names, with a profile of its own.
struct EarlyProgram {
    EarlyProgram() : profile(korvtest::MakeProfile(root.dir(), "KorvE2E-early"))
    {
        ::chmod(runtime.dir().getFullPathName().toRawUTF8(), 0700);
        process = std::make_unique<korvtest::ProgramProcess>(
            std::vector<std::string>{"-P", root.dir().getChildFile("Test").getFullPathName().toStdString()}, runtime.dir());
    }
    korvtest::TempDir root;
    korvtest::TempDir runtime;
    juce::File profile;
    std::unique_ptr<korvtest::ProgramProcess> process;
};

// A pause of a random length up to maxMs, the seed told on failure.
class RandomMoments {
public:
    RandomMoments() : seed(std::random_device{}()), engine(seed) {}
    void Pause(int maxMs)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::uniform_int_distribution<int>(0, maxMs)(engine)));
    }
    unsigned Seed() const { return seed; }

private:
    unsigned seed;
    std::mt19937 engine;
};

// The settings file holds the stamp only a save at the end writes.
bool SavedAtTheEnd(const juce::File& profile)
{
    return profile.getChildFile("Settings.settings").loadFileAsString().contains("applicatonEnd");
}

} // namespace

TEST(LifecycleEndToEnd, SigtermEndsEveryThreadInOrderTimeAfterTime)
{
    KORV_REQUIRE_E2E();
    korvtest::PrivateDisplay display;
    ASSERT_TRUE(display.Started());
    for (int round = 0; round < 8; ++round) {
        ProgramSession::Options options;
        options.ownDisplay = false; // the one display above, for every round
        ProgramSession program(options);
        ASSERT_TRUE(program.Start()) << program.Why();
        const int code = program.Terminate();
        const std::string output = program.Output();
        ASSERT_EQ(code, 0) << "round " << round << "\n" << output;
        EXPECT_FALSE(Crashed(output)) << output;
        EXPECT_EQ(TeardownSteps(output), FullTeardown()) << "round " << round << "\n" << output;
        EXPECT_TRUE(SavedAtTheEnd(program.Profile())) << "round " << round;
    }
}

TEST(LifecycleEndToEnd, SigtermDuringTheStartEndsInOrder)
{
    KORV_REQUIRE_E2E();
    korvtest::PrivateDisplay display;
    ASSERT_TRUE(display.Started());
    // The signal arrives at different points of the construction: from as
    // soon as the log shows the splash to the program being ready.
    const char* const marks[] = {"Splash shown", "Korvander is ready"};
    for (int round = 0; round < 6; ++round) {
        EarlyProgram program;
        ASSERT_TRUE(program.process->WaitForOutput(marks[round % 2], korvtest::e2e::kWaitMs)) << program.process->Output();
        program.process->Signal(SIGTERM);
        const int code = program.process->Wait(korvtest::e2e::kWaitMs);
        const std::string output = program.process->Output();
        ASSERT_EQ(code, 0) << "round " << round << "\n" << output;
        EXPECT_FALSE(Crashed(output)) << output;
        EXPECT_EQ(TeardownSteps(output), FullTeardown()) << "round " << round << "\n" << output;
        EXPECT_TRUE(SavedAtTheEnd(program.profile)) << "round " << round;
    }
}

// The signal at any moment of an idle program's life: while its window is
// built, as it becomes ready, while the interface tick and the 3D view's
// timer run. Each end is the full teardown in order.
TEST(LifecycleEndToEnd, SigtermAtRandomMomentsEndsInOrder)
{
    KORV_REQUIRE_E2E();
    korvtest::PrivateDisplay display;
    ASSERT_TRUE(display.Started());
    RandomMoments moments;
    SCOPED_TRACE("seed " + std::to_string(moments.Seed()));
    for (int round = 0; round < 12; ++round) {
        EarlyProgram program;
        ASSERT_TRUE(program.process->WaitForOutput("Splash shown", korvtest::e2e::kWaitMs)) << program.process->Output();
        moments.Pause(4000);
        program.process->Signal(SIGTERM);
        const int code = program.process->Wait(korvtest::e2e::kWaitMs);
        const std::string output = program.process->Output();
        ASSERT_EQ(code, 0) << "round " << round << "\n" << output;
        EXPECT_FALSE(Crashed(output)) << output;
        EXPECT_EQ(TeardownSteps(output), FullTeardown()) << "round " << round << "\n" << output;
        EXPECT_TRUE(SavedAtTheEnd(program.profile)) << "round " << round;
    }
}

TEST(LifecycleEndToEnd, TheCloseButtonQuitsInOrder)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    ASSERT_TRUE(program.ClickItem("main/close")) << program.Why();
    EXPECT_EQ(program.Process().Wait(korvtest::e2e::kWaitMs), 0) << program.Output();
    EXPECT_FALSE(Crashed(program.Output())) << program.Output();
    EXPECT_EQ(TeardownSteps(program.Output()), FullTeardown()) << program.Output();
    EXPECT_TRUE(SavedAtTheEnd(program.Profile()));
}

TEST(LifecycleEndToEnd, ALostDisplayEndsTheProgramAsAQuitDoes)
{
    KORV_REQUIRE_E2E();
    for (int round = 0; round < 3; ++round) {
        ProgramSession program;
        ASSERT_TRUE(program.Start()) << program.Why();
        program.Display()->Kill();
        const int code = program.Process().Wait(korvtest::e2e::kWaitMs);
        const std::string output = program.Output();
        EXPECT_EQ(code, 1) << "round " << round << "\n" << output;
        EXPECT_FALSE(Crashed(output)) << output;
        EXPECT_NE(output.find("Quit: the X display was lost"), std::string::npos) << output;
        EXPECT_EQ(TeardownSteps(output), TeardownWithoutDisplay()) << "round " << round << "\n" << output;
        EXPECT_TRUE(SavedAtTheEnd(program.Profile())) << "round " << round;
    }
}

// The display gone at any moment from the splash on: while the window and
// the 3D view are built, as the program becomes ready, while it idles.
// Every end is the end without the display, as far as the program was
// built, with the settings saved; never a crash.
TEST(LifecycleEndToEnd, ALostDisplayAtRandomMomentsEndsWithoutACrash)
{
    KORV_REQUIRE_E2E();
    RandomMoments moments;
    SCOPED_TRACE("seed " + std::to_string(moments.Seed()));
    for (int round = 0; round < 8; ++round) {
        korvtest::PrivateDisplay display;
        ASSERT_TRUE(display.Started());
        EarlyProgram program;
        ASSERT_TRUE(program.process->WaitForOutput("Splash shown", korvtest::e2e::kWaitMs)) << program.process->Output();
        moments.Pause(4000);
        display.Kill();
        const int code = program.process->Wait(korvtest::e2e::kWaitMs);
        const std::string output = program.process->Output();
        EXPECT_EQ(code, 1) << "round " << round << "\n" << output;
        EXPECT_FALSE(Crashed(output)) << output;
        EXPECT_NE(output.find("Quit: the X display was lost"), std::string::npos) << output;
        EXPECT_TRUE(OrderedPartOf(TeardownSteps(output), TeardownWithoutDisplay(), {"settings saved", "done"}))
            << "round " << round << "\n" << output;
        EXPECT_TRUE(SavedAtTheEnd(program.profile)) << "round " << round;
    }
}

// A program runs on the simulated machine when the display goes: the quit
// stops the machine first. While the machine moves the 3D view draws, so
// its render thread as well as the message thread may be the one that
// finds the loss (rounds at random moments of the run).
TEST(LifecycleEndToEnd, ALostDisplayStopsARunningMachineFirst)
{
    KORV_REQUIRE_E2E();
    RandomMoments moments;
    SCOPED_TRACE("seed " + std::to_string(moments.Seed()));
    for (int round = 0; round < 3; ++round) {
        ProgramSession program;
        ASSERT_TRUE(program.Start()) << program.Why();
        const juce::File file = program.Root().getChildFile("long.gcode");
        ASSERT_TRUE(file.replaceWithText("G21 G90 G1 F60\nX100\nY100\nX0\nY0\n"));
        ASSERT_TRUE(program.Control().Send("open " + file.getFullPathName().toStdString()));
        ASSERT_TRUE(program.WaitForReply("param _linecount", [](const std::string& r) {
            return juce::String(r).getDoubleValue() == 5.0;
        })) << program.Why();
        ASSERT_TRUE(korvtest::e2e::WaitUntil([&] {
            program.Control().Send("start");
            return program.WaitForReply("posmachinex", [](const std::string& r) {
                return juce::String(r).getDoubleValue() > 0.01;
            }, 3000);
        })) << program.Output();
        moments.Pause(1500);
        program.Display()->Kill();
        const int code = program.Process().Wait(korvtest::e2e::kWaitMs);
        const std::string output = program.Output();
        EXPECT_EQ(code, 1) << "round " << round << "\n" << output;
        EXPECT_FALSE(Crashed(output)) << output;
        EXPECT_NE(output.find("Quit: stopping the machine before the program ends"), std::string::npos) << output;
        EXPECT_EQ(TeardownSteps(output), TeardownWithoutDisplay()) << "round " << round << "\n" << output;
        EXPECT_TRUE(SavedAtTheEnd(program.Profile())) << "round " << round;
    }
}

// The signal and the display's end together (a session's whole process
// group told to end): the quit goes on without the display.
TEST(LifecycleEndToEnd, SigtermWithTheDisplayGoingAtOnceEndsInOrder)
{
    KORV_REQUIRE_E2E();
    for (int round = 0; round < 3; ++round) {
        ProgramSession program;
        ASSERT_TRUE(program.Start()) << program.Why();
        program.Process().Signal(SIGTERM);
        program.Display()->Kill();
        const int code = program.Process().Wait(korvtest::e2e::kWaitMs);
        const std::string output = program.Output();
        EXPECT_TRUE(code == 0 || code == 1) << "round " << round << ": " << code << "\n" << output;
        EXPECT_FALSE(Crashed(output)) << output;
        EXPECT_TRUE(EndedInOrder(TeardownSteps(output))) << "round " << round << "\n" << output;
        EXPECT_TRUE(SavedAtTheEnd(program.Profile())) << "round " << round;
    }
}

// A start whose single-instance lock cannot be taken cannot tell whether
// another program runs on the profile, nor reach it: it says so and ends
// before it touches the profile.
TEST(LifecycleEndToEnd, AStartThatCannotTakeItsLockSaysSoAndEnds)
{
    korvtest::TempDir root;
    korvtest::TempDir runtime;
    ::chmod(runtime.dir().getFullPathName().toRawUTF8(), 0700);
    // The lock file's place is taken by a folder: the lock cannot be opened.
    const juce::File folder = runtime.dir().getChildFile("korvander");
    ASSERT_TRUE(folder.getChildFile("Korvander.lock").createDirectory());
    ::chmod(folder.getFullPathName().toRawUTF8(), 0700);
    const juce::File profile = korvtest::MakeProfile(root.dir(), "KorvE2E-nolock");
    korvtest::ProgramProcess program({"-P", root.dir().getChildFile("Test").getFullPathName().toStdString()},
                                     runtime.dir());
    EXPECT_EQ(program.Wait(korvtest::e2e::kWaitMs), 1) << program.Output();
    EXPECT_NE(program.Output().find("this start ends"), std::string::npos) << program.Output();
    EXPECT_EQ(program.Output().find("Korvander is ready"), std::string::npos);
    EXPECT_FALSE(profile.getChildFile("Keys.txt").exists());
}

// A peer that hangs up early never ends the program: SIGPIPE is ignored
// from the start, and a client that sends a burst of queries and goes
// without reading a reply leaves a program that answers the next one.
TEST(LifecycleEndToEnd, AClientThatHangsUpNeverEndsTheProgram)
{
    KORV_REQUIRE_E2E();
    ProgramSession program;
    ASSERT_TRUE(program.Start()) << program.Why();
    const juce::String status =
        juce::File("/proc/" + juce::String(program.Process().Pid()) + "/status").loadFileAsString();
    const juce::String ignored = status.fromFirstOccurrenceOf("SigIgn:", false, false).trim().upToFirstOccurrenceOf("\n", false, false);
    EXPECT_NE(ignored.getHexValue64() & (1LL << (SIGPIPE - 1)), 0) << status;
    for (int round = 0; round < 20; ++round) {
        std::string error;
        auto connection = Platform::ConnectControlSocket(program.Control().Path(), 5000, error);
        ASSERT_NE(connection, nullptr) << error;
        std::string burst;
        for (int i = 0; i < 500; ++i)
            burst += "posmachine\n";
        connection->SendAll(burst.data(), burst.size(), 5000);
    } // each closes at once, its replies unread
    EXPECT_TRUE(program.WaitForReply("isestop", [](const std::string& r) { return r == "0" || r == "1"; }))
        << program.Why();
    EXPECT_FALSE(program.Process().HasEnded()) << program.Output();
    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}

namespace {

struct ThreadState {
    std::string name;
    int nice = 0;
};

// The program's threads by id: name and nice value from /proc.
std::map<int, ThreadState> ThreadsOf(int pid)
{
    std::map<int, ThreadState> threads;
    const juce::File tasks("/proc/" + juce::String(pid) + "/task");
    for (const juce::File& task : tasks.findChildFiles(juce::File::findDirectories, false)) {
        const juce::String stat = task.getChildFile("stat").loadFileAsString();
        // After the name in parentheses: state is field 3, nice field 19.
        const juce::StringArray fields =
            juce::StringArray::fromTokens(stat.fromLastOccurrenceOf(")", false, false), " ", "");
        juce::StringArray words;
        for (const juce::String& field : fields)
            if (field.isNotEmpty())
                words.add(field);
        if (words.size() < 17)
            continue;
        threads[task.getFileName().getIntValue()] = {
            task.getChildFile("comm").loadFileAsString().trim().toStdString(), words[16].getIntValue()};
    }
    return threads;
}

int ThreadNiceOf(const std::map<int, ThreadState>& threads, const std::string& name)
{
    for (const auto& [tid, thread] : threads)
        if (thread.name == name)
            return thread.nice;
    return 1000;
}

std::string Describe(const std::map<int, ThreadState>& threads)
{
    std::string text;
    for (const auto& [tid, thread] : threads)
        text += std::to_string(tid) + " " + thread.name + " " + std::to_string(thread.nice) + "\n";
    return text;
}

// A program on the PATH, by its full path; empty when there is none.
std::string OnPath(const std::string& name)
{
    const juce::StringArray folders = juce::StringArray::fromTokens(juce::SystemStats::getEnvironmentVariable("PATH", ""), ":", "");
    for (const juce::String& folder : folders)
        if (folder.isNotEmpty() && juce::File(folder).getChildFile(name).existsAsFile())
            return juce::File(folder).getChildFile(name).getFullPathName().toStdString();
    return {};
}

// The program's threads as the start leaves them, started from base with a
// floor it may raise to: the process (its machine and text threads) high
// or as near as permitted, the message thread (the main one) a level
// below; a raise short of high is a line of the log.
void ExpectStartPriorities(ProgramSession& program, int base, int floor)
{
    const int process = base <= Platform::kHighProcessNice
                            ? base
                            : std::min(base, std::max(Platform::kHighProcessNice, floor));
    const int message = std::min(Platform::kLowestNice, process + Platform::kNiceStepsPerLevel);
    const std::map<int, ThreadState> threads = ThreadsOf(program.Process().Pid());
    ASSERT_EQ(threads.count(program.Process().Pid()), 1u) << Describe(threads);
    EXPECT_EQ(threads.at(program.Process().Pid()).nice, message) << Describe(threads);
    EXPECT_EQ(ThreadNiceOf(threads, "MotionEngine"), process) << Describe(threads);
    EXPECT_EQ(ThreadNiceOf(threads, "Command"), process) << Describe(threads);
    const std::string output = program.Output();
    if (process <= Platform::kHighProcessNice)
        EXPECT_EQ(output.find("Process priority"), std::string::npos) << output;
    else if (process == base)
        EXPECT_NE(output.find("Process priority stays at nice " + std::to_string(base)
                              + ": raising it to nice -10 needs CAP_SYS_NICE or RLIMIT_NICE."),
                  std::string::npos)
            << output;
    else
        EXPECT_NE(output.find("Process priority raised to nice " + std::to_string(process) + " only"),
                  std::string::npos)
            << output;
}

} // namespace

// The start raises the process to high priority where the system permits
// it (and says in the log where it does not) and, once the window is
// built, sets the message thread a level below the others; a refused
// raise stops nothing. Where this test may raise, a second run without the
// permission (no CAP_SYS_NICE, RLIMIT_NICE 0) shows the refusal.
TEST(LifecycleEndToEnd, TheStartRunsTheProcessHighAndTheMessageThreadBelowNormal)
{
    KORV_REQUIRE_E2E();
    const int base = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    const int floor = Platform::PermittedNiceFloor();
    {
        ProgramSession program;
        ASSERT_TRUE(program.Start()) << program.Why();
        ExpectStartPriorities(program, base, floor);
        EXPECT_EQ(program.Terminate(), 0) << program.Output();
    }
    if (floor > Platform::kHighProcessNice)
        return; // that run was refused already
    const std::string prlimit = OnPath("prlimit");
    const std::string setpriv = OnPath("setpriv");
    if (prlimit.empty() || (Platform::HasCapSysNice() && setpriv.empty()))
        KORV_SKIP_WITHOUT_PACKAGE("util-linux", "prlimit or setpriv is missing: the refused start is not shown");
    ProgramSession::Options options;
    if (Platform::HasCapSysNice())
        options.launcher = {setpriv, "--inh-caps=-sys_nice", "--bounding-set=-sys_nice", prlimit};
    else
        options.launcher = {prlimit};
    options.launcher.insert(options.launcher.end(), {"--nice=0", "--"});
    ProgramSession refused(options);
    ASSERT_TRUE(refused.Start()) << refused.Why();
    ExpectStartPriorities(refused, base, 20);
    EXPECT_EQ(refused.Terminate(), 0) << refused.Output();
}

// Started under nice, every thread stands relative to the process's own
// level once the window and its 3D view are up: the framework's timer
// thread and the OpenGL threads (the context's and the driver's) too, not
// where the start left them: at the process's level or, started by the
// message thread, a level below.
TEST(LifecycleEndToEnd, StartedUnderNiceEveryThreadStandsRelativeToTheProcess)
{
    KORV_REQUIRE_E2E();
    const std::string nice = OnPath("nice");
    if (nice.empty())
        KORV_SKIP_WITHOUT_PACKAGE("coreutils", "nice is missing");
    const int own = ::getpriority(PRIO_PROCESS, static_cast<id_t>(::syscall(SYS_gettid)));
    const int base = std::min(own + 10, Platform::kLowestNice);
    const int floor = Platform::PermittedNiceFloor();
    const int process = base <= Platform::kHighProcessNice ? base
                                                           : std::min(base, std::max(Platform::kHighProcessNice, floor));
    const int message = std::min(Platform::kLowestNice, process + Platform::kNiceStepsPerLevel);

    ProgramSession::Options options;
    options.launcher = {nice, "-n", "10"};
    ProgramSession program(options);
    ASSERT_TRUE(program.Start()) << program.Why();
    const int pid = program.Process().Pid();
    const auto hasThread = [](const std::map<int, ThreadState>& threads, const std::string& prefix) {
        for (const auto& [tid, thread] : threads)
            if (thread.name.rfind(prefix, 0) == 0)
                return true;
        return false;
    };
    // The 3D view has drawn: its context and the driver's threads exist.
    ASSERT_TRUE(korvtest::e2e::WaitUntil([&] { return hasThread(ThreadsOf(pid), "llvmpipe"); }))
        << Describe(ThreadsOf(pid));
    const auto inOrder = [&](const std::map<int, ThreadState>& threads) {
        for (const auto& [tid, thread] : threads) {
            // A thread that asked for the lowest level (the driver's cache
            // writer) has it.
            const bool inBand = (thread.nice >= process && thread.nice <= message) || thread.nice == Platform::kLowestNice;
            if (tid == pid ? thread.nice != message : !inBand)
                return false;
        }
        return ThreadNiceOf(threads, "MotionEngine") == process && ThreadNiceOf(threads, "Command") == process;
    };
    std::map<int, ThreadState> threads;
    EXPECT_TRUE(korvtest::e2e::WaitUntil([&] {
        threads = ThreadsOf(pid);
        return inOrder(threads);
    })) << "process " << process << ", message thread " << message << "\n" << Describe(threads);
    EXPECT_EQ(program.Terminate(), 0) << program.Output();
}
