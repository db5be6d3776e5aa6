/*
 * Turns controller words and readings into direction bits, step flags and speeds. BuildBindings
 * pairs jog commands with input masks; SelectInputs then moves the pressed inputs into the byte of
 * the held modifier, and Select merges the bindings that match. The handwheel goes separately
 * through Decode, Turning and ContinuousSpeed. The functions keep no state of their own, so
 * callers carry bindings and stamps between calls.
 */
#include "motion/engine/JogInputs.h"

#include "hooks/CommandHooks.h"
#include "platform/Realtime.h"
#include "settings/SettingsIO.h"

#include <algorithm>
#include <cmath>

namespace JogInputs {

namespace {

constexpr int kFirstStepCommand = 1172;
constexpr int kFirstPairCommand = 1164;

// Continuous 1146..1163 and step 1172..1189: X- X+ Y- Y+ ... W- W+.
int SingleAxisBits(int offset) { return 1 << offset; }

// The diagonal jogs 1164..1171: X-Y-, X-Y+, X+Y-, X+Y+, then the same for U and V.
constexpr int kPairBits[8] = { 0x5, 0x9, 0x6, 0xA, 0x5000, 0x9000, 0x6000, 0xA000 };

} // namespace

uint32_t Clock() { return static_cast<uint32_t>(Platform::MonotonicMilliseconds()); }

bool StampOlderThan(uint32_t now, uint32_t stamp, int timeoutMs)
{
    // The unsigned difference survives the wrap: now 5 and stamp 0xFFFFFFFB give 10. A stamp 3 ms
    // after now gives -3, which never exceeds a positive timeout.
    const int32_t age = static_cast<int32_t>(now - stamp);
    return timeoutMs > 0 && age > timeoutMs;
}

int CommandDirBits(int commandId)
{
    if (commandId >= kFirstJogCommand && commandId < kFirstPairCommand)
        return SingleAxisBits(commandId - kFirstJogCommand);
    // Command 1166 is index 2, so 0x6: X+ (bit 1) with Y- (bit 2).
    if (commandId >= kFirstPairCommand && commandId < kFirstStepCommand)
        return kPairBits[commandId - kFirstPairCommand];
    // Steps yield the same bits as their continuous twins; only IsStepCommand tells them apart.
    if (commandId >= kFirstStepCommand && commandId <= kLastJogCommand)
        return SingleAxisBits(commandId - kFirstStepCommand);
    return 0;
}

bool IsStepCommand(int commandId) { return commandId >= kFirstStepCommand && commandId <= kLastJogCommand; }

uint32_t PinMask(int pin)
{
    const int n = pin & 0xFFF;
    if (n < 1 || n > 8)
        return 0;
    const uint32_t bit = 1u << (n - 1);
    // The bits above the low twelve must match one bank exactly: 0x2003 gives 0x400, while 0x3003
    // gives 0.
    switch (pin & ~0xFFF) {
    case 0x1000: return bit;
    case 0x2000: return bit << 8;
    case 0x4000: return bit << 16;
    case 0x8000: return bit << 24;
    default: return 0;
    }
}

std::vector<JogBinding> BuildBindings(int (*inputPin)(int commandId))
{
    std::vector<JogBinding> bindings;
    if (inputPin == nullptr)
        return bindings;
    for (int id = kFirstJogCommand; id <= kLastJogCommand; ++id) {
        const int pin = inputPin(id);
        const uint32_t mask = pin != 0 ? PinMask(pin) : 0;
        const int bits = CommandDirBits(id);
        // Commands may share a pin; each then gets its own binding, and Select merges them.
        if (mask == 0 || bits == 0)
            continue;
        JogBinding b;
        b.commandId = id;
        b.inputMask = mask;
        b.dirBits = bits;
        b.step = IsStepCommand(id) ? 1 : 0;
        bindings.push_back(b);
    }
    return bindings;
}

uint32_t SelectInputs(uint32_t jogWord, bool withShift)
{
    const uint32_t inputs = jogWord & kInputs;
    // S wins over A1 and A2. With withShift false it is ignored: 0x405 gives 0x500 with it, 0x05
    // without.
    if (withShift && (jogWord & kShift) != 0)
        return inputs << 8;
    if ((jogWord & kFirstAlternative) != 0)
        return inputs << 16;
    if ((jogWord & kSecondAlternative) != 0)
        return inputs << 24;
    return inputs;
}

Selection Select(const std::vector<JogBinding>& bindings, uint32_t selected, bool continuousOnly)
{
    Selection s;
    for (const JogBinding& b : bindings) {
        if ((b.inputMask & selected) == 0 || (continuousOnly && b.step != 0))
            continue;
        s.dirBits |= b.dirBits;
        // One matching step binding makes the whole selection a step, even beside continuous ones.
        s.step = s.step || b.step != 0;
    }
    return s;
}

double PotentiometerSpeed(double reading, const SettingsData& s)
{
    // The curve's constants as the settings loader derived them; derived
    // again (clamped the same way) where they are not usable.
    double divisor = s.jogPotCenterR0;
    double scale = s.jogPotCenterR1;
    if (!(std::isfinite(divisor) && divisor > 0.0 && std::isfinite(scale) && scale > 0.0)) {
        const JogPotConstants derived = DeriveJogPotConstants(s.jogPotCenter);
        divisor = derived.r0;
        scale = derived.r1;
    }
    const double value = std::isfinite(reading) ? std::max(reading, 0.0) : 0.0;
    double fraction = std::log(value / divisor + 1.0) / scale;
    // A tiny divisor, for example, can push the quotient to infinity.
    if (!std::isfinite(fraction))
        fraction = value / 1023.0; // a straight scale where the curve has no value
    const double speed = (1.0 - fraction) * s.speedTraverse / 60.0;
    // A fraction above 1 would turn the speed negative, so it ends at 0.
    return std::isfinite(speed) && speed > 0.0 ? speed : 0.0;
}

Handwheel Decode(uint32_t controlWord, int direction)
{
    Handwheel h;
    const bool b3 = (controlWord & 0x8u) != 0;
    const bool b4 = (controlWord & 0x10u) != 0;
    int axis = -1;
    if (b3 && b4)
        axis = 2;
    else if (b3)
        axis = 0;
    else if (b4)
        axis = 1;
    if (axis >= 0 && (controlWord & 0x800u) != 0)
        axis += 3;
    // Bits 3 and 11 with a positive direction give axis 3 and 0x80, A+. Direction 0 yields the
    // minus bit, so Turning has to be asked separately.
    if (axis >= 0)
        h.dirBits = 1 << (2 * axis + (direction > 0 ? 1 : 0));
    int mode = ((controlWord >> 1) & 1u) + 2 * ((controlWord >> 2) & 1u);
    // Mode 0 stays 0 whatever bit 10 says; 0x404 gives 2 + 3 = 5.
    if ((controlWord & 0x400u) != 0 && mode != 0)
        mode += 3;
    h.mode = mode;
    return h;
}

bool Turning(int direction, double rpm) { return direction != 0 && std::fabs(rpm) > 1.0; }

double ContinuousSpeed(double rpm, int mode, const SettingsData& s)
{
    const double traverse = s.speedTraverse / 60.0;
    // The range check keeps the table index valid; a mode outside it gives speed 0.
    const double factor = mode >= 0 && mode < 7 ? s.ioMPGModeValue[mode] : 0.0;
    // With traverse 3000 per minute, 50 rpm and factor 0.5 give 50 * 0.5 * 0.5 = 12.5 per second.
    const double speed = traverse * std::fabs(rpm) / 100.0 * factor;
    if (!(std::isfinite(speed) && speed > 0.0))
        return 0.0;
    return std::min(speed, traverse);
}

} // namespace JogInputs
