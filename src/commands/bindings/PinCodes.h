#pragma once
// Controller input pins a command can be bound to:
//   0x101 .. 0x108   "Input 1" .. "Input 8"    (a rising edge runs the command)
//   0x1001 .. 0x1008 "Jog 1" .. "Jog 8"        (jog commands only)
//   0x2001 .. 0x2008 "Jog 1+S" ..             with the S modifier input
//   0x4001 .. 0x4008 "Jog 1+A1" ..            with the A1 modifier input
//   0x8001 .. 0x8008 "Jog 1+A2" ..            with the A2 modifier input
// InputPinName (hooks/CommandHooks.h) gives the names.
#include <cstdint>

namespace PinCode {

inline constexpr int32_t kInputFamily = 0x100;
inline constexpr int32_t kJogFamily = 0x1000;
inline constexpr int32_t kJogShiftFamily = 0x2000;
inline constexpr int32_t kJogA1Family = 0x4000;
inline constexpr int32_t kJogA2Family = 0x8000;

// The number 1 .. 8 of a pin, 0 for a value that names no pin.
constexpr int Number(int32_t pin)
{
    const int32_t number = pin & 0xF;
    return number >= 1 && number <= 8 ? static_cast<int>(number) : 0;
}
constexpr int32_t Family(int32_t pin) { return pin & ~0xF; }

constexpr bool IsInput(int32_t pin) { return Family(pin) == kInputFamily && Number(pin) != 0; }
constexpr bool IsJog(int32_t pin)
{
    const int32_t family = Family(pin);
    return Number(pin) != 0
           && (family == kJogFamily || family == kJogShiftFamily || family == kJogA1Family || family == kJogA2Family);
}
// Whether a pin value names one of the pins above (0, no pin, does not).
constexpr bool IsValid(int32_t pin) { return IsInput(pin) || IsJog(pin); }

} // namespace PinCode
