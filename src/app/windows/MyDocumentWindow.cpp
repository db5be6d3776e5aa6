/*
 * A window that owns its content component and frees itself on closing, so it must be created with
 * new. The constructor fixes its look, size and place. The close button ends in CloseWithResult,
 * which for a dialog first stores the window's centre in theSettings, where the next dialog's
 * constructor picks it up. Components inside the content reach their window through
 * FindDocumentWindow.
 */
#include "app/windows/MyDocumentWindow.h"

#include "app/look/MyLookAndFeel.h"
#include "app/windows/Displays.h"
#include "settings/SettingsData.h"

MyDocumentWindow::MyDocumentWindow(juce::Component* windowContent, bool alwaysOnTop, bool resizable, int width,
                                   int height, bool isDialog)
    : juce::DocumentWindow({}, PaletteColour(paletteBackground), juce::DocumentWindow::closeButton, true),
      dialog(isDialog)
{
    setAlwaysOnTop(alwaysOnTop);
    setUsingNativeTitleBar(false);
    // A stored size of 0 or less gives a title bar 20 pixels high.
    setTitleBarHeight(theSettings.displayMenuDlgSize > 0 ? theSettings.displayMenuDlgSize : 20);
    setTitleBarTextCentred(false);
    setResizable(resizable, resizable);
    setResizeLimits(WindowPlacement::kDocumentMinWidth, WindowPlacement::kDocumentMinHeight,
                    WindowPlacement::kMaxSide, WindowPlacement::kMaxSide);

    const WindowPlacement::Size size = WindowPlacement::DocumentWindowSize(
        width, height, windowContent != nullptr ? windowContent->getWidth() : 0,
        windowContent != nullptr ? windowContent->getHeight() : 0);
    // Only dialogs share the stored centre; other windows pass -1 for both and leave it unchanged
    // on closing.
    const int centreX = dialog ? theSettings.displayDlgX : -1;
    const int centreY = dialog ? theSettings.displayDlgY : -1;
    setBounds(ShellDisplays::ToJuce(
        WindowPlacement::CentredOnStoredPoint(ShellDisplays::UserAreas(), size, centreX, centreY)));

    content.reset(windowContent);
    // The base class gets a plain pointer, since content does the deleting; false keeps the bounds
    // set above instead of fitting the window to the content.
    if (content != nullptr)
        setContentNonOwned(content.get(), false);
}

MyDocumentWindow::~MyDocumentWindow()
{
    // Detached first, so the base class never holds a pointer to a deleted component.
    clearContentComponent();
    content.reset();
}

void MyDocumentWindow::CloseWithResult(int result)
{
    if (dialog) {
        const WindowPlacement::Point centre = WindowPlacement::CentreOf(ShellDisplays::FromJuce(getScreenBounds()));
        theSettings.displayDlgX = centre.x;
        theSettings.displayDlgY = centre.y;
    }
    // The modal state ends while the window still exists; after the delete no member may be
    // touched, here or in a caller.
    exitModalState(result);
    delete this;
}

void MyDocumentWindow::closeButtonPressed()
{
    CloseWithResult(kClosed);
}

MyDocumentWindow* FindDocumentWindow(juce::Component* component)
{
    // The walk starts at the component itself, so a window passed in finds itself; null gives
    // null.
    for (juce::Component* c = component; c != nullptr; c = c->getParentComponent())
        if (auto* window = dynamic_cast<MyDocumentWindow*>(c))
            return window;
    return nullptr;
}

void MyDocumentWindow::SetShownPath(const juce::String& path)
{
    getProperties().set(MyLookAndFeel::kShownPathProperty, path);
    repaint();
}

void MyDocumentWindow::ShowProgramPath()
{
    getProperties().remove(MyLookAndFeel::kShownPathProperty);
    repaint();
}
