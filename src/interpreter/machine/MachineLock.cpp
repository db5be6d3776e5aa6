#include "interpreter/machine/MachineLock.h"

#include <chrono>

namespace {

// The gate is looked at again at least this often; an urgent caller holds
// the lock for one exchange with the controller at most, so the wait ends
// when that exchange does.
constexpr auto kGateSlice = std::chrono::milliseconds(5);

} // namespace

void MachineLock::TakeMutex() const
{
    if (HeldByThisThread()) {
        ++depth;
        return;
    }
    mutex.lock();
    owner.store(std::this_thread::get_id());
    depth = 1;
}

void MachineLock::WaitAtGate() const
{
    std::unique_lock<std::mutex> held(gateMutex);
    while (urgent.load() > 0)
        gate.wait_for(held, kGateSlice);
}

void MachineLock::enter() const
{
    if (!HeldByThisThread() && urgent.load() > 0)
        WaitAtGate();
    TakeMutex();
}

bool MachineLock::tryEnter() const
{
    if (HeldByThisThread()) {
        ++depth;
        return true;
    }
    if (urgent.load() > 0 || !mutex.try_lock())
        return false;
    owner.store(std::this_thread::get_id());
    depth = 1;
    return true;
}

void MachineLock::exit() const
{
    if (--depth > 0)
        return;
    owner.store(std::thread::id());
    mutex.unlock();
}

namespace {
// As high as the engine's thread.
constexpr int kUrgentRealtimeLevel = 10;
} // namespace

thread_local bool MachineLock::inUrgentLane = false;

MachineLock::Urgent::Urgent(const MachineLock& l) : Urgent(l, nullptr) {}

MachineLock::Urgent::Urgent(const MachineLock& l, const std::function<void()>& onceRaised)
    : lock(l), wasInUrgentLane(MachineLock::inUrgentLane)
{
    MachineLock::inUrgentLane = true;
    lock.urgent.fetch_add(1);
    if (onceRaised)
        onceRaised();
    realtime.emplace(kUrgentRealtimeLevel);
    lock.TakeMutex();
}

MachineLock::Urgent::~Urgent()
{
    lock.exit();
    {
        // Under the gate's mutex, so that no routine caller misses the
        // notification between its look at the count and its wait.
        const std::lock_guard<std::mutex> held(lock.gateMutex);
        lock.urgent.fetch_sub(1);
    }
    lock.gate.notify_all();
    MachineLock::inUrgentLane = wasInUrgentLane;
}
