#include "motion/lifecycle/ExportGate.h"

#include "hooks/MainFormHooks.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace ExportGate {

namespace {

// Sequentially consistent on both sides: a call counts itself in before it
// looks at the flag, shutdown sets the flag before it looks at the count,
// so one of the two always sees the other.
std::atomic<int> inside{0};
std::atomic<bool> closed{false};

} // namespace

Pass::Pass()
{
    inside.fetch_add(1);
    open = !closed.load();
    if (!open)
        inside.fetch_sub(1);
}

Pass::~Pass()
{
    if (open)
        inside.fetch_sub(1);
}

bool CloseAndDrain(int timeoutMs)
{
    closed.store(true);
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (inside.load() > 0) {
        if (std::chrono::steady_clock::now() >= end) {
            MainFormHooks::PostLog("Shutdown: " + juce::String(inside.load())
                                   + " exported call(s) of the host still running");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void Reopen() { closed.store(false); }

bool IsOpen() { return !closed.load(); }

int CallsInside() { return inside.load(); }

} // namespace ExportGate
