#pragma once
// The machine interpreter prepared again after the settings changed: as at
// start-up (include paths, "CoordinateSystem.txt" and "ToolTable.txt" of the
// profile, the machine's run options, the system parameters), except that
// "Parameters.txt" is not read again, so parameters set since the start
// keep their values. Only while the machine is not running.
#include <juce_core/juce_core.h>

namespace Interpreter {
class InterpCls;
}

namespace SettingsApply {

// Empty text, or the message that names a table file that is there but
// could not be read.
juce::String ReinitialiseInterpreter(Interpreter::InterpCls& interp, const juce::File& profileFolder);

} // namespace SettingsApply
