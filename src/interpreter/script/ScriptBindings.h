#pragma once
// What the script object "Misc" shares with the camera window: one pending
// colour sampling request of "Misc.GetColor". The script's thread stores the
// point and waits at most 250 ms; the camera window, while it paints, takes
// the point, samples its image there and answers with the colour.
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <mutex>

namespace Interpreter {

inline constexpr int kColorAnswerWaitMs = 250;

class ScriptColorRequest {
public:
    // Script side: when no request is pending, sets the answer to 0 (clear
    // black), stores the point, marks the request pending and waits up to
    // waitMs for the answer; when one is still pending, does not wait.
    // Returns the answer colour (ARGB) as it then is.
    uint32_t Request(int x, int y, int waitMs = kColorAnswerWaitMs);

    // Camera side: true with the requested point while a request is pending.
    bool GetPendingPoint(int& x, int& y) const;
    // Camera side: stores the sampled colour, clears the pending mark and
    // wakes the waiting script.
    void Answer(uint32_t argb);

    bool IsPending() const { return pending.load(std::memory_order_acquire); }

private:
    mutable std::mutex lock;
    juce::WaitableEvent answered{true}; // manual reset
    int pointX = 0;
    int pointY = 0;
    uint32_t answer = 0;
    std::atomic<bool> pending{false};
};

// The one request of the program (there is one camera window).
extern ScriptColorRequest theScriptColorRequest;

// The hue (0 up to 1) of an ARGB colour's red, green and blue; 0 for grey,
// black and white.
double HueOfColor(uint32_t argb);

} // namespace Interpreter
