#pragma once
// Installs the interface tick and the workers' state handlers into the
// shell's parts (PartsList.cpp).
#include "parts/ShellParts.h"

namespace ShellParts {

void InstallRefreshParts(Parts& parts);

} // namespace ShellParts
