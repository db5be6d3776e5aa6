/*
 * Computes an option's rectangle from its index, and the radio group shared by its row, without
 * keeping any state.
 */
#include "kit/widgets/rules/RadioRowRules.h"

#include <cstdint>
#include <limits>

namespace RadioRowRules {

KitRect OptionBounds(int index, int columnWidth, int widgetWidth)
{
    // Multiplying in 64 bits keeps a large index from overflowing int before the limit is applied.
    const int64_t x = static_cast<int64_t>(columnWidth) * index;
    const int64_t limit = std::numeric_limits<int>::max();
    const int left = static_cast<int>(x > limit ? limit : (x < -limit ? -limit : x));
    return {left, 0, widgetWidth >= 1 ? widgetWidth : columnWidth, kOptionHeight};
}

int GroupForRow(bool lastAddedExclusive, int optionCount, int rowGroupId)
{
    return lastAddedExclusive && optionCount > 1 ? rowGroupId : 0;
}

} // namespace RadioRowRules
