/*
 * Lets tests drive the command dispatcher without a window, a controller or a loaded program.
 * CommandRig owns the log and one fake per port, and hands them to a command through Ports and
 * Setup. A test sets fields on the fakes, executes a command and compares Take with the calls it
 * expects; since the fakes share one log, the order of calls across different ports is checked
 * too. Plain state queries stay out of the log, so expectations do not depend on how often the
 * command asks. Many logged actions leave the fields as they were, so a test that needs the
 * follow-up state has to set it itself.
 */
#pragma once
// Fakes of the command layer's ports: each records the calls it receives as
// text ("ShowProgramDialog(3)") in one shared call log, and answers from
// plain fields the tests set.
#include "commands/dispatch/Command.h"

#include <string>
#include <vector>

namespace commandtest {

using CallLog = std::vector<std::string>;

inline std::string Call(const std::string& name) { return name + "()"; }
// Takes the numeric arguments that std::to_string accepts: Call("SelectLine", 12) gives
// "SelectLine(12)". Calls with two or more arguments build their text by hand in the fakes.
template <typename T>
std::string Call(const std::string& name, T argument)
{
    return name + "(" + std::to_string(argument) + ")";
}
// Being a non-template exact match, this wins over the template for a bool; the template would
// write true as "1", and expectations such as "SetBusy(true)" would fail.
inline std::string Call(const std::string& name, bool argument) { return name + (argument ? "(true)" : "(false)"); }
// std::to_string has no overload for juce::String, so text needs its own version; it is written
// without quotes.
inline std::string Call(const std::string& name, const juce::String& argument)
{
    return name + "(" + argument.toStdString() + ")";
}

class FakeWindow : public MainWindowPort {
public:
    // Keeps a reference, not a copy, so that the fakes write into the same log; the log must
    // outlive the fake.
    explicit FakeWindow(CallLog& log) : calls(log) {}

    bool busy = false;
    bool programDialogOpen = false;
    // Indexed directly by the panel argument, which must therefore be 0 or 1.
    bool overrideControls[2] = {false, false};
    std::vector<ToolbarItem> toolbar;
    struct ItemState {
        bool enabled = false;
        bool toggled = false;
    };
    // Last state given to each button, at the position item.index. A test can fill it beforehand
    // with a recognisable pattern to see which buttons a refresh left alone.
    std::vector<ItemState> toolbarStates;
    // The callback handed to ShowControllerParameters, kept so that a test can call it to play the
    // closing of the dialog. It is empty until then, and calling an empty std::function throws.
    std::function<void()> controllerParametersClosed;
    juce::String clipboard;

    bool IsBusy() override { return busy; }
    bool IsProgramDialogOpen() override { return programDialogOpen; }
    void SetBusy(bool b) override
    {
        // Stored as well as logged, so a later IsBusy within the same command sees the new value.
        // A test that writes busy directly leaves no trace in the log.
        busy = b;
        calls.push_back(Call("SetBusy", b));
    }
    void ShowSettings() override { calls.push_back(Call("ShowSettings")); }
    void ShowEditor() override { calls.push_back(Call("ShowEditor")); }
    void ShowProgramDialog(int kind) override { calls.push_back(Call("ShowProgramDialog", kind)); }
    void ShowCamera() override { calls.push_back(Call("ShowCamera")); }
    void ShowLog() override { calls.push_back(Call("ShowLog")); }
    void ShowAbout() override { calls.push_back(Call("ShowAbout")); }
    void ShowControllerParameters(std::function<void()> onClosed) override
    {
        controllerParametersClosed = std::move(onClosed);
        calls.push_back(Call("ShowControllerParameters"));
    }
    void SetPositionPanelVisible(bool v) override { calls.push_back(Call("SetPositionPanelVisible", v)); }
    void Set3DPanelVisible(bool v) override { calls.push_back(Call("Set3DPanelVisible", v)); }
    void SetGCodePanelVisible(bool v) override { calls.push_back(Call("SetGCodePanelVisible", v)); }
    bool AreOverrideControlsVisible(int panel) override { return overrideControls[panel]; }
    void SetOverrideControlsVisible(int panel, bool visible) override
    {
        overrideControls[panel] = visible;
        // Call takes one argument, so the pair is joined here: panel 1 shown becomes
        // "SetOverrideControlsVisible(1,true)", with no space after the comma.
        calls.push_back("SetOverrideControlsVisible(" + std::to_string(panel) + (visible ? ",true)" : ",false)"));
    }
    std::vector<ToolbarItem> GetToolbarItems() override { return toolbar; }
    void SetToolbarItemState(const ToolbarItem& item, bool enabled, bool toggled) override
    {
        // Growing adds entries that are disabled and not toggled, while existing ones keep their
        // values; with the size already right, nothing changes. The item's index must lie below
        // toolbar.size(), since the next line does not check it. The call is not logged, so a
        // toolbar pass does not disturb the expected call lists.
        toolbarStates.resize(toolbar.size());
        toolbarStates[static_cast<size_t>(item.index)] = {enabled, toggled};
    }
    void CopyTextToClipboard(const juce::String& text) override
    {
        clipboard = text;
        // The log has the name alone; the copied text is to be compared through clipboard.
        calls.push_back(Call("CopyTextToClipboard"));
    }
    void RequestQuit() override { calls.push_back(Call("RequestQuit")); }

private:
    CallLog& calls;
};

class FakePreview : public PreviewPort {
public:
    explicit FakePreview(CallLog& log) : calls(log) {}

    // Both flags belong to the test: StartLoading, ClearPreview, Reload and RequestAbort are
    // logged but change neither. After a logged RequestAbort, IsLoading still answers true until
    // the test clears loading.
    bool loaded = false;
    bool loading = false;
    int loopsCut = 0;
    double totalLength = 0.0;

    bool IsLoaded() override { return loaded; }
    bool IsLoading() override { return loading; }
    void ClearPreview() override { calls.push_back(Call("ClearPreview")); }
    void StartLoading() override { calls.push_back(Call("StartLoading")); }
    void Reload() override { calls.push_back(Call("Reload")); }
    void RequestAbort() override { calls.push_back(Call("RequestAbort")); }
    int GetLoopsCut() override { return loopsCut; }
    double GetTotalLength() override { return totalLength; }

private:
    CallLog& calls;
};

class FakeView : public ViewPort {
public:
    explicit FakeView(CallLog& log) : calls(log) {}

    Camera camera;

    Camera GetCamera() override { return camera; }
    // Stored without a log entry, so a test compares the camera field; a Redraw that follows is
    // what shows up in the log.
    void SetCamera(const Camera& c) override { camera = c; }
    void Redraw() override { calls.push_back(Call("Redraw")); }
    void ResetToolpathHistory() override { calls.push_back(Call("ResetToolpathHistory")); }

private:
    CallLog& calls;
};

class FakeListing : public ListingPort {
public:
    explicit FakeListing(CallLog& log) : calls(log) {}

    // SelectLine does not write this field. After SelectLine(12) is logged, GetSelectedLine still
    // answers -1 unless the test changes it.
    int selected = -1;
    int rowCount = 100;
    // With these defaults 200 / 20 = 10 rows fit into the view, out of the 100 in rowCount; paging
    // and scrolling expectations follow from these three numbers.
    int visibleHeight = 200;
    int rowHeight = 20;
    // Fixed answers of the four searches below. They do not depend on the row asked for, so a
    // command that repeats a search gets the same row again.
    int nextToolChange = -1, nextSpindleChange = -1, toolBlockStart = -1, spindleBlockStart = -1;
    std::vector<int> bookmarks;
    double slider = 0.0, sliderMin = 0.0, sliderMax = 1.0;
    AxisVector selectedPosition = AxisVector{};

    int GetSelectedLine() override { return selected; }
    void SelectLine(int row) override { calls.push_back(Call("SelectLine", row)); }
    int GetRowCount() override { return rowCount; }
    int GetVisibleHeight() override { return visibleHeight; }
    int GetRowHeight() override { return rowHeight; }
    void DeselectAll() override { calls.push_back(Call("DeselectAll")); }
    void AddRowToSelection(int row) override { calls.push_back(Call("AddRowToSelection", row)); }
    void ScrollToShowRow(int row) override { calls.push_back(Call("ScrollToShowRow", row)); }
    void FindNextComment() override { calls.push_back(Call("FindNextComment")); }
    int FindNextToolChange(int row) override
    {
        // Unlike the plain getters, the searches are logged, because the row a command starts from
        // is part of what a test checks.
        calls.push_back(Call("FindNextToolChange", row));
        return nextToolChange;
    }
    int FindNextSpindleChange(int row) override
    {
        calls.push_back(Call("FindNextSpindleChange", row));
        return nextSpindleChange;
    }
    int FindToolBlockStart(int row) override
    {
        calls.push_back(Call("FindToolBlockStart", row));
        return toolBlockStart;
    }
    int FindSpindleBlockStart(int row) override
    {
        calls.push_back(Call("FindSpindleBlockStart", row));
        return spindleBlockStart;
    }
    std::vector<int> GetBookmarks() override { return bookmarks; }
    void ToggleBookmarks() override { calls.push_back(Call("ToggleBookmarks")); }
    void ClearBookmarks() override { calls.push_back(Call("ClearBookmarks")); }
    void SetBookmarks(int first, int last) override
    {
        // Both ends go into the text in parameter order: first 3 and last 7 give
        // "SetBookmarks(3,7)".
        calls.push_back("SetBookmarks(" + std::to_string(first) + "," + std::to_string(last) + ")");
    }
    double GetSliderValue() override { return slider; }
    double GetSliderMinimum() override { return sliderMin; }
    double GetSliderMaximum() override { return sliderMax; }
    void SetSliderValue(double value) override
    {
        // Stored so that the next GetSliderValue continues from here, and stored as given: nothing
        // is clamped to sliderMin and sliderMax, so a value out of range stays visible to the
        // test. The log entry carries no number; compare slider instead.
        slider = value;
        calls.push_back(Call("SetSliderValue"));
    }
    AxisVector GetSelectedLinePosition() override { return selectedPosition; }
    void FocusMdi() override { calls.push_back(Call("FocusMdi")); }
    void ShowMdiHistory() override { calls.push_back(Call("ShowMdiHistory")); }
    void ClearMdiHistory() override { calls.push_back(Call("ClearMdiHistory")); }

private:
    CallLog& calls;
};

class FakeMachine : public MachinePort {
public:
    explicit FakeMachine(CallLog& log) : calls(log) {}

    // Connection and firmware both start as false, so a new rig plays a program without a
    // controller; MakeReady switches to the connected state.
    bool connected = false;
    bool firmwareAccepted = false;
    bool engineIdle = true;
    bool bufferEmpty = true;
    int ctrl = 0;
    bool canRunCode = false;
    int controllerType = 0;
    uint32_t outputWord = 0;
    AxisVector position = AxisVector{};
    // Answer of RevertBoardToV1 and RestartBoard. With false the calls are still logged, which
    // lets a test tell a failed attempt from one that was not made.
    bool boardAnswers = true;
    bool estop = false;
    // Counts the CanRunCode queries, so that a test can prove the engine is asked once for a
    // running machine and not at all for an idle one.
    int canRunCodeAsked = 0;

    // Connected with accepted firmware, idle.
    void MakeReady()
    {
        // Call this before setting up a special case, since it overwrites engineIdle, bufferEmpty
        // and ctrl. It leaves canRunCode, controllerType, outputWord, position and estop
        // untouched.
        connected = true;
        firmwareAccepted = true;
        engineIdle = true;
        bufferEmpty = true;
        ctrl = 0;
    }

    bool IsConnected() override { return connected; }
    bool IsFirmwareAccepted() override { return firmwareAccepted; }
    bool IsEngineIdle() override { return engineIdle; }
    bool IsBufferEmpty() override { return bufferEmpty; }
    int GetCtrl() override { return ctrl; }
    bool CanRunCode() override
    {
        ++canRunCodeAsked;
        return canRunCode;
    }
    int GetControllerType() override { return controllerType; }
    uint32_t GetOutputWord() override { return outputWord; }
    AxisVector GetMachinePosition() override { return position; }
    bool SetCtrlStopSoftBegin() override
    {
        // The three control requests report success whatever the other fields say, and they change
        // neither ctrl nor engineIdle.
        calls.push_back(Call("SetCtrlStopSoftBegin"));
        return true;
    }
    bool SetCtrlPauseBegin() override
    {
        calls.push_back(Call("SetCtrlPauseBegin"));
        return true;
    }
    bool SetCtrlPauseEnd() override
    {
        calls.push_back(Call("SetCtrlPauseEnd"));
        return true;
    }
    void StartJog(int mask, double speed) override
    {
        // The speed goes through juce::String because std::to_string would pad it to six decimals,
        // writing 2.5 as "2.500000".
        calls.push_back("StartJog(" + std::to_string(mask) + "," + juce::String(speed).toStdString() + ")");
    }
    void JogBindingsChanged() override { calls.push_back(Call("JogBindingsChanged")); }
    void SetEmergencyStop(bool on) override
    {
        // Remembers the last request but leaves ctrl alone. A command that reads the control word
        // sees an engaged stop once the test itself sets ctrl to 8 or 9.
        estop = on;
        calls.push_back(Call("SetEmergencyStop", on));
    }
    void Connect(int kind, int model, int serial, int ip, int port) override
    {
        // Five numbers in parameter order: kind 2, model 0, serial 5, ip 0 and port 0 give
        // "Connect(2,0,5,0,0)".
        calls.push_back("Connect(" + std::to_string(kind) + "," + std::to_string(model) + "," + std::to_string(serial)
                        + "," + std::to_string(ip) + "," + std::to_string(port) + ")");
    }
    void CheckBoardMemory() override { calls.push_back(Call("CheckBoardMemory")); }
    bool RevertBoardToV1() override
    {
        calls.push_back(Call("RevertBoardToV1"));
        return boardAnswers;
    }
    bool RestartBoard() override
    {
        calls.push_back(Call("RestartBoard"));
        return boardAnswers;
    }

private:
    CallLog& calls;
};

class FakeOperations : public CommandOperations {
public:
    explicit FakeOperations(CallLog& log) : calls(log) {}

    // Returned by ChooseFile for opening and saving alike; empty until the test sets it.
    juce::String chosenFile;
    // Full copy of what SetCoordDialogValues received; the log holds just its index, so the other
    // members are checked here.
    CommandValue lastValue;

    void OpenRecentFile(int i) override { calls.push_back(Call("OpenRecentFile", i)); }
    void CloseProgram() override { calls.push_back(Call("CloseProgram")); }
    void OpenFile() override { calls.push_back(Call("OpenFile")); }
    void OpenLastFile() override { calls.push_back(Call("OpenLastFile")); }
    void PasteProgram() override { calls.push_back(Call("PasteProgram")); }
    void Import(int id) override { calls.push_back(Call("Import", id)); }
    void Export(int id) override { calls.push_back(Call("Export", id)); }
    juce::String ChooseFile(int kind, const juce::File&, bool save) override
    {
        // The save flag picks the logged name: kind 3 gives "ChooseFileToSave(3)" or
        // "ChooseFile(3)". The file argument is not recorded.
        calls.push_back(save ? Call("ChooseFileToSave", kind) : Call("ChooseFile", kind));
        return chosenFile;
    }
    void ImportSettings(const juce::String& path, int mode) override
    {
        calls.push_back("ImportSettings(" + path.toStdString() + "," + std::to_string(mode) + ")");
    }
    void ExportSettings() override { calls.push_back(Call("ExportSettings")); }
    void BackupProfile() override { calls.push_back(Call("BackupProfile")); }
    void SelectLanguage(int i) override { calls.push_back(Call("SelectLanguage", i)); }
    void ZoomView() override { calls.push_back(Call("ZoomView")); }
    void ZoomPart() override { calls.push_back(Call("ZoomPart")); }
    void ToggleFollowPosition() override { calls.push_back(Call("ToggleFollowPosition")); }
    void CenterZero() override { calls.push_back(Call("CenterZero")); }
    void ResetWindows() override { calls.push_back(Call("ResetWindows")); }
    void Start() override { calls.push_back(Call("Start")); }
    void StartLoop() override { calls.push_back(Call("StartLoop")); }
    void StartFromSelectedLine() override { calls.push_back(Call("StartFromSelectedLine")); }
    void StartFromBookmarkToBookmark() override { calls.push_back(Call("StartFromBookmarkToBookmark")); }
    void StartFromBeginningToBookmark() override { calls.push_back(Call("StartFromBeginningToBookmark")); }
    void StartFromBookmarkToEnd() override { calls.push_back(Call("StartFromBookmarkToEnd")); }
    void ToggleMist() override { calls.push_back(Call("ToggleMist")); }
    void ToggleFlood() override { calls.push_back(Call("ToggleFlood")); }
    void ToggleSpindle() override { calls.push_back(Call("ToggleSpindle")); }
    void SetSpindleDirection(int id) override { calls.push_back(Call("SetSpindleDirection", id)); }
    void ToggleOutput(int index) override { calls.push_back(Call("ToggleOutput", index)); }
    void QueueSpindleSpeedUpdate() override { calls.push_back(Call("QueueSpindleSpeedUpdate")); }
    void ChangeTool(int tool) override { calls.push_back(Call("ChangeTool", tool)); }
    void SelectTool(int tool) override { calls.push_back(Call("SelectTool", tool)); }
    void RunMachineScript(int id) override { calls.push_back(Call("RunMachineScript", id)); }
    void SetCoordDialogValues(const CommandValue& value) override
    {
        lastValue = value;
        calls.push_back(Call("SetCoordDialogValues", value.index));
    }
    void RunToCoords(int id) override { calls.push_back(Call("RunToCoords", id)); }
    void RunUserDefined(int slot) override { calls.push_back(Call("RunUserDefined", slot)); }
    void ReloadUserDefined() override { calls.push_back(Call("ReloadUserDefined")); }
    void ShowCameraOffsetDialog() override { calls.push_back(Call("ShowCameraOffsetDialog")); }
    void StartFirmwareUpdate() override { calls.push_back(Call("StartFirmwareUpdate")); }
    void ShowUserManual() override { calls.push_back(Call("ShowUserManual")); }
    void ShowGCodeManual() override { calls.push_back(Call("ShowGCodeManual")); }
    void CheckForUpdates() override { calls.push_back(Call("CheckForUpdates")); }

private:
    CallLog& calls;
};

// Every fake wired into the ports, a temporary profile folder and the
// delayed calls kept for the test to run.
struct CommandRig {
    // Declared before the fakes because members are built in this order and destroyed in reverse,
    // so the log exists for as long as they refer to it. A rig must not be copied or moved: the
    // references, the pointers from Ports and the this captured in Setup would still lead to the
    // old one.
    CallLog calls;
    FakeWindow window{calls};
    FakePreview preview{calls};
    FakeView view{calls};
    FakeListing listing{calls};
    FakeMachine machine{calls};
    FakeOperations operations{calls};
    std::vector<std::pair<int, std::function<void()>>> delayed;

    // The addresses must follow the member order of CommandPorts. They point into this rig, so it
    // has to outlive the command that uses them.
    CommandPorts Ports() { return CommandPorts{&window, &preview, &view, &listing, &machine, &operations}; }

    CommandSetup Setup(const juce::File& profile)
    {
        CommandSetup setup;
        setup.profileFolder = profile;
        // Nothing runs by itself: a request for 500 ms appends the pair of 500 and the callback,
        // and the test may check the delay and then call the function.
        setup.callAfterDelay = [this](int ms, std::function<void()> f) { delayed.emplace_back(ms, std::move(f)); };
        return setup;
    }

    // The calls since the last Take.
    CallLog Take()
    {
        CallLog taken;
        // Swapping empties the log in place, so the fakes' references stay valid. A second Take
        // straight afterwards returns an empty list.
        taken.swap(calls);
        return taken;
    }
};

} // namespace commandtest
