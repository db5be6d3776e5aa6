/*
 * Converts between the text of one address field, its byte value and the packed integer. Both text
 * readers share one digit loop that differs only in its base. Writing and packing clamp each value
 * to a byte first, so a field out of range cannot spill into its neighbour's bits.
 */
#include "kit/widgets/rules/AddressText.h"

#include <algorithm>

namespace AddressText {

namespace {

// The value of the leading digits of a base, saturated at 255.
int LeadingDigitsValue(const juce::String& text, int base)
{
    int value = 0;
    for (auto p = text.getCharPointer(); !p.isEmpty(); ++p) {
        const int digit = juce::CharacterFunctions::getHexDigitValue(*p);
        if (digit < 0 || digit >= base)
            break;
        // Saturating at every digit keeps the product small, so a long run of digits cannot
        // overflow: "999" goes 9, 99, 255.
        value = std::min(255, value * base + digit);
    }
    return value;
}

int ClampByte(int value)
{
    return std::clamp(value, 0, 255);
}

} // namespace

int IpFieldValue(const juce::String& text)
{
    return LeadingDigitsValue(text, 10);
}

int MacFieldValue(const juce::String& text)
{
    return LeadingDigitsValue(text, 16);
}

juce::String IpFieldText(int value)
{
    return juce::String(ClampByte(value));
}

juce::String MacFieldText(int value)
{
    return juce::String::toHexString(ClampByte(value)).toUpperCase();
}

int FieldByte(uint64_t packed, int field)
{
    // The packed value has eight bytes; a negative shift or one of 64 bits or more would be
    // undefined.
    if (field < 0 || field > 7)
        return 0;
    return static_cast<int>((packed >> (8 * field)) & 0xffu);
}

uint32_t PackIp(const int (&fields)[kIpFields])
{
    uint32_t packed = 0;
    for (int i = 0; i < kIpFields; ++i)
        packed |= static_cast<uint32_t>(ClampByte(fields[i])) << (8 * i);
    return packed;
}

uint64_t PackMac(const int (&fields)[kMacFields])
{
    uint64_t packed = 0;
    for (int i = 0; i < kMacFields; ++i)
        packed |= static_cast<uint64_t>(ClampByte(fields[i])) << (8 * i);
    return packed;
}

} // namespace AddressText
