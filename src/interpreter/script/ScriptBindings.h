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
    // A pending request: its point and the ticket that tells it apart from
    // every earlier and later one.
    struct PendingPoint {
        int x = 0;
        int y = 0;
        uint64_t ticket = 0;
    };

    // Script side: when no request is pending, stores the point, marks the
    // request pending and waits up to waitMs for its answer. A request that
    // is not answered in time is withdrawn, so a late answer can never be
    // taken for a later request's. Returns the answer colour (ARGB), or 0
    // (clear black, whose hue is 0) without one, and at once when another
    // thread's request is pending.
    uint32_t Request(int x, int y, int waitMs = kColorAnswerWaitMs);

    // Camera side: true with the requested point while a request is pending.
    bool GetPendingPoint(PendingPoint& point) const;
    bool GetPendingPoint(int& x, int& y) const;
    // Camera side: answers the request point came from, clears the pending
    // mark and wakes the waiting script; false (nothing stored) when that
    // request was withdrawn meanwhile.
    bool Answer(const PendingPoint& point, uint32_t argb);

    bool IsPending() const { return pending.load(std::memory_order_acquire); }

private:
    mutable std::mutex lock;
    juce::WaitableEvent answered{true}; // manual reset
    int pointX = 0;
    int pointY = 0;
    uint64_t ticket = 0; // of the pending (or last) request
    uint64_t answerTicket = 0; // the request answer belongs to
    uint32_t answer = 0;
    std::atomic<bool> pending{false};
};

// The one request of the program (there is one camera window).
extern ScriptColorRequest theScriptColorRequest;

// The hue (0 up to 1) of an ARGB colour's red, green and blue; 0 for grey,
// black and white.
double HueOfColor(uint32_t argb);

} // namespace Interpreter
