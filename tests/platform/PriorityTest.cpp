// Process and thread priorities: what the system permits, a raise where it
// permits one (all threads by the same steps, later threads inheriting), the
// message thread's level below normal, and a refused raise that leaves the
// priority where it was and says so in one line. Every case that changes a
// priority runs in a child process of its own (a death test), so that the
// test program keeps its own; the refused path drops CAP_SYS_NICE and
// RLIMIT_NICE there, which also makes it refuse when the tests run as root.
#include "platform/Priority.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <string>
#include <thread>

#include <linux/capability.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int kCapSysNice = 23;

// Drops CAP_SYS_NICE from the calling thread's effective and permitted sets
// (a process without it keeps what it has).
bool DropCapSysNice()
{
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    data[0].effective &= ~(1u << kCapSysNice);
    data[0].permitted &= ~(1u << kCapSysNice);
    return ::syscall(SYS_capset, &header, data) == 0;
}

bool SetNiceLimit(rlim_t soft)
{
    struct rlimit limit{};
    if (::getrlimit(RLIMIT_NICE, &limit) != 0)
        return false;
    limit.rlim_cur = soft;
    return ::setrlimit(RLIMIT_NICE, &limit) == 0;
}

int NiceOf(pid_t tid) { return ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid)); }
pid_t ThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// Compares inside the child: each mismatch is a line on standard error and
// one more in the exit code.
struct ChildChecks {
    int failures = 0;
    void Equal(const char* what, long actual, long expected)
    {
        if (actual == expected)
            return;
        std::fprintf(stderr, "%s: %ld, expected %ld\n", what, actual, expected);
        ++failures;
    }
    void Note(const Platform::PriorityChange& change)
    {
        if (change.note.isNotEmpty())
            std::fprintf(stderr, "note: %s\n", change.note.toRawUTF8());
    }
    [[noreturn]] void Exit() const
    {
        std::fflush(stderr);
        std::_Exit(failures);
    }
};

// A thread that exists while the process is raised: its id, and it ends
// when let go.
class WaitingThread {
public:
    explicit WaitingThread(int nice)
    {
        std::promise<pid_t> started;
        std::future<pid_t> id = started.get_future();
        thread = std::thread([this, nice, &started] {
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), nice);
            started.set_value(ThreadId());
            release.get_future().wait();
        });
        tid = id.get();
    }
    ~WaitingThread()
    {
        release.set_value();
        thread.join();
    }
    pid_t Id() const { return tid; }

private:
    std::promise<void> release;
    std::thread thread;
    pid_t tid = 0;
};

} // namespace

TEST(NiceFloor, FollowsTheCapabilityAndTheNiceLimit)
{
    struct Case {
        bool capability;
        rlim_t limit;
        int floor;
    };
    const Case cases[] = {
        {true, 0, -20},   {false, RLIM_INFINITY, -20}, {false, 0, 20},    {false, 1, 19},
        {false, 20, 0},   {false, 30, -10},            {false, 40, -20},  {false, 1000, -20},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::NiceFloor(c.capability, c.limit), c.floor) << c.capability << " " << c.limit;
}

TEST(ProcessPriority, ARefusedRaiseKeepsThePriorityAndSaysWhy)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Lowering is always permitted: the child starts from start.
    const int start = std::max(5, NiceOf(ThreadId()));
    const int lowered = start + Platform::kNiceStepsPerLevel;
    const std::string notes = "note: Process priority stays at nice " + std::to_string(start) +
                              ": raising it to nice -10 needs CAP_SYS_NICE or RLIMIT_NICE\\.\n"
                              "note: Thread \"[^\"]*\" priority stays at nice " + std::to_string(lowered) +
                              ": raising it to nice " + std::to_string(start) +
                              " needs CAP_SYS_NICE or RLIMIT_NICE\\.\n$";
    EXPECT_EXIT(
        {
            ChildChecks check;
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(ThreadId()), start);
            check.Equal("dropped", DropCapSysNice() && SetNiceLimit(0), 1);
            check.Equal("floor", Platform::PermittedNiceFloor(), 20);
            const Platform::PriorityChange raise = Platform::RaiseProcessPriority();
            check.Note(raise);
            check.Equal("raise changed", raise.changed, 0);
            check.Equal("raise refused", raise.refused, 1);
            check.Equal("nice after raise", NiceOf(ThreadId()), start);
            check.Equal("process level", Platform::ProcessNice(), start);
            // Normal is where the thread stands; below normal is always
            // permitted; back to normal is a raise again.
            const Platform::PriorityChange normal = Platform::SetCurrentThreadPriority(Platform::ThreadPriority::normal);
            check.Equal("normal changed", normal.changed, 0);
            check.Equal("normal note", normal.note.isEmpty(), 1);
            const Platform::PriorityChange below =
                Platform::SetCurrentThreadPriority(Platform::ThreadPriority::belowNormal);
            check.Equal("below changed", below.changed, 1);
            check.Equal("below refused", below.refused, 0);
            check.Equal("nice below normal", NiceOf(ThreadId()), lowered);
            const Platform::PriorityChange back = Platform::SetCurrentThreadPriority(Platform::ThreadPriority::normal);
            check.Note(back);
            check.Equal("back refused", back.refused, 1);
            check.Equal("nice after refused normal", NiceOf(ThreadId()), lowered);
            check.Exit();
        },
        testing::ExitedWithCode(0), notes);
}

TEST(ProcessPriority, ARaiseMovesEveryThreadAndLaterThreadsInheritIt)
{
    if (Platform::PermittedNiceFloor() > Platform::kHighProcessNice)
        GTEST_SKIP() << "this process may not raise its priority (no CAP_SYS_NICE, RLIMIT_NICE too low)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ChildChecks check;
            const pid_t self = ThreadId();
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), 5);
            int later = 0;
            {
                const WaitingThread lower(8);
                const Platform::PriorityChange raise = Platform::RaiseProcessPriority();
                check.Note(raise);
                check.Equal("raise changed", raise.changed, 1);
                check.Equal("raise refused", raise.refused, 0);
                check.Equal("nice after raise", NiceOf(self), Platform::kHighProcessNice);
                check.Equal("other thread, same steps", NiceOf(lower.Id()), Platform::kHighProcessNice + 3);
                // Already high: nothing more happens.
                const Platform::PriorityChange again = Platform::RaiseProcessPriority();
                check.Equal("again changed", again.changed, 0);
                check.Equal("again note", again.note.isEmpty(), 1);
                check.Equal("below", Platform::SetCurrentThreadPriority(Platform::ThreadPriority::belowNormal).nice,
                            Platform::kHighProcessNice + Platform::kNiceStepsPerLevel);
                // The process is high still: a thread below normal moves
                // nothing.
                check.Equal("raise below normal changed", Platform::RaiseProcessPriority().changed, 0);
                check.Equal("still below normal", NiceOf(self), Platform::kHighProcessNice + Platform::kNiceStepsPerLevel);
                check.Equal("other thread unmoved", NiceOf(lower.Id()), Platform::kHighProcessNice + 3);
                std::thread([&later] { later = NiceOf(ThreadId()); }).join();
            }
            check.Equal("later thread inherits below normal", later,
                        Platform::kHighProcessNice + Platform::kNiceStepsPerLevel);
            const Platform::PriorityChange normal = Platform::SetCurrentThreadPriority(Platform::ThreadPriority::normal);
            check.Note(normal);
            check.Equal("normal changed", normal.changed, 1);
            check.Equal("nice at normal", NiceOf(self), Platform::kHighProcessNice);
            check.Exit();
        },
        testing::ExitedWithCode(0), "^$");
}

// Threads the framework started before the raise, or from a thread that
// stood elsewhere, are put at the process's level; a thread that set its
// own level keeps it, one between normal and below normal or at the lowest
// level stays.
TEST(ProcessPriority, LevellingPutsStrayThreadsAtTheProcesssLevel)
{
    if (Platform::PermittedNiceFloor() > Platform::kHighProcessNice)
        GTEST_SKIP() << "this process may not raise its priority (no CAP_SYS_NICE, RLIMIT_NICE too low)";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ChildChecks check;
            const pid_t self = ThreadId();
            ::setpriority(PRIO_PROCESS, static_cast<id_t>(self), 10);
            check.Note(Platform::RaiseProcessPriority());
            const int process = Platform::kHighProcessNice;
            check.Equal("process", Platform::ProcessNice(), process);
            const WaitingThread farBelow(12);
            const WaitingThread above(process - 4);
            const WaitingThread belowNormal(process + Platform::kNiceStepsPerLevel);
            const WaitingThread lowest(Platform::kLowestNice);
            check.Note(Platform::SetCurrentThreadPriority(Platform::ThreadPriority::belowNormal));
            check.Equal("moved", Platform::LevelOtherThreads(), 2);
            check.Equal("far below", NiceOf(farBelow.Id()), process);
            check.Equal("above", NiceOf(above.Id()), process);
            check.Equal("below normal stays", NiceOf(belowNormal.Id()), process + Platform::kNiceStepsPerLevel);
            check.Equal("lowest stays", NiceOf(lowest.Id()), Platform::kLowestNice);
            check.Equal("own level kept", NiceOf(self), process + Platform::kNiceStepsPerLevel);
            check.Equal("again", Platform::LevelOtherThreads(), 0);
            check.Exit();
        },
        testing::ExitedWithCode(0), "^$");
}
