#pragma once
// "Set/Program Options:Scripts": which scripts the page offers, in nine
// groups, and the file each one lives in. Before a script opens, a file that
// is missing or empty gets the built-in text (a command's) or the default
// text (an M code's), so the user edits a working copy; a file with text is
// never rewritten.
#include "commands/table/CommandEntry.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace ScriptsPageRules {

inline constexpr int kNoScriptId = -1; // the item "---"
inline constexpr int kGroupCount = 9;
inline constexpr int kMCodeGroup = 8;
inline constexpr int kFirstMCode = 2;
inline constexpr int kLastMCode = 9;
inline constexpr int kChoiceWidth = 200;
inline constexpr int kButtonWidth = 180;
inline constexpr int kButtonHeight = 25;
inline constexpr int kButtonLeftOffset = 220;
inline constexpr int kButtonSpaceAbove = -34;

struct Group {
    // The command whose display name heads the group; 0 for the M codes.
    int headingId;
    // A second command joined to the heading with " & " (0: none).
    int secondHeadingId;
    // The item ids: command ids, or the M code numbers.
    std::vector<int> items;
};
const std::vector<Group>& Groups();

// "Scripts/M" + n + ".gcode" in the profile folder.
juce::File MScriptFile(const juce::File& profileFolder, int n);
// "Scripts/" + the command's script file name in the profile folder.
juce::File CommandScriptFile(const juce::File& profileFolder, const CommandEntry& entry);

// Whether a script file must get its text before it opens: nothing there
// as a file (missing, or a folder of that name), or a file of length 0.
bool NeedsText(const juce::File& file);

// The file to open for M code n, after the default text was written where
// needed; none when no file is there afterwards.
juce::File PrepareMScript(const juce::File& profileFolder, int n);
// The same for a command: its built-in text where needed (a command without
// one writes nothing).
juce::File PrepareCommandScript(const juce::File& profileFolder, const CommandEntry& entry);

} // namespace ScriptsPageRules
