#pragma once
// The generated texts of the profile backup: the interpreter's numbered and
// system parameters, the program transformation and its warp points. Lines
// are built with '\n' and written with "\r\n" (WithCrLf); numbers in the
// general form with 8 significant digits and '.' whatever the locale.
#include <string>

namespace Interpreter {
class InterpCls;
class Transformation;
} // namespace Interpreter

// "%.8g" of value, independent of the locale.
std::string FormatGeneral8(double value);

// Every lone '\n' made "\r\n" (a "\r\n" already there stays one).
std::string WithCrLf(const std::string& text);

// One line per numbered parameter #0 .. #5000 that is not 0 (NaN is
// written): the index, a tab, the value.
std::string NumberedParametersText(const Interpreter::InterpCls& interp);
// One line per entry of the system map with a name: the name as the map
// holds it, a tab, the value as G-code reads it now (bound values
// evaluated). In the map's own order.
std::string SystemParametersText(Interpreter::InterpCls& interp);
// ";MatrixXYZFor", its 16 values a line, ";MatrixXYZInv" and its 16.
std::string TransformationText(const Interpreter::Transformation& transformation);
// ";Warp", then per point "X.. Y.. Z.. A.. B.. C.. U.. V.. W..".
std::string WarpText(const Interpreter::Transformation& transformation);
