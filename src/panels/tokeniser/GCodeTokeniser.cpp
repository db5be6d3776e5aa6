/*
 * Connects the code editor to the shared token rules; the kind that reading a token returns is
 * also that kind's index in the colour scheme.
 */
#include "panels/tokeniser/GCodeTokeniser.h"

#include "panels/tokeniser/rules/GCodeTokenRules.h"
#include "settings/SettingsData.h"

int GCodeTokeniser::readNextToken(juce::CodeDocument::Iterator& source)
{
    return GCodeTokens::ReadToken(source, theSettings.gcodeOptionalBlock != 0);
}

juce::CodeEditorComponent::ColourScheme GCodeTokeniser::getDefaultColourScheme()
{
    juce::CodeEditorComponent::ColourScheme scheme;
    // Entries are appended in kind order, because the editor looks a token's colour up by index.
    for (int kind = 0; kind < GCodeTokens::kindCount; ++kind)
        scheme.set(GCodeTokens::KindName(kind), juce::Colour(GCodeTokens::KindColour(kind)));
    return scheme;
}
