/*
 * Answers the commands' questions about the main window and passes their requests on, mostly to
 * the main form. The form is fetched from the window at each call because it exists for only part
 * of the window's life; without it requests do nothing and queries return false or an empty list.
 * Clipboard, display, placement and quit requests need no form.
 */
#include "app/shell/ShellWindowPort.h"

#include "app/layout/MainLayouts.h"
#include "app/mainform/MainForm.h"
#include "app/shell/MainWindow.h"
#include "kit/windows/Splash.h"

bool ShellWindowPort::IsBusy()
{
    const MainForm* form = window.GetForm();
    if (form == nullptr)
        return false;
    // An open settings window, a program dialog (modal or floating) or an
    // apply under way: nothing may start. The point-pair dialog alone leaves
    // the machine free: it takes the positions the machine is jogged to.
    const auto& settingsBusy = ShellParts::Get().settingsBusy;
    // The settings hook may be empty, so it is tested before it is called; calling an empty
    // std::function throws.
    return form->IsBusy() || form->IsBusyWithProgramDialog() || form->GetSettingsWindow() != nullptr
           || (settingsBusy && settingsBusy());
}

bool ShellWindowPort::IsProgramDialogOpen()
{
    const MainForm* form = window.GetForm();
    return form != nullptr && form->IsProgramDialogOpen();
}

void ShellWindowPort::SetBusy(bool busy)
{
    if (MainForm* form = window.GetForm())
        form->SetBusy(busy);
}

void ShellWindowPort::ShowSettings()
{
    if (MainForm* form = window.GetForm())
        form->ShowSettings();
}

void ShellWindowPort::ShowEditor()
{
    if (MainForm* form = window.GetForm())
        form->ShowEditor();
}

void ShellWindowPort::ShowProgramDialog(int kind)
{
    if (MainForm* form = window.GetForm())
        form->ShowProgramDialog(kind);
}

void ShellWindowPort::ShowCamera()
{
    if (MainForm* form = window.GetForm())
        form->ShowCamera();
}

void ShellWindowPort::ShowLog()
{
    if (MainForm* form = window.GetForm())
        form->ShowLog();
}

void ShellWindowPort::ShowAbout()
{
    // The splash deletes itself after its time or at a click.
    (new Splash())->Show(Splash::kAboutSeconds);
}

// The callback is moved on to the form, which takes over calling it. Without a form nothing opens
// and the callback is dropped uncalled.
void ShellWindowPort::ShowControllerParameters(std::function<void()> onClosed)
{
    if (MainForm* form = window.GetForm())
        form->ShowControllerParameters(std::move(onClosed));
}

void ShellWindowPort::SetPositionPanelVisible(bool visible)
{
    if (MainForm* form = window.GetForm())
        form->SetPositionPanelVisible(visible);
}

void ShellWindowPort::Set3DPanelVisible(bool visible)
{
    if (MainForm* form = window.GetForm())
        form->Set3DPanelVisible(visible);
}

void ShellWindowPort::SetGCodePanelVisible(bool visible)
{
    if (MainForm* form = window.GetForm())
        form->SetGCodePanelVisible(visible);
}

// GetLeftColumn returns a reference and so cannot report a missing column; the form is tested
// first, and the short-circuit keeps the column from being touched without it.
bool ShellWindowPort::AreOverrideControlsVisible(int panel)
{
    return window.GetForm() != nullptr && window.GetLeftColumn().AreOverrideControlsVisible(panel);
}

void ShellWindowPort::SetOverrideControlsVisible(int panel, bool visible)
{
    if (window.GetForm() != nullptr)
        window.GetLeftColumn().SetOverrideControlsVisible(panel, visible);
}

// Copies the form's items into the port's own type, so callers need not know MainForm. The three
// fields identify an item and are handed back in SetToolbarItemState.
std::vector<MainWindowPort::ToolbarItem> ShellWindowPort::GetToolbarItems()
{
    std::vector<ToolbarItem> items;
    if (MainForm* form = window.GetForm())
        for (const MainForm::ToolbarItem& item : form->GetToolbarItems())
            items.push_back({item.toolbar, item.index, item.itemId});
    return items;
}

void ShellWindowPort::SetToolbarItemState(const ToolbarItem& item, bool enabled, bool toggled)
{
    if (MainForm* form = window.GetForm())
        form->SetToolbarItemState({item.toolbar, item.index, item.itemId}, enabled, toggled);
}

void ShellWindowPort::CopyTextToClipboard(const juce::String& text)
{
    juce::SystemClipboard::copyTextToClipboard(text);
}

void ShellWindowPort::RequestQuit()
{
    window.RequestQuit();
}

juce::String ShellWindowPort::GetClipboardText()
{
    return juce::SystemClipboard::getTextFromClipboard();
}

// Gives the primary display's area without task bars and docks, in the framework's logical pixels.
// Without a display it returns false and leaves the area as it was.
bool ShellWindowPort::GetMainDisplayUserArea(ScreenArea& area)
{
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    if (display == nullptr)
        return false;
    const juce::Rectangle<int> user = display->userArea;
    area = {user.getX(), user.getY(), user.getWidth(), user.getHeight()};
    return true;
}

void ShellWindowPort::PlaceMainWindow(const ScreenArea& bounds)
{
    // Full screen is left first, so that the bounds apply to a normal window and are not
    // overridden by the full-screen state.
    window.setFullScreen(false);
    window.setBounds(bounds.x, bounds.y, bounds.width, bounds.height);
}

// Gives the main split and the split inside the right part the same size and bar thickness, then
// lays both out again.
void ShellWindowPort::ResetPanelSplits(int size, int barThickness)
{
    MainForm* form = window.GetForm();
    if (form == nullptr)
        return;
    Layout_Main& layout = form->GetLayout();
    // The splits are taken by address, so the loop changes the layouts' own rules and not copies.
    for (PanelSplit* split : {&layout.MainSplit(), &layout.Right().Split()}) {
        split->rules.size = size;
        split->rules.barThickness = barThickness;
    }
    // Changing the rules moves nothing by itself, and the framework calls resized only when a
    // component's size changes. Both are therefore called directly, the outer layout first; the
    // right part would otherwise keep its old division whenever its own size stayed the same.
    layout.resized();
    layout.Right().resized();
}
