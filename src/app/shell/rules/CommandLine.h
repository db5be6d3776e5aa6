#pragma once
// What the application does with a command line: its own at start and that
// of every later start that the running program receives.
#include <juce_core/juce_core.h>

namespace CommandLine {

// The window starts hidden for the show code 1000 or the whole line "hide"
// (compared with case: "HIDE" does not).
inline constexpr int kHiddenShowCode = 1000;
bool StartsHidden(int showCode, const juce::String& commandLine);

// What a command line asks for, tested in this order:
//   - it contains ".settings" (any case): the text after that word and one
//     more character goes to the text control protocol (the profile itself
//     is chosen only at the first start);
//   - without its leading and trailing double quotes it names an existing
//     file that is not a folder (a relative path counts from workingFolder):
//     that file is opened (while "File/Open ..." is enabled);
//   - otherwise the line as given goes to the text control protocol.
struct Action {
    enum class Kind { Text, OpenFile } kind = Kind::Text;
    juce::String text; // the protocol's text, or the file's path
};
Action Classify(const juce::String& commandLine, const juce::File& workingFolder);

// The framework's command line of main's arguments: the arguments joined by
// blanks, each one that holds a blank and is not already quoted in double
// quotes.
juce::String JoinArguments(const juce::StringArray& arguments);

} // namespace CommandLine
