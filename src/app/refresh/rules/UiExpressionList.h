#pragma once
// The user's expressions of "Expressions.txt" as the interface tick runs
// them: each line is evaluated once per tick, in order, for its effect (it
// may set parameters); a line that fails is dropped for the rest of the run.
//
// The tick runs on the message thread, so the list is kept small: at most
// kMaxLines lines of at most kMaxLineLength characters. Lines beyond those
// bounds are left out when the list is taken over, with one message.
#include <juce_core/juce_core.h>

#include <functional>

namespace UiTick {

inline constexpr int kMaxLines = 256;
inline constexpr int kMaxLineLength = 1024;

// Evaluates a text; false when it does not parse or evaluate.
using EvaluateFn = std::function<bool(const juce::String& text)>;

// The lines the tick may run; what was left out is described in *dropped
// (empty when nothing was).
juce::StringArray BoundedExpressions(const juce::StringArray& lines, juce::String* dropped);

// Evaluates every line in order; a line that fails is removed and the next
// one takes its place. Returns the number of lines removed.
int EvaluateExpressions(juce::StringArray& lines, const EvaluateFn& evaluate);

} // namespace UiTick
