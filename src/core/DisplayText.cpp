/*
 * Builds display text for run times and key bindings. FormatDuration splits the seconds into whole
 * hours, minutes and seconds and prints them from the largest non-zero part down. KeyPressToText
 * splits a binding into modifier flags and key code, and KeyName turns the code into a name
 * through tables and ranges. No state is kept between calls.
 */
#include "core/DisplayText.h"

#include "core/NumberText.h"

#include <charconv>
#include <cmath>

namespace {

// A non-negative whole number of any size as decimal digits.
juce::String WholeNumber(double value)
{
    char text[kNumberTextSize];
    const auto result = std::to_chars(text, text + sizeof text - 1, value, std::chars_format::fixed, 0);
    *result.ptr = '\0';
    return juce::String(text);
}

juce::String TwoDigits(double value)
{
    // Expects 0 to 59 from its callers; 5 gives "05".
    return (value < 10 ? "0" : "") + WholeNumber(value);
}

struct NamedKey {
    std::uint32_t code;
    const char* name;
};

constexpr NamedKey kNamedKeys[] = {
    {8, "Backspace"}, {9, "Tab"}, {13, "Return"}, {27, "Escape"}, {32, "Space"},
    {0x10021, "PageUp"}, {0x10022, "PageDown"}, {0x10023, "End"}, {0x10024, "Home"},
    {0x10025, "Left"}, {0x10026, "Up"}, {0x10027, "Right"}, {0x10028, "Down"},
    {0x1002D, "Insert"}, {0x1002E, "Delete"},
    {0x1006A, "NUM*"}, {0x1006B, "NUM+"}, {0x1006C, "NUMseparator"}, {0x1006D, "NUM-"},
    {0x1006E, "NUM."}, {0x1006F, "NUM/"},
    {0x30000, "Play"}, {0x30001, "Stop"}, {0x30002, "FastForward"}, {0x30003, "Rewind"},
};

// The lower-case letters with a key of their own on Croatian and similar
// layouts, named by their upper-case forms.
constexpr std::uint32_t kAccentedKeys[][2] = {
    {0x107, 0x106}, {0x10D, 0x10C}, {0x111, 0x110}, {0x161, 0x160}, {0x17E, 0x17D},
};

constexpr std::uint32_t kSlashKey = 47;

juce::String KeyName(std::uint32_t code)
{
    // Searched before the ranges below, so a listed code keeps its listed name.
    for (const NamedKey& k : kNamedKeys)
        if (k.code == code)
            return k.name;
    // Letters are shown in upper case: code 97 becomes 65, "A".
    if (code >= 33 && code <= 175) {
        const auto c = static_cast<juce::juce_wchar>(code >= 'a' && code <= 'z' ? code - ('a' - 'A') : code);
        return juce::String::charToString(c);
    }
    for (const auto& letter : kAccentedKeys)
        if (letter[0] == code)
            return juce::String::charToString(static_cast<juce::juce_wchar>(letter[1]));
    if (code >= 0x10060 && code <= 0x10069)
        return "NUM" + juce::String(static_cast<int>(code - 0x10060));
    // Function keys count from 1: 0x10070 is F1 and 0x1007F is F16.
    if (code >= 0x10070 && code <= 0x1007F)
        return "F" + juce::String(static_cast<int>(code - 0x10070 + 1));
    return "#" + IntToHex(code);
}

} // namespace

juce::String FormatDuration(double t)
{
    // Tiny negative values leave here too, before a minus sign is written.
    if (!std::isfinite(t) || (t > -0.001 && t < 0.001))
        return "0.0";
    juce::String text = t < 0 ? "-" : "";
    bool longForm = false;
    const double hours = std::fabs(std::trunc(t / 3600));
    if (hours > 0) {
        text << WholeNumber(hours) << ":";
        longForm = true;
    }
    const double minutes = std::fmod(std::fabs(std::trunc(t / 60)), 60);
    // Once hours are printed the minutes must follow even when zero: 3605 gives "1:00:05".
    if (longForm || minutes > 0) {
        text << TwoDigits(minutes) << ":";
        longForm = true;
    }
    const double secs = std::fmod(std::fabs(std::trunc(t)), 60);
    text << (longForm ? TwoDigits(secs) : WholeNumber(secs));
    if (!longForm) {
        // 5.25 gives 5250 thousandths, 250 after the remainder, and 2 after the division and
        // floor: "5.2s".
        const double tenths = std::floor(std::fmod(std::fabs(std::trunc(t * 1000)), 1000) / 100);
        text << "." << WholeNumber(tenths) << "s";
    }
    return text;
}

juce::String KeyPressToText(std::int64_t key)
{
    if (key == 0)
        return {};
    // Made unsigned first, so that the shift below brings in zero bits even for a negative key.
    const auto bits = static_cast<std::uint64_t>(key);
    const auto code = static_cast<std::uint32_t>(bits & 0xFFFFFFFFu);
    const auto modifiers = static_cast<std::uint32_t>(bits >> 32);
    if (code == kSlashKey)
        return "/";
    juce::String text;
    if (modifiers & kKeyModShift)
        text << "Shift+";
    if (modifiers & kKeyModCtrl)
        text << "Ctrl+";
    if (modifiers & kKeyModAlt)
        text << "Alt+";
    return text + KeyName(code);
}
