/*
 * Lets code that knows only MainWindowPort work with the main window. The object holds no state of
 * its own beyond a reference to that window, so it is cheap to make and depends on the window's
 * lifetime.
 */
#pragma once
// The command layer's port to the main window: its form, panels, toolbars,
// floating windows, the clipboard and the quit request.
#include "commands/ports/CommandPorts.h"

class MainWindow;

class ShellWindowPort final : public MainWindowPort {
public:
    // The reference is bound once and cannot be moved to another window, so the window must
    // outlive this port.
    explicit ShellWindowPort(MainWindow& window) : window(window) {}

    bool IsBusy() override;
    bool IsProgramDialogOpen() override;
    void SetBusy(bool busy) override;
    void ShowSettings() override;
    void ShowEditor() override;
    void ShowProgramDialog(int kind) override;
    void ShowCamera() override;
    void ShowLog() override;
    void ShowAbout() override;
    // onClosed arrives by value, so it can be kept beyond this call; whatever it captures must
    // stay valid until then.
    void ShowControllerParameters(std::function<void()> onClosed) override;
    void SetPositionPanelVisible(bool visible) override;
    void Set3DPanelVisible(bool visible) override;
    void SetGCodePanelVisible(bool visible) override;
    bool AreOverrideControlsVisible(int panel) override;
    void SetOverrideControlsVisible(int panel, bool visible) override;
    std::vector<ToolbarItem> GetToolbarItems() override;
    void SetToolbarItemState(const ToolbarItem& item, bool enabled, bool toggled) override;
    void CopyTextToClipboard(const juce::String& text) override;
    void RequestQuit() override;
    juce::String GetClipboardText() override;
    bool GetMainDisplayUserArea(ScreenArea& area) override;
    void PlaceMainWindow(const ScreenArea& bounds) override;
    void ResetPanelSplits(int size, int barThickness) override;

private:
    MainWindow& window;
};
