#pragma once
// The main window's left column as the shell's seam takes it: the position
// tabs, the state tabs, the docked jog block and the jog panel, with the
// refresh of their panels.
//
// The column registers with the interface tick (ShellParts::RunningUiRefresh)
// and refreshes its panels on every tick; without a tick (tools, tests) its
// own timer at displayRefresh does. Every panel it or its pages make is
// registered in its refresh list and removed before it goes. Message thread
// only.
namespace ShellParts {
struct Parts;
}

namespace Panels {

// Sets the left column's maker (only when none is installed).
void InstallLeftColumn(ShellParts::Parts& parts);

} // namespace Panels
