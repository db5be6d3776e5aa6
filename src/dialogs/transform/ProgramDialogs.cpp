/*
 * Builds the dialog for a kind number, works out how its window should look, and lets one dialog
 * be open at a time. Show builds the dialog, takes the window spec from it, and hands both to the
 * shell's function, which then owns the dialog. The opener keeps a SafePointer only, which turns
 * null when the dialog is deleted, so closing needs no call back to it.
 */
#include "dialogs/transform/ProgramDialogs.h"

#include "dialogs/tooltable/ToolTableDialog.h"
#include "dialogs/transform/MatrixDialog.h"
#include "dialogs/transform/PointsDialog.h"
#include "dialogs/transform/StepDialogs.h"
#include "dialogs/transform/WarpDialog.h"
#include "settings/SettingsData.h"

std::unique_ptr<ProgramDialog> MakeProgramDialog(int kind, ProgramDialogHost& host)
{
    switch (kind) {
    case kDialogTransformation: return std::make_unique<Form_DlgTrans>(host);
    case kDialogShift: return std::make_unique<Form_DlgShift>(host);
    case kDialogScale: return std::make_unique<Form_DlgScale>(host);
    case kDialogRotate: return std::make_unique<Form_DlgRotate>(host);
    case kDialogMirror: return std::make_unique<Form_DlgMirror>(host);
    case kDialogPoints: return std::make_unique<Form_DlgPoints>(host);
    case kDialogWarp: return std::make_unique<Form_DlgWarp>(host);
    case kDialogToolTable: return std::make_unique<Form_ToolTable>(host);
    default: return nullptr;
    }
}

ProgramDialogWindowSpec WindowSpecFor(int kind, const ProgramDialog& dialog)
{
    ProgramDialogWindowSpec spec;
    spec.title = "Korvander " + dialog.getName();
    spec.modal = ProgramDialogIsModal(kind, theSettings.displayDialogOptionModal != 0);
    // Of the kinds, only the tool table stays above other windows.
    spec.alwaysOnTop = kind == kDialogToolTable;
    spec.width = dialog.getWidth();
    spec.height = dialog.getHeight();
    return spec;
}

ProgramDialogOpener::ProgramDialogOpener(ProgramDialogHost& dialogHost, ShowWindow showWindow)
    : host(dialogHost), show(std::move(showWindow))
{
}

bool ProgramDialogOpener::Show(int kind)
{
    if (IsOpen())
        return false;
    std::unique_ptr<ProgramDialog> dialog = MakeProgramDialog(kind, host);
    if (dialog == nullptr)
        return false;
    const ProgramDialogWindowSpec spec = WindowSpecFor(kind, *dialog);
    // The spec and the watch pointer are both taken before the move, which leaves dialog empty. If
    // show deletes the dialog, current is null again and IsOpen is false.
    current = dialog.get();
    show(std::move(dialog), spec);
    host.ProgramChanged(); // the command states see the open dialog
    return true;
}
