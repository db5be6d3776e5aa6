#pragma once
// The main window's content: one tab whose page is the main layout (four
// toolbars, the left column, the 3D view and the listing), a status row in
// the tab strip (status text, program progress, controller buffer and
// connection lamp), a busy overlay, a hint bubble, the log and the floating
// windows the commands open. One instance, theMainForm, made and deleted by
// the main window.
//
// Threads: PostLog and PostStatusText may be called from any thread; they
// copy the text and post it. Everything else runs on the message thread.
#include "app/layout/MainLayouts.h"
#include "app/mainform/rules/LogLines.h"
#include "kit/widgets/MyProgressBar.h"
#include "kit/windows/MyDocumentWindow.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class Command;
struct SettingsData;

namespace juce {
class BubbleMessageComponent;
}

// The lamp of the connection state.
class StatusLamp : public juce::Component {
public:
    void SetColour(juce::Colour colour);
    juce::Colour GetColour() const { return colour; }
    void SetText(const juce::String& text);
    void paint(juce::Graphics& g) override;

private:
    juce::Colour colour{0xff555555};
    juce::String text;
};

class MainForm : public juce::TabbedComponent,
                 public juce::ComponentListener,
                 public juce::FileDragAndDropTarget,
                 public HintHost {
public:
    // owner: the window whose title bar icon and height the form sets (may
    // be null). command runs the toolbars. view and listing go into the
    // right area (not owned; either may be null).
    MainForm(juce::DocumentWindow* owner, Command* command, const juce::File& profileFolder, juce::Component* view,
             juce::Component* listing);
    ~MainForm() override;

    void paint(juce::Graphics& g) override;
    void resized() override;

    // ---- Busy overlay
    void SetBusy(bool busy);
    bool IsBusy() const { return busy; }

    // ---- Hints (HintHost)
    void ShowHint(const juce::String& text, int x, int y, int placement) override;
    juce::Component& GetHintArea() override { return *this; }
    juce::BubbleMessageComponent& GetHint() { return *hint; }

    // ---- Log and status text
    // Any thread; the line reaches AppendLog on the message thread, in order.
    static void PostLog(const juce::String& text);
    static void PostStatusText(const juce::String& text);
    void AppendLog(const juce::String& text);
    void ClearLog();
    const LogLines& GetLogLines() const { return logLines; }
    juce::String GetStatusText() const { return statusLabel.getText(); }

    // ---- Progress (value 0 hides the busy overlay; outside 0..1 the bar
    // runs its busy animation)
    void SetProgress(double value, const juce::String& caption);
    double GetProgress() const { return progressBar.GetValue(); }
    // The bar as SetProgress shows it without a caption, but the busy
    // overlay stays as it is: a program's read and preview.
    void SetLoadProgress(double value);
    // The value alone, without the busy overlay (the run's progress).
    void SetProgressValue(double value) { progressBar.SetValue(value); }

    // ---- Panels
    void SetPositionPanelVisible(bool visible);
    void Set3DPanelVisible(bool visible);
    void SetGCodePanelVisible(bool visible);

    // The size settings applied to the window, the floating windows and
    // the layouts.
    void ApplyUISizes();
    // ApplyUISizes when something it applies differs from its last run (a
    // size setting, the colour set, a window's size, the floating windows
    // open); true when it ran. For the full refresh after a program
    // changed: laying the whole window out again and repainting it holds
    // the message thread for tens of milliseconds and shows nothing new.
    bool ApplyUISizesIfChanged();
    // Draws the owner's title bar again: its caption names the loaded
    // program's file, which the window is not told of when it changes.
    void RepaintTitleBar();

    // ---- Floating windows (each opener does nothing while its window is open)
    void ShowSettings();
    void ShowEditor();
    void ShowCamera();
    void ShowLog();
    void ShowProgramDialog(int kind);
    void ShowControllerParameters(std::function<void()> onClosed);
    bool IsProgramDialogOpen() const { return programDialogWindow != nullptr; }
    // The kind of the open program dialog (ShowProgramDialog), -1 none.
    int GetProgramDialogKind() const { return programDialogWindow != nullptr ? programDialogKind : -1; }
    // The open program dialog makes the window busy (every kind but the
    // point-pair dialog, modal or not: MainFormRules::ProgramDialogMakesBusy).
    bool IsBusyWithProgramDialog() const;
    MyDocumentWindow* GetSettingsWindow() const { return settingsWindow; }
    MyDocumentWindow* GetEditorWindow() const { return editorWindow; }
    MyDocumentWindow* GetCameraWindow() const { return cameraWindow; }
    MyDocumentWindow* GetLogWindow() const { return logWindow; }
    MyDocumentWindow* GetProgramDialogWindow() const { return programDialogWindow; }
    MyDocumentWindow* GetControllerWindow() const { return controllerWindow; }

    // ---- Toolbar buttons
    struct ToolbarItem {
        int toolbar = 0;
        int index = 0;
        int itemId = 0;
    };
    std::vector<ToolbarItem> GetToolbarItems();
    // Sets an item's enabled and toggle state without notification.
    void SetToolbarItemState(const ToolbarItem& item, bool enabled, bool toggled);
    // Every button from its command's enabled and ticked flags (items
    // without a command: enabled, not toggled).
    void RefreshToolbarButtons();

    // ---- Drops
    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    // The floating windows are watched through this.
    void componentBeingDeleted(juce::Component& component) override;

    // The 3D view, asked for a new frame when the sizes are applied (may be null).
    void SetViewPanel(ShellParts::ViewPanel* view) { viewPanel = view; }

    Layout_Main& GetLayout() { return *layout; }
    StatusLamp& GetLamp() { return lamp; }
    MyProgressBar& GetProgressBar() { return progressBar; }
    MyProgressBar& GetBufferBar() { return bufferBar; }
    juce::Label& GetStatusLabel() { return statusLabel; }
    juce::Component& GetBusyOverlay() { return busyOverlay; }
    // Counts refresh ticks before the start-up checks run.
    int startupCountdown = 10;

private:
    void OnSettingsClosed(int result, SettingsData* copy);
    MyDocumentWindow* OpenWindow(juce::Component* content, bool alwaysOnTop, bool resizable, int width, int height,
                                 bool dialog, const juce::String& title);
    void ApplyColours();
    // What ApplyUISizes reads and lays out, in a fixed order.
    std::vector<double> UISizesInputs() const;

    juce::DocumentWindow* owner;
    std::vector<double> appliedSizes; // UISizesInputs at the last ApplyUISizes
    Command* command;
    ShellParts::ViewPanel* viewPanel = nullptr;
    juce::uint32 lastBackground = 0;
    juce::Component busyOverlay;
    bool busy = false;
    std::unique_ptr<Layout_Main> layout;
    juce::Label statusLabel;
    MyProgressBar progressBar;
    MyProgressBar bufferBar;
    StatusLamp lamp;
    std::unique_ptr<juce::BubbleMessageComponent> hint;
    MyDocumentWindow* settingsWindow = nullptr;
    MyDocumentWindow* editorWindow = nullptr;
    MyDocumentWindow* cameraWindow = nullptr;
    MyDocumentWindow* programDialogWindow = nullptr;
    int programDialogKind = -1;
    MyDocumentWindow* controllerWindow = nullptr;
    std::function<void()> controllerWindowClosed;
    LogLines logLines;
    MyDocumentWindow* logWindow = nullptr;
};

// The one main form while it exists; null before the main window made it
// and after it was deleted. Read on the message thread (and tested by
// posted calls when they run).
extern std::atomic<MainForm*> theMainForm;

// The alert the main form shows for an alert or message of the hooks: the
// warning icon for kind 2, else the information icon, one "OK" button
// (result 1, also Return), Escape closes it with 0. Not yet shown.
std::unique_ptr<juce::AlertWindow> MakeAlert(int kind, const juce::String& title, const juce::String& text);

// Installs the main form's log, status, busy, progress, message and alert
// functions behind MainFormHooks (the machine side's way to it). Every log
// line also goes to standard error at once, so a line logged while no form
// exists (start-up, teardown) is not lost. Uninstall removes them.
void InstallMainFormHooks();
void UninstallMainFormHooks();
