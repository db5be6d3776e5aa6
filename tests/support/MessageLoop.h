#pragma once
// Waiting in a test that runs on the message thread: the message loop keeps
// running, so posted calls and answers from other threads arrive.
#include <juce_events/juce_events.h>

#include <chrono>
#include <functional>

namespace korvtest {

// Runs the message loop until done() or the safety net of timeoutMs.
inline bool PumpUntil(const std::function<bool()>& done, int timeoutMs = 5000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(2);
    }
    return true;
}

// Lets every message posted so far run.
inline void PumpPending()
{
    bool reached = false;
    juce::MessageManager::callAsync([&] { reached = true; });
    PumpUntil([&] { return reached; });
}

} // namespace korvtest
