#pragma once
// The controller inputs that run commands: on each interface tick the input
// word is compared with the one of the previous tick, and every command bound
// to an input that switched from off to on runs once.
//
// A rising edge counts only between two valid status words of one and the
// same connection: the first valid status after a reset or a (re)connect only
// records the inputs, so an input that is held on (a Start button, a door
// switch) does not fire its command again after every reconnect. An edge
// seen while the gate is closed (the main form busy, a program dialog open,
// a continuous jog) is lost, not kept for later.
#include <cstdint>
#include <vector>

namespace UiTick {

// Input pin codes 0x101 .. 0x108: controller inputs 1 .. 8.
inline constexpr int kFirstInputPin = 0x101;
inline constexpr int kInputPinCount = 8;

// One command bound to a controller input, as the tick sees it.
struct PinBinding {
    int id = 0;
    int pin = 0;
    bool enabled = false; // as the last state update left it
};

// What the tick reads of the machine and the window.
struct InputSample {
    bool statusValid = false;  // a status was decoded since the last reset
    int64_t connection = 0;    // identity of the connection (its time stamp)
    uint16_t inputs = 0;       // the controller's input word, bit n = input n + 1
    bool gateOpen = false;     // not busy, no program dialog, no continuous jog
};

// Whether a command id is one of the jog commands, which the engine runs
// from its own jog inputs and the tick never does.
bool IsJogCommand(int id);

class InputEdges {
public:
    // The ids to run for this sample, in binding order; records the inputs.
    std::vector<int> Tick(const InputSample& sample, const std::vector<PinBinding>& bindings);

    uint16_t LastInputs() const { return lastInputs; }

private:
    uint16_t lastInputs = 0;
    bool armed = false;          // a valid status of this connection was recorded
    int64_t lastConnection = 0;
};

} // namespace UiTick
