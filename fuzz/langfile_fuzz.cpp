// Feeds arbitrary bytes to the language file reader: both the language list's
// header scan and the full text read, then looks up every key that was read.
#include "settings/LanguageFile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        juce::MemoryInputStream in(data, size, false);
        (void) LanguageFile::ReadListedName(in);
    }
    juce::MemoryInputStream in(data, size, false);
    juce::String name;
    juce::HashMap<juce::String, juce::String> texts;
    LanguageFile::ReadTexts(
        in, [&texts](const juce::String& key, const juce::String& text) { texts.set(key, text); }, name);
    for (juce::HashMap<juce::String, juce::String>::Iterator it(texts); it.next();) {
        (void) LanguageFile::DefaultText(it.getKey());
        (void) LanguageFile::DefaultText(it.getValue());
    }
    return 0;
}
