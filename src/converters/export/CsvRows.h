#pragma once
// One row of the CSV program export: the point's coordinates in the columns
// the axis order gives, tab-separated, each optionally prefixed with its axis
// letter, ended by "\r\n".
#include "core/AxisVector.h"

#include <cstddef>
#include <cstdint>

namespace CsvRows {

// Room for the longest row: nine columns of a tab, a letter and a number.
inline constexpr std::size_t kRowSize = 9 * 330 + 3;

// Writes the row of position into buffer (kRowSize bytes) and returns its
// length. Column entry k of axisOrder: below 0 no column; 0 to 8 the
// coordinate of that axis; above 8 a column holding 0.0 with no letter (there
// is no such axis). A coordinate that is not set leaves its column empty.
std::size_t FormatRow(char* buffer, const double position[kAxisCount], const int32_t axisOrder[kAxisCount],
                      bool axisLetters);

} // namespace CsvRows
