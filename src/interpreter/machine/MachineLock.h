#pragma once
// The lock of the machine state: re-entrant, with an urgent lane.
//
// The engine thread takes the lock for every point it sends and every poll,
// and takes it again a moment after letting it go; a plain mutex lets such a
// thread win the race for it again and again, so that an emergency stop from
// another thread could wait behind hundreds of the engine's exchanges. A
// caller that enters through the urgent lane (Urgent) goes first: while it
// waits for the lock or holds it, every routine enter() of another thread
// waits at the gate until it is done, so the urgent caller waits at most for
// the one operation under way. A routine caller that already holds the lock
// (a re-entrant call) never waits at the gate. A holder that waits inside the
// lock for something else (a board's free buffer slot) gives up early while
// UrgentPending answers true.
//
// Works with juce::GenericScopedLock (ScopedLock below) like a
// juce::CriticalSection.
#include "platform/Realtime.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class MachineLock {
public:
    using ScopedLock = juce::GenericScopedLock<MachineLock>;

    MachineLock() = default;
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    // Routine entry: waits while an urgent caller waits or holds the lock,
    // unless this thread holds it already.
    void enter() const;
    // False at once when the lock is held by another thread or an urgent
    // caller waits for it.
    bool tryEnter() const;
    void exit() const;

    // Whether an urgent caller waits for the lock or holds it.
    bool UrgentPending() const { return urgent.load() > 0; }
    // Whether an urgent caller on another thread waits for the lock or holds
    // it: what a holder that waits inside the lock asks before each wait.
    bool UrgentWaitsForAnotherThread() const { return UrgentPending() && !inUrgentLane; }
    // Whether the calling thread holds the lock.
    bool HeldByThisThread() const { return owner.load() == std::this_thread::get_id(); }

    // Holds the lock through the urgent lane for its lifetime. Where the
    // process may use real-time scheduling, the calling thread runs in real
    // time meanwhile: a loaded host does not keep it from taking the lock
    // the moment it is free, nor from what it does inside.
    class Urgent {
    public:
        explicit Urgent(const MachineLock& lock);
        // Runs onceRaised after the lane is raised (from then on every holder
        // that asks UrgentWaitsForAnotherThread hears yes) and before the
        // wait for the lock, and before the thread's move to real time, so
        // that nothing comes before it but the lane.
        Urgent(const MachineLock& lock, const std::function<void()>& onceRaised);
        ~Urgent();
        Urgent(const Urgent&) = delete;
        Urgent& operator=(const Urgent&) = delete;

    private:
        const MachineLock& lock;
        const bool wasInUrgentLane;
        std::optional<Platform::ScopedRealtime> realtime; // from before the wait until the lock is let go

    };

private:
    void TakeMutex() const;
    void WaitAtGate() const;

    // Priority-inheriting: an urgent caller (raised to real time) or the
    // engine's real-time thread waiting for a holder of normal priority
    // lends that holder its priority until the holder lets go.
    mutable Platform::InheritingMutex mutex;
    mutable std::mutex gateMutex;
    mutable std::condition_variable gate;
    mutable std::atomic<int> urgent{0};
    mutable std::atomic<std::thread::id> owner{};
    mutable int depth = 0; // the holder's nesting, guarded by mutex
    static thread_local bool inUrgentLane; // this thread holds an Urgent
};
