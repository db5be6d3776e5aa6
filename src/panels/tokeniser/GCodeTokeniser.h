#pragma once
// The code editor's tokeniser for G-code: the rules of GCodeTokenRules over
// the editor's document, and the colour scheme of the seventeen token kinds
// taken from the settings when the editor asks for it (so an editor shows
// the colours set when it was made). No state of its own; message thread.
#include <juce_gui_extra/juce_gui_extra.h>

class GCodeTokeniser final : public juce::CodeTokeniser {
public:
    ~GCodeTokeniser() override = default;
    int readNextToken(juce::CodeDocument::Iterator& source) override;
    juce::CodeEditorComponent::ColourScheme getDefaultColourScheme() override;
};
