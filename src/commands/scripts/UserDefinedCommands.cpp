// The user-defined scripts of "@Machine/User Defined" (loading, the
// examples, running) and the default M-code scripts.
#include "commands/scripts/MachineScripts.h"

#include "hooks/MainFormHooks.h"
#include "commands/scripts/BuiltInScripts.h"
#include "commands/table/CommandIds.h"
#include "core/TextLines.h"
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"

void MachineScripts::WriteDefaultMScript(int n, bool force)
{
    // The number goes into the name unpadded: 6 gives "M6.gcode".
    const juce::File file = ScriptsFolder().getChildFile("M" + juce::String(n) + ".gcode");
    juce::String error;
    // Only a forced write logs its failure, which includes a file with content that was left
    // alone. An unforced failure passes silently.
    if (!ScriptFiles::WriteTextFileIfMissing(file, BuiltInScripts::DefaultMScriptText(n), force, &error) && force)
        MainFormHooks::PostLog("The default script " + file.getFileName() + " was not written: " + error);
}

void MachineScripts::ReloadUserDefined()
{
    // LoadUserDefinedSlot only appends, so without clearing first a reload would list each script
    // twice.
    userDefinedScripts.clear();
    for (int slot = 0; slot < kUserDefinedSlots; ++slot)
        LoadUserDefinedSlot(slot);
    for (const BuiltInScripts::Example& example : BuiltInScripts::UserDefinedExamples()) {
        // Examples are matched by name, not by slot, so a user's script with the same title keeps
        // the example from being added. An example added here joins the list and is seen by the
        // checks for the later ones.
        bool present = false;
        for (const UserDefinedScript& script : userDefinedScripts)
            present = present || script.name == example.name;
        if (!present)
            AddUserDefinedScript(example.text);
    }
}

void MachineScripts::LoadUserDefinedSlot(int slot)
{
    if (slot < 0 || slot >= kUserDefinedSlots)
        return;
    // A missing, empty or unreadable file gives empty text; the slot then stays out of the list
    // and its display name is not set here.
    const juce::String text = ScriptFiles::ReadTextFile(ScriptsFolder().getChildFile(UserDefinedFileName(slot)));
    if (text.isEmpty())
        return;
    const ScriptHeader header = ParseScriptHeader(text);
    UserDefinedScript script;
    script.slot = slot;
    // Without a title the name uses the file number: slot 4 becomes "User Defined 5", read from
    // UD5.gcode.
    script.name = header.title.isNotEmpty() ? header.title : "User Defined " + juce::String(slot + 1);
    script.mode = header.number;
    userDefinedScripts.push_back(script);
    command.SetDisplayName(CommandId::kUserDefined.first + slot, UserDefinedDisplayName(script));
}

bool MachineScripts::AddUserDefinedScript(const juce::String& text)
{
    for (int slot = 0; slot < kUserDefinedSlots; ++slot) {
        const juce::File file = ScriptsFolder().getChildFile(UserDefinedFileName(slot));
        // Anything at that path takes the slot, even an empty file that LoadUserDefinedSlot
        // skipped.
        if (file.exists())
            continue;
        juce::String error;
        // A failed write ends the search; later slots are not tried.
        if (!ScriptFiles::WriteTextFileIfMissing(file, text, false, &error)) {
            MainFormHooks::PostLog("The example script " + file.getFileName() + " was not written: " + error);
            return false;
        }
        LoadUserDefinedSlot(slot);
        return true;
    }
    return false;
}

void MachineScripts::LoadProgram(const juce::String& text)
{
    // An installed loadProgram replaces the whole built-in way, including the preview restart.
    if (loadProgram) {
        loadProgram(text);
        return;
    }
    {
        // The preview stops and waits while the text changes.
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        if (!write.Granted()) {
            MainFormHooks::PostLog("The script was not loaded: " + write.Refusal());
            return;
        }
        // Program text: the program has no file of its own.
        theProgram.Clear();
        for (const juce::String& line : SplitTextLines(text))
            theProgram.AddString(line);
        // Built after the last line is added and still inside the write scope, so the index covers
        // the complete text.
        theProgram.BuildLineIndex();
    }
    // The write scope has ended with the block above, so the program is no longer held when the
    // preview starts loading it.
    if (PreviewPort* preview = command.GetPorts().preview) {
        preview->ClearPreview();
        preview->StartLoading();
    }
}

void MachineScripts::RunUserDefined(int index)
{
    if (index < 0)
        return;
    // Empty slots are not in the list, so a slot is no list position: with only UD1 and UD5
    // loaded, slot 4 is the second element.
    const UserDefinedScript* script = nullptr;
    for (const UserDefinedScript& loaded : userDefinedScripts)
        if (loaded.slot == index)
            script = &loaded;
    MainWindowPort* window = command.GetPorts().window;
    // Any program dialog, the point-pair dialog too: a script would change
    // the program or the position the open dialog works on.
    const bool dialogOpen = window != nullptr && window->IsProgramDialogOpen();
    const bool busy = dialogOpen || (window != nullptr && window->IsBusy());
    if (dialogOpen && script != nullptr)
        MainFormHooks::PostLog("\"" + script->name + "\" was not run: close the program dialog first");
    if (index < kUserDefinedSlots && Enabled(CommandId::kUserDefined.first + index) && !busy && script != nullptr) {
        const juce::File file = ScriptsFolder().getChildFile(UserDefinedFileName(index));
        // Asked before the Ctrl test below, because Ctrl+Alt also contains Ctrl and would
        // otherwise load the script as the program.
        if (!OpenWithShellIfCtrlAlt(file)) {
            // The text is read afresh, so edits since loading take effect, while mode still comes
            // from the header read at loading.
            const juce::String text = ScriptFiles::ReadTextFile(file);
            if (script->mode == 1 || (ModifierKeys() & ScriptKeys::kCtrl) != 0) {
                // Loading replaces the program text, so it is skipped while the machine runs.
                if (!command.IsMachineRunning())
                    LoadProgram(text);
            } else if (machine.CanRunCode()) {
                RunText(text, done);
            }
        }
    }
    Refresh();
}
