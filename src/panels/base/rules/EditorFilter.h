#pragma once
// The value editor's text rules: which characters it keeps, how a comma,
// a second sign or a second point are mended, and how its owners read the
// result as a number.
#include <juce_core/juce_core.h>

#include <optional>

namespace PanelRules {

struct EditorText {
    juce::String text;
    int caret = 0;      // where the caret goes; -1 leaves it where it is
    bool refused = false; // a character outside the alphabet: text is the last accepted one
};

// The text after a change: s is what the field holds, caret where its caret
// stood, lastAccepted the text accepted before. Expressions (withEval) keep
// * / ( ) and are not mended beyond the comma.
EditorText FilterEditorText(const juce::String& s, int caret, bool withEval, const juce::String& lastAccepted);

// The leading decimal number of text (blanks, a sign, digits, a point, an
// exponent); nothing when the text does not start with a number.
std::optional<double> LeadingNumber(const juce::String& text);

// The text read as its owner reads it: an expression with withEval, else
// the leading number. Nothing when it does not give a finite number.
std::optional<double> ReadEditorValue(const juce::String& text, bool withEval);

// Cut to four decimals toward zero below 200000 in magnitude.
double CutToFourDecimals(double value);

} // namespace PanelRules
