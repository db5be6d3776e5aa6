#pragma once
// The machine interpreter prepared again after the settings changed: as at
// start-up (include paths, "CoordinateSystem.txt" and "ToolTable.txt" of the
// profile, the machine's run options, the system parameters), except that
// "Parameters.txt" is not read again and the work set-up stays as it was:
// every persistent parameter (the G92 offsets and the home positions among
// them, which a restart takes from "Parameters.txt"), the active coordinate
// system, and a coordinate-system or tool table a program changed since it
// was last saved (not read again, and still saved at the next program end).
// Only while the machine is not running.
#include <juce_core/juce_core.h>

namespace Interpreter {
class InterpCls;
}

namespace SettingsApply {

// Empty text, or the message that names a table file that is there but
// could not be read.
juce::String ReinitialiseInterpreter(Interpreter::InterpCls& interp, const juce::File& profileFolder);

} // namespace SettingsApply
