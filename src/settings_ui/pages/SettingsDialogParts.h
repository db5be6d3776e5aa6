#pragma once
// Hands the shell the settings dialog: the content of the settings window
// over the main form's copy of the settings.
#include "parts/ShellParts.h"

namespace ShellParts {

void InstallSettingsDialog(Parts& parts);

} // namespace ShellParts
