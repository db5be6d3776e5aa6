#pragma once
// The machine dialogs, the log window and the reports in the running
// program: the log window's content, the network parameters dialog, the
// G-code dialog's opener for every interpreter and the target coordinates
// dialog of the "To ..." commands.
//
// Ownership: the coordinate dialog's port lives for the whole process; each
// dialog is the content of its window and goes with it. Message thread,
// except the G-code opener (the interpreter's thread; it only posts).
namespace ShellParts {
struct Parts;
}

void InstallMachineDialogs(ShellParts::Parts& parts);
