#pragma once
// What the command layer drives outside itself, as small interfaces: the main
// window with its panels and floating windows, the preview loader, the 3D
// view, the program listing with the MDI line, the machine (engine and
// controller), and the command operations whose bodies live in their own
// parts (files, imports and exports, program starts, machine scripts, help).
//
// The application shell installs the real objects with Command::SetPorts
// once they exist and removes them before it deletes them; a port that is
// null counts as absent (no window: not busy; no preview: nothing loaded; no
// machine: not connected). Every call is made on the message thread.
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <functional>
#include <vector>

// The optional argument of a command: the axis index 0 .. 8 (X .. W) for the
// "Axis To Zero" submenus and the "To Value ..." commands, and the target in
// millimetres or degrees for the latter.
struct CommandValue {
    int32_t index = 0;
    double value = 0.0;
};

// A rectangle on the desktop, in pixels.
struct ScreenArea {
    int x = 0, y = 0, width = 0, height = 0;
    bool operator==(const ScreenArea& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
};

// The main window: its form, panels, toolbars, floating windows and dialogs,
// the clipboard and the application object.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    // The busy overlay is shown, or a program dialog window (transformation
    // .. tool table; not the point-pair dialog, during which the machine
    // jogs) is open.
    virtual bool IsBusy() = 0;
    virtual void SetBusy(bool busy) = 0;
    // A program dialog window of any kind is open.
    virtual bool IsProgramDialogOpen() { return false; }

    virtual void ShowSettings() = 0;
    virtual void ShowEditor() = 0;
    // 0 transformation, 1 shift, 2 scale, 3 rotate, 4 mirror, 5 points,
    // 6 warp, 7 tool table.
    virtual void ShowProgramDialog(int kind) = 0;
    virtual void ShowCamera() = 0;
    virtual void ShowLog() = 0;
    // The about window: the splash screen, shown for at least 60 s.
    virtual void ShowAbout() = 0;
    // The controller's network parameters in a modal window; onClosed runs
    // when it is dismissed, whatever the result.
    virtual void ShowControllerParameters(std::function<void()> onClosed) = 0;

    virtual void SetPositionPanelVisible(bool visible) = 0;
    virtual void Set3DPanelVisible(bool visible) = 0;
    virtual void SetGCodePanelVisible(bool visible) = 0;
    // The feed (0) and spindle (1) override panels' extra controls.
    virtual bool AreOverrideControlsVisible(int panel) = 0;
    virtual void SetOverrideControlsVisible(int panel, bool visible) = 0;

    // The items of the four toolbars, each with its item id (negative for
    // separators, spacers and expression items).
    struct ToolbarItem {
        int toolbar = 0;
        int index = 0;
        int itemId = 0;
    };
    virtual std::vector<ToolbarItem> GetToolbarItems() = 0;
    // Sets an item's enabled and toggle state without change notification.
    virtual void SetToolbarItemState(const ToolbarItem& item, bool enabled, bool toggled) = 0;

    // Replaces the system clipboard's text.
    virtual void CopyTextToClipboard(const juce::String& text) = 0;
    // Asks the application to quit (as closing the main window does).
    virtual void RequestQuit() = 0;

    // The system clipboard's text (a file manager's copy is a list of file
    // URIs); empty when it holds none or cannot be read.
    virtual juce::String GetClipboardText() { return {}; }
    // The user area (without panels and docks) of the first display; false
    // when the desktop reports no display.
    virtual bool GetMainDisplayUserArea(ScreenArea& area)
    {
        juce::ignoreUnused(area);
        return false;
    }
    // Leaves full-screen (maximised) state and places the main window.
    virtual void PlaceMainWindow(const ScreenArea& bounds) { juce::ignoreUnused(bounds); }
    // Both panel splits of the main form back to size with barThickness.
    virtual void ResetPanelSplits(int size, int barThickness) { juce::ignoreUnused(size, barThickness); }
};

// The preview's extents box, machine-independent program coordinates.
struct PreviewExtents {
    double feedMin[3] = {0, 0, 0}, feedMax[3] = {0, 0, 0}; // lines, arcs, synchronised moves
    double allMin[3] = {0, 0, 0}, allMax[3] = {0, 0, 0};   // traverses too
};

// The preview loader.
class PreviewPort {
public:
    virtual ~PreviewPort() = default;

    // A preview finished loading.
    virtual bool IsLoaded() = 0;
    // The preview thread runs.
    virtual bool IsLoading() = 0;
    virtual void ClearPreview() = 0;
    virtual void StartLoading() = 0;
    // Reloads only when a preview is loaded.
    virtual void Reload() = 0;
    // Asks a running preview to stop and returns at once; the loader reports
    // the abort when its thread has ended.
    virtual void RequestAbort() = 0;
    // Loops the preview cut at its loop limit, and the total path length.
    virtual int GetLoopsCut() = 0;
    virtual double GetTotalLength() = 0;
    // For the program starts: empty when the loaded program may start,
    // otherwise why not (no program, a preview still being made, or one that
    // failed or was aborted), to show to the user.
    virtual juce::String StartRefusal() { return {}; }
    // The extents of the loaded preview; false without one.
    virtual bool GetExtents(PreviewExtents& out) { juce::ignoreUnused(out); return false; }
};

// The 3D view's camera.
class ViewPort {
public:
    virtual ~ViewPort() = default;

    struct Camera {
        float angleX = 0, angleY = 0, angleZ = 0; // radians
        float fieldOfView = 0;                    // radians
    };
    virtual Camera GetCamera() = 0;
    virtual void SetCamera(const Camera& camera) = 0;
    virtual void Redraw() = 0;
    // Empties the tool-path history when the view keeps one.
    virtual void ResetToolpathHistory() = 0;

    // Where the camera looks: the pan (the view-plane point shown at the
    // centre), the view origin (the centre of interest, machine coordinates)
    // and the camera distance. A view without them answers zeros.
    struct Placement {
        float panX = 0, panY = 0;
        double originX = 0, originY = 0, originZ = 0;
        float distance = 0;
    };
    virtual Placement GetPlacement() { return {}; }
    // Takes the pan and the origin (the distance is the view's own).
    virtual void SetPlacement(const Placement& placement) { juce::ignoreUnused(placement); }
    // The listing's simulation marker, when it is shown.
    virtual bool GetSimulationMarker(double& x, double& y, double& z)
    {
        juce::ignoreUnused(x, y, z);
        return false;
    }
};

// The program listing, its simulation slider and the MDI line below it. Rows
// count from 0.
class ListingPort {
public:
    virtual ~ListingPort() = default;

    // The first selected row, -1 without a selection.
    virtual int GetSelectedLine() = 0;
    // Selects and shows a row; rows outside the listing are ignored.
    virtual void SelectLine(int row) = 0;
    virtual int GetRowCount() = 0;
    virtual int GetVisibleHeight() = 0;
    virtual int GetRowHeight() = 0;
    virtual void DeselectAll() = 0;
    virtual void AddRowToSelection(int row) = 0; // without scrolling
    virtual void ScrollToShowRow(int row) = 0;

    virtual void FindNextComment() = 0;
    // Rows or -1.
    virtual int FindNextToolChange(int row) = 0;
    virtual int FindNextSpindleChange(int row) = 0;
    virtual int FindToolBlockStart(int row) = 0;
    virtual int FindSpindleBlockStart(int row) = 0;

    // Bookmark rows, ascending.
    virtual std::vector<int> GetBookmarks() = 0;
    virtual void ToggleBookmarks() = 0;
    virtual void ClearBookmarks() = 0;
    virtual void SetBookmarks(int firstRow, int lastRow) = 0;

    virtual double GetSliderValue() = 0;
    virtual double GetSliderMinimum() = 0;
    virtual double GetSliderMaximum() = 0;
    // With change notification, so the simulation marker follows.
    virtual void SetSliderValue(double value) = 0;

    // The machine position of the selected line; axes not known are unset.
    virtual AxisVector GetSelectedLinePosition() = 0;

    virtual void FocusMdi() = 0;
    virtual void ShowMdiHistory() = 0;
    virtual void ClearMdiHistory() = 0;

    // After a program was (re)loaded: row height, gutter, bookmarks, the
    // slider and the marker reset.
    virtual void OnProgramLoaded() {}
    // Selects and shows the row the machine runs, leaving the simulated
    // position where it is.
    virtual void ShowLine(int row) { SelectLine(row); }
};

// The machine: the motion engine and the controller with its status.
class MachinePort {
public:
    virtual ~MachinePort() = default;

    // Status, read without waiting.
    virtual bool IsConnected() = 0;
    virtual bool IsFirmwareAccepted() = 0;
    virtual bool IsEngineIdle() = 0;
    virtual bool IsBufferEmpty() = 0;
    virtual int GetCtrl() = 0;
    virtual bool CanRunCode() = 0;
    virtual int GetControllerType() = 0;
    virtual uint32_t GetOutputWord() = 0;
    virtual AxisVector GetMachinePosition() = 0;

    // The engine's control words.
    virtual bool SetCtrlStopSoftBegin() = 0;
    virtual bool SetCtrlPauseBegin() = 0;
    virtual bool SetCtrlPauseEnd() = 0;
    // A continuous jog (mask 0 and speed 0 stop it).
    virtual void StartJog(int directionMask, double speed) = 0;
    // The engine reads the jog commands' input pins again.
    virtual void JogBindingsChanged() = 0;

    // The controller's emergency stop (nothing while none is connected).
    virtual void SetEmergencyStop(bool on) = 0;
    // Disconnects the current controller and connects this one.
    virtual void Connect(int kind, int model, int serial, int ip, int port) = 0;
    // The board's memory check (only the maker's board).
    virtual void CheckBoardMemory() = 0;
    // Sends the board back to its first bootloader; false when no board
    // was there to ask.
    virtual bool RevertBoardToV1() = 0;
    // Restarts the board (the connected one, or the first USB board when no
    // controller is connected) and closes its connection; true when the
    // restart request was taken.
    virtual bool RestartBoard() = 0;
};

// The command operations that live in their own parts. Each is one command
// function of the dispatcher's table; the shell installs their owner.
class CommandOperations {
public:
    virtual ~CommandOperations() = default;

    // Files and programs.
    virtual void OpenRecentFile(int index) = 0;
    virtual void CloseProgram() = 0;
    virtual void OpenFile() = 0;
    virtual void OpenLastFile() = 0;
    virtual void PasteProgram() = 0;
    // 106 G-code, 107 DXF, 108 PLT/HPGL, 109 Gerber, 110 NC drill, 111 CSV.
    virtual void Import(int commandId) = 0;
    // 112 G-code, 113 DXF, 114 CSV, 115 STL.
    virtual void Export(int commandId) = 0;
    // The chosen path of a file of the given kind, starting in folder, for
    // opening or (save) for saving; empty when cancelled.
    virtual juce::String ChooseFile(int kind, const juce::File& folder, bool save) = 0;
    virtual void ImportSettings(const juce::String& path, int mode) = 0;
    virtual void ExportSettings() = 0;
    virtual void BackupProfile() = 0;
    virtual void SelectLanguage(int index) = 0;

    // View.
    virtual void ZoomView() = 0;
    virtual void ZoomPart() = 0;
    virtual void ToggleFollowPosition() = 0;
    virtual void CenterZero() = 0;
    virtual void ResetWindows() = 0;

    // Program starts.
    virtual void Start() = 0;
    virtual void StartLoop() = 0;
    virtual void StartFromSelectedLine() = 0;
    virtual void StartFromBookmarkToBookmark() = 0;
    virtual void StartFromBeginningToBookmark() = 0;
    virtual void StartFromBookmarkToEnd() = 0;

    // Spindle, coolant, outputs and tools.
    virtual void ToggleMist() = 0;
    virtual void ToggleFlood() = 0;
    virtual void ToggleSpindle() = 0;
    virtual void SetSpindleDirection(int commandId) = 0; // 265 CW, 266 CCW
    virtual void ToggleOutput(int index) = 0;            // 0 .. 7
    virtual void QueueSpindleSpeedUpdate() = 0;
    virtual void ChangeTool(int tool) = 0;               // 1 .. 256
    virtual void SelectTool(int tool) = 0;

    // Machine scripts: the command of the id (882 .. 1011, the single-axis
    // ids for the Axis To Zero submenus).
    virtual void RunMachineScript(int commandId) = 0;
    // The values of a "To Value ..." command, then its group's move: 884
    // move, 907 absolute position, 928 work position, 948 work offset, 964
    // tool offset, 993 coordinate system.
    virtual void SetCoordDialogValues(const CommandValue& value) = 0;
    virtual void RunToCoords(int toValueCommandId) = 0;
    virtual void RunUserDefined(int slot) = 0; // 0 .. 99
    virtual void ReloadUserDefined() = 0;
    virtual void ShowCameraOffsetDialog() = 0;
    virtual void StartFirmwareUpdate() = 0;

    // Help.
    virtual void ShowUserManual() = 0;
    virtual void ShowGCodeManual() = 0;
    virtual void CheckForUpdates() = 0;
};

// The ports the command layer works with; null members are absent.
struct CommandPorts {
    MainWindowPort* window = nullptr;
    PreviewPort* preview = nullptr;
    ViewPort* view = nullptr;
    ListingPort* listing = nullptr;
    MachinePort* machine = nullptr;
    CommandOperations* operations = nullptr;
};
