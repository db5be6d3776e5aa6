/*
 * Turns one line of the text protocol into a request and its argument. ParseTextLine first drops
 * profile options, then looks the whole line up in a table, and only then tries the prefix
 * keywords. The argument of a prefix keyword loses its outer quotes and is taken further by
 * GCodeArgumentToProgram or ParseParamArgument. LineExpectsReply goes through the same parsing, so
 * a client's idea of which lines are answered follows the parser. The number readers at the end
 * never fail: text without a number reads as 0.
 */
#include "commands/text/TextLine.h"

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_map>

#include <locale.h>

namespace {

struct KeywordEntry {
    TextKeyword keyword;
    int index;
};

using KeywordTable = std::unordered_map<std::string, KeywordEntry>;

// Adds stem plus number for first to last, both included, with indices counting up from
// indexOfFirst. "input", 1, 8, 0 maps "input1" to bit 0 and "input8" to bit 7.
void AddNumbered(KeywordTable& table, const std::string& stem, TextKeyword keyword, int first, int last,
                 int indexOfFirst)
{
    for (int n = first; n <= last; ++n)
        table[stem + std::to_string(n)] = {keyword, indexOfFirst + n - first};
}

const KeywordTable& WholeLineKeywords()
{
    // Built once, at the first call; C++ makes this initialisation safe when several threads
    // arrive together. The table is only read afterwards and needs no lock.
    static const KeywordTable table = [] {
        KeywordTable t;
        t["estop"] = {TextKeyword::EStop, 0};
        t["estop off"] = {TextKeyword::EStopOff, 0};
        t["start"] = {TextKeyword::Start, 0};
        t["stop"] = {TextKeyword::Stop, 0};
        t["pause"] = {TextKeyword::Pause, 0};
        t["isestop"] = {TextKeyword::IsEStop, 0};
        t["ispause"] = {TextKeyword::IsPause, 0};
        t["close"] = {TextKeyword::Close, 0};
        t["exit"] = {TextKeyword::Exit, 0};
        t["show"] = {TextKeyword::Show, 0};
        t["hide"] = {TextKeyword::Hide, 0};
        t["posmachine"] = {TextKeyword::PosMachine, 0};
        t["pos"] = {TextKeyword::Pos, 0};
        // The position of a letter is its axis index, so the order matters: "posx" gives axis 0
        // and "posw" axis 8.
        const char* const axes = "xyzabcuvw";
        for (int axis = 0; axis < 9; ++axis) {
            t[std::string("posmachine") + axes[axis]] = {TextKeyword::PosMachineAxis, axis};
            t[std::string("pos") + axes[axis]] = {TextKeyword::PosAxis, axis};
        }
        t["speed"] = {TextKeyword::Speed, 0};
        t["accel"] = {TextKeyword::Accel, 0};
        t["spindle"] = {TextKeyword::Spindle, 0};
        t["input"] = {TextKeyword::Input, 0};
        AddNumbered(t, "input", TextKeyword::InputBit, 1, 8, 0);
        t["jog"] = {TextKeyword::Jog, 0};
        AddNumbered(t, "jog", TextKeyword::JogBit, 1, 8, 0);
        // These continue after "jog8", which is bit 7. "joga2" comes before "joga1" because the
        // index is the bit number.
        t["joga2"] = {TextKeyword::JogBit, 8};
        t["joga1"] = {TextKeyword::JogBit, 9};
        t["jogs"] = {TextKeyword::JogBit, 10};
        t["jogpot"] = {TextKeyword::JogPot, 0};
        t["limit"] = {TextKeyword::Limit, 0};
        AddNumbered(t, "limit", TextKeyword::LimitBit, 1, 9, 0);
        t["output"] = {TextKeyword::Output, 0};
        AddNumbered(t, "output", TextKeyword::OutputBit, 1, 8, 0);
        // Unlike the bit keywords, aux keeps its own number: "aux1" has index 1, not 0.
        AddNumbered(t, "aux", TextKeyword::Aux, 1, 4, 1);
        t["buffer"] = {TextKeyword::Buffer, 0};
        t["bufferpercent"] = {TextKeyword::BufferPercent, 0};
        t["linecount"] = {TextKeyword::LineCount, 0};
        t["line"] = {TextKeyword::Line, 0};
        t["ui"] = {TextKeyword::Ui, 0};
        return t;
    }();
    return table;
}

struct PrefixKeyword {
    const char* prefix;
    TextKeyword keyword;
};

// Each prefix includes its blank, so a bare "open" or "mdi" matches nothing. "ui" is in both
// tables: alone it is found as a whole line, with a filter text it is found here.
constexpr PrefixKeyword kPrefixKeywords[] = {
    {"open ", TextKeyword::Open},
    {"gcode ", TextKeyword::GCode},
    {"mdi ", TextKeyword::Mdi},
    {"param ", TextKeyword::Param},
    {"ui ", TextKeyword::Ui},
};

// The white space of the "C" locale, spelled out so that the process's locale cannot change how a
// number is read.
bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

size_t SkipSpaces(const std::string& text, size_t i)
{
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    return i;
}

} // namespace

bool IsProfileOptionOrEmpty(const juce::String& line)
{
    return line.isEmpty() || line.startsWithChar('/') || line.startsWithChar('-')
           || line.startsWithIgnoreCase("profile");
}

TextRequest ParseTextLine(const juce::String& line)
{
    TextRequest request;
    if (IsProfileOptionOrEmpty(line))
        return request;
    const std::string text = line.toStdString();
    const KeywordTable& table = WholeLineKeywords();
    // Whole lines go first and must match exactly: "posx" is found, while "POSX" or "posx " falls
    // through and stays None.
    if (const auto found = table.find(text); found != table.end()) {
        request.keyword = found->second.keyword;
        request.index = found->second.index;
        return request;
    }
    for (const PrefixKeyword& prefix : kPrefixKeywords) {
        if (line.startsWith(prefix.prefix)) {
            request.keyword = prefix.keyword;
            // Cuts off the prefix with its one blank, so further blanks stay in the argument. A
            // line of open "a b.nc" gives a b.nc.
            request.argument = StripArgumentQuotes(line.substring(static_cast<int>(std::strlen(prefix.prefix))));
            return request;
        }
    }
    return request;
}

bool IsActionKeyword(TextKeyword keyword)
{
    switch (keyword) {
    case TextKeyword::EStop: case TextKeyword::EStopOff: case TextKeyword::Start: case TextKeyword::Stop:
    case TextKeyword::Pause: case TextKeyword::Open: case TextKeyword::GCode: case TextKeyword::Close:
    case TextKeyword::Exit: case TextKeyword::Show: case TextKeyword::Hide: case TextKeyword::Mdi:
        return true;
    default:
        return false;
    }
}

bool IsQueryKeyword(TextKeyword keyword)
{
    // Defined by exclusion: a keyword added to the enum counts as a query, and so as answered,
    // until IsActionKeyword lists it.
    return keyword != TextKeyword::None && keyword != TextKeyword::Param && !IsActionKeyword(keyword);
}

bool LineExpectsReply(const juce::String& line)
{
    const TextRequest request = ParseTextLine(line);
    // Only the read form is answered: "param 100" expects a reply, "param 100=5" and an invalid
    // "param =5" do not.
    if (request.keyword == TextKeyword::Param)
        return ParseParamArgument(request.argument).form == ParamArgument::Form::Read;
    return IsQueryKeyword(request.keyword);
}

juce::String StripArgumentQuotes(const juce::String& argument)
{
    int start = 0;
    int end = argument.length();
    while (start < end && argument[start] == '"')
        ++start;
    // The test against start keeps the two ends from crossing: an argument of quotes only ends
    // with start equal to end and gives an empty text.
    while (end > start && argument[end - 1] == '"')
        --end;
    return argument.substring(start, end);
}

juce::String GCodeArgumentToProgram(const juce::String& argument)
{
    juce::String program;
    for (auto p = argument.getCharPointer(); !p.isEmpty(); ++p) {
        const juce::juce_wchar c = *p;
        // Replaced one for one, so the length stays the same and "G0|" ends in a line break. A
        // backslash can therefore never reach the program as itself.
        program += (c == '|' || c == '\\') ? juce::juce_wchar('\n') : c;
    }
    return program;
}

ParamArgument ParseParamArgument(const juce::String& argument)
{
    ParamArgument result;
    juce::StringArray tokens;
    int start = 0;
    // Adds the rest after the last '=' even when it is empty, so there is at least one token and
    // tokens[0] exists. "a=" gives "a" and "", which is a write.
    for (;;) {
        const int equals = argument.indexOfChar(start, '=');
        if (equals < 0) {
            tokens.add(argument.substring(start));
            break;
        }
        tokens.add(argument.substring(start, equals));
        start = equals + 1;
    }
    result.name = tokens[0].trim();
    // Leaves the form Invalid, as for "=5" (empty name) or "a=1=2" (three tokens).
    if (result.name.isEmpty() || tokens.size() > 2)
        return result;
    // Only the start of the name counts: "100abc" gives 100, while "_abc" gives 0, which marks it
    // as a name and not a number.
    result.index = LeadingInteger(result.name);
    if (tokens.size() == 1) {
        result.form = ParamArgument::Form::Read;
    } else {
        result.form = ParamArgument::Form::Write;
        // A value without a number, as in "a=", writes 0.
        result.value = LeadingReal(tokens[1]);
    }
    return result;
}

long long LeadingInteger(const juce::String& text)
{
    const std::string s = text.toStdString();
    size_t i = SkipSpaces(s, 0);
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-'))
        negative = s[i++] == '-';
    long long value = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i) {
        const int digit = s[i] - '0';
        // Tested before multiplying, because signed overflow is undefined. With 922337203685477580
        // read so far, a further 7 still fits and gives LLONG_MAX, while an 8 returns the limit
        // for the sign.
        if (value > (LLONG_MAX - digit) / 10)
            return negative ? LLONG_MIN : LLONG_MAX;
        value = value * 10 + digit;
    }
    // The negation cannot overflow, since value lies between 0 and LLONG_MAX.
    return negative ? -value : value;
}

double LeadingReal(const juce::String& text)
{
    // The C library's own reading, in the "C" locale whatever the process's.
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    const std::string s = text.toStdString();
    // If the locale could not be created, every text reads as 0 for the rest of the run, as the
    // static is set only once.
    if (cLocale == static_cast<locale_t>(nullptr))
        return 0.0;
    // With '.' as the decimal point, "1.5" gives 1.5 and "1,5" stops at the comma and gives 1.
    return ::strtod_l(s.c_str(), nullptr, cLocale);
}
