/*
 * Reads the text files that describe toolbar buttons and works out which ids each bar offers and
 * shows. ReadFile loads the bytes; ParseText splits each line with SplitTokens and resolves script
 * names through a lookup such as the one LookupIn makes. The resulting definitions go to
 * AllItemIds, DefaultItemSet and InUse, which weigh them together with the built-in ids.
 * Expressions are added to a list given by the caller, and item ids point into it.
 */
#include "app/toolbar/rules/ButtonFile.h"

#include "commands/table/CommandEntry.h"
#include "core/FileRead.h"

#include <algorithm>
#include <unordered_map>

// Expression ids hold positions in this list, so entries must not be removed or reordered while
// buttons use them.
juce::StringArray theToolbarExpressions;

namespace ButtonFile {

ScriptNameLookup LookupIn(const std::vector<std::unique_ptr<CommandEntry>>& entries)
{
    auto names = std::make_shared<std::unordered_map<std::string, int>>();
    // The size is made signed before the subtraction, so an empty table gives -1 and the loop does
    // not run. Id 0 is left out because the lookup returns 0 for an unknown name.
    const int last = std::min<int>(static_cast<int>(entries.size()) - 1, 1204);
    for (int id = 1; id <= last; ++id)
        if (const CommandEntry* entry = entries[static_cast<size_t>(id)].get())
            names->emplace(entry->GetScriptName().toStdString(), entry->id);
    // The function shares ownership of the map, so it works after entries is gone.
    return [names](const juce::String& scriptName) {
        const auto found = names->find(scriptName.toStdString());
        return found != names->end() ? found->second : 0;
    };
}

// Splits at each space outside quotes and keeps the quotes. Two spaces in a row give an empty
// token, so a name, two spaces and pic.png make three tokens, which ParseText reads as a picture
// without a label. There is at least one token, even for an empty line.
juce::StringArray SplitTokens(const juce::String& line)
{
    juce::StringArray tokens;
    juce::String current;
    bool quoted = false;
    for (auto p = line.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        if (c == '"') {
            quoted = !quoted;
            current << juce::String::charToString(c);
        } else if (c == ' ' && !quoted) {
            tokens.add(current);
            current.clear();
        } else {
            current << juce::String::charToString(c);
        }
    }
    tokens.add(current);
    return tokens;
}

juce::String Unquoted(const juce::String& token)
{
    return token.trimCharactersAtStart("\"").trimCharactersAtEnd("\"");
}

ReadResult ParseText(const juce::String& text, const ScriptNameLookup& lookup, juce::StringArray& expressions)
{
    ReadResult result;
    juce::StringArray lines;
    lines.addLines(text);
    for (const juce::String& line : lines) {
        const juce::StringArray tokens = SplitTokens(line);
        const juce::String& first = tokens[0];
        // An indented line has an empty first token, so it is skipped like a blank one.
        if (first.isEmpty() || first.startsWith(";"))
            continue;
        if (static_cast<int>(result.definitions.size()) >= kMaxDefinitions) {
            result.problem = "more than " + juce::String(kMaxDefinitions) + " buttons; the rest is left out";
            break;
        }
        ToolbarItemDef def;
        int labelToken = 1;
        if (first.startsWith("---")) {
            // A separator line carries no id of its own: AllItemIds leaves out id 0, and
            // DefaultItemSet puts a separator bar in its place.
            result.definitions.push_back(def);
            continue;
        }
        if (first.startsWith("expr")) {
            if (tokens.size() < 2)
                continue;
            expressions.add(Unquoted(tokens[1]));
            // Positions count from 1, since the size is taken after the add: the third expression
            // gets kExpression | 3 and sits at index 2.
            def.id = ToolbarItems::kExpression | expressions.size();
            labelToken = 2;
        } else {
            const int command = lookup ? lookup(first) : 0;
            if (command <= 0)
                continue;
            def.id = command | ToolbarItems::kFileCommand;
        }
        if (tokens.size() > labelToken)
            def.text1 = Unquoted(tokens[labelToken]);
        if (tokens.size() > labelToken + 1)
            def.text2 = Unquoted(tokens[labelToken + 1]);
        result.definitions.push_back(def);
    }
    return result;
}

ReadResult ReadFile(const juce::File& file, const ScriptNameLookup& lookup, juce::StringArray& expressions)
{
    // Having no button file is a normal case: the result is empty and no problem is set.
    if (file == juce::File() || !file.existsAsFile())
        return {};
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, kMaxFileBytes, bytes, &failure)) {
        ReadResult result;
        result.problem = FileRead::Describe(failure, kMaxFileBytes);
        return result;
    }
    const juce::String text = juce::String::createStringFromData(bytes.getData(), static_cast<int>(bytes.getSize()));
    return ParseText(text, lookup, expressions);
}

juce::String DefaultLabel(const juce::String& fullName)
{
    // For example, Tools/Probe_down_ gives Probe_down after the trim and then Probe down.
    juce::String label = fullName.fromLastOccurrenceOf("/", false, false);
    label = label.trimCharactersAtEnd(" _.");
    return label.replaceCharacter('_', ' ');
}

const std::vector<int>& BuiltInIds(Bar bar)
{
    // The same ids appear in DefaultItemSet and in the list of BuiltInIcons::Find; a new button
    // with an icon needs all three.
    static const std::vector<int> top = {229, 3, 230, 231, 232, 157, 158, 159, 160, 161, 162, 163, 164, 262, 263, 264};
    static const std::vector<int> left = {882, 895, 897, 898, 946, 939, 932, 941, 978, 1006};
    static const std::vector<int> none;
    switch (bar) {
    case Bar::Top: return top;
    case Bar::Left: return left;
    default: return none;
    }
}

std::vector<int> AllItemIds(Bar bar, const std::vector<ToolbarItemDef>& definitions)
{
    std::vector<int> ids = BuiltInIds(bar);
    ids.insert(ids.end(), {ToolbarItems::kSeparatorBar, ToolbarItems::kSpacer, ToolbarItems::kFlexibleSpacer});
    for (const ToolbarItemDef& def : definitions)
        if (def.id != 0)
            ids.push_back(def.id);
    return ids;
}

std::vector<int> DefaultItemSet(Bar bar, bool builtInButtons, const std::vector<ToolbarItemDef>& definitions)
{
    constexpr int sep = ToolbarItems::kSeparatorBar;
    std::vector<int> ids;
    if (builtInButtons) {
        if (bar == Bar::Top)
            ids = {229, sep, 3, sep, 230, 231, 232, sep, 157, 158, 159, 160, sep, 161, 162, 163, 164, sep, 262, 263, 264};
        else if (bar == Bar::Left)
            ids = {882, 895, 897, 898, sep, 946, 939, 932, 941, 978, sep, 1006};
        // Bottom and Right have no built-in ids, so they get no leading separator.
        if (!ids.empty() && !definitions.empty())
            ids.push_back(sep);
    }
    for (const ToolbarItemDef& def : definitions)
        ids.push_back(def.id != 0 ? def.id : sep);
    return ids;
}

bool InUse(Bar bar, bool builtInButtons, const std::vector<ToolbarItemDef>& definitions)
{
    // A file with nothing but separators counts as in use too.
    if (!definitions.empty())
        return true;
    return builtInButtons && (bar == Bar::Top || bar == Bar::Left);
}

const char* FileName(Bar bar)
{
    switch (bar) {
    case Bar::Top: return "BtnTop.txt";
    case Bar::Left: return "BtnLeft.txt";
    case Bar::Bottom: return "BtnBottom.txt";
    case Bar::Right: return "BtnRight.txt";
    }
    return "";
}

} // namespace ButtonFile
