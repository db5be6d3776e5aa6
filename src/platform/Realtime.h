#pragma once
// Real-time scheduling of a thread where the process is allowed it, and a
// monotonic millisecond clock for time stamps and short waits.
#include <juce_core/juce_core.h>

#include <cstdint>

#include <pthread.h>

namespace Platform {

// Milliseconds of a monotonic clock (never jumps with the wall clock).
int64_t MonotonicMilliseconds();

// Whether the process holds CAP_SYS_NICE in its effective set.
bool HasCapSysNice();
// Highest SCHED_RR priority the process may give one of its threads: the
// scheduler's maximum with CAP_SYS_NICE, else the soft RLIMIT_RTPRIO limit
// (capped at that maximum); 0 when real-time scheduling is not permitted.
int PermittedRealtimePriority();

// The highest priority on JUCE's real-time scale of 0..10, at most wanted,
// whose scheduler priority the process may use; -1 when none.
int PermittedRealtimeLevel(int wanted);

// Starts thread with real-time scheduling at level (0..10, lowered to what
// is permitted) when the process may, else as a normal thread of the given
// fallback priority. Answers whether it runs in real time; note receives a
// line that says why not (empty when it does).
bool StartThreadPreferRealtime(juce::Thread& thread, int level, juce::Thread::Priority fallback,
                               juce::String& note);

// Raises the calling thread to real-time scheduling at level (0..10,
// lowered to what is permitted) for its lifetime, where the process may, and
// gives it its own scheduling back afterwards; does nothing where it may
// not. For short work that must not wait behind the host's load (an
// emergency stop on its way to the controller).
class ScopedRealtime {
public:
    explicit ScopedRealtime(int level);
    ~ScopedRealtime();
    ScopedRealtime(const ScopedRealtime&) = delete;
    ScopedRealtime& operator=(const ScopedRealtime&) = delete;

    // Whether the thread runs in real time because of this object.
    bool Raised() const { return raised; }

private:
    bool raised = false;
    int oldPolicy = 0;
    int oldPriority = 0;
};

// A mutex whose holder runs, while a thread of higher priority waits for it,
// at that thread's priority (priority inheritance): a real-time thread never
// waits for a normal one that the host's load keeps off the processor while
// it holds the mutex. Not re-entrant; works with std::lock_guard and
// std::unique_lock.
class InheritingMutex {
public:
    InheritingMutex();
    ~InheritingMutex();
    InheritingMutex(const InheritingMutex&) = delete;
    InheritingMutex& operator=(const InheritingMutex&) = delete;

    void lock();
    bool try_lock();
    void unlock();

private:
    pthread_mutex_t mutex;
};

} // namespace Platform
