/*
 * Looks a key up through the global translator, or returns the key's own text while none is set.
 */
#include "motion/engine/EngineText.h"

#include "settings/Translator.h"

namespace EngineText {

juce::String Translated(const char* key)
{
    const Translator* translator = theTranslator;
    return translator != nullptr ? translator->Translate(key) : juce::String(key);
}

} // namespace EngineText
