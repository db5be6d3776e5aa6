#pragma once
// Installs the interface tick and the workers' state handlers into the
// shell's parts (PartsList.cpp).
#include "app/windows/ShellParts.h"

namespace ShellParts {

void InstallRefreshParts(Parts& parts);

} // namespace ShellParts
