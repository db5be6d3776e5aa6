#pragma once
// Shared pieces of the controller-list tests: a listener that counts, the
// log lines the list writes, clocks the tests set, bounded waits.
#include "support/LogCapture.h"
#include "controllers/discovery/ControllerList.h"
#include "controllers/discovery/ControllerModels.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace listtest {

class CountingListener : public ControllerList::Listener {
public:
    void controllerListChanged() override { ++calls; }
    std::atomic<int> calls{0};
};

using korvtest::LogCapture;

// Clocks the tests move by hand.
inline std::atomic<int64_t> steadyNow{100000};
inline std::atomic<int64_t> wallNow{1700000000000};
inline int64_t SteadyNow() { return steadyNow.load(); }
inline int64_t WallNow() { return wallNow.load(); }

// Polls condition (running the message loop meanwhile) for at most limitMs.
template <typename Condition>
bool WaitUntil(Condition condition, int limitMs = 10000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(limitMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        if (auto* manager = juce::MessageManager::getInstanceWithoutCreating();
            manager != nullptr && manager->isThisTheMessageThread())
            manager->runDispatchLoopUntil(5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline juce::String Description(const DeviceInfo* entry)
{
    return entry == nullptr ? juce::String("???")
                            : GetControllerDescription((entry->kind << 16) | entry->model, entry->serial, entry->ip);
}

} // namespace listtest
