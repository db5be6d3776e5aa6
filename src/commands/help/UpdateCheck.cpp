/*
 * Builds the header lines of the update request and turns the server's reply into a verdict and a
 * text for the user. Both versions, the built-in one and the server's, are read into lists of
 * numbers by the same function, so they are compared by value and not by spelling.
 */
#include "commands/help/UpdateCheck.h"

#include "core/Utf8.h"
#include "settings/SettingsData.h"

#include <cstdint>
#include <cstring>

namespace {

constexpr const char* kValidPrefix = "Korvander Lumo 20";
constexpr const char* kProductName = "Korvander Lumo ";

// The dotted numbers after the product name; empty when the text is not one.
std::vector<int64_t> VersionNumbers(const juce::String& text)
{
    if (!text.startsWith(kProductName))
        return {};
    const juce::String version = text.substring(static_cast<int>(std::strlen(kProductName)));
    juce::StringArray parts;
    parts.addTokens(version, ".", "");
    std::vector<int64_t> numbers;
    for (const juce::String& part : parts) {
        // One bad part voids the whole text: "2018..17" has an empty part and gives no numbers,
        // while "2018.09.17" gives 2018, 9 and 17.
        if (part.isEmpty() || part.length() > 9 || !part.containsOnly("0123456789"))
            return {};
        numbers.push_back(part.getLargeIntValue());
    }
    return numbers;
}

} // namespace

juce::String BuiltInVersionText()
{
    return juce::String("Korvander Lumo 20") + "18" + "." + "09" + "." + "17";
}

std::string CleanHeaderValue(const juce::String& value)
{
    juce::String clean;
    for (auto p = value.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        // The test runs on code points, before the conversion to UTF-8: 0x80 to 0x9F are control
        // characters here, but as bytes they occur inside ordinary letters.
        if (c >= 0x20 && c != 0x7F && !(c >= 0x80 && c < 0xA0))
            clean += c;
    }
    return clean.trim().toStdString();
}

std::vector<std::pair<std::string, std::string>> UpdateRequestHeaders(const SettingsData& settings)
{
    return {
        {"Pc-Ver", CleanHeaderValue(BuiltInVersionText())},
        {"Pc-Ser", std::to_string(settings.serial)},
        {"Pc-Cnt", std::to_string(settings.cnt)},
        {"Pc-Tim", std::to_string(settings.tim)},
        {"Pc-Os", CleanHeaderValue(GetSettingText(settings.os))},
        {"Pc-Mem", std::to_string(settings.mem)},
    };
}

UpdateVerdict JudgeUpdateAnswer(bool received, int status, const std::string& body)
{
    if (!received || status != 200 || body.compare(0, std::strlen(kValidPrefix), kValidPrefix) != 0)
        return UpdateVerdict::Unable;
    const juce::String answer = StringFromUtf8OrCp1252(body.data(), body.size()).trim();
    const std::vector<int64_t> theirs = VersionNumbers(answer);
    const std::vector<int64_t> ours = VersionNumbers(BuiltInVersionText());
    if (theirs.empty())
        return UpdateVerdict::Unable;
    // Vectors compare from the left: 2018.10.2 is newer than 2018.09.17 because 10 is greater than
    // 9. When one list is the start of the other, the longer one is greater.
    return theirs > ours ? UpdateVerdict::Newer : UpdateVerdict::Latest;
}

juce::String UpdateVerdictText(UpdateVerdict verdict)
{
    switch (verdict) {
    case UpdateVerdict::Newer: return "New version is available!";
    case UpdateVerdict::Latest: return "You have latest version!";
    default: return "Unable to check for updates!";
    }
}
