#pragma once
// The rules that cut G-code text into coloured tokens, written against any
// cursor with the member functions of juce::CodeDocument::Iterator that they
// use (peekNextChar, nextChar, isEOF, getLine, getPosition), so the code
// editor's tokeniser and the tests run the same code. peekNextChar answers 0
// at the end of the text.
//
// A token takes the white space before it; a token that runs to the end of
// its line takes the line end too. Anything the rules do not accept becomes
// an Error token and reading goes on after it.
//
// Threads: message thread only (the editor tokenises while it lays out and
// paints); the line-start memory is process-wide and unlocked.
#include <cstdint>

namespace GCodeTokens {

// Token kinds: the index into the colour scheme and readNextToken's answer.
enum Kind : int {
    Error = 0,
    Other,
    LineNo,
    GWord,
    MWord,
    AxisWord,
    IJKRWord,
    NWord,
    OWord,
    SWord,
    TWord,
    FWord,
    Number,
    Parameter,
    Expression,
    Comment,
    Script,
    kindCount
};

// The scheme entry's name and the settings key of its colour.
const char* KindName(int kind);
const char* ColourKey(int kind);
// The kind's colour in the settings record (ARGB).
uint32_t KindColour(int kind);

// One of the O-word keywords (lower case letters, compared without case).
bool IsOWordKeyword(const char32_t* letters, int count);

// The line last seen and the position of its first token; shared by every
// tokeniser. A token is first on its line when it starts there.
struct LineStart {
    int line = -1;
    int position = -1;
};
LineStart& LineStartMemory();

inline bool IsDigit(char32_t c) { return c >= '0' && c <= '9'; }
inline bool IsLetter(char32_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
inline bool IsLineEnd(char32_t c) { return c == '\n' || c == '\r'; }
inline bool IsSpace(char32_t c) { return c == ' ' || c == '\t' || c == '\v' || c == '\f' || IsLineEnd(c); }
inline char32_t Upper(char32_t c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

template <typename It>
void SkipSpace(It& it)
{
    while (!it.isEOF() && IsSpace(static_cast<char32_t>(it.peekNextChar())))
        it.nextChar();
}

// Consumes the rest of the line with its line end ("\r\n" as one).
template <typename It>
void SkipLine(It& it)
{
    while (!it.isEOF()) {
        const char32_t c = static_cast<char32_t>(it.nextChar());
        if (c == '\n')
            return;
        if (c == '\r') {
            if (!it.isEOF() && it.peekNextChar() == '\n')
                it.nextChar();
            return;
        }
    }
}

template <typename It>
int ToLineEnd(It& it, int kind)
{
    SkipLine(it);
    return kind;
}

// Opener consumed first; true when the matching closer was reached on the
// same line. A line end ends it unterminated, taken along.
template <typename It>
bool ScanNested(It& it, char32_t opener, char32_t closer)
{
    it.nextChar();
    int depth = 1;
    while (!it.isEOF()) {
        const char32_t c = static_cast<char32_t>(it.nextChar());
        if (IsLineEnd(c)) {
            if (c == '\r' && !it.isEOF() && it.peekNextChar() == '\n')
                it.nextChar();
            return false;
        }
        if (c == opener)
            ++depth;
        else if (c == closer && --depth == 0)
            return true;
    }
    return false;
}

template <typename It>
bool StartsParameterOrExpression(It& it)
{
    const char32_t c = static_cast<char32_t>(it.peekNextChar());
    return c == '#' || c == '[';
}

template <typename It>
void SkipSign(It& it)
{
    const char32_t c = static_cast<char32_t>(it.peekNextChar());
    if (c == '+' || c == '-')
        it.nextChar();
}

// G, F and S values: a parameter or expression follows, or a signed decimal.
template <typename It>
bool RealValue(It& it)
{
    if (StartsParameterOrExpression(it))
        return true;
    SkipSign(it);
    bool digit = false, point = false;
    for (;;) {
        const char32_t c = static_cast<char32_t>(it.peekNextChar());
        if (IsDigit(c))
            digit = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
        it.nextChar();
    }
    return digit;
}

// M, T and N values: a parameter or expression follows, or a signed integer.
template <typename It>
bool IntegerValue(It& it)
{
    if (StartsParameterOrExpression(it))
        return true;
    SkipSign(it);
    bool digit = false;
    while (IsDigit(static_cast<char32_t>(it.peekNextChar()))) {
        it.nextChar();
        digit = true;
    }
    return digit;
}

// Axis and IJKR words: the value is the next token.
template <typename It>
bool ValueStarts(It& it)
{
    const char32_t c = static_cast<char32_t>(it.peekNextChar());
    return c == '#' || c == '+' || c == '-' || c == '.' || c == '[' || IsDigit(c);
}

template <typename It>
bool Digits(It& it)
{
    bool any = false;
    while (IsDigit(static_cast<char32_t>(it.peekNextChar()))) {
        it.nextChar();
        any = true;
    }
    return any;
}

template <typename It>
int ReadWord(It& it, int kind, bool (*value)(It&))
{
    it.nextChar();
    SkipSpace(it);
    return value(it) ? kind : Error;
}

template <typename It>
int ReadNumber(It& it)
{
    const char32_t first = static_cast<char32_t>(it.nextChar());
    SkipSpace(it);
    bool point = first == '.';
    bool digitAfter = false;
    for (;;) {
        const char32_t c = static_cast<char32_t>(it.peekNextChar());
        if (IsDigit(c))
            digitAfter = true;
        else if (c == '.' && !point)
            point = true;
        else
            break;
        it.nextChar();
    }
    return (digitAfter || IsDigit(first)) ? Number : Error;
}

template <typename It>
int ReadParameter(It& it)
{
    it.nextChar();
    SkipSpace(it);
    const char32_t c = static_cast<char32_t>(it.peekNextChar());
    if (c == '<')
        return ScanNested(it, '<', '>') ? Parameter : Error;
    if (IsDigit(c)) {
        Digits(it);
        return Parameter;
    }
    return Error;
}

template <typename It>
int ReadScript(It& it)
{
    it.nextChar(); // '!'
    if (it.peekNextChar() != '{')
        return ToLineEnd(it, Script);
    SkipLine(it);
    while (!it.isEOF()) {
        SkipSpace(it);
        if (it.isEOF())
            break;
        if (it.peekNextChar() == '!') {
            it.nextChar();
            if (it.peekNextChar() == '}') {
                it.nextChar();
                return Script;
            }
        }
        SkipLine(it);
    }
    return Error;
}

template <typename It>
int ReadOWord(It& it)
{
    it.nextChar(); // 'O'
    SkipSpace(it);
    char32_t c = static_cast<char32_t>(it.peekNextChar());
    if (c == '#') {
        it.nextChar();
        SkipSpace(it);
        c = static_cast<char32_t>(it.peekNextChar());
        if (c == '<') {
            if (!ScanNested(it, '<', '>'))
                return Error;
        } else if (!Digits(it)) {
            return Error;
        }
    } else if (c == '<') {
        if (!ScanNested(it, '<', '>'))
            return Error;
    } else if (!Digits(it)) {
        return Error;
    }
    SkipSpace(it);
    char32_t letters[17];
    int count = 0;
    while (IsLetter(static_cast<char32_t>(it.peekNextChar()))) {
        const char32_t letter = static_cast<char32_t>(it.nextChar());
        if (count < 17)
            letters[count] = letter;
        ++count;
    }
    return (count >= 2 && count <= 16 && IsOWordKeyword(letters, count)) ? OWord : Error;
}

// Reads one token, leaves the cursor behind it and answers its kind. At the
// end of the text: Error, nothing consumed.
template <typename It>
int ReadToken(It& it, bool optionalBlock)
{
    SkipSpace(it);
    LineStart& memory = LineStartMemory();
    if (it.getLine() != memory.line) {
        memory.line = it.getLine();
        memory.position = it.getPosition();
    }
    if (it.isEOF())
        return Error;
    const bool first = it.getPosition() == memory.position;
    const char32_t c = Upper(static_cast<char32_t>(it.peekNextChar()));
    switch (c) {
    case '!':
        return first ? ReadScript(it) : ToLineEnd(it, Error);
    case '#':
        return ReadParameter(it);
    case '%':
        return ToLineEnd(it, first ? Other : Error);
    case '(':
        return ScanNested(it, '(', ')') ? Comment : Error;
    case '[':
        return ScanNested(it, '[', ']') ? Expression : Error;
    case '+': case '-': case '.':
    case '0': case '1': case '2': case '3': case '4': case '5': case '6': case '7': case '8': case '9':
        return ReadNumber(it);
    case '/':
        it.nextChar();
        if (optionalBlock && it.peekNextChar() != '/')
            return Other;
        return ToLineEnd(it, Comment);
    case ';':
        return ToLineEnd(it, Comment);
    case '=':
        it.nextChar();
        return Other;
    case '@': case '^': case 'A': case 'B': case 'C': case 'U': case 'V': case 'W': case 'X': case 'Y': case 'Z':
        return ReadWord(it, AxisWord, &ValueStarts<It>);
    case 'D': case 'E': case 'H': case 'I': case 'J': case 'K': case 'L': case 'P': case 'Q': case 'R':
        return ReadWord(it, IJKRWord, &ValueStarts<It>);
    case 'F':
        return ReadWord(it, FWord, &RealValue<It>);
    case 'G':
        return ReadWord(it, GWord, &RealValue<It>);
    case 'S':
        return ReadWord(it, SWord, &RealValue<It>);
    case 'M':
        return ReadWord(it, MWord, &IntegerValue<It>);
    case 'T':
        return ReadWord(it, TWord, &IntegerValue<It>);
    case 'N':
        return first ? ReadWord(it, NWord, &IntegerValue<It>) : ToLineEnd(it, Error);
    case 'O':
        return first ? ReadOWord(it) : ToLineEnd(it, Error);
    default:
        it.nextChar();
        return Error;
    }
}

} // namespace GCodeTokens
