// O-word lines (subroutines, calls and control flow) and the pre-pass that
// registers the subroutines and numbered programs of the main program.
#include "core/NumberText.h"
#include "core/TextUtils.h"
#include "interpreter/Interp.h"
#include "interpreter/reader/LineReader.h"
#include "interpreter/reader/ReaderInternal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

namespace Interpreter {

using namespace reader;

namespace {

// The text must be lower case, because MatchNoCase lowers only the characters of the line. The
// code becomes the line's oWordType.
struct OKeyword {
    const char* text;
    int code;
};

// Matched in this order: the first keyword the text begins with is taken.
constexpr OKeyword kOKeywords[] = {
    {"sub", kOWordSub},       {"return", kOWordReturn},       {"endsub", kOWordEndSub},
    {"call", kOWordCall},     {"if", kOWordIf},               {"elseif", kOWordElseIf},
    {"else", kOWordElse},     {"endif", kOWordEndIf},         {"do", kOWordDo},
    {"while", kOWordWhile},   {"endwhile", kOWordEndWhile},   {"repeat", kOWordRepeat},
    {"endrepeat", kOWordEndRepeat}, {"break", kOWordBreak},   {"continue", kOWordContinue},
};

constexpr const char* kMissingONumber = "O-word '%s' without O-number";

// Bit n set: a keyword of the table begins with the letter 'a' + n.
constexpr std::uint32_t KeywordInitials()
{
    // Evaluated at compile time: "break" sets bit 1 and "while" bit 22. A keyword must begin with
    // a lower-case letter for the shift to be in range.
    std::uint32_t bits = 0;
    for (const OKeyword& keyword : kOKeywords)
        bits |= std::uint32_t(1) << (keyword.text[0] - 'a');
    return bits;
}
// OWordKeywordAt rejects a line by its first letter alone, so a keyword with a new initial would
// never be found there unless kOKeywordInitials gained its bit too.
static_assert(KeywordInitials() == kOKeywordInitials, "the initials of the keywords are those the reader knows");

// True at the end of the line or at a character that begins a comment: "O100 (text)" has no
// keyword, just as "O100" has none.
bool EndsOWordLine(char c)
{
    return c == '\0' || c == '(' || c == '/' || c == ';';
}

// Blanks count as part of a name between '<' and '>', so "<my part>" is one name.
bool IsONameCharacter(char c)
{
    return IsLetter(c) || IsDigit(c) || c == ' ' || c == '-' || c == '.' || c == '_';
}

bool SameNameNoCase(const OwnedString& a, const OwnedString& b)
{
    // One more than the longer length takes in its terminator, so "ab" and "abc" differ instead of
    // matching on their common start.
    const int longer = (a.length > b.length ? a.length : b.length) + 1;
    return CompareNoCase(a.CStr(), b.CStr(), longer) == 0;
}

} // namespace

// Looks for a keyword standing as a whole word at the current position, without moving it. Returns
// the table's text, or null if there is none.
const char* LineReaderCls::OWordKeywordAt() const
{
    const char first = ToLower(Current());
    if (!MayBeginOWordKeyword(first))
        return nullptr;
    for (const OKeyword& keyword : kOKeywords) {
        if (keyword.text[0] != first)
            continue;
        const int length = MatchNoCase(keyword.text);
        if (length == 0)
            continue;
        const char next = At(interp->parsedLine.pos + length);
        // A letter, digit or underscore behind the match means a longer word: "doc" is not "do".
        // The search then goes on through the table.
        if (!IsLetter(next) && !IsDigit(next) && next != '_')
            return keyword.text;
    }
    return nullptr;
}

// Names the keyword in the message when one stands where the number should be, as in "O endsub".
int LineReaderCls::FailMissingONumber(const char* function)
{
    if (const char* keyword = OWordKeywordAt())
        return Fail(function, kMissingONumber, keyword);
    return Fail(function, "O-word without O-number");
}

// Writes the name of an O-word into the caller's buffer, for ReadO and ScanSubs alike, so that
// definitions and calls arrive at the same spelling. A number passes through an int, which drops
// leading zeros: 0100 and 100 both become "100".
int LineReaderCls::ReadOName(char* name, int size)
{
    SkipWhiteSpace();
    if (Current() == '<')
        return ReadOString(name, size);
    // "O endsub" and the like: no name at all.
    const char c = Current();
    // Only characters that can begin a number go on to ReadInteger.
    if (!IsDigit(c) && c != '+' && c != '-' && c != '.')
        return FailMissingONumber(kReadO);
    int number = 0;
    if (const int result = ReadInteger(number))
        return result;
    // "%d" without printf: every O-word line of a loop pass names itself.
    const std::to_chars_result written = std::to_chars(name, name + size - 1, number);
    *(written.ec == std::errc() ? written.ptr : name) = '\0';
    return 0;
}

int LineReaderCls::ReadOString(char* name, int size)
{
    ParsedLine& line = interp->parsedLine;
    BoundedText text(name, size);
    ++line.pos; // '<'
    // Collection stops when the buffer is full; what follows is then read as
    // the rest of the line.
    while (!text.IsFull()) {
        const char c = Current();
        if (c == '\0')
            return 0;
        if (c == '>') {
            ++line.pos;
            return 0;
        }
        if (c == '#') {
            double value = 0.0;
            int precision = -1;
            if (const int result = ReadParameter(value, precision, false))
                return PassOn(result, kReadString);
            // A precision of 0 or less rounds, unlike in comments: with #1 at 3, "<part#1>"
            // becomes "part3", not "part3.000". A NaN or infinite value adds nothing.
            AppendParameterValue(text, value, precision);
            continue;
        }
        if (!IsONameCharacter(c))
            return Fail(kReadString, "Invalid string");
        text.Append(c);
        ++line.pos;
    }
    // A name that exactly fills the buffer ends the loop before its '>' is seen, so the bracket is
    // taken here.
    if (Current() == '>')
        ++line.pos;
    return 0;
}

// Reads an O-word in the order name, keyword, operands. The name is stored before the operands
// because ReadOOperands compares it with the name being skipped to.
int LineReaderCls::ReadO()
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    if (ToUpper(Current()) != 'O')
        return FailUnexpectedCurrent(kReadO);
    ++line.pos;
    // Anything already counted on the line rules out an O-word.
    if (line.itemCount > 0)
        return Fail(kReadO, "O should be first word in line");

    char name[kOWordNameSize];
    if (const int result = ReadOName(name, sizeof name))
        return PassOn(result, kReadO);
    SkipWhiteSpace();

    int type = kOWordNone;
    const char first = ToLower(Current());
    // The text only has to begin with the keyword, so "elseif" must stand before "else" in the
    // table; otherwise "elseif" would be taken as "else" and leave "if" unread.
    for (const OKeyword& keyword : kOKeywords) {
        if (keyword.text[0] != first)
            continue;
        if (const int length = MatchNoCase(keyword.text)) {
            line.pos += length;
            type = keyword.code;
            break;
        }
    }
    if (type == kOWordNone) {
        // Without a keyword, only the end of the line or a comment may follow the name; then the
        // word is a bare one.
        if (!EndsOWordLine(Current())) {
            char word[kOWordNameSize];
            if (const int result = ReadUnknownWord(word, sizeof word))
                return PassOn(result, kReadO);
            return Fail(kReadO, "Unknown O-word '%s'", word);
        }
        type = kOWordBare;
    }
    SkipWhiteSpace();
    line.oWordType = type;

    // Control-flow labels are local to the sub they stand in.
    if (type <= 7) {
        line.oWordName.Assign(name);
    } else {
        // Within a sub the qualifier is the name of the current frame: label 10 in sub 100 becomes
        // "100#10". With top at -1 it is the name being skipped to, and at top 0 it stays empty,
        // giving "#10".
        const char* qualifier = "";
        if (runtime.top >= 1 && runtime.top <= kMaxFrameIndex)
            qualifier = runtime.frames[runtime.top].name.CStr();
        else if (runtime.top == -1)
            qualifier = runtime.skipName.CStr();
        // "qualifier#name", joined without printf: every block line of a
        // loop pass comes here.
        char joined[2 * kOWordNameSize];
        // Each half is at most kOWordNameSize - 1 characters, so with the '#' the result fits into
        // joined. No terminator is written; Assign gets the length instead.
        const std::size_t qualifierLength = std::min(std::strlen(qualifier), std::size_t(kOWordNameSize - 1));
        const std::size_t nameLength = std::strlen(name);
        std::memcpy(joined, qualifier, qualifierLength);
        joined[qualifierLength] = '#';
        std::memcpy(joined + qualifierLength + 1, name, nameLength);
        line.oWordName.Assign(joined, static_cast<int>(qualifierLength + 1 + nameLength));
    }

    // With top at -1 the operands are left unread on the line.
    if (runtime.top != -1) {
        if (const int result = ReadOOperands())
            return PassOn(result, kReadO);
    }
    ++line.itemCount;
    return 0;
}

// Reads what the keyword requires behind it: an optional value, a mandatory condition, call
// arguments or nothing. A non-empty skipName means lines are being skipped, and expressions on
// lines with another name are then not evaluated.
int LineReaderCls::ReadOOperands()
{
    ParsedLine& line = interp->parsedLine;
    const RuntimeState& runtime = interp->runtime;
    const bool skipping = !runtime.skipName.IsEmpty();
    // While skipping, only the O-word being sought reads its operand.
    const bool notTarget = skipping && !SameNameNoCase(runtime.skipName, line.oWordName);
    switch (line.oWordType) {
    case kOWordReturn:
    case kOWordEndSub:
        if (notTarget)
            return 0;
        // NaN marks a return or endsub without a value; a following "[...]" replaces it.
        line.oWordValue = std::numeric_limits<double>::quiet_NaN();
        if (Current() == '[')
            return ReadNumberValue(line.oWordValue);
        return 0;
    case kOWordIf:
    case kOWordElseIf:
    case kOWordWhile:
    case kOWordRepeat:
        if (notTarget)
            return 0;
        if (Current() != '[')
            return Fail(kReadO, "Expected expression");
        return ReadNumberValue(line.oWordValue);
    case kOWordCall:
        if (skipping) {
            // A call met while skipping is taken off the line, and its arguments are not
            // evaluated.
            line.oWordType = kOWordNone;
            return 0;
        }
        return ReadCallArguments();
    case kOWordSub:
    case kOWordBare:
    case kOWordElse:
    case kOWordEndIf:
    case kOWordDo:
    case kOWordEndWhile:
    case kOWordEndRepeat:
    case kOWordBreak:
    case kOWordContinue:
        return 0;
    default:
        return Fail(kReadO, "Unexpected");
    }
}

// Stores the bracketed values as numbered assignments from 1 up: "[10] [20]" sets 1 to 10 and 2 to
// 20.
int LineReaderCls::ReadCallArguments()
{
    ParsedLine& line = interp->parsedLine;
    int count = 0;
    for (;;) {
        SkipWhiteSpace();
        const char c = Current();
        // A ';' comment is left on the line; only parenthesised ones are read between the
        // arguments.
        if (c == '\0' || c == ';')
            return 0;
        if (c == '(') {
            // Besides storing its text, a comment here shows a dialog that is still pending.
            if (const int result = ReadComment(false))
                return result;
            continue;
        }
        if (c != '[')
            return Fail(kReadO, "Unknown character '%s'", CharText(c).text);
        // A 31st argument is left on the line, where it is no comment.
        if (count == kMaxCallArguments)
            return 0;
        double value = 0.0;
        if (const int result = ReadNumberValue(value))
            return result;
        // A NaN value ends the list; the arguments before it stay set.
        if (std::isnan(value))
            return 0;
        line.numberedAssignments.Set(++count, value);
    }
}

// ---------------------------------------------------------------------------
// The pre-pass

int LineReaderCls::ReadSubs(const char* lineText)
{
    // One step of the pre-pass, directed by readerState: 0 before any program text, 1 within the
    // program, 2 within a script block. Returns -1 at the '%' that ends the program, otherwise 0
    // or an error.
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    line.Reset();
    line.text = lineText;
    line.pos = 0;
    nesting = 0;
    if (lineText == nullptr)
        return 0;
    SkipWhiteSpace();
    const char c = Current();
    // Blank lines leave the state alone, so a '%' after them still counts as the opening one.
    if (c == '\0')
        return 0;
    // Compared as unsigned, since bytes from 0x80 up may be negative as char. The upper limit 0x7D
    // is '}', so '~' is refused as well.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte > 0x7D)
        return Fail(kReadSubs, "Invalid character");
    if (runtime.readerState > 2)
        return Fail(kReadSubs, "Unexpected");
    if (runtime.readerState == 2) {
        // Inside a script block only a line beginning with '!' matters, and it must be the closing
        // "!}".
        if (c != '!')
            return 0;
        const char next = At(line.pos + 1);
        if (next != '}')
            return Fail(kReadSubs, "Unknown character '%s'", CharText(next).text);
        line.scriptComplete = 1;
        runtime.readerState = 1;
        return 0;
    }
    if (c == '%') {
        // Only a '%' before any program line opens the text; in state 1 it ends it.
        if (runtime.readerState == 0) {
            runtime.readerState = 1;
            return 0;
        }
        return -1;
    }
    // The first program line begins the text even without a '%'.
    runtime.readerState = 1;
    // The lines of a script block are script text, not program lines.
    if (c == '!' && At(line.pos + 1) == '{') {
        runtime.readerState = 2;
        return 0;
    }
    // "endsub" without its "O100": the definition would never end.
    if (IsLetter(c)) {
        // A line such as "S1000" passes: its letter begins a keyword, but no whole keyword stands
        // there.
        if (const char* keyword = OWordKeywordAt())
            return Fail(kReadSubs, kMissingONumber, keyword);
    }
    if (ToUpper(c) == 'O') {
        if (const int result = ScanSubs())
            return PassOn(result, kReadSubs);
    }
    return 0;
}

// Shortcut for lines on which ReadSubs would find nothing to register or report. True means the
// line is dealt with; false means nothing was changed and ReadSubs has to read it.
bool LineReaderCls::PassOverPlainLine(std::string_view bytes)
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    // Longer lines and lines with a NUL get their messages from the copy
    // that ReadSubs reads; an empty line is not read at all.
    if (bytes.empty() || bytes.size() >= static_cast<std::size_t>(kLineTextSize) ||
        std::memchr(bytes.data(), '\0', bytes.size()) != nullptr)
        return false;
    // Script block lines follow other rules, so state 2 is left to ReadSubs.
    if (runtime.readerState != 0 && runtime.readerState != 1)
        return false;
    std::size_t first = 0;
    while (first < bytes.size() && IsSpace(bytes[first]))
        ++first;
    const bool blank = first == bytes.size();
    if (!blank) {
        const char c = bytes[first];
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte > 0x7D || c == '%' || c == '!')
            return false;
        // "G1 X5" is settled here, while "O100" and "S1000" go to ReadSubs, the latter because 's'
        // also begins "sub".
        if (IsLetter(c) && (ToUpper(c) == 'O' || MayBeginOWordKeyword(c)))
            return false;
    }
    // What ReadSubs leaves: a reset line, read up to its first character,
    // and a reader that has begun the text unless the line was blank.
    line.Reset();
    line.pos = static_cast<int32_t>(first);
    nesting = 0;
    if (!blank)
        runtime.readerState = 1;
    return true;
}

// Registers the definition an O-word line makes: "O100 sub" as a subroutine, a bare "O100" as a
// numbered program. Other O-words pass without an entry.
int LineReaderCls::ScanSubs()
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    if (ToUpper(Current()) != 'O')
        return FailUnexpectedCurrent(kScanSubs);
    // Definitions are collected at the main program's level only, so an active sub frame is an
    // error.
    if (runtime.top > 0)
        return Fail(kScanSubs, "Unexpected");
    ++line.pos;
    char name[kOWordNameSize];
    if (const int result = ReadOName(name, sizeof name))
        return PassOn(result, kScanSubs);
    SkipWhiteSpace();

    int kind = kSubNone;
    if (const int length = MatchNoCase("sub")) {
        line.pos += length;
        kind = kSubSub;
    } else if (EndsOWordLine(Current())) {
        kind = kSubNumberedProgram;
    } else {
        return 0; // a call or control-flow line
    }
    // Tested before adding, so a second definition is reported and the first entry stays as it
    // was.
    if (runtime.subs.Find(name) != nullptr)
        return Fail(kScanSubs, "O-word with same name exists '%s'", name);
    // The line counter of frame 0, the main program, records where the definition stands.
    runtime.subs.FindOrAdd(name, runtime.frames[0].lineCounter, kind, -1);
    return 0;
}

} // namespace Interpreter
