#pragma once
// The text protocol's "param " reads and writes on an interpreter's
// parameters. Index 1 .. 5000 is a numbered parameter, above 5000 nothing
// (reads answer 0), 0 or below a named one: a name beginning with '_' in the
// system map, any other in the main call frame's map.
//
// Threads: the message thread only, where every other outside reader and
// writer of the interpreter's parameters runs (the panels, the dialogs, the
// expressions). While the machine runs the engine thread uses the same
// interpreter, so then a write is refused when it would act on the machine
// (a parameter bound to live machine, program or settings state) or would
// add an entry to a map the running program adds to itself.
#include "commands/text/TextLine.h"

#include <juce_core/juce_core.h>

namespace Interpreter {
class InterpCls;
}

// The answer of a read: the stored value; a system parameter as G-code reads
// it (converted by its unit class while the interpreter's units are inches,
// 0 for an unknown name); NaN for an unknown plain name; 0 above 5000.
double ReadControlParameter(Interpreter::InterpCls& interp, const ParamArgument& argument);

struct ParamWriteResult {
    enum class Outcome { Written, Ignored, Refused };
    Outcome outcome = Outcome::Ignored;
    juce::String reason; // of a refusal
};

// A write. NaN and infinity are refused for system parameters (numbered and
// plain named ones take them as given). machineRunning: the machine runs or
// the engine uses the interpreter.
ParamWriteResult WriteControlParameter(Interpreter::InterpCls& interp, const ParamArgument& argument,
                                       bool machineRunning);
