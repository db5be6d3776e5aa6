/*
 * Carries out the protocol's actions on the message thread. PostTextAction queues a copy of the
 * action; when it runs, RunTextAction sends it to the command object, one of its ports or the
 * shell port. The shell port is an atomic pointer that this code does not own, so whoever installs
 * it must clear it before destroying it.
 */
#include "commands/text/TextActions.h"

#include <juce_events/juce_events.h>

#include <atomic>

namespace {

std::atomic<TextShellPort*> shellPort{nullptr};

void StopWhenRunning(MachinePort& machine)
{
    // An idle engine, or one whose control code is 6 or higher, is left as it is.
    if (!machine.IsEngineIdle() && machine.GetCtrl() < 6)
        machine.SetCtrlStopSoftBegin();
}

// Pause from running, resume from a pause that has taken effect.
void TogglePause(MachinePort& machine)
{
    if (machine.IsEngineIdle())
        return;
    // Read once, so both tests judge the same state. Codes other than 0 and 2 change nothing, so a
    // second "pause" sent before the first has taken effect is ignored.
    const int ctrl = machine.GetCtrl();
    if (ctrl == 0)
        machine.SetCtrlPauseBegin();
    else if (ctrl == 2)
        machine.SetCtrlPauseEnd();
}

} // namespace

void SetTextShellPort(TextShellPort* port) { shellPort.store(port); }

TextShellPort* GetTextShellPort() { return shellPort.load(); }

void RunTextAction(Command& command, const TextAction& action)
{
    const CommandPorts& ports = command.GetPorts();
    // Loaded once, so that the null tests below and the calls after them use the same pointer.
    TextShellPort* shell = shellPort.load();
    switch (action.keyword) {
    case TextKeyword::EStop: command.EngageEmergencyStop(); break;
    case TextKeyword::EStopOff: command.ReleaseEmergencyStop(); break;
    case TextKeyword::Start:
        if (ports.operations != nullptr)
            ports.operations->Start();
        break;
    case TextKeyword::Stop:
        if (ports.machine != nullptr)
            StopWhenRunning(*ports.machine);
        break;
    case TextKeyword::Pause:
        if (ports.machine != nullptr)
            TogglePause(*ports.machine);
        break;
    case TextKeyword::Close:
        if (ports.operations != nullptr)
            ports.operations->CloseProgram();
        break;
    case TextKeyword::Exit:
        if (ports.window != nullptr)
            ports.window->RequestQuit();
        break;
    case TextKeyword::Open:
        if (shell != nullptr)
            shell->OpenOrImport(action.argument);
        break;
    case TextKeyword::GCode:
        if (shell != nullptr)
            shell->LoadProgramLines(action.argument);
        break;
    case TextKeyword::Show:
    case TextKeyword::Hide:
        if (shell != nullptr)
            shell->SetMainWindowVisible(action.keyword == TextKeyword::Show);
        break;
    case TextKeyword::Mdi:
        if (shell != nullptr)
            shell->ExecuteMdiLine(action.argument);
        break;
    // Queries and "param" have no action here and end up in this case.
    default: break;
    }
}

void PostTextAction(const TextAction& action)
{
    juce::MessageManager::callAsync([action] {
        // Looked up when the action runs; if the command object is gone by then, the action is
        // dropped.
        if (Command* command = theCommand.load())
            RunTextAction(*command, action);
    });
}
