// The program's parts, installed into the shell's seams: each part has its
// line here (and its library in korv_app_shell's links). What is not
// installed keeps the shell's default: a placeholder, or nothing.
#include "app/refresh/RefreshParts.h"
#include "app/shell/DefaultParts.h"
#include "app/shell/Entry.h"
#include "app/shell/ProgramParts.h"
#include "parts/ShellParts.h"
#include "dialogs/transform/host/ShellDialogHost.h"
#include "dialogs/machine/host/MachineDialogHost.h"
#include "app/apply/SettingsCommands.h"
#include "settings_ui/pages/SettingsDialogParts.h"
#include "view3d/loader/MainWindowPreview.h"
#include "view3d/view/MainWindowView.h"
#include "panels/position/LeftColumn.h"
#include "dialogs/camera/CameraParts.h"
#include "dialogs/import/ImportDialogWindows.h"

namespace ShellParts {

void InstallProgramParts(Parts& parts)
{
    // The operations object (files, program starts, view, scripts); dropped
    // files and command lines open through its files part.
    ProgramParts::Install(parts);
    parts.makePreviewLoader = &MakeMainWindowPreview;
    parts.makeView = &MakeMainWindowView;
    InstallDefaultParts(parts);
    InstallProgramDialogs(parts);
    InstallMachineDialogs(parts);
    InstallRefreshParts(parts);
    InstallSettingsParts(parts);
    InstallSettingsDialog(parts);
    Panels::InstallLeftColumn(parts);
    CameraParts::InstallCameraParts(parts);
    InstallImportDialogs();
}

} // namespace ShellParts
