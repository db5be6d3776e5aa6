#pragma once
// The controller's jog inputs and handwheel turned into jog requests: the
// bindings of the jog commands to jog-input pins, the selection of bindings
// by the controller's jog word with its modifier inputs, the jog speed from
// the jog potentiometer, and the handwheel's axis, direction and mode from
// the controller's control word.
#include "settings/SettingsData.h"

#include <cstdint>
#include <vector>

// One jog command that an input pin triggers.
struct JogBinding {
    int32_t commandId = 0;
    uint32_t inputMask = 0; // bit of the combined jog-input word
    int32_t dirBits = 0;    // two per axis, minus then plus, X in bits 0 and 1 up to W in bits 16 and 17
    uint8_t step = 0;       // 1 step jog, 0 continuous
};

namespace JogInputs {

// The jog time stamps' clock: monotonic milliseconds, wrapping at 32 bits.
uint32_t Clock();

// Whether a jog stamped at stamp is older than timeoutMs (0 or less: never)
// at now, both from Clock. A stamp later than now (set by another thread
// after now was read) and the clock's wrap-around count as the ages they are.
bool StampOlderThan(uint32_t now, uint32_t stamp, int timeoutMs);

// Bits of the controller's jog word: inputs 1..8 in the low byte, then the
// modifier inputs.
constexpr uint32_t kInputs = 0xFF;
constexpr uint32_t kSecondAlternative = 0x100; // A2
constexpr uint32_t kFirstAlternative = 0x200;  // A1
constexpr uint32_t kShift = 0x400;             // S

// Direction bits of a jog command; 0 for ids outside the jog commands.
int CommandDirBits(int commandId);
bool IsStepCommand(int commandId);
// The bit of the combined jog-input word that a pin stands for: "Jog n" in
// bits 0..7, "Jog n+S" 8..15, "Jog n+A1" 16..23, "Jog n+A2" 24..31; 0 for
// any other pin.
uint32_t PinMask(int pin);
// The bindings of the jog commands whose input pin is a jog pin; inputPin
// answers a command's pin (0 for none).
std::vector<JogBinding> BuildBindings(int (*inputPin)(int commandId));

// The jog word's inputs moved to the bits of the modifier held (S, else A1,
// else A2; S only when withShift).
uint32_t SelectInputs(uint32_t jogWord, bool withShift);

struct Selection {
    int32_t dirBits = 0;
    bool step = false;
};
// The OR of the bindings that share a bit with selected (continuous ones only
// when continuousOnly).
Selection Select(const std::vector<JogBinding>& bindings, uint32_t selected, bool continuousOnly);

// Jog speed per second from a potentiometer reading: full traverse speed at
// 0, half at the centre, 0 at the top. Finite for every centre and reading.
double PotentiometerSpeed(double reading, const SettingsData& s);

struct Handwheel {
    int32_t dirBits = 0; // 0: no axis selected
    int mode = 0;        // 0..6
};
// Axis (bits 3 and 4: X, Y, both Z; bit 11 for A, B, C), direction (the sign
// of direction) and mode index (bit 1 + 2 bit 2, plus 3 with bit 10) from the
// controller's control word.
Handwheel Decode(uint32_t controlWord, int direction);
// Whether the wheel turns: a direction and more than 1 rpm.
bool Turning(int direction, double rpm);
// Continuous handwheel speed per second, at most the traverse speed.
double ContinuousSpeed(double rpm, int mode, const SettingsData& s);

} // namespace JogInputs
