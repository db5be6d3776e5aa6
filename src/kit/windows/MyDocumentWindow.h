#pragma once
// The window every dialog and floating tool window is shown in: a title bar
// with a close button only, the title left-aligned, the content owned.
// Dialogs remember where they were closed (displayDlgX, displayDlgY: the
// centre of the last one) and open there again; a stored place on a display
// that is no longer there is moved onto one that is.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class MyDocumentWindow : public juce::DocumentWindow {
public:
    // Closing results.
    static constexpr int kClosed = 0;
    static constexpr int kCancel = 1;
    static constexpr int kOk = 2;

    // Builds the window around content (owned; may be null) and puts it on
    // the desktop. Size: width and height, else the content's, else 320 x
    // 240. A dialog with a stored centre opens centred on it; anything else
    // centred on the screen. The caller sets the title and makes it visible.
    MyDocumentWindow(juce::Component* content, bool alwaysOnTop, bool resizable, int width, int height, bool dialog);
    ~MyDocumentWindow() override;

    // A dialog stores its centre, then the modal state ends with result and
    // the window deletes itself.
    void CloseWithResult(int result);
    void closeButtonPressed() override;
    void activeWindowStatusChanged() override;

    // The file the title bar names in place of the loaded program (an
    // import dialog's drawing); the program's again after ShowProgramPath.
    void SetShownPath(const juce::String& path);
    void ShowProgramPath();

    juce::Component* GetContent() const { return content.get(); }
    bool IsDialog() const { return dialog; }

private:
    std::unique_ptr<juce::Component> content;
    bool dialog;
};

// Enables the title bar's buttons and menu bar again: the framework
// disables them while their window is not the active one, so the click that
// makes it active (the first after a dialog closed) would be lost on them.
// Called from activeWindowStatusChanged, after the framework's.
void KeepTitleBarEnabled(juce::DocumentWindow& window);

// After one of the program's windows closed: when none of them is the
// active window any more, the front one (the modal one, when there is one)
// is made active, as a window manager would. Without that the X focus goes
// to the root window, keys reach no window and the toolkit closes a menu
// the next click opens before the click has activated its window. Posted,
// so that it runs once the closing window is gone.
void ActivateWindowBeneath();

// The window that holds component, or null.
MyDocumentWindow* FindDocumentWindow(juce::Component* component);
