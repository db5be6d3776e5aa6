// The line reader: one program line into the parsed line. Items, codes,
// words, assignments, parameter names, script lines and plain numbers.
#include "interpreter/reader/LineReader.h"

#include "core/NumberText.h"
#include "interpreter/reader/CodeDefs.h"
#include "interpreter/Interp.h"
#include "interpreter/reader/ReaderInternal.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <string>

namespace Interpreter {

using namespace reader;

namespace {

constexpr int kMSlotProgramControl = kMSlotFirst + 2; // M group 2: M0 M1 M2 M30 M98 M99
constexpr int kGSlotMacroCall = 20;                   // G group 20: G65
constexpr int kStoredG65 = 650;
constexpr int kUserMGroup = 9;
constexpr const char* kSameLineConflict = "Commands '%s' and '%s' can not be used in same line";

// Trace names of the address words' readers, by letter.
const char* WordReaderName(char upper)
{
    static const char* const kNames[26] = {
        "Interpreter::LineReaderCls::ReadA", "Interpreter::LineReaderCls::ReadB",
        "Interpreter::LineReaderCls::ReadC", "Interpreter::LineReaderCls::ReadD",
        "Interpreter::LineReaderCls::ReadE", "Interpreter::LineReaderCls::ReadF",
        "Interpreter::LineReaderCls::ReadG", "Interpreter::LineReaderCls::ReadH",
        "Interpreter::LineReaderCls::ReadI", "Interpreter::LineReaderCls::ReadJ",
        "Interpreter::LineReaderCls::ReadK", "Interpreter::LineReaderCls::ReadL",
        "Interpreter::LineReaderCls::ReadM", "Interpreter::LineReaderCls::ReadN",
        "Interpreter::LineReaderCls::ReadO", "Interpreter::LineReaderCls::ReadP",
        "Interpreter::LineReaderCls::ReadQ", "Interpreter::LineReaderCls::ReadR",
        "Interpreter::LineReaderCls::ReadS", "Interpreter::LineReaderCls::ReadT",
        "Interpreter::LineReaderCls::ReadU", "Interpreter::LineReaderCls::ReadV",
        "Interpreter::LineReaderCls::ReadW", "Interpreter::LineReaderCls::ReadX",
        "Interpreter::LineReaderCls::ReadY", "Interpreter::LineReaderCls::ReadZ",
    };
    if (upper == '@')
        return kReadPolarDist;
    if (upper == '^')
        return kReadPolarAngle;
    if (upper >= 'A' && upper <= 'Z')
        return kNames[upper - 'A'];
    return kReadLine;
}

bool IsAddressLetter(char upper)
{
    switch (upper) {
    case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'H': case 'I': case 'J':
    case 'K': case 'L': case 'P': case 'Q': case 'R': case 'S': case 'T': case 'U': case 'V':
    case 'W': case 'X': case 'Y': case 'Z': case '@': case '^':
        return true;
    default:
        return false;
    }
}

// A stored G code (number times 10) as the messages write it: "G%d" for a
// whole number, "G%.1f" otherwise. Works for any double, so that codes out
// of range are named without an integer conversion.
struct GCodeText {
    explicit GCodeText(double stored)
    {
        char number[64];
        if (std::fmod(stored, 10.0) == 0.0)
            FormatFixed(number, sizeof number, stored / 10.0, 0);
        else
            FormatFixed(number, sizeof number, stored / 10.0, 1);
        std::snprintf(text, sizeof text, "G%s", number);
    }
    char text[72];
};

struct MCodeText {
    explicit MCodeText(int number) { std::snprintf(text, sizeof text, "M%d", number); }
    char text[16];
};

// The digits of a number for a message: quoted, a long run cut short.
std::string QuotedNumberText(const char* first, const char* last)
{
    constexpr std::ptrdiff_t kShown = 24;
    std::string text = "'";
    text.append(first, static_cast<std::size_t>(std::min(last - first, kShown)));
    if (last - first > kShown)
        text += "...";
    return text + "'";
}

// A value that is not within 0.0001 of a whole number, for a message.
std::string NotWholeText(double value)
{
    char number[64];
    SPrintNumber(number, value);
    return std::string("'") + number + "' (a whole number is needed)";
}

// A character of a parameter name that is kept as it is: not the end of the
// line and none of the characters that close, nest, refer or give a precision.
bool IsPlainNameCharacter(char c)
{
    return c != '\0' && c != '>' && c != '<' && c != '#' && c != ',';
}

// Powers of ten that are exact doubles.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,  1e8,  1e9,  1e10, 1e11,
                                        1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

} // namespace

// ---------------------------------------------------------------------------
// Helpers

namespace reader {

std::string QuotedTextAt(const char* text, int pos)
{
    // A line fills its buffer without an end mark when it is that long.
    const char* at = text + pos;
    const char* const limit = at + std::min(kTextCapacity, kLineTextSize - pos);
    const char* end = at;
    while (end < limit && *end != '\0' && !IsSpace(*end))
        ++end;
    if (end == at)
        return "at the end of the line";
    return QuotedNumberText(at, end);
}

void BoundedText::Append(char c)
{
    if (length >= capacity)
        return;
    data[length++] = c;
    data[length] = '\0';
}

void BoundedText::Append(const char* text, int count)
{
    const int kept = std::min(count, capacity - length);
    if (kept <= 0)
        return;
    std::memcpy(data + length, text, static_cast<std::size_t>(kept));
    length += kept;
    data[length] = '\0';
}

int FormatFixed(char* out, int size, double value, int decimals)
{
    if (size <= 0)
        return 0;
    if (decimals < 0)
        decimals = 0;
    if (decimals > kMaxPrintedDecimals)
        decimals = kMaxPrintedDecimals;
    const char* text = nullptr;
    if (std::isnan(value))
        text = "nan";
    else if (std::isinf(value))
        text = value > 0 ? "inf" : "-inf";
    if (text != nullptr) {
        std::snprintf(out, static_cast<std::size_t>(size), "%s", text);
        return static_cast<int>(std::strlen(out));
    }
    // Room for 309 integer digits, a sign, the point and the decimals.
    char buffer[420];
    const std::to_chars_result result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    int length = result.ec == std::errc() ? static_cast<int>(result.ptr - buffer) : 0;
    if (length > size - 1)
        length = size - 1;
    std::memcpy(out, buffer, static_cast<std::size_t>(length));
    out[length] = '\0';
    return length;
}

int FormatRounded(char* out, int size, double value)
{
    return FormatFixed(out, size, std::round(value), 0);
}

void AppendParameterValue(BoundedText& text, double value, int precision)
{
    if (!std::isfinite(value))
        return;
    char number[kNumberTextSize];
    const int count = precision <= 0 ? FormatRounded(number, sizeof number, value)
                                     : FormatFixed(number, sizeof number, value, precision);
    text.Append(number, count);
}

} // namespace reader

int LineReaderCls::Fail(const char* function, const char* format, ...)
{
    char message[kErrorTextSize];
    va_list args;
    va_start(args, format);
    if (std::vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    va_end(args);
    return interp->error.LogError(1, function, true, "%s", message);
}

int LineReaderCls::FailUnexpectedCurrent(const char* function)
{
    return Fail(function, "Unexpected character '%s'", CharText(Current()).text);
}

int LineReaderCls::PassOn(int code, const char* function)
{
    return interp->error.LogError(code, function, false, nullptr);
}

int LineReaderCls::ShowPendingDialog()
{
    if (interp->runtime.dialogRecord == nullptr)
        return 0;
    return RunGCodeDialog();
}

// ---------------------------------------------------------------------------
// The line

int LineReaderCls::ReadLine(const char* lineText, bool fromScript)
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    line.Reset();
    line.fromScript = fromScript ? 1 : 0;
    line.text = lineText;
    line.pos = 0;
    nesting = 0;
    if (lineText == nullptr)
        return 0;

    while (line.pos < kLineTextSize) {
        const char c = lineText[line.pos];
        const unsigned char byte = static_cast<unsigned char>(c);
        if (c == '\0')
            return 0;
        if (IsSpace(c)) {
            ++line.pos;
            continue;
        }
        if (byte < 0x20 || byte > 0x7D)
            return Fail(kReadLine, "Invalid character");
        if (!fromScript) {
            if (runtime.readerState == 2) {
                if (const int result = ReadScriptBody())
                    return PassOn(result, kReadLine);
                continue;
            }
            if (runtime.readerState > 2)
                return Fail(kReadLine, "Unexpected");
        }
        if (c == '%' && line.itemCount == 0) {
            if (const int result = ReadPercent())
                return PassOn(result, kReadLine);
            return 0;
        }
        if (!fromScript)
            runtime.readerState = 1;
        const char upper = ToUpper(c);
        if (upper == 'O' && line.itemCount == 0) {
            if (fromScript)
                return Fail(kReadLine, "O-word inside script is not allowed");
            if (const int shown = ShowPendingDialog())
                return shown;
            if (const int result = ReadO())
                return PassOn(result, kReadLine);
            continue;
        }
        // An O-word keyword without its "O100" (a bare "endsub") is refused
        // even while lines are skipped: passed over, it would leave the
        // sub or block it should close open until the end of the text.
        if (line.itemCount == 0 && MayBeginOWordKeyword(c)) {
            if (OWordKeywordAt() != nullptr)
                return PassOn(FailMissingONumber(kReadLine), kReadLine);
        }
        // While execution skips to an O-word, nothing else of a line matters.
        if (!runtime.skipName.IsEmpty())
            return 0;
        if (line.oWordType != 0) {
            if (c != '(' && c != ';' && c != '/')
                return Fail(kReadLine, "Only comment allowed after O-word");
            if (const int result = ReadComment(false))
                return PassOn(result, kReadLine);
            continue;
        }
        if (upper == 'N' && line.itemCount == 0) {
            ++line.pos;
            int number = 0;
            if (const int result = ReadIntegerValue(number))
                return PassOn(PassOn(result, kReadN), kReadLine);
            line.N = {1, number};
            ++line.itemCount;
            continue;
        }
        if (c == '(') {
            if (const int result = ReadComment(true))
                return PassOn(result, kReadLine);
            continue;
        }
        if (const int shown = ShowPendingDialog())
            return shown;

        int result = 0;
        if (c == '!')
            result = ReadScriptBlock();
        else if (c == '#')
            result = ReadParameterSet();
        else if (c == '/')
            result = ReadOptional();
        else if (c == ';')
            result = ReadComment(false);
        else if (upper == 'G')
            result = ReadG();
        else if (upper == 'M')
            result = ReadM();
        else if (IsAddressLetter(upper))
            result = ReadWord(c);
        else if (upper == 'N')
            return Fail(kReadLine, "N should be first word in line");
        else if (upper == 'O')
            return Fail(kReadLine, "O should be first word in line");
        else
            return Fail(kReadLine, "Unknown character '%s'", CharText(c).text);
        if (result != 0)
            return PassOn(result, kReadLine);
    }
    return 0;
}

int LineReaderCls::ReadPercent()
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    if (line.fromScript)
        return Fail(kReadLine, "Invalid character");
    if (runtime.readerState == 0) {
        runtime.readerState = 1;
        return 0;
    }
    // A closing '%' in the main program ends it as M2 does.
    if (runtime.top == 0 && runtime.frames[0].lineCounter > 0) {
        line.programEnd = 1;
        line.slots[kMSlotProgramControl] = 2;
        line.itemCount = 1;
    }
    return 0;
}

int LineReaderCls::ReadScriptBody()
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    if (Current() != '!')
        return ReadRestOfLine();
    const char next = At(line.pos + 1);
    if (next != '}')
        return Fail(kReadLine, "Unknown character '%s'", CharText(next).text);
    line.scriptComplete = 1;
    line.pos += 2;
    runtime.readerState = 1;
    SkipWhiteSpace();
    if (Current() != '\0')
        return ReadComment(false);
    return 0;
}

int LineReaderCls::ReadScriptBlock()
{
    ParsedLine& line = interp->parsedLine;
    if (line.fromScript)
        return Fail(kReadLine, "Script inside script is not allowed");
    if (line.itemCount > 0)
        return Fail(kReadScriptBlock, "! should be first character in script line");
    ++line.pos;
    const char c = Current();
    if (c == '}')
        return Fail(kReadScriptBlock, "Unexpected character '%s'", "}");
    if (c == '{') {
        line.scriptComplete = 0;
        interp->runtime.readerState = 2;
        ++line.pos;
    } else {
        line.scriptComplete = 1;
    }
    if (const int result = ReadRestOfLine())
        return PassOn(result, kReadScriptBlock);
    return 0;
}

int LineReaderCls::ReadRestOfLine()
{
    ParsedLine& line = interp->parsedLine;
    SkipWhiteSpace();
    const int start = line.pos;
    while (Current() != '\0')
        ++line.pos;
    line.scriptText.Assign(line.text + start, line.pos - start);
    ++line.itemCount;
    return 0;
}

int LineReaderCls::ReadOptional()
{
    ParsedLine& line = interp->parsedLine;
    // "//" always starts a comment; a lone '/' marks an optional line when
    // it comes first and optional lines are executed, else it comments out
    // the rest of the line.
    if (At(line.pos + 1) != '/' && interp->setup.optionalBlock && line.itemCount == 0) {
        ++line.pos;
        return 0;
    }
    if (const int result = ReadComment(false))
        return PassOn(result, kReadOptional);
    return 0;
}

// ---------------------------------------------------------------------------
// Codes and words

int LineReaderCls::ReadG()
{
    ParsedLine& line = interp->parsedLine;
    if (ToUpper(Current()) != 'G')
        return FailUnexpectedCurrent(kReadG);
    ++line.pos;
    double value = 0.0;
    if (const int result = ReadNumberValue(value))
        return PassOn(result, kReadG);

    const double scaled = value * 10.0;
    double code = std::floor(scaled);
    if (scaled - code > 0.999) {
        code = std::ceil(scaled);
    } else if (scaled - code > 0.001) {
        char number[64];
        FormatFixed(number, sizeof number, value, 2);
        char text[72];
        std::snprintf(text, sizeof text, "G%s", number);
        return Fail(kReadG, "Unknown G-code '%s'", text);
    }
    if (!(code >= 0.0 && code <= 999.0) || gcodeIndex[static_cast<int>(code)] < 0)
        return Fail(kReadG, "Unknown G-code '%s'", GCodeText(code).text);

    const int stored = static_cast<int>(code);
    const int group = gcodeDefs[gcodeIndex[stored]].group;
    // The code's own text only for a message: every G word of a program
    // comes here.
    auto conflictWithM = [&](int takenSlot) {
        return Fail(kReadG, kSameLineConflict, MCodeText(line.slots[takenSlot]).text, GCodeText(stored).text);
    };
    if (line.slots[group] != kSlotEmpty)
        return Fail(kReadG, kSameLineConflict, GCodeText(line.slots[group]).text, GCodeText(stored).text);
    for (const int slot : {kUserMSlot, kMSlotProgramControl}) {
        if (line.slots[slot] != kSlotEmpty)
            return conflictWithM(slot);
    }
    if (group == kGSlotMacroCall) {
        for (int slot = kMSlotFirst; slot < kSlotCount; ++slot) {
            if (line.slots[slot] != kSlotEmpty)
                return conflictWithM(slot);
        }
    }
    line.slots[group] = stored;
    ++line.itemCount;
    return 0;
}

int LineReaderCls::ReadM()
{
    ParsedLine& line = interp->parsedLine;
    if (ToUpper(Current()) != 'M')
        return FailUnexpectedCurrent(kReadM);
    ++line.pos;

    // On a G65 line the M word is an argument of the macro.
    if (line.slots[kGSlotMacroCall] == kStoredG65)
        return StoreWordValue(line.M, kReadM, "M");

    int number = 0;
    if (const int result = ReadIntegerValue(number))
        return PassOn(result, kReadM);
    if (number < 0 || number > 999)
        return Fail(kReadM, "Unknown M-code '%s'", MCodeText(number).text);
    const MCodeDef* row = FindMCodeDef(number);
    const int group = row != nullptr ? row->group : kUserMGroup;
    const int slot = kMSlotFirst + group;
    auto conflictWithM = [&](int takenSlot) {
        return Fail(kReadM, kSameLineConflict, MCodeText(line.slots[takenSlot]).text, MCodeText(number).text);
    };

    if (line.slots[slot] != kSlotEmpty)
        return conflictWithM(slot);
    // Coolant off refuses coolant on, and the other way round.
    constexpr int kSlotCoolantOff = kMSlotFirst + 5; // M9
    constexpr int kSlotMist = kMSlotFirst + 6;       // M7, M17
    constexpr int kSlotFlood = kMSlotFirst + 7;      // M8, M18
    if (slot == kSlotCoolantOff) {
        for (const int taken : {kSlotFlood, kSlotMist}) {
            if (line.slots[taken] != kSlotEmpty)
                return conflictWithM(taken);
        }
    }
    if ((slot == kSlotMist || slot == kSlotFlood) && line.slots[kSlotCoolantOff] != kSlotEmpty)
        return conflictWithM(kSlotCoolantOff);
    if (slot == kMSlotProgramControl || slot == kUserMSlot) {
        // Program control and user M codes stand alone on their line.
        for (int taken = kMSlotFirst; taken < kSlotCount; ++taken) {
            if (line.slots[taken] != kSlotEmpty)
                return conflictWithM(taken);
        }
        for (int taken = 0; taken < kGSlotCount; ++taken) {
            if (line.slots[taken] != kSlotEmpty)
                return Fail(kReadM, kSameLineConflict, GCodeText(line.slots[taken]).text, MCodeText(number).text);
        }
    } else {
        for (const int taken : {kUserMSlot, kMSlotProgramControl}) {
            if (line.slots[taken] != kSlotEmpty)
                return conflictWithM(taken);
        }
    }
    line.programEnd = (number == 2 || number == 30) ? 1 : 0;
    line.slots[slot] = number;
    ++line.itemCount;
    return 0;
}

int LineReaderCls::ReadWord(char letter)
{
    ParsedLine& line = interp->parsedLine;
    const char upper = ToUpper(letter);
    const char* name = WordReaderName(upper);
    WordSlot* word = nullptr;
    switch (upper) {
    case 'F': word = &line.F; break;
    case 'S': word = &line.S; break;
    case 'T': word = &line.T; break;
    default: {
        const int index = WordIndexOf(upper);
        if (index < 0)
            return Fail(kReadLine, "Unknown character '%s'", CharText(letter).text);
        word = &line.words[index];
        break;
    }
    }
    ++line.pos;
    return StoreWordValue(*word, name, CharText(upper).text);
}

int LineReaderCls::StoreWordValue(WordSlot& word, const char* function, const char* letter)
{
    if (word.present)
        return Fail(function, "Multiple %s codes in one line", letter);
    double value = 0.0;
    if (const int result = ReadNumberValue(value))
        return PassOn(result, function);
    // Further on an unset value means a word not given: a NaN or infinite
    // value (sqrt[-1], a parameter holding NaN) would vanish from the move.
    if (!std::isfinite(value))
        return Fail(function, "Value of %s word is not a finite number", letter);
    word = {1, value};
    ++interp->parsedLine.itemCount;
    return 0;
}

// ---------------------------------------------------------------------------
// Assignments and parameter names

int LineReaderCls::ReadParameterSet()
{
    ParsedLine& line = interp->parsedLine;
    if (Current() != '#')
        return FailUnexpectedCurrent(kReadParameterSet);
    ++line.pos;
    SkipWhiteSpace();

    if (Current() == '<') {
        char name[kOWordNameSize];
        int length = 0;
        int precision = -1;
        if (const int result = ReadParameterName(name, length, precision))
            return PassOn(result, kReadParameterSet);
        if (length == 0)
            return Fail(kReadParameterSet, "Invalid parameter name");
        SkipWhiteSpace();
        if (Current() != '=')
            return Fail(kReadParameterSet, "Equal sign missing '%s'", name);
        ++line.pos;
        double value = 0.0;
        if (const int result = ReadNumberValue(value))
            return PassOn(result, kReadParameterSet);
        if (line.namedAssignments.Set(std::string_view(name, static_cast<std::size_t>(length)), value) == nullptr)
            return Fail(kReadParameterSet, "Unexpected");
        return 0;
    }

    int number = 0;
    if (const int result = ReadIntegerValue(number))
        return PassOn(result, kReadParameterSet);
    if (number < 1 || number > kMaxNumberedParam)
        return Fail(kReadParameterSet, "Parameter is out of range '%d'", number);
    SkipWhiteSpace();
    if (Current() != '=')
        return Fail(kReadParameterSet, "Equal sign missing '%d'", number);
    ++line.pos;
    double value = 0.0;
    if (const int result = ReadNumberValue(value))
        return PassOn(result, kReadParameterSet);
    line.numberedAssignments.Set(number, value);
    return 0;
}

int LineReaderCls::ReadParameterName(char* name, int& length, int& precision)
{
    ParsedLine& line = interp->parsedLine;
    BoundedText text(name, kOWordNameSize);
    length = 0;
    precision = -1;
    if (Current() != '<')
        return FailUnexpectedCurrent(kReadParameterName);
    ++line.pos;
    SkipWhiteSpace();

    // Characters beyond the 511 that fit are read but not kept.
    int depth = 1;
    for (;;) {
        const char c = Current();
        if (c == '\0')
            return Fail(kReadParameterName, "Unclosed parameter '%s'", text.CStr());
        if (c == '>') {
            ++line.pos;
            if (--depth == 0)
                break;
            text.Append(c);
        } else if (c == '<') {
            ++depth;
            text.Append(c);
            ++line.pos;
        } else if (c == '#') {
            double value = 0.0;
            int valuePrecision = -1;
            if (const int result = ReadParameter(value, valuePrecision, true))
                return PassOn(result, kReadParameterName);
            AppendParameterValue(text, value, valuePrecision);
        } else if (c == ',') {
            ++line.pos;
            if (const int result = ReadInteger(precision))
                return PassOn(result, kReadParameterName);
            SkipWhiteSpace();
            if (Current() != '>')
                return Fail(kReadParameterName, "Unclosed parameter '%s'", text.CStr());
            ++line.pos;
            break;
        } else {
            // The run of plain characters up to the next one that means
            // something, in one piece.
            const int start = line.pos;
            while (IsPlainNameCharacter(At(line.pos)))
                ++line.pos;
            text.Append(line.text + start, line.pos - start);
        }
    }
    length = text.Length();
    return 0;
}

// ---------------------------------------------------------------------------
// Numbers

int LineReaderCls::ReadNumber(double& value)
{
    ParsedLine& line = interp->parsedLine;
    // Taken as strtod would take it from the run of signs, digits and points:
    // one optional sign, digits, an optional fraction; never an exponent.
    int p = line.pos;
    bool negative = false;
    if (At(p) == '+' || At(p) == '-') {
        negative = At(p) == '-';
        ++p;
    }
    const int digitsStart = p;
    std::uint64_t mantissa = 0;
    int significant = 0;
    int fractionDigits = 0;
    bool exact = true;
    int digitCount = 0;
    for (; IsDigit(At(p)); ++p, ++digitCount) {
        const unsigned digit = static_cast<unsigned>(At(p) - '0');
        if (mantissa == 0 && digit == 0)
            continue;
        if (++significant > 15)
            exact = false;
        else
            mantissa = mantissa * 10 + digit;
    }
    const bool wholePartNonZero = mantissa != 0 || !exact;
    if (At(p) == '.') {
        ++p;
        for (; IsDigit(At(p)); ++p, ++digitCount) {
            const unsigned digit = static_cast<unsigned>(At(p) - '0');
            ++fractionDigits;
            if (mantissa == 0 && digit == 0)
                continue;
            if (++significant > 15)
                exact = false;
            else
                mantissa = mantissa * 10 + digit;
        }
    }
    if (digitCount == 0)
        return Fail(kReadNumber, "Invalid number %s", QuotedTextAt(line.text, line.pos).c_str());

    double result = 0.0;
    if (exact && fractionDigits == 0) {
        // A whole number of at most 15 digits is an exact double; most
        // numbers of a line (parameter numbers, codes) are of this kind and
        // need no division.
        result = static_cast<double>(mantissa);
    } else if (exact && fractionDigits <= 22) {
        // Both operands are exact doubles, so the one division rounds
        // correctly, exactly as a full conversion would.
        result = static_cast<double>(mantissa) / kExactPowersOfTen[fractionDigits];
    } else {
        const char* first = line.text + digitsStart;
        const char* last = line.text + p;
        // Out of range only for runs of hundreds of digits. An overflow is no
        // number; an underflow is as near to 0 as a double comes.
        if (std::from_chars(first, last, result, std::chars_format::fixed).ec == std::errc::result_out_of_range) {
            if (wholePartNonZero)
                return Fail(kReadNumber, "Invalid number %s", QuotedNumberText(first, last).c_str());
            result = 0.0;
        }
    }
    value = negative ? -result : result;
    line.pos = p;
    return 0;
}

int LineReaderCls::ApplyIntegerRule(const char* function, double value, int& out)
{
    // Named as a machine run names a value that is no number.
    if (!std::isfinite(value))
        return Fail(function, "Invalid number %s", std::isnan(value) ? "'NAN'" : "'INF'");
    double whole = std::floor(value);
    const double fraction = value - whole;
    if (fraction > 0.9999)
        whole += 1.0;
    else if (fraction > 0.0001)
        return Fail(function, "Invalid number %s", NotWholeText(value).c_str());
    // Beyond the int range the value saturates, so that range checks of the
    // callers see it as out of range.
    if (whole > static_cast<double>(INT_MAX))
        out = INT_MAX;
    else if (whole < static_cast<double>(INT_MIN))
        out = INT_MIN;
    else
        out = static_cast<int>(whole);
    return 0;
}

// Parameter numbers, O-word numbers and M codes are nearly always a few
// plain digits: up to nine of them, followed by neither a point nor another
// digit, are taken here as they are, which is what reading them as a number
// and applying the integer rule gives. False, with nothing consumed, for
// anything else.
bool LineReaderCls::ReadPlainDigits(int& value)
{
    constexpr int kMaxPlainDigits = 9; // always within the int range
    ParsedLine& line = interp->parsedLine;
    int p = line.pos;
    int number = 0;
    while (p - line.pos < kMaxPlainDigits && IsDigit(At(p))) {
        number = number * 10 + (At(p) - '0');
        ++p;
    }
    if (p == line.pos || IsDigit(At(p)) || At(p) == '.')
        return false;
    value = number;
    line.pos = p;
    return true;
}

int LineReaderCls::ReadInteger(int& value)
{
    if (ReadPlainDigits(value))
        return 0;
    double number = 0.0;
    if (const int result = ReadNumber(number))
        return PassOn(result, kReadInteger);
    return ApplyIntegerRule(kReadInteger, number, value);
}

int LineReaderCls::ReadIntegerValue(int& value)
{
    // Below the nesting limit the value reader skips the same white space
    // and reads plain digits as plain digits; at the limit it refuses them.
    if (nesting < kMaxValueNesting) {
        SkipWhiteSpace();
        if (ReadPlainDigits(value))
            return 0;
    }
    double number = 0.0;
    if (const int result = ReadNumberValue(number))
        return PassOn(result, kReadIntegerValue);
    return ApplyIntegerRule(kReadIntegerValue, number, value);
}

} // namespace Interpreter
