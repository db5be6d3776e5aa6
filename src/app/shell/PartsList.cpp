// The parts of the program the shell is given: each part built on the shell
// adds the line that installs it here (and its library to korv_app_shell's
// links). What is not installed keeps the shell's default: a placeholder, or
// nothing.
#include "app/refresh/RefreshParts.h"
#include "app/shell/DefaultParts.h"
#include "app/shell/Entry.h"
#include "app/shell/ProgramParts.h"
#include "app/windows/ShellParts.h"
#include "dialogs/transform/host/ShellDialogHost.h"
#include "settings_ui/apply/SettingsCommands.h"
#include "view3d/loader/MainWindowPreview.h"
#include "panels/position/LeftColumn.h"
#include "dialogs/camera/CameraParts.h"

namespace ShellParts {

void InstallProgramParts(Parts& parts)
{
    ProgramParts::Install(parts);
    parts.makePreviewLoader = &MakeMainWindowPreview;
    InstallDefaultParts(parts);
    InstallProgramDialogs(parts);
    InstallRefreshParts(parts);
    InstallSettingsParts(parts);
    Panels::InstallLeftColumn(parts);
    CameraParts::InstallCameraParts(parts);
}

} // namespace ShellParts
