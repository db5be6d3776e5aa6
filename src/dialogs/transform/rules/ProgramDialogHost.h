#pragma once
// What the program dialogs (transformation, shift, scale, rotate, mirror,
// points, warp, tool table) need of the application around them. The shell
// implements it once, owns it, and keeps it alive for as long as any of
// these dialogs exists; the tests give a fake. Every call is made on the
// message thread and none of them may wait long.
//
// The dialogs change theInterp's transformation, warp set, switches and tool
// table, which the engine thread reads while the machine interpreter runs
// and the preview thread copies when a preview run starts. So a dialog
//  - changes nothing while IsInterpreterBusy() says so (its buttons that
//    would are disabled, and a click is refused with a message), and
//  - makes every change inside RunProgramChange, which holds the preview
//    loader off (stopped, not copying) for the length of the change.
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <functional>

class ProgramDialogHost {
public:
    virtual ~ProgramDialogHost() = default;

    // The engine runs the machine interpreter (a program, G-code text, an
    // MDI line, a script or a jog): nothing of theInterp may change now.
    virtual bool IsInterpreterBusy() = 0;

    // Runs change with the preview loader stopped and held off, then lets
    // it go on (without starting a new preview: RestartPreview does that).
    // False, change not run, when the loader could not be stopped.
    virtual bool RunProgramChange(const std::function<void()>& change) = 0;
    // The preview holds a completely loaded program.
    virtual bool IsPreviewLoaded() = 0;
    // A new preview of the loaded program (clear, then start loading).
    virtual void RestartPreview() = 0;
    // The transformation, a switch, the warp set or the tool table changed:
    // the command states and toolbar buttons are refreshed.
    virtual void ProgramChanged() = 0;

    // The machine position (unset components NaN; all unset without a
    // machine), the position of the program listing's selected line (all
    // unset without one), and the preview's extents over feed moves in
    // machine coordinates (false without a loaded preview).
    virtual AxisVector GetMachinePosition() = 0;
    virtual AxisVector GetSelectedLinePosition() = 0;
    virtual bool GetFeedExtents(AxisVector& minimum, AxisVector& maximum) = 0;

    virtual void CopyTextToClipboard(const juce::String& text) = 0;

    // Asks for a point file ("*.pts", "*.txt"): to open an existing one, or a
    // name to save under (the chooser warns before overwriting). done gets
    // the file, or juce::File() when the user cancelled; it may be called
    // later, from the message loop, and the dialog that asked may be gone by
    // then (the callers guard for that).
    virtual void ChoosePointFile(bool save, std::function<void(const juce::File&)> done) = 0;
};

// How the shell shows a program dialog: in a MyDocumentWindow titled
// "Korvander " + the dialog's component name, of the dialog's own size,
// modal or floating, on top of other windows or not. The window owns the
// dialog, and closing it with CloseWithResult deletes both.
struct ProgramDialogWindowSpec {
    juce::String title;
    bool modal = false;
    bool alwaysOnTop = false;
    int width = 0;
    int height = 0;
};

// The dialog kinds of MainWindowPort::ShowProgramDialog.
enum ProgramDialogKind : int {
    kDialogTransformation = 0,
    kDialogShift = 1,
    kDialogScale = 2,
    kDialogRotate = 3,
    kDialogMirror = 4,
    kDialogPoints = 5,
    kDialogWarp = 6,
    kDialogToolTable = 7,
};

// Modal: kinds 0 to 4 when the setting displayDialogOptionModal is on, the
// warp and tool-table dialogs always, the point-pair dialog never (the
// operator jogs the machine while it is open). Only the tool table stays on
// top.
inline bool ProgramDialogIsModal(int kind, bool modalOption)
{
    if (kind == kDialogWarp || kind == kDialogToolTable)
        return true;
    if (kind == kDialogPoints)
        return false;
    return modalOption;
}
