#include "platform/Priority.h"

#include "platform/Realtime.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <map>
#include <mutex>

#include <dirent.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr int kUnset = 1000;
// The level RaiseProcessPriority gave the process; kUnset before.
std::atomic<int> processNice{kUnset};

// A thread that was lowered and may not rise again keeps the process's
// level as it was.
void KeepProcessNice(int nice, bool moved)
{
    int unset = kUnset;
    if (moved)
        processNice = nice;
    else
        processNice.compare_exchange_strong(unset, nice);
}

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

// The nice value of thread tid; false when it has none (it ended).
bool ReadNice(pid_t tid, int& nice)
{
    errno = 0;
    const int value = ::getpriority(PRIO_PROCESS, static_cast<id_t>(tid));
    if (value == -1 && errno != 0)
        return false;
    nice = value;
    return true;
}

struct Move {
    bool changed = false;
    bool refused = false; // short of wanted
    int nice = 0;
    int error = 0;        // errno of a refused setpriority, else 0
};

// Moves thread tid from current towards wanted, a raise no further than
// floor permits.
Move MoveThread(pid_t tid, int current, int wanted, int floor)
{
    wanted = std::clamp(wanted, kHighestNice, kLowestNice);
    int target = wanted;
    if (wanted < current && wanted < floor)
        target = std::min(current, floor);
    Move move;
    move.nice = current;
    move.refused = target != wanted;
    if (target == current)
        return move;
    if (::setpriority(PRIO_PROCESS, static_cast<id_t>(tid), target) != 0) {
        move.error = errno;
        move.refused = true;
        return move;
    }
    move.changed = true;
    move.nice = target;
    return move;
}

std::vector<pid_t> ThreadsOfProcess()
{
    std::vector<pid_t> threads;
    DIR* tasks = ::opendir("/proc/self/task");
    if (tasks == nullptr)
        return threads;
    while (const dirent* entry = ::readdir(tasks)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && tid > 0)
            threads.push_back(static_cast<pid_t>(tid));
    }
    ::closedir(tasks);
    return threads;
}

juce::String CurrentThreadName()
{
    char name[32] = {};
    if (pthread_getname_np(pthread_self(), name, sizeof name) != 0)
        return "?";
    return juce::String(name);
}

juce::String WhyRefused(const Move& move, int wanted)
{
    if (move.error != 0 && move.error != EACCES && move.error != EPERM)
        return "the system refused nice " + juce::String(wanted) + " (" + juce::String(std::strerror(move.error)) + ")";
    return "raising it to nice " + juce::String(wanted) + " needs CAP_SYS_NICE or RLIMIT_NICE";
}

// The note of a refused change of what (its subject, capitalised).
juce::String RefusalNote(const juce::String& what, const Move& move, int wanted)
{
    if (move.changed)
        return what + " raised to nice " + juce::String(move.nice) + " only: " + WhyRefused(move, wanted) + ".";
    return what + " stays at nice " + juce::String(move.nice) + ": " + WhyRefused(move, wanted) + ".";
}

PriorityChange ChangeOf(const Move& move, const juce::String& what, int wanted)
{
    PriorityChange change;
    change.changed = move.changed;
    change.refused = move.refused;
    change.nice = move.nice;
    if (move.refused)
        change.note = RefusalNote(what, move, wanted);
    return change;
}

// The threads SetCurrentThreadPriority gave a level, with its steps below
// the process's.
std::mutex ownLevelsLock;
std::map<pid_t, int> ownLevels;

void RecordOwnLevel(pid_t tid, int below)
{
    const std::lock_guard<std::mutex> guard(ownLevelsLock);
    ownLevels[tid] = below;
}

// The nice value thread tid should have now that it has nice, or nice.
int LevelFor(pid_t tid, int nice, int process)
{
    {
        const std::lock_guard<std::mutex> guard(ownLevelsLock);
        if (const auto found = ownLevels.find(tid); found != ownLevels.end())
            return std::clamp(process + found->second, kHighestNice, kLowestNice);
    }
    // Between normal and below normal: a thread the lowered message thread
    // started (the preview, a converter) stays as started. At the lowest
    // level: a thread that asked for it (a driver's cache writer) stays.
    if ((nice >= process && nice <= process + kNiceStepsPerLevel) || nice == kLowestNice)
        return nice;
    return process;
}

} // namespace

int NiceFloor(bool hasCapSysNice, rlim_t softNiceLimit)
{
    if (hasCapSysNice || softNiceLimit == RLIM_INFINITY)
        return kHighestNice;
    // RLIMIT_NICE n permits nice values down to 20 - n.
    const rlim_t capped = std::min<rlim_t>(softNiceLimit, 40);
    return std::max(kHighestNice, 20 - static_cast<int>(capped));
}

int PermittedNiceFloor()
{
    struct rlimit limit{};
    const rlim_t soft = ::getrlimit(RLIMIT_NICE, &limit) == 0 ? limit.rlim_cur : 0;
    return NiceFloor(HasCapSysNice(), soft);
}

int CurrentThreadNice()
{
    int nice = 0;
    ReadNice(CurrentThreadId(), nice);
    return nice;
}

int ProcessNice()
{
    const int stored = processNice.load();
    if (stored != kUnset)
        return stored;
    int nice = 0;
    ReadNice(::getpid(), nice);
    return nice;
}

PriorityChange RaiseProcessPriority()
{
    const pid_t self = CurrentThreadId();
    const int current = CurrentThreadNice();
    // Already high: the process as a whole (a thread of it may stand lower).
    const int stored = processNice.load();
    const int level = stored != kUnset ? stored : current;
    if (level <= kHighProcessNice) {
        KeepProcessNice(level, false);
        PriorityChange unchanged;
        unchanged.nice = current;
        return unchanged;
    }
    const int floor = PermittedNiceFloor();
    const Move own = MoveThread(self, current, kHighProcessNice, floor);
    KeepProcessNice(own.nice, own.changed);
    // The others by as many steps as the calling thread moved, so that
    // their order stays.
    const int steps = own.nice - current;
    if (steps != 0) {
        for (const pid_t tid : ThreadsOfProcess()) {
            int nice = 0;
            if (tid != self && ReadNice(tid, nice))
                MoveThread(tid, nice, nice + steps, floor);
        }
    }
    return ChangeOf(own, "Process priority", kHighProcessNice);
}

PriorityChange SetCurrentThreadPriority(ThreadPriority level)
{
    const int below = level == ThreadPriority::belowNormal ? kNiceStepsPerLevel : 0;
    const int wanted = std::clamp(ProcessNice() + below, kHighestNice, kLowestNice);
    const Move move = MoveThread(CurrentThreadId(), CurrentThreadNice(), wanted, PermittedNiceFloor());
    RecordOwnLevel(CurrentThreadId(), below);
    return ChangeOf(move, "Thread \"" + CurrentThreadName() + "\" priority", wanted);
}

int LevelOtherThreads()
{
    const int process = ProcessNice();
    const int floor = PermittedNiceFloor();
    int moved = 0;
    for (const pid_t tid : ThreadsOfProcess()) {
        int nice = 0;
        if (!ReadNice(tid, nice))
            continue;
        const int wanted = LevelFor(tid, nice, process);
        if (nice != wanted && MoveThread(tid, nice, wanted, floor).changed)
            ++moved;
    }
    return moved;
}

} // namespace Platform
