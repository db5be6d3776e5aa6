/*
 * Looks up, reads and consumes the words of a parsed line, and turns numbers into the integers and
 * text that line execution needs. Letters map to slots through one table, while F, S, T, N and M
 * have fields of their own. Consuming a word clears only its present flag, so later presence tests
 * and reads treat it as absent although its number stays stored.
 */
#include "interpreter/exec/LineWords.h"

#include "core/NumberText.h"

#include <climits>
#include <cmath>
#include <cstdio>

namespace Interpreter::LineWords {

namespace {

// A letter's position here is its WordIndex, so the order must match that enum; the extra element
// holds the terminator.
constexpr char kWordLetters[kWordCount + 1] = "XYZABCUVWIJKPQRDEHL@^";

char Upper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

} // namespace

char WordLetter(WordIndex word)
{
    return word >= 0 && word < kWordCount ? kWordLetters[word] : '\0';
}

// Ignores case and returns kWordCount for a letter without a slot, which callers must test before
// indexing words.
WordIndex WordOfLetter(char letter)
{
    const char upper = Upper(letter);
    for (int i = 0; i < kWordCount; ++i) {
        if (kWordLetters[i] == upper && upper != '\0')
            return static_cast<WordIndex>(i);
    }
    return kWordCount;
}

bool IsWordPresent(const ParsedLine& line, char letter)
{
    switch (Upper(letter)) {
    case 'F': return line.F.present != 0;
    case 'S': return line.S.present != 0;
    case 'T': return line.T.present != 0;
    case 'N': return line.N.present != 0;
    case 'M': return line.M.present != 0;
    default: break;
    }
    const WordIndex word = WordOfLetter(letter);
    return word != kWordCount && line.words[word].present != 0;
}

bool Has(const ParsedLine& line, WordIndex word)
{
    return line.words[word].present != 0;
}

// An absent or already consumed word yields the fallback.
double Value(const ParsedLine& line, WordIndex word, double fallback)
{
    return line.words[word].present != 0 ? line.words[word].value : fallback;
}

void Consume(ParsedLine& line, WordIndex word)
{
    line.words[word].present = 0;
}

void ConsumeLetters(ParsedLine& line, const char* letters)
{
    for (const char* c = letters; c != nullptr && *c != '\0'; ++c) {
        switch (Upper(*c)) {
        case 'F': line.F.present = 0; break;
        case 'S': line.S.present = 0; break;
        case 'T': line.T.present = 0; break;
        case 'N': line.N.present = 0; break;
        case 'M': line.M.present = 0; break;
        default: {
            const WordIndex word = WordOfLetter(*c);
            if (word != kWordCount)
                Consume(line, word);
            break;
        }
        }
    }
}

bool HasAxisWord(const ParsedLine& line)
{
    for (int i = kWordX; i <= kWordW; ++i) {
        if (line.words[i].present != 0)
            return true;
    }
    return false;
}

bool HasPolarWord(const ParsedLine& line)
{
    return line.words[kWordPolarDistance].present != 0 || line.words[kWordPolarAngle].present != 0;
}

AxisVector AxisWords(const ParsedLine& line)
{
    AxisVector axes;
    // The word index doubles as the axis number, so X to W must stay in axis order.
    for (int i = kWordX; i <= kWordW; ++i)
        *axes.AxisPtr(i) = Value(line, static_cast<WordIndex>(i));
    return axes;
}

void ConsumeAxisWords(ParsedLine& line)
{
    for (int i = kWordX; i <= kWordW; ++i)
        line.words[i].present = 0;
}

void ConsumePolarWords(ParsedLine& line)
{
    line.words[kWordPolarDistance].present = 0;
    line.words[kWordPolarAngle].present = 0;
}

// Halves round away from zero: 2.5 gives 3 and -2.5 gives -3. On failure out is 0.
bool RoundedInt(double value, int& out)
{
    out = 0;
    const double rounded = std::round(value);
    // Written as a negated range test so that NaN, which fails both comparisons, is rejected
    // before the cast.
    if (!(rounded >= static_cast<double>(INT_MIN) && rounded <= static_cast<double>(INT_MAX)))
        return false;
    out = static_cast<int>(rounded);
    return true;
}

int RoundToInt(double value)
{
    int out = 0;
    RoundedInt(value, out);
    return out;
}

// Unlike RoundToInt, which gives 0, an unusable value gives INT_MIN and so cannot pass for a real
// number 0.
int RoundToNumber(double value)
{
    int out = 0;
    return RoundedInt(value, out) ? out : INT_MIN;
}

void FormatGCode(int code, char* buffer, std::size_t size)
{
    // Codes are stored times 10: 540 prints as G54, 382 as G38.2.
    if (code % 10 == 0)
        std::snprintf(buffer, size, "G%d", code / 10);
    else
        std::snprintf(buffer, size, "G%.1f", code / 10.0);
}

std::string MachineMoveLine(const AxisVector& position, bool inch)
{
    std::string move = "G53 G00";
    for (int axis = 0; axis < kAxisCount; ++axis) {
        double value = position.GetAxis(axis);
        // Unset axes get no word and so are not commanded to move.
        if (!std::isfinite(value))
            continue;
        // Axes 3 to 5 (A, B, C) are angles and keep their value; with inch set, a linear 50.8
        // becomes 2.
        const bool linear = axis < 3 || axis > 5;
        if (inch && linear)
            value /= 25.4;
        char number[kNumberTextSize];
        SPrintNumber(number, value);
        move += ' ';
        move += GetAxisLetter(axis);
        move += number;
    }
    return move;
}

} // namespace Interpreter::LineWords
