/*
 * Works out how high a real-time priority this process may use and applies it to threads. The
 * check goes from the effective capabilities to the RLIMIT_RTPRIO limit, yields a scheduler
 * priority and maps that back to a level of 0..10, which both the scoped raise and the thread
 * start build on. A refusal is not fatal: the thread then keeps or gets ordinary scheduling. The
 * mutex at the end lets such threads share data with normal ones.
 */
#include "platform/Realtime.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>

namespace Platform {

namespace {

// A bit index into the CapEff mask, not a mask itself.
constexpr int kCapSysNice = 23;

// The scheduler calls answer -1 on failure; the clamps then leave the range 0..1 instead of a
// negative one.
int RealtimeMin() { return std::max(0, sched_get_priority_min(SCHED_RR)); }
int RealtimeMax() { return std::max(1, sched_get_priority_max(SCHED_RR)); }

// The scheduler priority JUCE gives level 0..10 (its linear map onto the
// SCHED_RR range).
int SchedulerPriorityOfLevel(int level)
{
    const int min = RealtimeMin();
    const int max = RealtimeMax();
    // Integer division rounds down: on a range of 1..99, level 5 gives 1 + 490 / 10 = 50 and level
    // 8 gives 1 + 784 / 10 = 79.
    return min + level * (max - min) / 10;
}

} // namespace

int64_t MonotonicMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool HasCapSysNice()
{
    std::FILE* status = std::fopen("/proc/self/status", "re");
    if (status == nullptr)
        return false;
    char line[256];
    bool has = false;
    while (std::fgets(line, sizeof line, status) != nullptr) {
        unsigned long long mask = 0;
        if (std::sscanf(line, "CapEff: %llx", &mask) == 1) {
            has = ((mask >> kCapSysNice) & 1ull) != 0;
            break;
        }
    }
    std::fclose(status);
    return has;
}

int PermittedRealtimePriority()
{
    if (HasCapSysNice())
        return RealtimeMax();
    struct rlimit limit;
    if (getrlimit(RLIMIT_RTPRIO, &limit) != 0)
        return 0;
    if (limit.rlim_cur == RLIM_INFINITY)
        return RealtimeMax();
    // Compared as rlim_t, so that a limit too large for an int is cut to the maximum before it is
    // narrowed.
    return static_cast<int>(std::min<rlim_t>(limit.rlim_cur, static_cast<rlim_t>(RealtimeMax())));
}

int PermittedRealtimeLevel(int wanted)
{
    const int permitted = PermittedRealtimePriority();
    if (permitted <= 0)
        return -1;
    // Walks down to the first level that fits: on a range of 1..99 with 50 permitted, a wanted 8
    // needs 79, 7 needs 69, 6 needs 59, and 5 needs exactly 50.
    for (int level = std::clamp(wanted, 0, 10); level >= 0; --level)
        if (SchedulerPriorityOfLevel(level) <= permitted)
            return level;
    return -1;
}

ScopedRealtime::ScopedRealtime(int level)
{
    // What the process may use does not change while it runs.
    static const int permittedLevel = PermittedRealtimeLevel(10);
    // On this and the other early returns raised stays false, so the destructor leaves the
    // thread's scheduling alone.
    if (permittedLevel < 0)
        return;
    const pthread_t self = pthread_self();
    sched_param param{};
    if (pthread_getschedparam(self, &oldPolicy, &param) != 0)
        return;
    oldPriority = param.sched_priority;
    const int wanted = SchedulerPriorityOfLevel(std::clamp(level, 0, permittedLevel));
    // Keeps a nested object of a lower level from slowing down a thread that an outer one has
    // raised.
    if ((oldPolicy == SCHED_RR || oldPolicy == SCHED_FIFO) && oldPriority >= wanted)
        return; // real-time already, at least as high
    sched_param raisedParam{};
    raisedParam.sched_priority = wanted;
    raised = pthread_setschedparam(self, SCHED_RR, &raisedParam) == 0;
}

// Must run on the thread that made the object, because the old scheduling goes to whichever thread
// is calling.
ScopedRealtime::~ScopedRealtime()
{
    if (!raised)
        return;
    sched_param param{};
    param.sched_priority = oldPriority;
    pthread_setschedparam(pthread_self(), oldPolicy, &param);
}

bool StartThreadPreferRealtime(juce::Thread& thread, int level, juce::Thread::Priority fallback,
                               juce::String& note)
{
    note.clear();
    const int permitted = PermittedRealtimeLevel(level);
    if (permitted >= 0) {
        juce::Thread::RealtimeOptions options;
        options.priority = permitted;
        if (thread.startRealtimeThread(options))
            return true;
        note = "Thread \"" + thread.getThreadName() +
               "\" runs at normal priority: real-time scheduling was refused by the system.";
    } else {
        note = "Thread \"" + thread.getThreadName() +
               "\" runs at normal priority: real-time scheduling needs RLIMIT_RTPRIO or CAP_SYS_NICE.";
    }
    // Both refusals meet here with note already filled.
    thread.startThread(fallback);
    return false;
}

InheritingMutex::InheritingMutex()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // Where the system has no priority inheritance the mutex is a plain one.
    pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_INHERIT);
    if (pthread_mutex_init(&mutex, &attributes) != 0) {
        pthread_mutexattr_setprotocol(&attributes, PTHREAD_PRIO_NONE);
        pthread_mutex_init(&mutex, &attributes);
    }
    pthread_mutexattr_destroy(&attributes);
}

InheritingMutex::~InheritingMutex() { pthread_mutex_destroy(&mutex); }

void InheritingMutex::lock() { pthread_mutex_lock(&mutex); }

bool InheritingMutex::try_lock() { return pthread_mutex_trylock(&mutex) == 0; }

void InheritingMutex::unlock() { pthread_mutex_unlock(&mutex); }

} // namespace Platform
