/*
 * Lets command code call functions that are registered at run time, so it need not know who
 * supplies them. Each setter fills one slot and a matching free function calls through it, with an
 * empty string or 0 as the fallback for the two lookups. The rest names input pins and resets the
 * remembered output states.
 */
#include "hooks/CommandHooks.h"

#include "core/FunctionHook.h"

namespace CommandHooks {

namespace {

FunctionHook<RefreshFn> postRefresh;
FunctionHook<ScriptTextFn> readScript;
FunctionHook<InputPinFn> inputPin;
FunctionHook<EmergencyStopFn> emergencyStop;

} // namespace

void SetPostCommandRefresh(RefreshFn function) { postRefresh.Set(function); }
void SetReadScriptFile(ScriptTextFn function) { readScript.Set(function); }
void SetGetInputPin(InputPinFn function) { inputPin.Set(function); }
void SetToggleEmergencyStop(EmergencyStopFn function) { emergencyStop.Set(function); }

} // namespace CommandHooks

RememberedStates theRememberedStates;

void PostCommandRefresh() { CommandHooks::postRefresh.Call(); }

juce::String ReadCommandScript(int commandId)
{
    return CommandHooks::readScript.CallOr(juce::String(), commandId);
}

int GetCommandInputPin(int commandId) { return CommandHooks::inputPin.CallOr(0, commandId); }

void ToggleEmergencyStop() { CommandHooks::emergencyStop.Call(); }

juce::String InputPinName(int pin)
{
    // The low four bits hold the number and the remaining bits the group, so 0x2003 gives "Jog
    // 3+S". Two group bits together, as in 0x3001, match no case and give an empty name.
    const int number = pin & 0xF;
    if (number < 1 || number > 8)
        return {};
    const juce::String n(number);
    switch (pin & ~0xF) {
    case 0x100: return "Input " + n;
    case 0x1000: return "Jog " + n;
    case 0x2000: return "Jog " + n + "+S";
    case 0x4000: return "Jog " + n + "+A1";
    case 0x8000: return "Jog " + n + "+A2";
    default: return {};
    }
}

void RememberedStates::ClearOnEmergencyStop()
{
    spindle = 0;
    // Only a value of exactly 1 is cleared, in one atomic step; another value survives. A failed
    // exchange writes the value it found into on, so on is set to 1 again before flood.
    int on = 1;
    mist.compare_exchange_strong(on, 0);
    on = 1;
    flood.compare_exchange_strong(on, 0);
}

// Unlike the emergency-stop reset, this overwrites mist and flood whatever they hold.
void RememberedStates::SetAllOff()
{
    spindle = 0;
    mist = 0;
    flood = 0;
}
