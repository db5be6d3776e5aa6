#pragma once
// The user's expressions of the profile's "Expressions.txt", which the
// interface refresh evaluates on every tick: loaded once by the main
// window. Message thread only.
#include <juce_core/juce_core.h>

extern juce::StringArray theUIExpressions;

namespace UiExpressions {

inline constexpr const char* kFileName = "Expressions.txt";
// A larger file is not read.
inline constexpr int64_t kMaxFileBytes = int64_t(1) << 20;

// The expression lines of a file's text: each line trimmed of white space at
// both ends; empty lines and lines beginning with ';' left out.
juce::StringArray ParseText(const juce::String& text);

// theUIExpressions from the file (emptied first; a missing file gives no
// lines). Returns why the file could not be read, or empty text.
juce::String Load(const juce::File& file);

} // namespace UiExpressions
