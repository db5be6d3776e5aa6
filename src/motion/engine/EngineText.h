#pragma once
// Texts the engine shows: titles and captions go through the translator,
// messages are shown as written.
#include <juce_core/juce_core.h>

namespace EngineText {

// The translated text of a key ("Error"); the key itself without a translator.
juce::String Translated(const char* key);

} // namespace EngineText
