// The parts of the program the shell is given: each part built on the shell
// adds the line that installs it here (and its library to korv_app_shell's
// links). What is not installed keeps the shell's default: a placeholder, or
// nothing.
#include "app/shell/DefaultParts.h"
#include "app/shell/Entry.h"
#include "app/shell/ProgramParts.h"
#include "app/windows/ShellParts.h"
#include "dialogs/transform/host/ShellDialogHost.h"
#include "panels/position/LeftColumn.h"

namespace ShellParts {

void InstallProgramParts(Parts& parts)
{
    ProgramParts::Install(parts);
    InstallDefaultParts(parts);
    InstallProgramDialogs(parts);
    Panels::InstallLeftColumn(parts);
}

} // namespace ShellParts
