#pragma once
// The program dialogs by the kind the shell opens them with
// (MainWindowPort::ShowProgramDialog): 0 transformation, 1 shift, 2 scale,
// 3 rotate, 4 mirror, 5 points, 6 warp, 7 tool table. The main form puts the
// dialog into a MyDocumentWindow titled "Korvander " + its component name,
// of the dialog's own size; the window owns it from then on.
#include "dialogs/transform/frame/ProgramDialog.h"

#include <memory>

// The dialog of a kind, built over host; null for an unknown kind.
std::unique_ptr<ProgramDialog> MakeProgramDialog(int kind, ProgramDialogHost& host);
