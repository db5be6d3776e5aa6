#pragma once
// Process and thread priorities on the nice scale (-20 highest, 19 lowest).
//
// The program runs its process at high priority and its message thread one
// level below the other threads. On Linux a nice value belongs to a thread
// and a new thread starts with the nice value of the thread that starts it,
// so "the process" is every thread it has when it is raised, and the
// threads started afterwards; and a thread lowered below normal passes its
// level on to the threads it starts later.
//
// Lowering a priority is always permitted; raising one needs CAP_SYS_NICE
// or an RLIMIT_NICE limit (for example from /etc/security/limits.conf) that
// reaches the new value. Where the system refuses, the priority stays as it
// is (or goes as far as permitted) and the change's note says so: a refused
// change never stops the caller.
#include <juce_core/juce_core.h>

#include <sys/resource.h>

namespace Platform {

// The nice value of a high-priority process (a normal one has 0).
constexpr int kHighProcessNice = -10;
// Nice steps between two thread levels (normal and below normal); high
// lies five levels, ten steps, above a normal process.
constexpr int kNiceStepsPerLevel = 2;
constexpr int kHighestNice = -20;
constexpr int kLowestNice = 19;

enum class ThreadPriority { normal, belowNormal };

struct PriorityChange {
    bool changed = false; // the nice value moved
    bool refused = false; // it did not move as far as wanted
    int nice = 0;         // the calling thread's nice value afterwards
    juce::String note;    // one line for the log when refused, else empty
};

// The lowest nice value a process may give its threads: kHighestNice with
// CAP_SYS_NICE or an unlimited RLIMIT_NICE, else 20 minus the soft limit
// (above kLowestNice when raising is not permitted at all).
int NiceFloor(bool hasCapSysNice, rlim_t softNiceLimit);
// The floor for this process now.
int PermittedNiceFloor();

// The calling thread's nice value.
int CurrentThreadNice();
// The process's level: what RaiseProcessPriority left, else the nice value
// of the process's main thread.
int ProcessNice();

// Raises every thread of the process by the same number of steps, so that
// the calling thread gets kHighProcessNice (or as near as permitted);
// nothing happens when the process is already that high (a thread of it set
// below normal stays there).
PriorityChange RaiseProcessPriority();

// Gives the calling thread the level relative to ProcessNice(): normal is
// the process's level, below normal kNiceStepsPerLevel lower. The thread
// keeps that level through LevelOtherThreads.
PriorityChange SetCurrentThreadPriority(ThreadPriority level);

// Puts every thread of the process at its level relative to ProcessNice()
// (as far as permitted): a thread given one by SetCurrentThreadPriority at
// that one, a thread between normal and below normal or at kLowestNice
// where it is, every other thread at the process's. The framework's threads (its timer
// thread, the OpenGL context's and the driver's) start with the nice value
// of the thread that starts them, whatever that one had then (before the
// raise, say). The number of threads moved.
int LevelOtherThreads();

} // namespace Platform
