#pragma once
// What the machine dialogs (target coordinates, the G-code user dialog, the
// controller's network parameters) share: the bold title, separators, the
// OK and Cancel buttons and closing the MyDocumentWindow they are shown in
// with a result (which deletes the window and the dialog).
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"

#include <juce_gui_basics/juce_gui_basics.h>

class MachineDialog : public juce::Component, public MyBaseComp::Listener, public juce::Button::Listener {
public:
    // Window results.
    static constexpr int kClosedByWindow = 0;
    static constexpr int kCancel = 1;
    static constexpr int kOk = 2;

    // The result Close was called with; -1 before (a dialog outside a
    // window, as in the tests, only records it).
    int GetCloseResult() const { return closeResult; }

    juce::TextButton& GetOkButton() { return okButton; }
    juce::TextButton& GetCancelButton() { return cancelButton; }
    const juce::Label& GetTitle() const { return title; }

    void paint(juce::Graphics& g) override;

protected:
    MachineDialog() = default;

    // The title label: bold, height 20, the caption colour, at (x, 0, w, 22).
    void AddTitle(const juce::String& text, int x, int width);
    void AddSeparator(juce::Component& separator, juce::Rectangle<int> bounds);
    // "OK" and "Cancel" (translated) 70 x 26 at (okX, y) and (okX + 80, y).
    void AddButtons(int okX, int y);
    // width by buttonY + 26 + 11 + the dialog windows' title-bar height.
    void SetDialogSize(int width, int buttonY);
    virtual void Close(int result);

private:
    juce::Label title;
    juce::TextButton okButton, cancelButton;
    int closeResult = -1;
};
