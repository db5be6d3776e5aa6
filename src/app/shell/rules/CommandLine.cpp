/*
 * Turns a command line into a decision, without carrying it out. JoinArguments builds the single
 * line from main's arguments; StartsHidden and Classify read such a line, and Classify looks at
 * the disk to tell a file from protocol text.
 */
#include "app/shell/rules/CommandLine.h"

namespace CommandLine {

bool StartsHidden(int showCode, const juce::String& commandLine)
{
    return showCode == kHiddenShowCode || commandLine == "hide";
}

Action Classify(const juce::String& commandLine, const juce::File& workingFolder)
{
    Action action;
    const int at = commandLine.indexOfIgnoreCase(".settings");
    if (at >= 0) {
        // Skips the nine characters of ".settings" and one separator: in "x.settings run" the word
        // is at 1, so the text starts at 11 and is "run".
        action.text = commandLine.substring(at + 10);
        return action;
    }
    const juce::String path = commandLine.trimCharactersAtStart("\"").trimCharactersAtEnd("\"");
    const bool absolute = juce::File::isAbsolutePath(path);
    // A relative path without a working folder is not looked up and falls through to plain text.
    if (path.isNotEmpty() && (absolute || workingFolder != juce::File())) {
        const juce::File file = absolute ? juce::File(path) : workingFolder.getChildFile(path);
        if (file.existsAsFile()) {
            action.kind = Action::Kind::OpenFile;
            action.text = file.getFullPathName();
            return action;
        }
    }
    action.text = commandLine;
    return action;
}

juce::String JoinArguments(const juce::StringArray& arguments)
{
    juce::String line;
    for (const juce::String& argument : arguments) {
        const bool quote = argument.containsChar(' ') && !argument.isQuotedString();
        line << (quote ? argument.quoted('"') : argument) << " ";
    }
    return line.trim();
}

} // namespace CommandLine
