/*
 * Answers the MDI rules' questions by forwarding each to the machine side, the script side, the
 * interpreter or the command table. The table is reached through an atomic pointer that is loaded
 * and tested in each call that uses it. While it is null, alias lookup gives 0, no command exists
 * or is enabled, and executing does nothing.
 */
#include "panels/mdi/MdiMachinePort.h"

#include "commands/dispatch/Command.h"
#include "commands/machine/MachineSide.h"
#include "commands/scripts/MachineScriptSide.h"
#include "interpreter/Interp.h"
#include "settings/Translator.h"

#include <juce_gui_basics/juce_gui_basics.h>

bool MdiMachinePort::IsConnected()
{
    return TheMachineSide().IsConnected();
}

bool MdiMachinePort::IsFirmwareAccepted()
{
    return TheMachineSide().IsFirmwareAccepted();
}

bool MdiMachinePort::CanRunCode()
{
    return TheMachineScriptSide().CanRunCode();
}

juce::String MdiMachinePort::CheckGCode(const juce::String& text)
{
    return Interpreter::InterpCls::CheckGCode(Interpreter::InterpCls::kCheckText, text, {}, nullptr, 0);
}

bool MdiMachinePort::RunCode(const juce::String& text)
{
    // The completion runs on the engine thread: it only posts.
    return TheMachineScriptSide().RunCode(text, [] {
        // Loaded afresh when the run ends, since the table present at the start may be gone by
        // then.
        if (theCommand.load() != nullptr)
            PostRefreshAllCall();
    });
}

int MdiMachinePort::FindAliasCommand(const juce::String& line)
{
    const Command* command = theCommand.load();
    return command != nullptr ? command->FindCommandByMdiLine(line) : 0;
}

bool MdiMachinePort::HasCommand(int id)
{
    const Command* command = theCommand.load();
    return command != nullptr && command->GetEntry(id) != nullptr;
}

bool MdiMachinePort::RefreshAndIsEnabled(int id)
{
    Command* command = theCommand.load();
    if (command == nullptr)
        return false;
    // Id 0 refreshes the states but still answers false below, because no single command was asked
    // about.
    if (id == 0)
        command->UpdateStates(0, 0);
    else
        command->UpdateStates(id, id);
    // Looked up after the update, so the enabled flag read here is the fresh one.
    const CommandEntry* entry = command->GetEntry(id);
    return id != 0 && entry != nullptr && entry->enabled.load();
}

void MdiMachinePort::ExecuteCommand(int id)
{
    if (Command* command = theCommand.load())
        command->Execute(id);
}

void MdiMachinePort::Alert(const juce::String& title, const juce::String& message)
{
    juce::AlertWindow::showMessageBoxAsync(juce::MessageBoxIconType::WarningIcon, title, message, Translate("OK"));
}

juce::String MdiMachinePort::Translate(const juce::String& text)
{
    // Without a translator the text passes unchanged, so alerts still have wording.
    return theTranslator != nullptr ? theTranslator->Translate(text) : text;
}
