#pragma once
// Real-time scheduling of a thread where the process is allowed it, and a
// monotonic millisecond clock for time stamps and short waits.
#include <juce_core/juce_core.h>

#include <cstdint>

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

} // namespace Platform
