#pragma once
// The G-code texts the program ships: the built-in script of every machine
// script command, the default M-code scripts and the example user-defined
// scripts. Lines end with a line feed ("\n"), texts with one only where the
// text says so; no text holds a carriage return.
//
// Every O-word block of a built-in text uses the label "Korvander"; a text
// that changes the modal state saves it with M70 first and restores it with
// M72 before every end (also before an M2 that ends it early).
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

namespace BuiltInScripts {

// The O-word label of every built-in "if" block.
inline constexpr const char* kLabel = "Korvander";

// The built-in text of a command id; empty for ids without one (submenus,
// the "To Value ..." commands, which run their group's "To ..." text, and
// every command that is no script). The tool change commands 279 .. 534 and
// tool select commands 580 .. 835 have theirs under 278 and 579.
juce::String CommandText(int id);

// The ids that have a built-in text, ascending.
const std::vector<int>& CommandsWithText();

// The texts of the homing and measuring commands (part of CommandText).
juce::String HomeText();
// Whether the homing text homes an axis with this home order and direction
// (the settings homeOrder and homeDir, X .. W): some axis has a place 1 .. 9
// in the order and the direction -1 or +1.
bool HomesAnAxis(const int32_t (&order)[9], const int32_t (&direction)[9]);
// Whether text is the built-in text of the command, line ends aside (the
// stored script file has CR LF); false for a command without one.
bool IsBuiltInText(int id, const juce::String& text);
const char* WorkZMeasureText();
const char* ToolLengthMeasureText();
const char* MeasureCoordinateSystemText();
juce::String MeasureWorkOffsetText();
const char* MeasureCircleCenterText();
const char* MeasureSurfaceText();

// The default text of the script of M code n: M2 .. M6 have one, every other
// number the empty text.
juce::String DefaultMScriptText(int n);

// An example of a user-defined script.
struct Example {
    const char* name; // the title of its header
    const char* text;
};
// "Square", "Rounded Square", "Pocket 1", "Pocket 2", "Pocket Rect".
const std::vector<Example>& UserDefinedExamples();

} // namespace BuiltInScripts
