/*
 * Builds a window with its own title bar around a content component, places it, and takes both
 * down on closing. The constructor centres a dialog on the point kept in theSettings.
 * CloseWithResult stores that point again, ends the modal state and deletes the window, whose
 * destructor then asks for another window to be activated. The free functions serve that
 * hand-over, keep the title bar usable and find the window around a component.
 */
#include "kit/windows/MyDocumentWindow.h"

#include "kit/look/MyLookAndFeel.h"
#include "kit/windows/Displays.h"
#include "settings/SettingsData.h"

MyDocumentWindow::MyDocumentWindow(juce::Component* windowContent, bool alwaysOnTop, bool resizable, int width,
                                   int height, bool isDialog)
    : juce::DocumentWindow({}, PaletteColour(paletteBackground), juce::DocumentWindow::closeButton, true),
      dialog(isDialog)
{
    setAlwaysOnTop(alwaysOnTop);
    setUsingNativeTitleBar(false);
    setTitleBarHeight(theSettings.displayMenuDlgSize > 0 ? theSettings.displayMenuDlgSize : 20);
    setTitleBarTextCentred(false);
    setResizable(resizable, resizable);
    setResizeLimits(WindowPlacement::kDocumentMinWidth, WindowPlacement::kDocumentMinHeight,
                    WindowPlacement::kMaxSide, WindowPlacement::kMaxSide);

    const WindowPlacement::Size size = WindowPlacement::DocumentWindowSize(
        width, height, windowContent != nullptr ? windowContent->getWidth() : 0,
        windowContent != nullptr ? windowContent->getHeight() : 0);
    const int centreX = dialog ? theSettings.displayDlgX : -1;
    const int centreY = dialog ? theSettings.displayDlgY : -1;
    setBounds(ShellDisplays::ToJuce(
        WindowPlacement::CentredOnStoredPoint(ShellDisplays::UserAreas(), size, centreX, centreY)));

    // The window owns the content through this member, so JUCE gets it as non-owned; with two
    // owners it would be deleted twice.
    content.reset(windowContent);
    if (content != nullptr)
        setContentNonOwned(content.get(), false);
}

MyDocumentWindow::~MyDocumentWindow()
{
    // The window's own state can only be asked while it exists; the activation itself is posted
    // and runs later.
    if (isActiveWindow() || hasKeyboardFocus(true))
        ActivateWindowBeneath();
    clearContentComponent();
    content.reset();
}

void MyDocumentWindow::CloseWithResult(int result)
{
    // The position has to be read before the window is deleted below. Other windows leave the
    // stored point untouched.
    if (dialog) {
        const WindowPlacement::Point centre = WindowPlacement::CentreOf(ShellDisplays::FromJuce(getScreenBounds()));
        theSettings.displayDlgX = centre.x;
        theSettings.displayDlgY = centre.y;
    }
    exitModalState(result);
    // The window must have been created with new, and neither this method nor its callers may
    // touch it afterwards.
    delete this;
}

void MyDocumentWindow::closeButtonPressed()
{
    CloseWithResult(kClosed);
}

void MyDocumentWindow::activeWindowStatusChanged()
{
    // The base class disables the title bar's buttons and menu bar when the window becomes
    // inactive, so enabling them again must come second.
    juce::DocumentWindow::activeWindowStatusChanged();
    KeepTitleBarEnabled(*this);
}

void KeepTitleBarEnabled(juce::DocumentWindow& window)
{
    // A button the window was not created with is null; this class asks for the close button only.
    for (juce::Button* button : {window.getCloseButton(), window.getMinimiseButton(), window.getMaximiseButton()})
        if (button != nullptr)
            button->setEnabled(true);
    if (juce::Component* menuBar = window.getMenuBarComponent())
        menuBar->setEnabled(true);
}

namespace {

juce::TopLevelWindow* FrontWindow()
{
    // A modal component blocks input to the other windows, so its window goes first. If that one
    // is not showing, the search goes on through the desktop.
    if (juce::Component* modal = juce::Component::getCurrentlyModalComponent())
        if (auto* window = dynamic_cast<juce::TopLevelWindow*>(modal->getTopLevelComponent()); window != nullptr && window->isShowing())
            return window;
    juce::Desktop& desktop = juce::Desktop::getInstance();
    // The desktop lists its windows from the back to the front.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = dynamic_cast<juce::TopLevelWindow*>(desktop.getComponent(i)); window != nullptr && window->isShowing())
            return window;
    return nullptr;
}

bool AnyWindowActive()
{
    for (int i = juce::TopLevelWindow::getNumTopLevelWindows(); --i >= 0;)
        if (juce::TopLevelWindow* window = juce::TopLevelWindow::getTopLevelWindow(i); window->isActiveWindow())
            return true;
    return false;
}

} // namespace

void ActivateWindowBeneath()
{
    // Posting the work lets the closing window finish its destruction first. The lambda captures
    // nothing, so it cannot reach that window.
    juce::MessageManager::callAsync([] {
        // Nothing is done if one of the program's windows has become active in the meantime.
        if (juce::Process::isForegroundProcess() && AnyWindowActive())
            return;
        if (juce::TopLevelWindow* window = FrontWindow())
            window->toFront(true);
    });
}

MyDocumentWindow* FindDocumentWindow(juce::Component* component)
{
    for (juce::Component* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* window = dynamic_cast<MyDocumentWindow*>(c))
            return window;
    return nullptr;
}

void MyDocumentWindow::SetShownPath(const juce::String& path)
{
    // The path travels as a component property under the look-and-feel's key. Setting a property
    // does not redraw the window, hence the repaint.
    getProperties().set(MyLookAndFeel::kShownPathProperty, path);
    repaint();
}

void MyDocumentWindow::ShowProgramPath()
{
    // Undoes SetShownPath by removing the property altogether, not by storing an empty path.
    getProperties().remove(MyLookAndFeel::kShownPathProperty);
    repaint();
}
