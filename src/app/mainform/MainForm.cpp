/*
 * Carries log and status text from any thread to the form, and keeps colours, sizes, panels and
 * toolbar buttons in step with the settings and commands. A posted text waits in a shared store,
 * and one queued callback on the message thread hands it to the form, if there is one. Progress
 * drives the busy overlay, which lies over the whole content. Size changes go through
 * ApplyUISizes, which remembers what it applied so that ApplyUISizesIfChanged can skip a needless
 * layout.
 */
#include "app/mainform/MainForm.h"

#include "hooks/MainFormHooks.h"
#include "kit/look/MyLookAndFeel.h"
#include "app/mainform/rules/MainFormRules.h"
#include "kit/windows/Displays.h"
#include "kit/windows/ProgramIcon.h"
#include "commands/dispatch/Command.h"
#include "settings/SettingsData.h"

#include <juce_gui_extra/juce_gui_extra.h>

#include <cmath>
#include <cstdio>

std::atomic<MainForm*> theMainForm{nullptr};

namespace MainFormPosts {

// Made on first use, so a line can be posted before the form exists and from whichever thread
// comes first; C++ makes the initialisation of a local static thread-safe.
PendingLogLines& PendingLog()
{
    static PendingLogLines pending;
    return pending;
}

// Takes the waiting lines before it looks for a form. With no form they do not reach a log window,
// and standard error, written in PostLog, is their only record.
void DeliverLog()
{
    int dropped = 0;
    const juce::StringArray lines = PendingLog().Take(dropped);
    MainForm* form = theMainForm.load();
    if (form == nullptr)
        return;
    // The notice goes in ahead of the lines that were kept.
    if (dropped > 0)
        form->AppendLog("(" + juce::String(dropped) + " log lines were left out)");
    for (const juce::String& line : lines)
        form->AppendLog(line);
}

// The newest status text waiting for the message thread.
struct PendingStatus {
    // Guards text and asked together: a poster must see both as they belong to each other.
    juce::CriticalSection lock;
    juce::String text;
    // True from the moment a delivery is queued until DeliverStatus has copied the text.
    bool asked = false;
};

PendingStatus& Status()
{
    static PendingStatus status;
    return status;
}

// Shows the newest text only. If "A", "B" and "C" are posted before this runs, the first post
// queues the callback, the others just replace the text, and the label goes straight to "C".
void DeliverStatus()
{
    juce::String text;
    {
        const juce::ScopedLock held(Status().lock);
        text = Status().text;
        // Cleared under the same lock as the copy. A text posted later finds asked false and
        // queues a new delivery; clearing it after the lock could leave that text waiting with no
        // callback. The label is set outside the lock, so posting threads do not wait for it.
        Status().asked = false;
    }
    if (MainForm* form = theMainForm.load())
        form->GetStatusLabel().setText(text, juce::dontSendNotification);
}

} // namespace MainFormPosts

// ---- StatusLamp

void StatusLamp::SetColour(juce::Colour newColour)
{
    colour = newColour;
    repaint();
}

void StatusLamp::SetText(const juce::String& newText)
{
    text = newText;
    repaint();
}

void StatusLamp::paint(juce::Graphics& g)
{
    // The margin keeps the outline, which is centred on the ellipse's edge, inside the component:
    // a 20 x 20 lamp draws a 16 x 16 disc.
    const juce::Rectangle<float> area = getLocalBounds().toFloat().reduced(2.0f);
    g.setColour(colour);
    g.fillEllipse(area);
    g.setColour(PaletteColour(paletteShadow));
    g.drawEllipse(area, 1.0f);
    if (text.isNotEmpty()) {
        g.setColour(colour.contrasting());
        g.setFont(juce::Font(10.0f));
        g.drawText(text, getLocalBounds(), juce::Justification::centred, false);
    }
}

// ---- MainForm

MainForm::MainForm(juce::DocumentWindow* ownerWindow, Command* commands, const juce::File& profileFolder,
                   juce::Component* view, juce::Component* listing)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtBottom),
      owner(ownerWindow),
      command(commands),
      hint(std::make_unique<juce::BubbleMessageComponent>(500))
{
    layout = std::make_unique<Layout_Main>(commands, profileFolder, view, listing, this);
    // Set to the colours used here, so the first paint does not apply them a second time.
    lastBackground = paletteBackground.Active();
    // The false leaves ownership with the layout pointer; the tab must not delete the page.
    addTab(" ", PaletteColour(paletteTab), layout.get(), false);
    ApplyColours();
    setTabBarDepth(MainFormRules::kTabBarDepth);
    setCurrentTabIndex(0);

    statusLabel.setColour(juce::Label::textColourId, PaletteColour(paletteText));
    // Clicks pass through the text to the tab strip below it.
    statusLabel.setInterceptsMouseClicks(false, false);
    addAndMakeVisible(statusLabel);
    addAndMakeVisible(bufferBar);
    addAndMakeVisible(lamp);
    addAndMakeVisible(progressBar);
    addChildComponent(*hint);
    bufferBar.setPercentageDisplay(false);
    // The overlay is only prepared here. SetBusy adds it as a child while the form is busy and
    // takes it out again afterwards.
    busyOverlay.setMouseCursor(juce::MouseCursor::WaitCursor);
    busyOverlay.setComponentID("busyOverlay");
}

MainForm::~MainForm()
{
    // The list holds the addresses of the members, so each pointer can be nulled once its window
    // is gone. This comes first because the windows' deletion calls back into the form, which
    // needs its members intact.
    for (MyDocumentWindow** window : {&settingsWindow, &editorWindow, &cameraWindow, &logWindow, &programDialogWindow,
                                      &controllerWindow})
        if (MyDocumentWindow* open = *window) {
            // Still reaches componentBeingDeleted, which stores its place.
            delete open;
            *window = nullptr;
        }
    hint->setVisible(false);
    // Members are destroyed before the base class, so the tab lets go of the page while the layout
    // still exists.
    clearTabs();
}

void MainForm::ApplyColours()
{
    setColour(juce::TabbedComponent::backgroundColourId, PaletteColour(paletteTab));
    setColour(juce::TabbedComponent::outlineColourId, PaletteColour(paletteShadow));
}

void MainForm::paint(juce::Graphics& g)
{
    // A changed palette is noticed here, by its background value. The tab, the form and the label
    // hold copies of the colours, which do not follow the palette by themselves.
    const juce::uint32 background = paletteBackground.Active();
    if (background != lastBackground) {
        lastBackground = background;
        setTabBackgroundColour(0, PaletteColour(paletteTab));
        ApplyColours();
        statusLabel.setColour(juce::Label::textColourId, PaletteColour(paletteText));
    }
    juce::TabbedComponent::paint(g);
}

void MainForm::resized()
{
    // The base class places the tab strip and the page first; the status row is then laid over the
    // strip.
    juce::TabbedComponent::resized();
    const MainFormRules::StatusRow row = MainFormRules::PlaceStatusRow(getWidth(), getHeight());
    lamp.setBounds(ShellDisplays::ToJuce(row.lamp));
    bufferBar.setBounds(ShellDisplays::ToJuce(row.buffer));
    progressBar.setBounds(ShellDisplays::ToJuce(row.progress));
    statusLabel.setBounds(ShellDisplays::ToJuce(row.status));
    busyOverlay.setBounds(getLocalBounds());
}

void MainForm::SetBusy(bool nowBusy)
{
    // Calls are not counted: after two SetBusy(true), one SetBusy(false) ends the busy state.
    if (busy == nowBusy)
        return;
    busy = nowBusy;
    if (busy) {
        addAndMakeVisible(busyOverlay);
        busyOverlay.setBounds(getLocalBounds());
        // Above the other children, so it receives the mouse in their place; false leaves the
        // keyboard focus where it is.
        busyOverlay.toFront(false);
    } else {
        removeChildComponent(&busyOverlay);
    }
}

void MainForm::ShowHint(const juce::String& text, int x, int y, int placement)
{
    juce::AttributedString message;
    message.append(text, juce::Font(15.0f), PaletteColour(paletteText));
    // The bubble in the panels' colours, on which the set's text reads
    // (the framework's pale bubble would hide a light text).
    hint->setColour(juce::BubbleComponent::backgroundColourId, PaletteColour(palettePanel));
    hint->setColour(juce::BubbleComponent::outlineColourId, PaletteColour(paletteShadow));
    hint->setAllowedPlacement(placement);
    // The empty rectangle makes the bubble point at a single spot. It goes after 1500 ms or at a
    // mouse click, and the last false keeps it from deleting itself, since hint owns it and uses
    // it again.
    hint->showAt(juce::Rectangle<int>(x, y, 0, 0), message, 1500, true, false);
}

void MainForm::PostLog(const juce::String& text)
{
    // Passed as an argument and not as the format, so a percent sign in a log line prints as it
    // is.
    std::fprintf(stderr, "%s\n", text.toRawUTF8());
    if (MainFormPosts::PendingLog().Add(text))
        juce::MessageManager::callAsync(&MainFormPosts::DeliverLog);
}

void MainForm::PostStatusText(const juce::String& text)
{
    bool ask = false;
    {
        const juce::ScopedLock held(MainFormPosts::Status().lock);
        MainFormPosts::Status().text = text;
        // Read before it is set: only the post that finds no delivery pending queues one, and it
        // does so after the lock is released.
        ask = !MainFormPosts::Status().asked;
        MainFormPosts::Status().asked = true;
    }
    if (ask)
        juce::MessageManager::callAsync(&MainFormPosts::DeliverStatus);
}

void MainForm::AppendLog(const juce::String& text)
{
    // Kept whether or not the log window is open; the window only mirrors these lines.
    logLines.Append(text);
    if (logWindow != nullptr)
        if (auto* view = dynamic_cast<ShellParts::LogView*>(logWindow->GetContent()))
            view->AddText(text);
}

void MainForm::ClearLog()
{
    logLines.Clear();
    if (logWindow != nullptr)
        if (auto* view = dynamic_cast<ShellParts::LogView*>(logWindow->GetContent()))
            view->ClearText();
}

void MainForm::SetProgress(double value, const juce::String& caption)
{
    progressBar.SetValue(value);
    if (caption.isEmpty()) {
        progressBar.setPercentageDisplay(true);
        progressBar.setTextToDisplay({});
    } else {
        progressBar.setTextToDisplay(caption);
    }
    progressBar.repaint();
    // 0 ends the busy state, while 0.5, 1 or NaN starts or keeps it. A caller that stops at 1
    // leaves the overlay up until it sends 0.
    SetBusy(value != 0.0 || std::isnan(value));
}

void MainForm::SetLoadProgress(double value)
{
    progressBar.SetValue(value);
    progressBar.setPercentageDisplay(true);
    progressBar.setTextToDisplay({});
    progressBar.repaint();
}

void MainForm::SetPositionPanelVisible(bool visible)
{
    layout->MainSplit().SetFirstVisible(visible);
    layout->resized();
}

void MainForm::Set3DPanelVisible(bool visible)
{
    PanelSplit& right = layout->Right().Split();
    right.SetFirstVisible(visible);
    layout->Right().resized();
    // The right area stays while either of its panels is visible: hiding the 3D view with the
    // listing shown gives true, hiding both gives false. The flag is set before the main layout
    // runs, which then divides the room anew.
    layout->MainSplit().SetSecondVisible(right.rules.firstVisible || right.rules.secondVisible);
    layout->resized();
}

void MainForm::SetGCodePanelVisible(bool visible)
{
    PanelSplit& right = layout->Right().Split();
    right.SetSecondVisible(visible);
    layout->Right().resized();
    layout->MainSplit().SetSecondVisible(right.rules.firstVisible || right.rules.secondVisible);
    layout->resized();
}

// Lists the items by toolbar and position, not by pointer, so an entry is valid only until a
// toolbar's items change.
std::vector<MainForm::ToolbarItem> MainForm::GetToolbarItems()
{
    std::vector<ToolbarItem> items;
    for (int bar = 0; bar < 4; ++bar) {
        juce::Toolbar& toolbar = layout->GetToolbar(static_cast<Layout_Main::ToolbarPosition>(bar));
        for (int i = 0; i < toolbar.getNumItems(); ++i)
            items.push_back({bar, i, toolbar.getItemId(i)});
    }
    return items;
}

void MainForm::SetToolbarItemState(const ToolbarItem& item, bool enabled, bool toggled)
{
    // The number is cast to ToolbarPosition below, so values outside 0 to 3 stop here. A position
    // without an item gives a null component and is ignored.
    if (item.toolbar < 0 || item.toolbar > 3)
        return;
    juce::Toolbar& toolbar = layout->GetToolbar(static_cast<Layout_Main::ToolbarPosition>(item.toolbar));
    if (juce::ToolbarItemComponent* component = toolbar.getItemComponent(item.index)) {
        component->setEnabled(enabled);
        component->setToggleState(toggled, juce::dontSendNotification);
    }
}

void MainForm::RefreshToolbarButtons()
{
    for (const ToolbarItem& item : GetToolbarItems()) {
        // Negative ids are the toolbar's own separators and spacers, which have no command.
        if (item.itemId < 0) {
            SetToolbarItemState(item, true, false);
            continue;
        }
        // The mask drops the top four bits, so the id 0x10000005 looks up command 5. An item whose
        // command is not found keeps its present state.
        const CommandEntry* entry = command != nullptr ? command->GetEntry(item.itemId & 0x0fffffff) : nullptr;
        if (entry != nullptr)
            SetToolbarItemState(item, entry->enabled.load(), entry->ticked.load());
    }
}

std::vector<double> MainForm::UISizesInputs() const
{
    const SettingsData& s = theSettings;
    std::vector<double> inputs = {
        double(s.displayMenuSize), double(s.displayMenuDlgSize), double(s.displayColorSet),
        double(s.displayColorCustom), double(s.displayToolbarSize), double(s.displayToolbarButtons),
        double(s.displayPositionSize), double(s.displaySpeedSize), double(s.displaySpindleSize),
        double(s.displayJogSize), double(s.displayJogCrossXY), double(s.displayJogCrossUV),
        double(s.displayNumberOfPosRows), double(s.displayJogPanel), double(s.displayGCodeTextSize),
        double(s.displayPanelPos), double(s.displayPanel3D), double(s.displayPanelGCode),
        double(s.displayBar1), double(s.displayBar2), double(getWidth()), double(getHeight()),
    };
    for (const juce::Component* window : {static_cast<const juce::Component*>(owner), static_cast<const juce::Component*>(settingsWindow),
                                          static_cast<const juce::Component*>(editorWindow), static_cast<const juce::Component*>(cameraWindow),
                                          static_cast<const juce::Component*>(logWindow), static_cast<const juce::Component*>(programDialogWindow)}) {
        // The first number tells an open window from a closed one. Closing an 800 x 600 editor
        // turns 1, 800, 600 into 0, 0, 0, which counts as a change. Lists are compared by
        // position, so the order must stay the same between calls.
        inputs.push_back(window != nullptr ? 1.0 : 0.0);
        inputs.push_back(window != nullptr ? window->getWidth() : 0);
        inputs.push_back(window != nullptr ? window->getHeight() : 0);
    }
    return inputs;
}

bool MainForm::ApplyUISizesIfChanged()
{
    // An empty list means the sizes were never applied, so the first call always does the full
    // work. When nothing differs, the 3D view is still asked for a new frame.
    if (!appliedSizes.empty() && UISizesInputs() == appliedSizes) {
        if (viewPanel != nullptr)
            viewPanel->RepaintContext();
        return false;
    }
    ApplyUISizes();
    return true;
}

void MainForm::RepaintTitleBar()
{
    if (owner != nullptr)
        owner->repaint(owner->getTitleBarArea());
}

void MainForm::ApplyUISizes()
{
    if (owner != nullptr) {
        owner->setIcon(TitleBarIcon());
        owner->setTitleBarHeight(theSettings.displayMenuSize);
        owner->resized();
        owner->repaint();
    }
    for (MyDocumentWindow* window : {settingsWindow, editorWindow, cameraWindow, logWindow, programDialogWindow})
        if (window != nullptr) {
            window->setTitleBarHeight(theSettings.displayMenuDlgSize);
            window->resized();
            window->repaint();
        }
    layout->resized();
    layout->Left().ApplySizes();
    layout->Right().resized();
    if (viewPanel != nullptr)
        viewPanel->RepaintContext();
    // After the layouts, which store the splits' sizes.
    appliedSizes = UISizesInputs();
}

bool MainForm::isInterestedInFileDrag(const juce::StringArray& files)
{
    return files.size() == 1;
}

void MainForm::filesDropped(const juce::StringArray& files, int, int)
{
    if (files.isEmpty())
        return;
    // The handler is optional; while none is set, a drop does nothing.
    if (const auto& open = ShellParts::Get().openOrImport)
        open(juce::File(files[0]));
}
