/*
 * Normalises typed text, decides whether a line runs as a command or as G-code, and keeps the
 * history with the newest entry first. ReturnPressed settles "//" lines itself and hands the rest
 * to Execute, which sends "/" lines to RunCommand and takes others through the port's checks in
 * order. Both paths add to the history after the run has been accepted. Load rebuilds a history
 * from values in StoredForm, appending so that their order is kept.
 */
#include "panels/mdi/rules/MdiRules.h"

namespace MdiRules {

juce::StringArray SplitLines(const juce::String& text)
{
    juce::StringArray lines;
    const juce::String rest = text.trimStart();
    int start = 0;
    const int length = rest.length();
    for (int i = 0; i < length; ++i) {
        const juce::juce_wchar c = rest[i];
        if (c != '\n' && c != '\r')
            continue;
        lines.add(rest.substring(start, i));
        // Skips the second half of "\r\n", so "a\r\nb" gives two lines and no empty one between
        // them.
        if (c == '\r' && i + 1 < length && rest[i + 1] == '\n')
            ++i;
        start = i + 1;
    }
    // The remainder is added even when empty: empty text gives one empty line, and "G0\n" gives
    // "G0" and "".
    lines.add(rest.substring(start));
    return lines;
}

namespace {

bool IsKeptAsTyped(const juce::String& line)
{
    return line.startsWithChar('/') || line.startsWithChar('!') || line.startsWithChar('(');
}

juce::String NormaliseLine(const juce::String& line)
{
    // The first character decides for the whole line, so in "(a) g1" the code after the comment
    // stays in lower case too.
    if (IsKeptAsTyped(line))
        return line;
    juce::String out;
    out.preallocateBytes(static_cast<size_t>(line.length()) * 2);
    int commentDepth = 0, bracketDepth = 0;
    bool restIsComment = false;
    const int length = line.length();
    for (int i = 0; i < length; ++i) {
        juce::juce_wchar c = line[i];
        if (restIsComment) {
            out << juce::String::charToString(c);
            continue;
        }
        if (c == '(') {
            ++commentDepth;
        } else if (c == ')' && commentDepth > 0) {
            --commentDepth;
        } else if (commentDepth == 0) {
            if (c == ';') {
                restIsComment = true;
            } else if (c == '[') {
                ++bracketDepth;
            } else if (c == ']') {
                // Held at 0, because a stray "]" would otherwise make the depth negative and later
                // decimal commas would no longer be converted.
                bracketDepth = juce::jmax(0, bracketDepth - 1);
            } else if (c == ',' && bracketDepth == 0 && i > 0 && i + 1 < length
                       && juce::CharacterFunctions::isDigit(line[i - 1])
                       && juce::CharacterFunctions::isDigit(line[i + 1])) {
                // "x1,5" becomes "X1.5", while "[1,2]" keeps its comma because the bracket depth
                // is 1. The neighbours are read from the typed line, not from the output.
                c = '.';
            } else {
                c = juce::CharacterFunctions::toUpperCase(c);
            }
        }
        out << juce::String::charToString(c);
    }
    return out;
}

} // namespace

juce::String Normalise(const juce::String& text)
{
    juce::StringArray lines = SplitLines(text);
    for (auto& line : lines)
        line = NormaliseLine(line);
    return lines.joinIntoString("\n");
}

void History::Add(const juce::String& text, int commandId)
{
    // Only the text is compared, so the same text with another id is also skipped, and a match
    // keeps its place. A text that stands fourth or later is entered again at the front.
    for (size_t i = 0; i < entries.size() && i < 3; ++i)
        if (entries[i].text == text)
            return;
    entries.insert(entries.begin(), Entry{text, commandId});
    while (entries.size() > static_cast<size_t>(limit))
        entries.pop_back();
}

void History::Append(const juce::String& text, int commandId)
{
    // Compares with the last entry alone and applies no limit; the next Add that inserts trims the
    // list to 50.
    if (!entries.empty() && entries.back().text == text)
        return;
    entries.push_back(Entry{text, commandId});
}

juce::String StoredForm(const Entry& entry)
{
    // "/home" with id 57 is stored as "/home|57"; a G-code line has id 0 and is stored bare.
    return entry.commandId == 0 ? entry.text : entry.text + "|" + juce::String(entry.commandId);
}

namespace {

// The leading decimal integer of a text, 0 without one.
int LeadingInteger(const juce::String& text)
{
    int end = 0;
    while (end < text.length() && juce::CharacterFunctions::isDigit(text[end]))
        ++end;
    return end == 0 ? 0 : text.substring(0, end).getIntValue();
}

void LoadLoggedCommand(const juce::String& value, const DisplayNameOf& displayNameOf, History& history)
{
    juce::StringArray tokens;
    tokens.addTokens(value, "|", "\"");
    if (tokens.size() != 2)
        return;
    // The slashes are dropped just for the comparison with the display name; the entry keeps them,
    // since ReturnPressed recognises a logged command by its "//".
    const juce::String name = tokens[0].trimCharactersAtStart("/");
    const int id = LeadingInteger(tokens[1]);
    juce::String displayName;
    // An id that now belongs to a command of another name is dropped, so a stored line cannot
    // start a different command.
    if (id == 0 || !displayNameOf || !displayNameOf(id, displayName) || displayName != name)
        return;
    history.Append(tokens[0], id);
}

// "/alias|id" as saved for an alias line: the alias with its id. A "|"
// that is not followed by digits alone belongs to the text.
void LoadAliasLine(const juce::String& value, History& history)
{
    const int bar = value.lastIndexOfChar('|');
    const juce::String digits = bar >= 0 ? value.substring(bar + 1) : juce::String();
    // "/home|57" gives "/home" with id 57, while "/a|b" and "/a|0" are kept whole with id 0.
    if (bar > 0 && digits.isNotEmpty() && digits.containsOnly("0123456789") && LeadingInteger(digits) != 0) {
        history.Append(value.substring(0, bar), LeadingInteger(digits));
        return;
    }
    history.Append(value);
}

} // namespace

History Load(const juce::StringArray& values, const DisplayNameOf& displayNameOf)
{
    History history;
    for (const juce::String& value : values) {
        if (value.isEmpty())
            continue;
        // Tested before the single slash, which would match these values as well.
        if (value.startsWith("//"))
            LoadLoggedCommand(value, displayNameOf, history);
        else if (value.startsWithChar('/'))
            LoadAliasLine(value, history);
        else
            history.Append(value);
    }
    return history;
}

Size PopupSize(int mdiWidth, int entries)
{
    // One row more than the entries, between 4 and 20: none gives 4 rows and a height of 88, ten
    // give 242, and nineteen or more give 440.
    const int rows = juce::jmin(juce::jmax(entries, 3) + 1, 20);
    return {juce::jmax(mdiWidth - 20, 250), rows * 22};
}

namespace {

Outcome RunCommand(const juce::String& text, int id, Port& port, History& history)
{
    if (!port.HasCommand(id))
        return Outcome::Nothing;
    // A disabled command ends here without an alert and without a history entry.
    if (!port.RefreshAndIsEnabled(id))
        return Outcome::Nothing;
    port.ExecuteCommand(id);
    history.Add(text, id);
    return Outcome::RanCommand;
}

Outcome Refuse(Port& port, const juce::String& title, const juce::String& message, bool translateMessage = true)
{
    port.Alert(port.Translate(title), translateMessage ? port.Translate(message) : message);
    return Outcome::Refused;
}

} // namespace

Outcome Execute(const juce::String& text, Port& port, History& history)
{
    if (text.startsWithChar('/'))
        return RunCommand(text, port.FindAliasCommand(text), port, history);
    if (!port.IsConnected())
        return Refuse(port, "Error", "Controller is not connected!");
    if (!port.IsFirmwareAccepted())
        return Refuse(port, "Error", "Firmware version is not correct!");
    if (!port.CanRunCode())
        return Refuse(port, "Machine is running!", "Can not execute MDI if machine is running.");
    const juce::String error = port.CheckGCode(text);
    if (error.isNotEmpty())
        return Refuse(port, "Error in G-Code", error, false);
    // The run can still be refused after CanRunCode agreed, so the same alert is shown and the
    // line stays out of the history.
    if (!port.RunCode(text))
        return Refuse(port, "Machine is running!", "Can not execute MDI if machine is running.");
    history.Add(text, 0);
    return Outcome::Ran;
}

Outcome ReturnPressed(const juce::String& text, const Entry& picked, Port& port, History& history)
{
    if (text.isEmpty())
        return Outcome::Nothing;
    if (text.startsWith("//")) {
        // Editing a picked line breaks the match, and Return then does nothing. Execute would take
        // the line for an alias, as it also begins with "/".
        if (picked.text.isEmpty() || picked.commandId == 0 || picked.text != text)
            return Outcome::Nothing;
        return RunCommand(text, picked.commandId, port, history);
    }
    return Execute(text, port, history);
}

} // namespace MdiRules
