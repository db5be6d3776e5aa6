#pragma once
// How a row of toggle options is laid out and grouped.
#include "kit/look/rules/LookMetrics.h"

namespace RadioRowRules {

inline constexpr int kOptionHeight = 22;

// The option at index (0 = first) of a row whose columns are columnWidth
// apart: at x = columnWidth * index, as wide as the widget's own width when
// that is set (at least 1), else one column.
KitRect OptionBounds(int index, int columnWidth, int widgetWidth);

// The radio group every option of the row gets after an option was added:
// the row's own group when the option just added asked for an exclusive row
// and the row has more than one option, else none (0: independent boxes).
int GroupForRow(bool lastAddedExclusive, int optionCount, int rowGroupId);

// Whether an index names an option of a row of count options.
inline bool IsOptionIndex(int index, int count)
{
    return index >= 0 && index < count;
}

} // namespace RadioRowRules
