// The script runner: script files, built-in texts, the editor on Ctrl+Alt,
// the run and its refusal; the engine's hook for the start script; the
// default completion callbacks.
#include "commands/scripts/MachineScripts.h"

#include "hooks/MainFormHooks.h"
#include "hooks/CommandHooks.h"
#include "commands/scripts/BuiltInScripts.h"
#include "commands/scripts/MachineScriptSide.h"
#include "commands/table/CommandIds.h"
#include "commands/table/CommandTable.h"
#include "interpreter/Interp.h"
#include "platform/DesktopOpen.h"
#include "settings/Profile.h"
#include "settings/SettingsData.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <mutex>

namespace {

constexpr const char* kErrorTitle = "Error in G-Code";
constexpr const char* kUnknownError = "Unknown error!";
constexpr const char* kHomeTitle = "Home";
constexpr const char* kNothingToHome =
    "No axis is set to home. Give at least one axis its place in the order and its direction on the page "
    "\"Home\" under \"Program Options\" of the settings (\"File/Settings ...\").";

// The scripts folder the engine's hook reads from; set while a scripts
// object exists. The hook runs on the engine thread, so it keeps its own
// copy under a lock instead of reaching into the object.
std::atomic<HeldModifierKeysFn> heldModifierKeys{nullptr};

// Taken by the message thread when a scripts object comes or goes and by the thread that calls the
// hook.
std::mutex hookFolderLock;
juce::File hookScriptsFolder; // guarded by hookFolderLock

// Text for the engine's start-script hook. Empty when no scripts object exists, when the id has no
// fixed path, or when the file gives no text.
juce::String ReadScriptOfCommand(int commandId)
{
    juce::File folder;
    {
        // The lock covers the copy alone. The disk read below runs without it, so a slow file
        // never holds up the constructor or destructor.
        const std::lock_guard<std::mutex> held(hookFolderLock);
        folder = hookScriptsFolder;
    }
    const juce::String path = FixedCommandPath(commandId);
    if (folder == juce::File() || path.isEmpty())
        return {};
    return ScriptFiles::ReadTextFile(folder.getChildFile(ScriptFiles::ScriptFileNameOfPath(path)));
}

// Runs on the message thread, some time after the run ended. theCommand is therefore looked up
// here and not when the call was posted: it may be null by now.
void AfterScriptRun(bool reload)
{
    Command* command = theCommand.load();
    if (command == nullptr)
        return;
    // The refresh below does not depend on this test: a run without reload, a machine still moving
    // or a preview with nothing loaded skips only the rebuild.
    if (reload && theSettings.displayAutoReload2 != 0 && !command->IsMachineRunning())
        if (PreviewPort* preview = command->GetPorts().preview; preview != nullptr && preview->IsLoaded()) {
            preview->ClearPreview();
            preview->StartLoading();
        }
    command->RefreshAll();
}

void PostAfterScriptRun(bool reload)
{
    // The flag is captured by value because the lambda runs after this function has returned.
    juce::MessageManager::callAsync([reload] { AfterScriptRun(reload); });
}

} // namespace

// Passing null removes the source again. InstalledHeldModifierKeys then reports no keys held.
void SetHeldModifierKeysSource(HeldModifierKeysFn source) { heldModifierKeys = source; }

int InstalledHeldModifierKeys()
{
    // Loaded once into a local, so that the pointer tested is the pointer called even if another
    // thread replaces it in between.
    const HeldModifierKeysFn source = heldModifierKeys.load();
    return source != nullptr ? source() : 0;
}

void ScriptRunDone() { PostAfterScriptRun(false); }
void ScriptRunDoneReload() { PostAfterScriptRun(true); }

bool OpenFileWithDesktop(const juce::File& file)
{
    std::string error;
    const bool started = Platform::OpenWithDesktop(file.getFullPathName().toStdString(), error);
    if (!started)
        MainFormHooks::PostLog("The file " + file.getFullPathName() + " could not be opened: " + juce::String(error));
    return started;
}

// setup.command is dereferenced without a test and must not be null. Machine and callbacks have
// defaults, so the members built from them need no null test later; coordDialog may stay null.
MachineScripts::MachineScripts(MachineScriptsSetup setup)
    : command(*setup.command),
      profileFolder(setup.profileFolder),
      machine(setup.machine != nullptr ? *setup.machine : TheMachineScriptSide()),
      coordDialog(setup.coordDialog),
      desktop(std::move(setup.desktop)),
      done(setup.done != nullptr ? setup.done : &ScriptRunDone),
      doneReload(setup.doneReload != nullptr ? setup.doneReload : &ScriptRunDoneReload),
      loadProgram(std::move(setup.loadProgram))
{
    {
        // The folder is stored before the hook is installed, so a call that comes in at once
        // already finds it.
        const std::lock_guard<std::mutex> held(hookFolderLock);
        hookScriptsFolder = ScriptsFolder();
    }
    CommandHooks::SetReadScriptFile(&ReadScriptOfCommand);
}

// Takes the hook out first, then empties the folder. A call already under way sees either the old
// folder or none, and with none it returns empty text. Hook and folder are shared by the whole
// process, so objects must not overlap: the end of one would also unhook the other.
MachineScripts::~MachineScripts()
{
    CommandHooks::SetReadScriptFile(nullptr);
    const std::lock_guard<std::mutex> held(hookFolderLock);
    hookScriptsFolder = juce::File();
}

juce::File MachineScripts::ProfileFolder() const
{
    return profileFolder != juce::File() ? profileFolder : GetProfileFolder();
}

CommandEntry* MachineScripts::Entry(int id) const { return command.GetEntry(id); }

bool MachineScripts::Enabled(int id) const
{
    const CommandEntry* entry = Entry(id);
    return entry != nullptr && entry->enabled;
}

void MachineScripts::Refresh() { command.RefreshAll(); }

// Read at each use: what counts is what is held when the command runs.
int MachineScripts::ModifierKeys() const
{
    return desktop.modifierKeys ? desktop.modifierKeys() : InstalledHeldModifierKeys();
}

// ---------------------------------------------------------------------------
// Files

juce::File MachineScripts::GetScriptFile(const CommandEntry* entry) const
{
    if (entry == nullptr)
        return {};
    return ScriptsFolder().getChildFile(ScriptFiles::ScriptFileName(*entry));
}

// Missing, empty and unreadable files look alike here. RunScriptSteps has to tell them apart and
// so reads through ScriptFiles::ReadScriptText instead.
juce::String MachineScripts::ReadScriptFile(const CommandEntry* entry) const
{
    if (entry == nullptr)
        return {};
    return ScriptFiles::ReadTextFile(GetScriptFile(entry));
}

bool MachineScripts::StoreScriptFile(const CommandEntry& entry, const juce::String& text, juce::String* error)
{
    // The true asks for an empty file to be replaced. A file with any bytes in it makes the call
    // fail with a reason.
    return ScriptFiles::WriteTextFileIfMissing(GetScriptFile(&entry), text, true, error);
}

bool MachineScripts::EnsureScriptFile(const CommandEntry* entry, const juce::String& text)
{
    if (entry == nullptr)
        return false;
    juce::String error;
    // False also covers a file that already holds text. That reason goes to the log like a real
    // write failure.
    const bool written = StoreScriptFile(*entry, text, &error);
    if (!written)
        MainFormHooks::PostLog("The built-in script was not stored as " + GetScriptFile(entry).getFullPathName() + ": "
                               + error);
    return written;
}

// The text is returned even when storing it failed, since the caller can still use it.
juce::String MachineScripts::GetBuiltInCommandGCode(const CommandEntry* entry)
{
    if (entry == nullptr)
        return {};
    const juce::String text = BuiltInScripts::CommandText(entry->id);
    if (text.isNotEmpty())
        EnsureScriptFile(entry, text);
    return text;
}

bool MachineScripts::OpenWithShellIfCtrlAlt(const juce::File& file)
{
    // The answer tells whether the request was taken up, not whether the editor started: the
    // result of opening is not looked at.
    if (!CtrlAltHeld() || !file.existsAsFile())
        return false;
    if (desktop.openFile)
        desktop.openFile(file);
    else
        OpenFileWithDesktop(file);
    return true;
}

bool MachineScripts::EditScriptIfRequested(const CommandEntry* entry)
{
    return entry != nullptr && OpenWithShellIfCtrlAlt(GetScriptFile(entry));
}

// ---------------------------------------------------------------------------
// Running

void MachineScripts::ShowScriptError(const juce::String& message)
{
    MainFormHooks::ShowAlert(2, TranslateWithDefault(kErrorTitle), message, nullptr);
}

void MachineScripts::ShowRunRefused()
{
    // The refusal carries no message of its own, so the interpreter's error text is read directly
    // afterwards, before another run could replace it.
    const juce::String error = theInterp.GetErrorText();
    ShowScriptError(error.isNotEmpty() ? error : juce::String(kUnknownError));
}

bool MachineScripts::RunText(const juce::String& text, MotionEngine::CompletionFn completion)
{
    const bool accepted = machine.RunCode(text, completion);
    if (!accepted)
        ShowRunRefused();
    return accepted;
}

bool MachineScripts::CtrlAltHeld() const
{
    const int keys = ModifierKeys();
    return (keys & ScriptKeys::kCtrl) != 0 && (keys & ScriptKeys::kAlt) != 0;
}

// Steps 3 to 7 of a script command, once the command may run.
void MachineScripts::RunScriptSteps(CommandEntry& entry, MotionEngine::CompletionFn completion)
{
    const juce::File file = GetScriptFile(&entry);
    // Read once, before the keys are looked at, because the status decides everything below:
    // unreadable stops, text is used as it is, and missing or empty falls back to the built-in
    // text.
    const ScriptFiles::ScriptText read = ScriptFiles::ReadScriptText(file);
    if (read.status == ScriptFiles::ScriptText::Status::Unreadable) {
        // The user's own script is there: running the built-in one in its
        // place would move the machine in a way nobody asked for.
        if (!EditScriptIfRequested(&entry))
            ShowScriptError("The script file " + file.getFullPathName() + " cannot be read: " + read.reason);
        return;
    }
    juce::String text = read.HasText() ? read.text : juce::String();
    juce::String writeError;
    if (text.isEmpty()) {
        text = BuiltInScripts::CommandText(entry.id);
        // A failed store is only logged here and the text still runs. writeError is kept for the
        // Ctrl+Alt case further down.
        if (text.isNotEmpty() && !StoreScriptFile(entry, text, &writeError))
            MainFormHooks::PostLog("The built-in script was not stored as " + file.getFullPathName() + ": " + writeError);
    }
    // Comes after the store, so that on first use the file just written is there to be opened.
    if (EditScriptIfRequested(&entry))
        return;
    // Reached with the keys held when there is no file to open, for example after a failed store.
    // Without this return the machine would start although the editor was asked for.
    if (CtrlAltHeld()) {
        // The user asked for the file, not for the machine to move.
        ShowScriptError("The script file " + file.getFullPathName() + " could not be written: " + writeError);
        return;
    }
    if (HomesNothing(entry.id, text)) {
        // The run would end at once without a word: say why instead.
        MainFormHooks::ShowAlert(3, TranslateWithDefault(kHomeTitle), kNothingToHome, nullptr);
        return;
    }
    RunText(text, completion);
}

// The built-in homing text (the user's own script may home as it likes)
// with no axis set to home in the settings.
bool MachineScripts::HomesNothing(int id, const juce::String& text)
{
    return id == CommandId::kMachineHome && BuiltInScripts::IsBuiltInText(id, text)
           && !BuiltInScripts::HomesAnAxis(theSettings.homeOrder, theSettings.homeDir);
}

void MachineScripts::RunScriptCommand(int id, MotionEngine::CompletionFn completion)
{
    CommandEntry* entry = Entry(id);
    // CanRunCode is asked last but before any file access, so a machine that is not ready leaves
    // the scripts folder untouched.
    if (entry != nullptr && entry->enabled && machine.CanRunCode())
        RunScriptSteps(*entry, completion);
    Refresh();
}
