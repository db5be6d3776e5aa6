#pragma once
// What the shell does itself until the parts that own it are built: a file
// named on the command line is read as the loaded G-code program.
#include <juce_core/juce_core.h>

namespace ShellParts {

struct Parts;

// Fills the seams the shell can serve itself (each only when empty).
void InstallDefaultParts(Parts& parts);

// Reads a G-code file into theProgram and records it as the source file;
// a file that cannot be read goes to the log.
void OpenProgramFile(const juce::File& file);

} // namespace ShellParts
