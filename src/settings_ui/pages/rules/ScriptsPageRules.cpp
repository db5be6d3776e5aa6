/*
 * Lists the command groups the scripts page offers and prepares a script file for opening. Both
 * Prepare functions build the path in the profile's scripts folder, write the built-in text when
 * the file is missing or empty, and return the file only if it exists afterwards. An empty
 * juce::File therefore tells the caller that there is nothing to open.
 */
#include "settings_ui/pages/rules/ScriptsPageRules.h"

#include "commands/scripts/BuiltInScripts.h"
#include "commands/scripts/ScriptFiles.h"

namespace ScriptsPageRules {

namespace {

// first .. last, both included.
void AddRange(std::vector<int>& ids, int first, int last)
{
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
}

// Expands the pairs in the order given, so {882, 883}, {886, 902} yields 19 ids and leaves out 884
// and 885.
std::vector<int> Ids(std::initializer_list<std::pair<int, int>> ranges)
{
    std::vector<int> ids;
    for (const auto& range : ranges)
        AddRange(ids, range.first, range.second);
    return ids;
}

// Looks at the disk again after the write attempt, so a failed write shows up as an empty File.
juce::File Existing(const juce::File& file)
{
    return file.existsAsFile() ? file : juce::File();
}

} // namespace

// Built once and returned by reference. A single command is written as a pair with equal ends,
// such as {278, 278}, because both ends are included.
const std::vector<Group>& Groups()
{
    // The "To Value" commands, the Axis To Zero submenus themselves, Camera
    // To Selected Line XY and Reset THC are not offered.
    static const std::vector<Group> groups = {
        {276, 0, Ids({{278, 278}, {579, 579}})},
        {881, 0, Ids({{882, 883}, {886, 902}})},
        {904, 0, Ids({{905, 906}, {909, 923}})},
        {925, 0, Ids({{926, 927}, {930, 944}})},
        {945, 0, Ids({{946, 947}, {950, 960}})},
        {961, 0, Ids({{962, 963}, {966, 978}})},
        {979, 0, Ids({{982, 992}, {995, 1005}})},
        {1006, 1007, Ids({{1006, 1006}, {1008, 1011}})},
        {0, 0, Ids({{kFirstMCode, kLastMCode}})},
    };
    return groups;
}

juce::File MScriptFile(const juce::File& profileFolder, int n)
{
    // For n = 3 the name is "M3.gcode".
    return ScriptFiles::ScriptsFolder(profileFolder).getChildFile("M" + juce::String(n) + ".gcode");
}

juce::File CommandScriptFile(const juce::File& profileFolder, const CommandEntry& entry)
{
    return ScriptFiles::ScriptsFolder(profileFolder).getChildFile(ScriptFiles::ScriptFileName(entry));
}

bool NeedsText(const juce::File& file)
{
    // A file of zero length counts as missing text, while one with any content is left as the user
    // wrote it.
    return !file.existsAsFile() || file.getSize() == 0;
}

juce::File PrepareMScript(const juce::File& profileFolder, int n)
{
    const juce::File file = MScriptFile(profileFolder, n);
    if (NeedsText(file))
        ScriptFiles::WriteTextFileIfMissing(file, BuiltInScripts::DefaultMScriptText(n), true);
    return Existing(file);
}

juce::File PrepareCommandScript(const juce::File& profileFolder, const CommandEntry& entry)
{
    const juce::File file = CommandScriptFile(profileFolder, entry);
    if (NeedsText(file)) {
        const juce::String text = BuiltInScripts::CommandText(entry.id);
        // Some commands may have no built-in text; nothing is written then, so a missing file
        // gives an empty File, while an existing empty one is still returned.
        if (text.isNotEmpty())
            ScriptFiles::WriteTextFileIfMissing(file, text, true);
    }
    return Existing(file);
}

} // namespace ScriptsPageRules
