/*
 * Runs real programs to test how a command line is split into words, how an executable is found,
 * and how a child is spawned, polled, terminated or detached; two last cases cover real-time
 * priority and the monotonic clock. A successful SpawnProcess gets a resolved absolute path plus
 * an argument list that starts with the program's name, and the outcome is seen through the child
 * handle or a file that touch creates. Waits poll every 2 ms up to a ten second deadline, so a
 * child that never finishes fails a check instead of hanging the run. The host must provide true,
 * sleep, touch and sh.
 */
#include "platform/ProcessSpawn.h"
#include "platform/Realtime.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include <sys/stat.h>
#include <unistd.h>

namespace {

using Words = std::vector<std::string>;

TEST(SplitCommandWords, BlanksSeparateAndQuotesKeepWordsWhole)
{
    struct Case {
        const char* text;
        Words words;
    };
    // A run of blanks yields no word, while a pair of quotes with nothing between them yields an
    // empty one. A quote left open takes the rest of the text, blanks included, as one word.
    const Case cases[] = {
        {"", {}},
        {"  \t\r\n ", {}},
        {"prog", {"prog"}},
        {" prog  a\tb\nc ", {"prog", "a", "b", "c"}},
        {"prog \"two words\" x", {"prog", "two words", "x"}},
        {"\"/opt/my tool/run\" --flag", {"/opt/my tool/run", "--flag"}},
        {"prog \"unclosed rest", {"prog", "unclosed rest"}},
        {"prog \"\"", {"prog", ""}},
        {"a;rm -rf x", {"a;rm", "-rf", "x"}}, // no shell: just words
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::SplitCommandWords(c.text), c.words) << c.text;
}

// Sets PATH for the scope of the object.
class PathVariable {
public:
    explicit PathVariable(const std::string& value)
    {
        // The old value is copied into saved before setenv runs, since the pointer from getenv may
        // not survive a change of the variable.
        const char* old = std::getenv("PATH");
        had = old != nullptr;
        saved = had ? old : "";
        ::setenv("PATH", value.c_str(), 1);
    }
    ~PathVariable()
    {
        if (had)
            ::setenv("PATH", saved.c_str(), 1);
        else
            ::unsetenv("PATH");
    }

private:
    // Tells an unset PATH from an empty one: saved is empty in both cases, and only the unset one
    // must be removed again at the end.
    bool had = false;
    std::string saved;
};

TEST(FindInPath, LooksOnlyInAbsoluteFoldersNeverTheCurrentOne)
{
    korvtest::TempDir temp;
    const juce::File tool = temp.file("korvtool");
    korvtest::writeFile(tool, "#!/bin/sh\nexit 0\n");
    ASSERT_EQ(::chmod(tool.getFullPathName().toRawUTF8(), 0755), 0);
    const juce::File previous = juce::File::getCurrentWorkingDirectory();
    ASSERT_TRUE(temp.dir().setAsCurrentWorkingDirectory());
    {
        // An empty entry and a dot both commonly mean the current folder, which holds an
        // executable korvtool here. An empty result therefore shows that these entries were
        // skipped, not that the file was missing.
        PathVariable path(":.:relative/bin");
        EXPECT_EQ(Platform::FindInPath("korvtool"), "");
    }
    {
        PathVariable path("/nonexistent:" + temp.dir().getFullPathName().toStdString());
        // The expected path goes through ResolveExecutable as well, so the comparison holds even
        // where the temporary folder is reached through a symbolic link.
        EXPECT_EQ(Platform::FindInPath("korvtool"), Platform::ResolveExecutable(tool.getFullPathName().toStdString()));
        EXPECT_EQ(Platform::FindInPath("./korvtool"), ""); // not a bare name
    }
    // The working directory belongs to the whole process, so it is put back before temp goes away.
    // The checks since the change are EXPECTs, which carry on after a failure and still reach this
    // line.
    previous.setAsCurrentWorkingDirectory();
    EXPECT_FALSE(Platform::FindInPath("sh").empty());
}

TEST(ResolveExecutable, OnlyAbsolutePathsOfExecutableRegularFiles)
{
    korvtest::TempDir temp;
    const juce::File plain = temp.file("plain");
    korvtest::writeFile(plain, "data");
    EXPECT_EQ(Platform::ResolveExecutable(plain.getFullPathName().toStdString()), "");     // not executable
    EXPECT_EQ(Platform::ResolveExecutable(temp.dir().getFullPathName().toStdString()), ""); // a folder
    EXPECT_EQ(Platform::ResolveExecutable("bin/true"), "");                                  // relative
    EXPECT_EQ(Platform::ResolveExecutable("/nonexistent/x"), "");
    // Both spellings of the path must resolve to one string, whatever the host's layout makes of
    // /bin.
    const std::string real = Platform::ResolveExecutable("/bin/true");
    ASSERT_FALSE(real.empty());
    EXPECT_EQ(Platform::ResolveExecutable("/bin/../bin/true"), real);
}

TEST(SpawnProcess, StartsWithTheArgumentListAndReportsItsEnd)
{
    korvtest::TempDir temp;
    // A shell would split this name at the blanks, end the command at the semicolon and substitute
    // the $(odd) part, so a file with exactly this name proves that the argument was passed on
    // whole.
    const juce::File made = temp.file("a file; with $(odd) name");
    Platform::ChildProcess child;
    std::string error;
    ASSERT_TRUE(Platform::SpawnProcess(Platform::ResolveExecutable("/usr/bin/touch"),
                                       {"touch", made.getFullPathName().toStdString()}, child, error))
        << error;
    ASSERT_TRUE(child.Valid());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The poll that sees the end also clears the handle, which the check after the loop relies on.
    while (!Platform::PollProcessEnded(child) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_FALSE(child.Valid());
    EXPECT_TRUE(made.existsAsFile()); // the name reached it whole, nothing was interpreted

    EXPECT_FALSE(Platform::SpawnProcess("relative/path", {"x"}, child, error));
    EXPECT_FALSE(Platform::SpawnProcess("/nonexistent/program", {"x"}, child, error));
    EXPECT_FALSE(error.empty());
}

TEST(SpawnProcess, TerminateEndsARunningProgramBoundedly)
{
    Platform::ChildProcess child;
    std::string error;
    // Thirty seconds is far beyond the five allowed below, so a termination that merely waited for
    // the program to finish would fail the time check.
    ASSERT_TRUE(Platform::SpawnProcess(Platform::ResolveExecutable("/bin/sleep"), {"sleep", "30"}, child, error));
    EXPECT_FALSE(Platform::PollProcessEnded(child));
    const auto start = std::chrono::steady_clock::now();
    Platform::TerminateProcess(child, 500);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    EXPECT_FALSE(child.Valid());
}

TEST(SpawnProcess, DetachedProgramsAreReaped)
{
    Platform::ChildProcess child;
    std::string error;
    ASSERT_TRUE(Platform::SpawnProcess(Platform::ResolveExecutable("/bin/true"), {"true"}, child, error));
    Platform::DetachProcess(child);
    EXPECT_FALSE(child.Valid());
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The handle is already given up, so the count is the only view left of the child; it falls
    // once a reaping call has collected it.
    while (Platform::DetachedProcessCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        Platform::ReapDetachedProcesses();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(Platform::DetachedProcessCount(), 0);
}

TEST(SpawnDetached, FindsTheProgramAndHandsItsArgumentsOverWhole)
{
    korvtest::TempDir temp;
    // Run by a shell, this name would create further files, which the count of entries in the
    // folder below would reveal.
    const juce::File made = temp.file("x; touch $(whoami) 'quoted'");
    std::string error;
    ASSERT_TRUE(Platform::SpawnDetached({"touch", made.getFullPathName().toStdString()}, error)) << error;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!made.existsAsFile() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(made.existsAsFile());
    EXPECT_EQ(temp.dir().getNumberOfChildFiles(juce::File::findFilesAndDirectories), 1); // nothing else ran
    // Bare names only from PATH, absolute paths as they are, nothing relative.
    EXPECT_FALSE(Platform::SpawnDetached({"no-such-program-of-korvander"}, error));
    EXPECT_NE(error.find("not found"), std::string::npos) << error;
    EXPECT_FALSE(Platform::SpawnDetached({"bin/true"}, error));
    EXPECT_FALSE(Platform::SpawnDetached({}, error));
    EXPECT_TRUE(Platform::SpawnDetached({"/bin/true"}, error)) << error;
}

TEST(Realtime, PermittedLevelsFitThePermittedPriority)
{
    const int permitted = Platform::PermittedRealtimePriority();
    // The level is on a scale from 0 to the given maximum, with -1 where no real-time priority is
    // permitted. Both outcomes are accepted, as the permission depends on the host.
    const int level = Platform::PermittedRealtimeLevel(10);
    if (permitted <= 0) {
        EXPECT_EQ(level, -1);
    } else {
        EXPECT_GE(level, 0);
        EXPECT_LE(level, 10);
    }
    EXPECT_LE(Platform::PermittedRealtimeLevel(3), std::max(level, 3));
    const int64_t a = Platform::MonotonicMilliseconds();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // The sleep lasts at least 2 ms, so a clock counting whole milliseconds must have advanced by
    // one or more.
    EXPECT_GE(Platform::MonotonicMilliseconds(), a + 1);
}

// A thread started either way runs; where real time is refused it says so.
TEST(Realtime, AThreadStartsInRealTimeOrSaysWhyNot)
{
    struct Worker : juce::Thread {
        Worker() : juce::Thread("RtTest") {}
        void run() override { ran = true; }
        // Atomic because the worker writes it while the test thread reads it.
        std::atomic<bool> ran{false};
    } worker;
    juce::String note;
    const bool realtime = Platform::StartThreadPreferRealtime(worker, 10, juce::Thread::Priority::normal, note);
    // The note is empty exactly when real time was granted, so the case holds with or without the
    // permission.
    EXPECT_EQ(realtime, note.isEmpty());
    // Waits up to two seconds for run to return, so that ran is settled before it is read and the
    // thread has ended before worker is destroyed.
    worker.stopThread(2000);
    EXPECT_TRUE(worker.ran);
}

} // namespace
