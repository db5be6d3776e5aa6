#pragma once
// The program dialogs as the shell opens them (MainWindowPort::ShowProgramDialog):
// kind 0 transformation, 1 shift, 2 scale, 3 rotate, 4 mirror, 5 points,
// 6 warp, 7 tool table.
//
// The shell makes one ProgramDialogOpener over its ProgramDialogHost and a
// ShowWindow function that puts the dialog into a MyDocumentWindow as the
// spec says (title, size, modal, always on top), hands the dialog the
// window's CloseWithResult with SetCloser, and shows it. The window owns the
// dialog from then on; the opener only watches whether it still exists.
#include "dialogs/transform/frame/ProgramDialog.h"

#include <functional>
#include <memory>

// The dialog of a kind, built over host; null for an unknown kind.
std::unique_ptr<ProgramDialog> MakeProgramDialog(int kind, ProgramDialogHost& host);

// "Korvander " + the dialog's component name, its own size, and the modal
// and always-on-top rules of the kind (ProgramDialogIsModal).
ProgramDialogWindowSpec WindowSpecFor(int kind, const ProgramDialog& dialog);

class ProgramDialogOpener {
public:
    using ShowWindow = std::function<void(std::unique_ptr<ProgramDialog> dialog, const ProgramDialogWindowSpec& spec)>;

    ProgramDialogOpener(ProgramDialogHost& host, ShowWindow show);

    // Opens the dialog of kind; false, nothing opened, while a dialog opened
    // here still exists or for an unknown kind.
    bool Show(int kind);
    // A dialog opened here still exists (the main form counts as busy).
    bool IsOpen() const { return current != nullptr; }
    ProgramDialog* Current() const { return current.getComponent(); }

private:
    ProgramDialogHost& host;
    ShowWindow show;
    juce::Component::SafePointer<ProgramDialog> current;
};
