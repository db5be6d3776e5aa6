#pragma once
// The program of a CAD drawing import (DXF, HPGL/PLT): the options copied
// into the writer, the paths prepared, and every layer written, sorted by
// tool number and name, for every depth pass and loop between a header and
// a footer, framed by "%" lines.
#include <juce_core/juce_core.h>

class ImportWriter;
struct ImportCADOptions;
namespace Interpreter {
class LineListCls;
}

// Copies the options into the writer (settings of the same names, the
// effective scale, the axis groups).
void ApplyCadOptions(ImportWriter& writer, const ImportCADOptions& options);

// Writes the program of the writer's layers into program: "%", the header,
// the layers of every pass and loop, the footer and "%". False, with the
// reason in error, when the options are out of range, a preparation step or
// the depth passes were refused, there is no path (the program would hold
// no move), or the writer reported a failure (its script).
bool WriteCadProgram(ImportWriter& writer, const ImportCADOptions& options, Interpreter::LineListCls& program,
                     juce::String& error);
