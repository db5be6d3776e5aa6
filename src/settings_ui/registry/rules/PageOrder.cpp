/*
 * Finds a page's place by its key, limits the remembered row, and splits translated names at the
 * first colon. For "A: B" TitleText keeps the blank and gives " B", while ListRow gives "B".
 */
#include "settings_ui/registry/rules/PageOrder.h"

#include <algorithm>

namespace SettingsPageOrder {

int InsertionIndex(int count, const std::function<juce::String(int)>& keyAt, const juce::String& key)
{
    int first = 0;
    int last = std::max(count, 0);
    while (first < last) {
        const juce::String atFirst = keyAt(first);
        if (key.compare(atFirst) == 0)
            return first + 1;
        const int half = (first + last) / 2;
        const bool notLess = key.compare(keyAt(half)) >= 0;
        // The halves meet only when one entry is left, which then decides; without this exit,
        // first = half would repeat forever.
        if (half == first)
            return notLess ? first + 1 : first;
        if (notLess)
            first = half;
        else
            last = half;
    }
    return first;
}

int ClampPageNumber(int remembered, int pageCount)
{
    // std::clamp needs a lower bound not above the upper one, which an empty list would break (0
    // and -1).
    if (pageCount <= 0)
        return 0;
    return std::clamp(remembered, 0, pageCount - 1);
}

juce::String TitleText(const juce::String& translatedName)
{
    const int colon = translatedName.indexOfChar(':');
    return colon >= 0 ? translatedName.substring(colon + 1) : translatedName;
}

ListRowText ListRow(const juce::String& translatedName)
{
    const int colon = translatedName.indexOfChar(':');
    if (colon >= 0)
        return {translatedName.substring(colon + 1).trim(), kSubPageRowX};
    return {translatedName, kTopLevelRowX};
}

} // namespace SettingsPageOrder
