/*
 * Finds a vendor name by binary search, so the table must stay sorted by prefix.
 */
#include "dialogs/reports/rules/MacVendors.h"

#include <algorithm>

namespace MacVendors {

const char* Find(uint8_t first, uint8_t second, uint8_t third)
{
    if (kTable == nullptr || kTableSize <= 0)
        return nullptr;
    const uint32_t prefix = (uint32_t{first} << 16) | (uint32_t{second} << 8) | third;
    const Entry* end = kTable + kTableSize;
    const Entry* found =
        std::lower_bound(kTable, end, prefix, [](const Entry& entry, uint32_t value) { return entry.prefix < value; });
    // lower_bound may stop at a higher prefix or at the end, so equality is checked.
    return found != end && found->prefix == prefix ? found->name : nullptr;
}

} // namespace MacVendors
