#pragma once
// What the machine side asks of the command layer: the refresh of the
// commands' enabled and ticked states, a command's script file and input
// pin, the emergency-stop command, and the remembered spindle, mist and flood
// states. The command layer registers its functions once it exists; until
// then (and in the tests and tools) each call does nothing or answers its
// fallback. Callable from any thread.
#include <juce_core/juce_core.h>

#include <atomic>

namespace CommandHooks {

using RefreshFn = void (*)();
using ScriptTextFn = juce::String (*)(int commandId);
using InputPinFn = int (*)(int commandId);
using EmergencyStopFn = void (*)();

// Null removes a function.
void SetPostCommandRefresh(RefreshFn function);
void SetReadScriptFile(ScriptTextFn function);
void SetGetInputPin(InputPinFn function);
void SetToggleEmergencyStop(EmergencyStopFn function);

} // namespace CommandHooks

// Command ids the machine side names.
constexpr int kCommandEmergencyStop = 229;
constexpr int kCommandMachineStart = 230; // its script runs before a program
constexpr int kFirstJogCommand = 1146;    // jog commands with input pin bindings
constexpr int kLastJogCommand = 1189;

// Posts the recomputation of every command's enabled and ticked state to the
// message thread.
void PostCommandRefresh();
// Text of the profile's script file of the command; empty when there is none.
juce::String ReadCommandScript(int commandId);
// Input pin bound to the command, 0 for none.
int GetCommandInputPin(int commandId);
// The emergency-stop command.
void ToggleEmergencyStop();

// Input pins: 0x101..0x108 the inputs, 0x1001..0x1008 the jog inputs and the
// same with 0x2000, 0x4000 and 0x8000 for the jog inputs combined with the
// shift, first and second alternative inputs.
// "Input 1" .. "Input 8", "Jog 1" .. "Jog 8", "Jog 1+S", "Jog 1+A1", "Jog 1+A2"
// ...; empty for any other value.
juce::String InputPinName(int pin);

// The spindle (0 off, 1 clockwise, 2 counter-clockwise), mist and flood
// (1 on, 0 off) states that the command layer remembers, shows as ticked
// states and in the active codes.
struct RememberedStates {
    std::atomic<int> spindle{0};
    std::atomic<int> mist{0};
    std::atomic<int> flood{0};

    // While the board reports its emergency stop: spindle off, and mist and
    // flood off where they are on.
    void ClearOnEmergencyStop();
    // Everything off (the simulator's hard stop).
    void SetAllOff();
};
extern RememberedStates theRememberedStates;
