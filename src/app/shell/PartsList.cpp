// The parts of the program the shell is given: each part built on the shell
// adds the line that installs it here (and its library to korv_app_shell's
// links). What is not installed keeps the shell's default: a placeholder, or
// nothing.
#include "app/shell/DefaultParts.h"
#include "app/shell/Entry.h"
#include "app/windows/ShellParts.h"
#include "commands/operations/gui/ProgramOperationsGui.h"

namespace ShellParts {

void InstallProgramParts(Parts& parts)
{
    // The file, program-start, view and script commands; dropped files and
    // command lines open through its files part.
    parts.makeOperations = &MakeProgramOperations;
    parts.openOrImport = [](const juce::File& file) {
        if (ProgramFiles* files = TheProgramFiles())
            files->OpenOrImport(file.getFullPathName());
        else
            OpenProgramFile(file);
    };
    InstallDefaultParts(parts);
}

} // namespace ShellParts
