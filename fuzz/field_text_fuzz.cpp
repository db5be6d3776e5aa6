// Arbitrary text typed into the kit's numeric and address fields: the
// reading gives a number or nothing, never NaN; the value then snapped and
// clamped into a range taken from the same bytes stays inside it, and its
// text reads back. Crashes and undefined behaviour are failures.
#include "FuzzCheck.h"

#include "kit/widgets/rules/AddressText.h"
#include "kit/widgets/rules/SliderRules.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

namespace {

double ReadDouble(const uint8_t*& data, size_t& size)
{
    double value = 0;
    if (size >= sizeof value) {
        std::memcpy(&value, data, sizeof value);
        data += sizeof value;
        size -= sizeof value;
    }
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Five doubles of range, then the text.
    SliderRange range;
    const double min = ReadDouble(data, size), max = ReadDouble(data, size), interval = ReadDouble(data, size);
    const double step = ReadDouble(data, size), span = ReadDouble(data, size);
    SliderRules::ApplyRange(range, min, max, interval, step, span, std::numeric_limits<double>::quiet_NaN());
    Check(std::isfinite(range.min) && std::isfinite(range.max));

    // What the editors hand over is always valid UTF-8.
    const char* bytes = reinterpret_cast<const char*>(data);
    if (!juce::CharPointer_UTF8::isValidString(bytes, static_cast<int>(size)))
        return 0;
    const juce::String text = juce::String::fromUTF8(bytes, static_cast<int>(size));
    for (bool expressions : {false, true}) {
        const std::optional<double> typed = SliderRules::ReadText(text, expressions);
        if (!typed)
            continue;
        Check(!std::isnan(*typed));
        const double value = SliderRules::Constrain(range, *typed);
        Check(!std::isnan(value));
        Check(value >= range.min && (range.min >= range.max || value <= range.max));
        const juce::String shown = SliderRules::FormatValue(value, range.decimals);
        Check(shown.isNotEmpty());
        if (std::isfinite(value))
            Check(SliderRules::ReadText(shown, false).has_value());
    }

    const int ip = AddressText::IpFieldValue(text);
    const int mac = AddressText::MacFieldValue(text);
    Check(ip >= 0 && ip <= 255 && mac >= 0 && mac <= 255);
    Check(AddressText::IpFieldValue(AddressText::IpFieldText(ip)) == ip);
    Check(AddressText::MacFieldValue(AddressText::MacFieldText(mac)) == mac);
    return 0;
}
