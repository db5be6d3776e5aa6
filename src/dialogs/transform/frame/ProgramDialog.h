#pragma once
// The frame every program dialog shares: its bold title, separators, the
// buttons, closing its window with a result, and the two rules about the
// machine interpreter's state.
//
// Busy: while the engine runs the machine interpreter, every button that
// would change theInterp (registered with AddChangeButton) is disabled; the
// state is looked at again four times a second, and a change that is asked
// for anyway is refused with a message.
//
// Changes: each one runs inside the host's RunProgramChange (the preview
// loader is held off while theInterp's transformation changes), is followed
// by ProgramChanged (command states, toolbar), and a refused one shows its
// message. Then the preview is rebuilt when the setting displayAutoReload1
// is on and a preview is loaded.
//
// A dialog is the content of the MyDocumentWindow the main form shows it in;
// closing calls that window's CloseWithResult, which deletes the window and
// the dialog.
#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "dialogs/transform/rules/ProgramDialogHost.h"
#include "dialogs/transform/rules/TransformSteps.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

class ProgramDialog : public juce::Component,
                      public MyBaseComp::Listener,
                      public juce::Button::Listener,
                      private juce::Timer {
public:
    // Window results.
    static constexpr int kClosedByWindow = 0;
    static constexpr int kCancel = 1;
    static constexpr int kOk = 2;

    // name: the component name ("Rotate"), which the window title ends in.
    ProgramDialog(ProgramDialogHost& host, const juce::String& name);
    ~ProgramDialog() override;

    // The result Close was called with, -1 before (a dialog outside a
    // window, as in the tests, only records it).
    int GetCloseResult() const { return closeResult; }

    // Looks at the interpreter's state now and enables or disables the
    // change buttons (each dialog calls it once it has built them).
    void RefreshBusyState();
    bool IsShownBusy() const { return shownBusy; }

    void paint(juce::Graphics& g) override;

protected:
    // The title label: bold, height 20, the caption colour, at (x, 0, w, 22).
    void AddTitle(const juce::String& titleKey, int x, int width);
    void AddSeparator(MySeparatorH& separator, int x, int y, int width);
    void AddButton(juce::TextButton& button, const juce::String& text, juce::Rectangle<int> bounds);
    // A label in the caption colour.
    void AddCaptionLabel(juce::Label& label, const juce::String& text, juce::Rectangle<int> bounds,
                         float fontHeight = 15.0f, bool bold = false);
    // A numeric row: the field of the given width with its caption on its
    // left and, when unit is not empty, the unit text at (x + 146, y).
    void AddNumberRow(MySlider& field, const juce::String& caption, const juce::String& unit, int x, int y,
                      int width = 150);
    // The button is disabled while the interpreter is busy.
    void AddChangeButton(juce::Component& button);
    // Sets the dialog's size: width by buttonRowY + 26 + 11 + the title-bar
    // height of dialog windows.
    void SetDialogSize(int width, int buttonRowY);

    // The setting displayDialogOptionApply: "Apply"/"Close" and staying
    // open, else "OK"/"Cancel".
    static bool ApplyOption();
    static bool InchDisplay();
    juce::String ApplyText() const;
    juce::String CloseText() const;

    // Runs edit as a change of theInterp (see the top of this file); the
    // outcome is edit's, or a refusal when the interpreter is busy or the
    // preview loader could not be held off.
    TransformSteps::Outcome Change(const std::function<TransformSteps::Outcome()>& edit);
    // Rebuilds the preview when displayAutoReload1 is on and one is loaded.
    void ReloadPreview();
    // Shows a message titled with the window's title.
    void ShowError(const juce::String& text) const;
    // The frame's apply rule: rebuild the preview, then close with OK
    // unless displayDialogOptionApply keeps the dialog open.
    void FinishApply();
    void Close(int result);

    // Called after the busy state changed; the dialog may disable more.
    virtual void BusyStateChanged(bool busy) {}

    ProgramDialogHost& host;

private:
    void timerCallback() override;

    juce::Label title;
    std::vector<juce::Component::SafePointer<juce::Component>> changeButtons;
    int closeResult = -1;
    bool shownBusy = false;
    bool busyKnown = false;
};

// A field's value as it shows it: the double nearest to its decimal text
// (3.175, not the 3.1750000000000003 that snapping to 0.001 leaves).
double ShownValue(const MySliderBase& field);

// The text of a button that flips a switch: "Disable" when it is on.
juce::String SwitchButtonText(const juce::String& area, bool on);
