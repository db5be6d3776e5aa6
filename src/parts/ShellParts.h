#pragma once
// The seams through which the parts of the program that are built on the
// shell hand it their panels, views, dialogs, menus and command-line
// services. The shell builds and tears down everything in its fixed order
// and asks these for the pieces; where a piece is not there (null), it holds
// an empty placeholder of the right size or does without.
//
// Who fills them: src/app/shell/PartsList.cpp, the one place where each part
// adds the line that installs itself (InstallProgramParts). It runs once at
// the start of StartLib, before the single-instance test and before any
// window; the tests and tools/ui-snapshot start from the defaults.
//
// Threads: everything here is called on the message thread, except
// handOverToRunningInstance (on the starting thread, before the framework
// runs).
#include "commands/dispatch/Command.h"
#include "commands/ports/CommandPorts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <string>

struct SettingsData;

// A panel that shows live state: refresh reads the shared state and repaints
// what changed.
class UIState {
public:
    virtual ~UIState() = default;
    virtual void refresh() {}
};

namespace ShellParts {

// The 3D view (theComp_OpenGL). Made right after the listing; deleted
// first in the teardown.
class ViewPanel {
public:
    virtual ~ViewPanel() = default;
    virtual juce::Component& GetComponent() = 0;
    // The command layer's camera port; null for none.
    virtual ViewPort* GetPort() { return nullptr; }
    // Its position timer, started with display3DRefresh at the end of the
    // main window's construction and stopped first in its teardown.
    virtual void StartTimer(int milliseconds) { juce::ignoreUnused(milliseconds); }
    virtual void StopTimer() {}
    // A new frame of the OpenGL context (after the sizes were applied).
    virtual void RepaintContext() {}
};

// The program listing with its MDI line and simulation slider
// (theComp_GCode). Made after the preview loader, deleted after the view.
class ListingPanel {
public:
    virtual ~ListingPanel() = default;
    virtual juce::Component& GetComponent() = 0;
    virtual ListingPort* GetPort() { return nullptr; }
    // The MDI history from and to the settings (construction and teardown).
    virtual void LoadMdiHistory() {}
    virtual void SaveMdiHistory() {}
};

// The left column: position tabs, state tabs, jog buttons and jog panel,
// which Layout_MainLeft places.
class LeftColumnPanels {
public:
    virtual ~LeftColumnPanels() = default;
    virtual juce::Component& PositionTab() = 0;
    virtual juce::Component& StateTab() = 0;
    virtual juce::Component& Jog() = 0;
    virtual juce::Component& JogPanel() = 0;
    // The row height the position panels report, and the jog panel's
    // preferred height.
    virtual int PositionRowHeight() = 0;
    virtual int JogPanelHeight() = 0;
    // The font sizes of the settings applied to the four (the jog panel's
    // title, the jog buttons' cross layout, the position, speed and spindle
    // values); the column is laid out again afterwards.
    virtual void ApplySizes() {}
    // The state tabs rebuilt from the settings and the profile's state files.
    virtual void RebuildStateTabs() {}
    // The position and state tab names translated again (a language switch).
    virtual void UpdateTabNames() {}
    // The feed (0) and spindle (1) override panels' extra controls.
    virtual bool AreOverrideControlsVisible(int panel) { juce::ignoreUnused(panel); return false; }
    virtual void SetOverrideControlsVisible(int panel, bool visible) { juce::ignoreUnused(panel, visible); }
};

// The periodic interface refresh (theUIStateManager).
class UiRefresh {
public:
    virtual ~UiRefresh() = default;
    virtual void Start(int milliseconds) = 0; // displayRefresh
    virtual void Stop() = 0;
    // Its lists of input-pin commands and registered panels emptied (first
    // steps of the teardown, before the panels go).
    virtual void Clear() = 0;
    // Rebuild the input-pin list on the next tick.
    virtual void MarkDirty() = 0;
    // A panel the tick refreshes: appended unless it is listed; Unregister
    // removes it.
    virtual void Register(UIState* state) = 0;
    virtual void Unregister(UIState* state) = 0;
};

// The interface refresh while it exists (it sets itself when made and
// clears itself when deleted), else null. Message thread only.
UiRefresh* RunningUiRefresh();
void SetRunningUiRefresh(UiRefresh* refresh);

// A floating window's content that shows log lines (the log window): the
// main form hands it every line appended while it is open.
class LogView {
public:
    virtual ~LogView() = default;
    virtual void AddText(const juce::String& text) = 0;
    virtual void ClearText() = 0;
};

// A floating window's content that shows the loaded program (the editor):
// the main form asks it to load the text each time it is opened.
class ProgramTextView {
public:
    virtual ~ProgramTextView() = default;
    virtual void LoadProgramText() = 0;
    // Edits not saved yet: opening the editor again keeps them.
    virtual bool IsModified() { return false; }
};

struct Parts {
    // ---- The main window's construction, in its order.

    // The preview loader (theGCodeLoader); its thread is not started here.
    std::function<std::unique_ptr<PreviewPort>()> makePreviewLoader;
    std::function<std::unique_ptr<ListingPanel>()> makeListing;
    std::function<std::unique_ptr<ViewPanel>()> makeView;
    // What the stand-ins of the 3D view and the listing show under their
    // names while the real ones are not there (asked for while they show).
    std::function<juce::String()> describeView;
    std::function<juce::String()> describeListing;
    // Made by the left column of the main layout.
    std::function<std::unique_ptr<LeftColumnPanels>()> makeLeftColumn;
    // The command operations of their own parts (files, imports, runs,
    // scripts, help), installed into the command object with the ports.
    // Made right after the command object, it also does what follows that
    // at the start: the default M-code scripts, the user-defined scripts and
    // the key bindings rebuilt (without it the shell only rebuilds the key
    // bindings). Deleted before the command object.
    std::function<std::unique_ptr<CommandOperations>(Command& command)> makeOperations;
    std::function<std::unique_ptr<UiRefresh>()> makeUiRefresh;
    // The text control channel (the control socket). Started once the main
    // window is complete and stopped first in its teardown, so nothing it
    // posts meets a half-built or half-torn-down program.
    std::function<std::unique_ptr<CommandTextChannel>()> makeTextChannel;

    // ---- Floating windows: their contents.

    // The settings window over a copy of the settings; applySettings is its
    // end (result 2 OK, anything else Cancel); the copy is freed afterwards.
    std::function<std::unique_ptr<juce::Component>(SettingsData& copy)> makeSettings;
    std::function<void(int result, SettingsData& copy)> applySettings;
    std::function<std::unique_ptr<juce::Component>()> makeEditor; // may implement ProgramTextView
    std::function<std::unique_ptr<juce::Component>()> makeCamera;
    // Given the lines logged so far and what empties the main form's lines
    // (the log window's Clear); may implement LogView.
    std::function<std::unique_ptr<juce::Component>(const juce::StringArray& lines, std::function<void()> clearLog)>
        makeLog;
    // 0 transformation, 1 shift, 2 scale, 3 rotate, 4 mirror, 5 points,
    // 6 warp, 7 tool table. The component's name goes into the title; close
    // ends its window with a result (MyDocumentWindow::CloseWithResult) and
    // does nothing once the window has gone.
    using CloseFn = std::function<void(int result)>;
    std::function<std::unique_ptr<juce::Component>(int kind, CloseFn close)> makeProgramDialog;
    std::function<std::unique_ptr<juce::Component>()> makeControllerParameters;

    // ---- The main window's menus and keys.

    // The menu of top menu 0 .. 4 (File, View, Program, Machine, Help).
    std::function<juce::PopupMenu(int topIndex)> buildMenu;
    // A key pressed in the window; true when it was used.
    std::function<bool(const juce::KeyPress& key)> keyPressed;
    // The keys held or the modifiers changed (the jog keys).
    std::function<void()> keysChanged;

    // ---- Command lines.

    // Text for the text control protocol, replies off.
    std::function<void(const juce::String& text)> processText;
    // Opens or imports a file by its kind.
    std::function<void(const juce::File& file)> openOrImport;
    // A later start hands its arguments to the running program that serves
    // the control socket at socketPath: true when the running one took them
    // (false with the reason in *problem).
    std::function<bool(const std::string& socketPath, const juce::StringArray& arguments, juce::String* problem)>
        handOverToRunningInstance;

    // Settings are being applied or wait to be (the program counts as busy).
    std::function<bool()> settingsBusy;
};

// The parts of this process.
Parts& Get();

} // namespace ShellParts
