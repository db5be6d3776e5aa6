#pragma once
// The preparation of an interpreter for a profile, as the start-up and the
// settings-apply paths make it for theInterp: everything cleared, the include
// paths (the folders of the setting "gcodeSubprocedureFolders", then the
// profile's "Scripts" folder), "CoordinateSystem.txt", "ToolTable.txt",
// "Parameters.txt" and the system named parameters, registered here once;
// the private interpreters of the preview, the exporters and the syntax
// check take them over from theInterp through Init. The headless run
// prepares its own interpreter the same way.
#include <juce_core/juce_core.h>

namespace Interpreter {

class InterpCls;
struct InterpSetup;

// Prepares interp from the current settings and the profile folder (none:
// empty tables, no "Scripts" folder). The setup bytes are those of the
// machine: optional blocks from the setting "gcodeOptionalBlock"; saving at
// the end, machine positions, dialogs, comment commands and scripts on;
// everything else off. Returns an empty text, or the message that names a
// table file that is there but could not be read (the table then stays
// empty; the reason is logged).
juce::String PrepareInterpreter(InterpCls& interp, const juce::File& profileFolder);

// The two steps of it that other set-ups share. Sub files and M-code
// scripts: the folders of the setting "gcodeSubprocedureFolders", then the
// profile's "Scripts" folder.
void SetIncludePaths(InterpCls& interp, const juce::File& profile);

// The run options the machine's interpreter starts with.
void SetMachineOptions(InterpSetup& setup);
// "CoordinateSystem.txt", "ToolTable.txt" and "Parameters.txt" of the profile
// into interp, as PrepareInterpreter reads them; the same result.
juce::String LoadProfileTables(InterpCls& interp, const juce::File& profile);

} // namespace Interpreter
