/*
 * Writes one export row by moving a cursor through the caller's buffer, column by column.
 */
#include "converters/export/CsvRows.h"

#include "core/NumberText.h"

namespace CsvRows {

std::size_t FormatRow(char* buffer, const double position[kAxisCount], const int32_t axisOrder[kAxisCount],
                      bool axisLetters)
{
    char* cursor = buffer;
    bool first = true;
    for (int column = 0; column < kAxisCount; ++column) {
        const int axis = axisOrder[column];
        if (axis < 0)
            continue;
        // Tabs depend on columns already written, not on the index, so an order starting -1, 0, 2
        // gets no leading tab.
        if (!first)
            *cursor++ = '\t';
        first = false;
        const bool isAxis = axis < kAxisCount;
        if (axisLetters && isAxis)
            *cursor++ = GetAxisLetter(axis);
        cursor += SPrintNumber(cursor, kNumberTextSize, isAxis ? position[axis] : 0.0);
    }
    *cursor++ = '\r';
    *cursor++ = '\n';
    *cursor = '\0';
    // The length counts the line ending but not the terminating null.
    return static_cast<std::size_t>(cursor - buffer);
}

} // namespace CsvRows
