/*
 * Turns a profile's state file into a page description, with at most one row per line.
 * ReadStateFile loads and decodes the bytes, ParseStateFile repairs the text and walks its lines,
 * and the number of tokens in a line decides whether ReadPair or ReadValueRow takes it. Lines of
 * another shape or with unknown words are dropped in silence; an unreadable file and rows over the
 * limit are reported in problem.
 */
#include "panels/state/rules/StateFile.h"

#include "core/FileRead.h"

#include <climits>
#include <string>

namespace PanelRules {

juce::String StateFileName(int n)
{
    return "State" + juce::String(n) + ".txt";
}

// Quotes stay in the tokens and only stop spaces from splitting: param 100 3 "Tool no" gives four
// tokens, the last still quoted. Two spaces in a row give an empty token, which shifts the later
// ones, and an unclosed quote runs to the end of the line.
juce::StringArray TokeniseStateLine(const juce::String& line)
{
    juce::StringArray tokens;
    if (line.isEmpty())
        return tokens;
    juce::String token;
    bool quoted = false;
    for (auto p = line.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        if (c == '"')
            quoted = !quoted;
        if (c == ' ' && !quoted) {
            tokens.add(token);
            token.clear();
            continue;
        }
        token += juce::String::charToString(c);
    }
    tokens.add(token);
    return tokens;
}

juce::String Unquoted(const juce::String& token)
{
    juce::String text = token;
    while (text.startsWithChar('"'))
        text = text.substring(1);
    while (text.endsWithChar('"'))
        text = text.dropLastCharacters(1);
    return text;
}

// Reads the leading digits and ignores the rest: "12x" gives 12 and "abc" gives 0.
int ReadStateInteger(const juce::String& text)
{
    auto p = text.getCharPointer();
    while (*p == ' ' || *p == '\t')
        ++p;
    bool negative = false;
    if (*p == '-' || *p == '+') {
        negative = *p == '-';
        ++p;
    }
    long long value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        // value is at most 2147483648 before this step, so the product cannot overflow a long
        // long. That limit, one above INT_MAX, lets -2147483648 come out exact.
        value = value * 10 + static_cast<int>(*p - '0');
        if (value > static_cast<long long>(INT_MAX) + 1)
            value = static_cast<long long>(INT_MAX) + 1; // stays beyond every valid number
    }
    if (negative)
        value = -value;
    return static_cast<int>(juce::jlimit<long long>(INT_MIN, INT_MAX, value));
}

int ReadStateFormat(const juce::String& token)
{
    if (token == "B")
        return -1;
    if (token == "T")
        return -2;
    return ReadStateInteger(token);
}

namespace {

StateRowLine LineOf(StateRowKind kind)
{
    StateRowLine row;
    row.kind = kind;
    return row;
}

void ReadPair(const juce::StringArray& t, StatePage& page)
{
    if (t[0] == "name") {
        page.title = Unquoted(t[1]);
    } else if (t[0] == "panel") {
        if (t[1] == "gcodes")
            page.rows.push_back(LineOf(StateRowKind::GCodes));
        else if (t[1] == "mcodes")
            page.rows.push_back(LineOf(StateRowKind::MCodes));
        else if (t[1] == "othercodes")
            page.rows.push_back(LineOf(StateRowKind::OtherCodes));
    } else if (t[0] == "label") {
        StateRowLine row = LineOf(StateRowKind::Label);
        row.caption = Unquoted(t[1]);
        page.rows.push_back(row);
    }
}

void ReadValueRow(const juce::StringArray& t, StatePage& page)
{
    StateRowLine row;
    if (t[0] == "named") {
        row.kind = StateRowKind::Named;
        row.operand = t[1];
    } else if (t[0] == "param") {
        row.kind = StateRowKind::Param;
        row.paramIndex = ReadStateInteger(t[1]);
    } else if (t[0] == "expr") {
        row.kind = StateRowKind::Expr;
        // Unlike the operand of named, which is kept as written, this one loses its quotes: an
        // expression with spaces needs them to stay one token.
        row.operand = Unquoted(t[1]);
    } else {
        return;
    }
    row.formatCode = ReadStateFormat(t[2]);
    row.caption = Unquoted(t[3]);
    page.rows.push_back(row);
}

// Whether a line would give a row (comments and empty lines do not; a line
// of another shape may not either, but the count is only for a message).
bool StartsARow(const juce::String& line)
{
    return line.isNotEmpty() && !line.startsWithChar(';');
}

} // namespace

juce::String ValidUtf8Text(const juce::String& text)
{
    // Raw bytes only, checked here: the string's own character walks (and
    // its validity test) let a broken sequence run past the end.
    const char* bytes = text.toRawUTF8();
    const size_t size = text.getNumBytesAsUTF8();
    std::string valid;
    valid.reserve(size);
    for (size_t i = 0; i < size;) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        const size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        // The length test comes first, so no byte past the end is read. A lone E9 before a space
        // announces three bytes and fails; just that one byte is replaced and the space is kept.
        bool ok = length > 0 && i + length <= size;
        for (size_t k = 1; ok && k < length; ++k)
            ok = (static_cast<unsigned char>(bytes[i + k]) & 0xC0) == 0x80;
        if (ok) {
            valid.append(bytes + i, length);
            i += length;
        } else {
            valid.append("\xEF\xBF\xBD"); // U+FFFD for the broken byte
            ++i;
        }
    }
    return juce::String::fromUTF8(valid.data(), static_cast<int>(valid.size()));
}

StatePage ParseStateFile(const juce::String& rawText, const juce::String& fileName)
{
    const juce::String text = ValidUtf8Text(rawText);
    StatePage page;
    page.title = fileName;
    // Lines end at LF, CR, CR LF or a NUL (the string ends at a NUL anyway).
    juce::StringArray lines;
    // CR LF is joined first; otherwise it would turn into two line ends.
    lines.addTokens(text.replace("\r\n", "\n").replaceCharacter('\r', '\n'), "\n", "");
    for (const juce::String& line : lines) {
        if (line.startsWithChar(';'))
            continue;
        // Past the limit lines are only counted, so a name line this far down no longer sets the
        // title.
        if (page.rows.size() >= kMaxStateRows) {
            page.rowsLeftOut += StartsARow(line) ? 1 : 0;
            continue;
        }
        if (line.startsWith("---")) {
            page.rows.push_back(LineOf(StateRowKind::Spacer));
            continue;
        }
        // Three tokens match neither reader, and tokens after the fourth are ignored, so a caption
        // with spaces has to be quoted.
        const juce::StringArray tokens = TokeniseStateLine(line);
        if (tokens.size() == 2)
            ReadPair(tokens, page);
        else if (tokens.size() >= 4)
            ReadValueRow(tokens, page);
    }
    return page;
}

StateFileRead ReadStateFile(const juce::File& file)
{
    StateFileRead read;
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    // The page has no rows in this case, so RebuildTabs logs the problem and makes no tab for it.
    if (!FileRead::ReadAll(file, kMaxStateFileBytes, bytes, &failure)) {
        read.page.title = file.getFileName();
        read.problem = FileRead::Describe(failure, kMaxStateFileBytes) + "; its page is left out";
        return read;
    }
    // Decoded as the framework reads a text file (a byte-order mark chooses
    // UTF-16 or UTF-8).
    juce::MemoryInputStream in(bytes, false);
    read.page = ParseStateFile(in.readEntireStreamAsString(), file.getFileName());
    if (read.page.rowsLeftOut > 0)
        read.problem = "only the first " + juce::String(static_cast<int>(kMaxStateRows)) + " rows are shown; "
                       + juce::String(read.page.rowsLeftOut) + " more are left out";
    return read;
}

} // namespace PanelRules
