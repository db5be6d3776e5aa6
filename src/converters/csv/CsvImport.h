#pragma once
// CSV point import: a text file of points, one point per line, becomes a
// program of straight feed moves.
//
// A line is split into tokens at tabs, semicolons and spaces (runs count as
// one); the first nine tokens are used. A token that begins with an axis
// letter (X Y Z A B C U V W, either case) sets that axis, any other token the
// axis of its position (X for the first, Y for the second ...), when a
// number follows (a sign, a point or a digit; the number is read up to the
// first character that is not part of it, so "1,5" reads as 1). The point
// keeps its values from line to line, starting at 0; each point that differs
// from the last one written gives a "G01" line with the axes that changed.
// Lines beginning with "#" are comments.
//
// Lines of any length are read whole; bad input (an empty or binary file, a
// value beyond kMaxCoordinate, no point at all, or points that all lie at
// the start and so give no move) is refused with a message
// that shows at most the first characters of the value, and nothing is
// written.
#include "interpreter/LineList.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <string_view>

namespace CsvImport {

inline constexpr juce::int64 kMaxFileBytes = 1024LL * 1024 * 1024;
inline constexpr double kMaxCoordinate = 1e9;

// Called with the fraction of the text done; false stops the conversion.
using Progress = std::function<bool(double fraction)>;

// Converts the text into program lines ("%" first and last), appended to
// program. False with the reason in error; program is then unchanged only
// when the caller hands an empty staging program and discards it.
bool TextToGCode(std::string_view text, Interpreter::LineListCls& program, juce::String& error,
                 const Progress& progress = {});

} // namespace CsvImport

// Reads the file at path and converts it as CsvImport::TextToGCode does.
// False when the file cannot be opened or read, or its text is refused.
bool ConvertCSV(const juce::String& path, Interpreter::LineListCls& program, juce::String& error,
                const CsvImport::Progress& progress = {});
