#pragma once
// A text's lines, for program and script texts read or pasted whole.
#include <juce_core/juce_core.h>

// The text split at every line end ("\r\n", "\n" or "\r"), the ends dropped.
// A text ending in a line end gives one more, empty, line; an empty text one
// empty line.
juce::StringArray SplitTextLines(const juce::String& text);
