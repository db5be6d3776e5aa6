#pragma once
// The machine scripts: every command of the Machine menu that does its work
// by running G-code. A command's text is the profile's script file
// ("Scripts/" + script name + ".gcode") when that file holds text, else the
// built-in text, which is then stored as that file so the user finds it
// there; with Ctrl and Alt held the file is opened in its editor instead.
// The text goes to the motion engine with a completion callback, and every
// command ends with the refresh of the command states.
//
// Besides the script commands this object runs the spindle, coolant, output
// and tool commands, the coordinate dialogs of the "To ..." commands, the
// default M-code scripts and the user-defined scripts "Scripts/UD1.gcode" ..
// "Scripts/UD100.gcode".
//
// Threads: everything runs on the message thread, except the script hook
// the engine calls for the start script (ReadCommandScript), which reads the
// file on the engine's thread without touching this object.
#include "commands/dispatch/Command.h"
#include "commands/scripts/ScriptFiles.h"
#include "commands/scripts/ScriptPorts.h"
#include "commands/scripts/UserDefinedScripts.h"

#include <juce_core/juce_core.h>

#include <array>
#include <functional>
#include <memory>
#include <vector>

// What the scripts object works with.
struct MachineScriptsSetup {
    // The command object: its table (enabled and ticked states, display
    // names), its ports (window, preview) and its refresh. Required.
    Command* command = nullptr;
    // The profile folder; empty: the one the settings name, at each use.
    juce::File profileFolder;
    // The machine; null: TheMachineScriptSide().
    ScriptMachinePort* machine = nullptr;
    // The target coordinates dialog; null: the "To ..." commands open none.
    CoordDialogPort* coordDialog = nullptr;
    ScriptDesktop desktop;
    // The completion callbacks of runs that change nothing the preview shows
    // and of runs that change positions, offsets or coordinate systems (the
    // preview is rebuilt); null: the refresh of this object's own.
    MotionEngine::CompletionFn done = nullptr;
    MotionEngine::CompletionFn doneReload = nullptr;
    // Makes a user-defined script's text the loaded program, without a file
    // path (the script is not the program's file: saving the program must
    // not replace it), and starts its preview; empty: the text is put into
    // theProgram and the preview port asked to load it.
    std::function<void(const juce::String& text)> loadProgram;
};

class MachineScripts {
public:
    explicit MachineScripts(MachineScriptsSetup setup);
    ~MachineScripts();
    MachineScripts(const MachineScripts&) = delete;
    MachineScripts& operator=(const MachineScripts&) = delete;

    // ---- The script runner ---------------------------------------------------

    // The script file of a command; none without an entry.
    juce::File GetScriptFile(const CommandEntry* entry) const;
    // The text of the command's script file; empty without an entry, for a
    // missing, empty or unreadable file.
    juce::String ReadScriptFile(const CommandEntry* entry) const;
    // Stores text as the command's script file where that file is missing or
    // empty (never over the user's own text); whether it was written.
    bool EnsureScriptFile(const CommandEntry* entry, const juce::String& text);
    // The built-in text of the entry's command, stored as its script file
    // (EnsureScriptFile) when not empty; empty without an entry or a text.
    juce::String GetBuiltInCommandGCode(const CommandEntry* entry);
    // With Ctrl and Alt held (Shift does not matter) an existing file is
    // opened in its editor: true. Otherwise nothing happens: false.
    bool OpenWithShellIfCtrlAlt(const juce::File& file);
    bool EditScriptIfRequested(const CommandEntry* entry);
    // The whole sequence of a script command: nothing but the refresh when
    // the command is unknown or disabled or the engine takes no code (then
    // no file is read, written or opened); otherwise the script file's text
    // or the built-in one, the editor on Ctrl+Alt, the run, the "Error in
    // G-Code" alert when the engine refuses, and the refresh in every case.
    // A script file that is there but cannot be read runs nothing: the alert
    // names the reason.
    void RunScriptCommand(int id, MotionEngine::CompletionFn completion);

    // ---- Machine script commands and coordinate dialogs --------------------

    // A script command of the Machine menu by its id (882 .. 1011, the axis
    // members of the "Axis To Zero" submenus included): its own script with
    // its group's completion, and for the six "To ..." ids the dialog.
    void RunMachineScript(int id);
    // Dialog kinds: 1 Move, 2 Absolute Position, 3 Work Position, 4 Work
    // Offset, 5 Tool Offset, 6 Coordinate System.
    void OpenCoordDialog(int kind);
    void OnCoordDialogClosed(int result, int kind);
    // The group's "To ..." script with the group's completion.
    void RunToCoordsOfKind(int kind);
    // The same for the "To Value ..." ids 884, 907, 928, 948, 964, 993.
    void RunToCoords(int toValueCommandId);
    // The eighteen dialog parameters for one axis: all 0, then the target and
    // enable (1) of the value's axis index 0 .. 8. Nothing without a value.
    void SetCoordDialogValues(const CommandValue* value);

    // ---- Spindle, coolant, outputs and tools --------------------------------

    void ToggleMist();
    void ToggleFlood();
    void ToggleSpindle();
    void SetSpindleDirection();
    void ToggleOutput(int index); // 0 .. 7
    void ChangeTool(int tool);    // 1 .. 256
    void SelectTool(int tool);
    // The spindle speed again after an override change (immediate).
    void QueueSpindleSpeedUpdate();
    // Whether the spindle, mist or flood is on now: the controller's output
    // pin when one is configured, otherwise the interpreter's state (and the
    // controller's spindle speed), or while a run goes on the state these
    // commands switched last.
    bool IsSpindleOn();
    bool IsMistOn();
    bool IsFloodOn();

    // ---- Default M-code scripts -----------------------------------------------

    // "Scripts/M" + n + ".gcode" with the default text of n, written where no
    // file is (with force: also over an empty one).
    void WriteDefaultMScript(int n, bool force);

    // ---- User-defined scripts ----------------------------------------------

    void ReloadUserDefined();
    void LoadUserDefinedSlot(int slot);
    bool AddUserDefinedScript(const juce::String& text);
    void RunUserDefined(int index);
    const std::vector<UserDefinedScript>& GetUserDefinedScripts() const { return userDefinedScripts; }

    juce::File ProfileFolder() const;
    juce::File ScriptsFolder() const { return ScriptFiles::ScriptsFolder(ProfileFolder()); }

private:
    CommandEntry* Entry(int id) const;
    bool Enabled(int id) const;
    void Refresh();
    void ShowScriptError(const juce::String& message);
    void ShowRunRefused();
    bool RunText(const juce::String& text, MotionEngine::CompletionFn completion);
    void RunScriptSteps(CommandEntry& entry, MotionEngine::CompletionFn completion);
    MotionEngine::CompletionFn CompletionOf(int id) const;
    std::array<double, 9> CoordDialogValues(int kind);
    void ToggleCoolant(int id, bool mist);
    bool IsCoolantOn(bool mist);
    void RunSpindleText(const char* text);
    void Queue(std::unique_ptr<MotionCmd::Data> record);
    void SetInterpreterSpindle(int state);
    void SetInterpreterCoolant(bool mist, bool on);
    void RunTool(int menuId, int tool);
    void LoadProgram(const juce::String& text);
    int ModifierKeys() const;
    bool CtrlAltHeld() const;
    static bool HomesNothing(int id, const juce::String& text);
    bool StoreScriptFile(const CommandEntry& entry, const juce::String& text, juce::String* error);

    Command& command;
    juce::File profileFolder;
    ScriptMachinePort& machine;
    CoordDialogPort* coordDialog;
    ScriptDesktop desktop;
    MotionEngine::CompletionFn done;
    MotionEngine::CompletionFn doneReload;
    std::function<void(const juce::String&)> loadProgram;
    std::vector<UserDefinedScript> userDefinedScripts;
    std::shared_ptr<int> lifeToken = std::make_shared<int>(0); // watched by the open dialog's callback
};

// The completion callbacks of this object's own: each posts, to the message
// thread, the refresh of theCommand's states (and, after a run that changed
// positions, the rebuild of a loaded preview while "displayAutoReload2" is
// set and the machine has come to rest).
void ScriptRunDone();
void ScriptRunDoneReload();

// Opens a file with the desktop's program for it (Platform::OpenWithDesktop:
// xdg-open from an argument vector, never through a shell); false, with the
// reason in the log, when it could not be started.
bool OpenFileWithDesktop(const juce::File& file);
