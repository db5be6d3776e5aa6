/*
 * Fills the global expression list from a file: Load reads the bytes within the size limit and
 * ParseText keeps the usable lines.
 */
#include "app/shell/rules/UiExpressions.h"

#include "core/FileRead.h"

juce::StringArray theUIExpressions;

namespace UiExpressions {

juce::StringArray ParseText(const juce::String& text)
{
    juce::StringArray lines;
    lines.addLines(text);
    juce::StringArray kept;
    for (const juce::String& line : lines) {
        const juce::String trimmed = line.trim();
        // Tested after trimming, so an indented "  ; note" is left out too.
        if (trimmed.isNotEmpty() && !trimmed.startsWithChar(';'))
            kept.add(trimmed);
    }
    return kept;
}

juce::String Load(const juce::File& file)
{
    // Cleared before any check, so a missing or unreadable file leaves no old expressions behind.
    theUIExpressions.clear();
    if (!file.existsAsFile())
        return {};
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, kMaxFileBytes, bytes, &failure))
        return FileRead::Describe(failure, kMaxFileBytes);
    theUIExpressions = ParseText(juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize())));
    return {};
}

} // namespace UiExpressions
