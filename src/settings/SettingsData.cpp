/*
 * Holds the live record and converts its UTF-16 fields to and from juce::String, one code point at
 * a time.
 */
#include "settings/SettingsData.h"

#include <cstring>

SettingsData theSettings{};

juce::String GetSettingText(const char16_t* field, size_t capacity)
{
    juce::String text;
    size_t i = 0;
    while (i < capacity && field[i] != 0)
    {
        const uint32_t unit = field[i++];
        // Checking i again keeps a high surrogate in the last unit from reading past the field.
        if (unit >= 0xd800 && unit <= 0xdbff && i < capacity && field[i] >= 0xdc00 && field[i] <= 0xdfff)
        {
            const uint32_t low = field[i++];
            // 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
            text += static_cast<juce::juce_wchar>(0x10000 + ((unit - 0xd800) << 10) + (low - 0xdc00));
        }
        else if (unit >= 0xd800 && unit <= 0xdfff)
            text += static_cast<juce::juce_wchar>(0xfffd);
        else
            text += static_cast<juce::juce_wchar>(unit);
    }
    return text;
}

void SetSettingText(char16_t* field, size_t capacity, const juce::String& text, size_t maxUnits)
{
    // For capacity 0, capacity - 1 would wrap to a huge limit.
    if (capacity == 0)
        return;
    const size_t limit = std::min(maxUnits, capacity - 1);
    size_t used = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty();)
    {
        uint32_t c = static_cast<uint32_t>(p.getAndAdvance());
        if (c > 0x10ffff || (c >= 0xd800 && c <= 0xdfff))
            c = 0xfffd;
        const size_t need = c >= 0x10000 ? 2 : 1;
        // A pair with one unit left is dropped whole, and the text ends there.
        if (used + need > limit)
            break;
        if (need == 2)
        {
            field[used++] = static_cast<char16_t>(0xd800 + ((c - 0x10000) >> 10));
            field[used++] = static_cast<char16_t>(0xdc00 + ((c - 0x10000) & 0x3ff));
        }
        else
            field[used++] = static_cast<char16_t>(c);
    }
    // used is at most capacity - 1, so this always writes a terminating zero.
    std::memset(field + used, 0, (capacity - used) * sizeof(char16_t));
}
