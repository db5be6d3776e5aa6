#include "dialogs/transform/ProgramDialogs.h"

#include "dialogs/tooltable/ToolTableDialog.h"
#include "dialogs/transform/MatrixDialog.h"
#include "dialogs/transform/PointsDialog.h"
#include "dialogs/transform/StepDialogs.h"
#include "dialogs/transform/WarpDialog.h"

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
