#pragma once
// The command object: the table of 1205 numbered commands with their
// bindings, the rules that enable and tick them, and the dispatcher through
// which every menu item, key, toolbar button, input pin and MDI alias runs a
// command.
//
// Threads: everything here runs on the message thread, except where a
// function says otherwise. The table is built once and never resized: the
// text-protocol reader reads `enabled` through GetEntry, and the engine
// reads the jog commands' input pins through a copy kept for it.
//
// The window, panels, preview and machine are reached through the ports of
// commands/ports (null until the shell installs them).
#include "commands/bindings/Bindings.h"
#include "commands/ports/CommandPorts.h"
#include "commands/rules/CommandRules.h"
#include "commands/table/CommandEntry.h"
#include "commands/table/CommandTable.h"
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The text control channel the command object owns (the control socket):
// started last in the constructor, stopped first in the destructor.
class CommandTextChannel {
public:
    virtual ~CommandTextChannel() = default;
    virtual void Start() = 0;
    // Returns once the channel's thread has ended or timeoutMs has passed.
    virtual void Stop(int timeoutMs) = 0;
};

// What the constructor builds from.
struct CommandSetup {
    juce::File profileFolder;       // where "Keys.txt" is
    CommandTableSources sources;    // recent files, languages, settings for the ticks
    // Makes the text channel; empty or returning null: none.
    std::function<std::unique_ptr<CommandTextChannel>()> makeTextChannel;
    // Runs a function on the message thread after a delay (the pauses after
    // a controller restart); empty: juce::Timer::callAfterDelay.
    std::function<void(int milliseconds, std::function<void()>)> callAfterDelay;
    // Writes a whole file in place of the old one (tests make it fail); empty:
    // AtomicFile::Write, through a temporary file renamed over the target.
    std::function<bool(const juce::File&, const std::string& bytes, juce::String* error)> writeFile;

    // The profile folder, theRecentFiles, theTranslator and theSettings.
    static CommandSetup FromProgram();
};

// Function the host registers to hear every dispatched command id.
using CommandHookFn = void (*)(int id);

// The flags of Command::Execute: who asks for the command.
namespace CommandFlags {
inline constexpr int kInputPin = 1;     // a controller input pin fired it
inline constexpr int kMenuOrButton = 2; // a menu item or a toolbar button was chosen
} // namespace CommandFlags

class Command {
public:
    explicit Command(CommandSetup setup);
    ~Command();
    Command(const Command&) = delete;
    Command& operator=(const Command&) = delete;

    // ---- The table ---------------------------------------------------------

    // Null for an id outside 0 .. 1204. Any thread (the rows stay put).
    CommandEntry* GetEntry(int id) const;
    int GetEntryCount() const { return static_cast<int>(entries.size()); }
    const CommandEntries& Entries() const { return entries; }
    // Replaces the display name; null (nothing changed) outside the table.
    CommandEntry* SetDisplayName(int id, const juce::String& name);
    // The display names from the command up through its parents, joined by
    // separator, leading '*' of the command's own name dropped; empty
    // outside the table.
    juce::String GetFullName(int id, const juce::String& separator) const;
    // Every row's texts again (after a language switch).
    void UpdateAllTexts();

    // ---- Bindings ------------------------------------------------------------

    void RebuildKeyBindings();
    int FindCommandByKey(int64_t keyCode) const { return bindings.FindByKey(keyCode); }
    int FindCommandByJuceKey(int juceKeyCode, int juceModifierFlags) const
    {
        return bindings.FindByJuceKey(juceKeyCode, juceModifierFlags);
    }
    int64_t GetKeyOfCommand(int id) const { return bindings.KeyOf(id); }
    // The command of an MDI line "/alias"; 0 for none.
    int FindCommandByMdiLine(const juce::String& line) const { return bindings.FindByMdiLine(line); }
    const BindingList& GetBindings() const { return bindings; }
    // The rows bound to a controller input (pin not 0, jog commands left out),
    // in id order: what the UI tick runs on input edges.
    std::vector<CommandEntry*> GetInputPinCommands() const;
    // Counts every change of the bindings; the UI tick rebuilds its input
    // list when it differs from the one it saw. Any thread.
    int GetBindingsGeneration() const { return bindingsGeneration.load(); }

    // Saves the shortcut settings page's rows: "Keys.txt" is written through
    // a temporary file renamed into place, then the bindings are replaced in
    // memory (also when the write failed). A file that could not be read at
    // start-up is first moved aside, so nothing of it is lost. False, with the
    // reason in *error and in the log, when the file could not be written
    // (the old one stays).
    bool SaveKeysFile(const std::vector<ShortcutRow>& rows, juce::String* error = nullptr);

    // ---- Enable and tick rules ---------------------------------------------

    // Samples the state once and applies each id's rule from first to last
    // (0 means 1 and 1204).
    void UpdateStates(int first, int last);
    CommandStateSample SampleState() const;
    // Applies one id's rule to its row; false for an id without a rule.
    bool UpdateState(int id, const CommandStateSample& sample);
    // UpdateStates(0, 0), then the toolbar buttons take their commands' states.
    void RefreshAll();
    bool IsMachineRunning() const;

    // ---- Dispatch -------------------------------------------------------------

    // Runs the command of id as the dispatcher's table says, then calls the
    // hook with id. False for ids without an action (and outside the table),
    // true for every other id whether or not its operation acted. Tests no
    // enabled state: use ExecuteIfEnabled for what the user and the host ask.
    // flags: CommandFlags of the caller, 0 for a key and every other caller.
    // The emergency stop (229) is a toggle only from a menu item or a
    // toolbar button (kMenuOrButton): those are what the machinist reaches
    // to release it; from a key, a pin or the host it only engages.
    bool Execute(int id, const CommandValue* value = nullptr, int flags = 0);
    // What menus, keys, toolbar buttons, input pins, MDI aliases and the
    // host's command calls run: the id's rule is evaluated afresh and a
    // disabled command is refused (false, no hook), except the emergency
    // stop, which is always let through.
    bool ExecuteIfEnabled(int id, const CommandValue* value = nullptr, int flags = 0);
    // Any thread; null removes it.
    void SetHook(CommandHookFn function) { hook.store(function); }

    // The emergency stop: engaged whenever a controller is connected, and a
    // running preview is asked to stop as well. Never a toggle.
    void EngageEmergencyStop();
    // Releases an engaged emergency stop: its own, explicit action.
    void ReleaseEmergencyStop();
    // The red button's and the menu item's emergency stop: a running preview
    // is asked to stop; then an engaged emergency stop (the engine's control
    // word 8 or 9, a hard stop asked or done) is released, and in every other
    // state it is engaged.
    void ToggleEmergencyStop();
    static bool IsEmergencyStopEngaged(int ctrl) { return ctrl >= 8; }
    // Queues the spindle's speed again after its override changed (nothing
    // without the operations or a ready machine).
    void QueueSpindleSpeedUpdate()
    {
        WithOperations([](CommandOperations& o) { o.QueueSpindleSpeedUpdate(); });
    }

    // ---- Ports ------------------------------------------------------------------

    void SetPorts(const CommandPorts& newPorts) { ports = newPorts; }
    const CommandPorts& GetPorts() const { return ports; }

    // The camera mark of "Set Offset/Mark", and whether one was taken.
    const AxisVector& GetCameraMark() const { return cameraMark; }
    bool HasCameraMark() const { return cameraMarkTaken; }

private:
    void BuildTable(const CommandTableSources& sources);
    void LoadKeysFile();
    void BindingsReplaced();
    void PublishJogPins();
    void AfterDelay(int milliseconds, std::function<void()> function);

    // Dispatch by group (CommandDispatch*.cpp); each returns false for an id
    // that is not its own, and sets result.
    bool DispatchRange(int id, bool& result);
    bool DispatchFileAndProgram(int id, bool& result);
    bool DispatchView(int id, bool& result);
    bool DispatchListing(int id, bool& result);
    bool DispatchMachine(int id, const CommandValue* value, int flags, bool& result);
    bool DispatchMachineScripts(int id, const CommandValue* value, bool& result);
    bool DispatchCameraAndController(int id, bool& result);
    bool DispatchJog(int id, const CommandValue* value, int flags, bool& result);

    // Runs run(operations) when the operations are installed.
    template <typename Run>
    void WithOperations(Run&& run)
    {
        if (ports.operations != nullptr)
            run(*ports.operations);
    }

    void ToggleShowSetting(int id);
    void StepOverride(int id);
    void ReadCameraOffset(int id);
    void ReconnectConfigured();
    void AutoReload();
    void ChangeTransformation(const std::function<void()>& change);
    int ListingPage() const;

    CommandEntries entries;
    BindingList bindings;
    std::atomic<CommandHookFn> hook{nullptr};
    CommandPorts ports;
    std::unique_ptr<CommandTextChannel> textChannel;

    juce::File keysFile;
    bool keysFileUnreadable = false; // it exists but could not be read at start-up
    std::atomic<int> bindingsGeneration{0};
    std::function<void(int, std::function<void()>)> callAfterDelay;
    std::function<bool(const juce::File&, const std::string&, juce::String*)> writeFile;

    AxisVector cameraMark{};         // all zero until Mark
    bool cameraMarkTaken = false;
};

// The one command object while it exists; null before the main window made
// it and after its teardown began.
extern std::atomic<Command*> theCommand;

// Posts Command::RefreshAll of theCommand to the message thread; callable
// from any thread. Posts that arrive while one is pending are merged.
void PostRefreshAllCall();
