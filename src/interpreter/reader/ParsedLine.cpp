#include "interpreter/reader/ParsedLine.h"

#include "core/NumberText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

namespace Interpreter {

ParsedLine::ParsedLine()
{
    ResetScalars();
}

void ParsedLine::ResetScalars()
{
    errorCode = 0;
    programEnd = 0;
    fromScript = 0;
    text = nullptr;
    pos = 0;
    itemCount = 0;
    commandCount = 0;
    // Every line starts here. The slots are filled as a block (an empty
    // slot is -1, all bits set). Each word is one copy of an empty word, a
    // single 16-byte store, in one run without a loop: a block fill of their
    // size becomes a string instruction whose start-up costs more than the
    // stores themselves, and two stores a word were twice the work.
    static_assert(kSlotEmpty == -1, "empty slots are filled with set bits");
    std::memset(slots, 0xff, sizeof slots);
    static_assert(kWordCount == 21, "the unroll count is the number of words");
    static constexpr WordSlot kEmptyWord{};
#pragma GCC unroll 21
    for (WordSlot& word : words)
        std::memcpy(&word, &kEmptyWord, sizeof word);
    N = {0, 0};
    std::memcpy(&F, &kEmptyWord, sizeof F);
    std::memcpy(&S, &kEmptyWord, sizeof S);
    std::memcpy(&T, &kEmptyWord, sizeof T);
    std::memcpy(&M, &kEmptyWord, sizeof M);
    commentCount = 0;
    commentInParens = 0;
    scriptComplete = 0;
    oWordType = 0;
    oWordValue = std::numeric_limits<double>::quiet_NaN();
    reexecute = 0;
}

void ParsedLine::Reset()
{
    ResetScalars();
    // Most lines assign nothing; clearing an empty hash map still costs.
    if (!numberedAssignments.IsEmpty())
        numberedAssignments.Clear();
    if (namedAssignments.Count() != 0)
        namedAssignments.Clear();
    comment.Clear();
    scriptText.Clear();
    oWordName.Clear();
}

void ParsedLine::CopyFrom(const ParsedLine& other)
{
    if (&other == this)
        return;
    errorCode = other.errorCode;
    programEnd = other.programEnd;
    fromScript = other.fromScript;
    text = nullptr;
    pos = 0;
    itemCount = other.itemCount;
    for (int i = 0; i < kSlotCount; ++i)
        slots[i] = other.slots[i];
    for (int i = 0; i < kWordCount; ++i)
        words[i] = other.words[i];
    N = other.N;
    F = other.F;
    S = other.S;
    T = other.T;
    M = other.M;
    numberedAssignments.CopyFrom(other.numberedAssignments);
    namedAssignments.Clear();
    namedAssignments.CopyFrom(other.namedAssignments);
    comment.Assign(other.comment);
    commentCount = other.commentCount;
    commentInParens = other.commentInParens;
    scriptText.Assign(other.scriptText);
    scriptComplete = other.scriptComplete;
    oWordType = other.oWordType;
    oWordName.Assign(other.oWordName);
    oWordValue = other.oWordValue;
    reexecute = 0;
}

namespace {

constexpr char kWordLetters[kWordCount + 1] = "XYZABCUVWIJKPQRDEHL@^";

// Counter of a letter in WordUseCounts, -1 for a character that is no word.
int UseCounterOf(char letter)
{
    switch (letter) {
    case 'X': return WordUseCounts::kX;
    case 'Y': return WordUseCounts::kY;
    case 'Z': return WordUseCounts::kZ;
    case 'A': return WordUseCounts::kA;
    case 'B': return WordUseCounts::kB;
    case 'C': return WordUseCounts::kC;
    case 'U': return WordUseCounts::kU;
    case 'V': return WordUseCounts::kV;
    case 'W': return WordUseCounts::kW;
    case '@': return WordUseCounts::kPolarDistance;
    case '^': return WordUseCounts::kPolarAngle;
    case 'I': return WordUseCounts::kI;
    case 'J': return WordUseCounts::kJ;
    case 'K': return WordUseCounts::kK;
    case 'P': return WordUseCounts::kP;
    case 'Q': return WordUseCounts::kQ;
    case 'R': return WordUseCounts::kR;
    case 'D': return WordUseCounts::kD;
    case 'E': return WordUseCounts::kE;
    case 'H': return WordUseCounts::kH;
    case 'L': return WordUseCounts::kL;
    case 'N': return WordUseCounts::kN;
    case 'F': return WordUseCounts::kF;
    case 'S': return WordUseCounts::kS;
    case 'T': return WordUseCounts::kT;
    case 'M': return WordUseCounts::kM;
    default: return -1;
    }
}

bool IsAxisOrPolarLetter(char letter)
{
    switch (letter) {
    case 'X': case 'Y': case 'Z': case 'A': case 'B': case 'C': case 'U': case 'V': case 'W':
    case '@': case '^':
        return true;
    default:
        return false;
    }
}

double WordOr(const WordSlot& word, double defaultValue)
{
    return word.present ? word.value : defaultValue;
}

// Six decimals, trailing zeros and a bare ".0" cut; "nan" for NaN.
std::string NumberText(double value)
{
    if (std::isnan(value))
        return "nan";
    char buffer[kNumberTextSize];
    const int length = SPrintNumber(buffer, value);
    std::string text(buffer, static_cast<std::size_t>(length));
    if (text.size() > 2 && text.compare(text.size() - 2, 2, ".0") == 0)
        text.resize(text.size() - 2);
    return text;
}

std::string GCodeText(int stored)
{
    char buffer[32];
    if (stored % 10 == 0)
        std::snprintf(buffer, sizeof buffer, "G%d", stored / 10);
    else
        std::snprintf(buffer, sizeof buffer, "G%d.%d", stored / 10, stored % 10);
    return buffer;
}

void AppendQuoted(std::string& out, const char* label, const OwnedString& text)
{
    out += ' ';
    out += label;
    out += "=\"";
    for (int i = 0; i < text.length; ++i) {
        const unsigned char c = static_cast<unsigned char>(text.text[i]);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20 || c >= 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            out += escaped;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += '"';
}

} // namespace

namespace {

// Letter to word index, either case: the word checks of every line look up
// each letter, so a search of the letter list showed in the run time.
struct WordIndexTable {
    signed char index[256];
    constexpr WordIndexTable() : index{}
    {
        for (int c = 0; c < 256; ++c)
            index[c] = -1;
        for (int i = 0; i < kWordCount; ++i) {
            const int letter = static_cast<unsigned char>(kWordLetters[i]);
            index[letter] = static_cast<signed char>(i);
            if (letter >= 'A' && letter <= 'Z')
                index[letter - 'A' + 'a'] = static_cast<signed char>(i);
        }
    }
};
constexpr WordIndexTable kWordIndexTable;

} // namespace

int WordIndexOf(char letter)
{
    return kWordIndexTable.index[static_cast<unsigned char>(letter)];
}

AxisVector ParsedLine::GetAxes(double defaultValue) const
{
    return {WordOr(words[kWordX], defaultValue), WordOr(words[kWordY], defaultValue),
            WordOr(words[kWordZ], defaultValue), WordOr(words[kWordA], defaultValue),
            WordOr(words[kWordB], defaultValue), WordOr(words[kWordC], defaultValue),
            WordOr(words[kWordU], defaultValue), WordOr(words[kWordV], defaultValue),
            WordOr(words[kWordW], defaultValue)};
}

Vec3 ParsedLine::GetXYZ(double defaultValue) const
{
    return {WordOr(words[kWordX], defaultValue), WordOr(words[kWordY], defaultValue),
            WordOr(words[kWordZ], defaultValue)};
}

Vec3 ParsedLine::GetIJK(double defaultValue) const
{
    return {WordOr(words[kWordI], defaultValue), WordOr(words[kWordJ], defaultValue),
            WordOr(words[kWordK], defaultValue)};
}

Vec3 ParsedLine::GetPQR(double defaultValue) const
{
    return {WordOr(words[kWordP], defaultValue), WordOr(words[kWordQ], defaultValue),
            WordOr(words[kWordR], defaultValue)};
}

bool ParsedLine::HasAxisWord() const
{
    for (int i = kWordX; i <= kWordW; ++i) {
        if (words[i].present)
            return true;
    }
    return false;
}

bool ParsedLine::HasValueWord() const
{
    for (const WordSlot& word : words) {
        if (word.present != 0)
            return true;
    }
    return M.present != 0;
}

bool ParsedLine::HasSlotCode() const
{
    // An empty slot has all bits set: the slots compared as one block with
    // those of an empty line, far quicker than slot by slot.
    static_assert(kSlotEmpty == -1, "empty slots have all bits set");
    static const struct AllEmpty {
        AllEmpty() { std::memset(slots, 0xff, sizeof slots); }
        int32_t slots[kSlotCount];
    } empty;
    return std::memcmp(slots, empty.slots, sizeof slots) != 0;
}

bool ParsedLine::HasWord(char letter) const
{
    const char upper = (letter >= 'a' && letter <= 'z') ? static_cast<char>(letter - 'a' + 'A') : letter;
    switch (upper) {
    case 'N': return N.present != 0;
    case 'F': return F.present != 0;
    case 'S': return S.present != 0;
    case 'T': return T.present != 0;
    case 'M': return M.present != 0;
    default: break;
    }
    const int index = WordIndexOf(upper);
    return index >= 0 && words[index].present != 0;
}

char ParsedLine::MarkWordsUsed(const char* allowedWords, WordUseCounts& counts) const
{
    if (allowedWords == nullptr)
        return 0;
    for (const char* letter = allowedWords; *letter != '\0'; ++letter) {
        const int counter = UseCounterOf(*letter);
        if (counter < 0) {
            ++counts.counts[WordUseCounts::kOther];
            continue;
        }
        if (IsAxisOrPolarLetter(*letter))
            ++counts.counts[WordUseCounts::kAxisUses];
        // Two codes of one line must not take the same word.
        if (counts.counts[counter]++ >= 1)
            return *letter;
    }
    return 0;
}

char ParsedLine::HasRequiredWords(const char* required) const
{
    if (required == nullptr)
        return 0;
    for (const char* letter = required; *letter != '\0'; ++letter) {
        if (*letter == '*') {
            if (!HasAxisWord())
                return '*';
            continue;
        }
        if (UseCounterOf(*letter) < 0)
            continue;
        if (!HasWord(*letter))
            return *letter;
    }
    return 0;
}

char ParsedLine::FindUnusedWord(const WordUseCounts& counts) const
{
    // The words in the order they are reported, with their word index (-1
    // for the M word) and use counter: every line with words is checked.
    struct CheckedWord {
        char letter;
        int8_t word;
        int8_t counter;
    };
    using C = WordUseCounts;
    static constexpr CheckedWord kOrder[] = {
        {'X', kWordX, C::kX}, {'Y', kWordY, C::kY}, {'Z', kWordZ, C::kZ}, {'A', kWordA, C::kA},
        {'B', kWordB, C::kB}, {'C', kWordC, C::kC}, {'U', kWordU, C::kU}, {'V', kWordV, C::kV},
        {'W', kWordW, C::kW}, {'@', kWordPolarDistance, C::kPolarDistance},
        {'^', kWordPolarAngle, C::kPolarAngle}, {'I', kWordI, C::kI}, {'J', kWordJ, C::kJ},
        {'K', kWordK, C::kK}, {'P', kWordP, C::kP}, {'Q', kWordQ, C::kQ}, {'R', kWordR, C::kR},
        {'D', kWordD, C::kD}, {'E', kWordE, C::kE}, {'H', kWordH, C::kH}, {'L', kWordL, C::kL},
        {'M', -1, C::kM},
    };
    // Most lines of loops and assignments have no word at all.
    if (!HasValueWord())
        return 0;
    for (const CheckedWord& checked : kOrder) {
        const bool present = checked.word < 0 ? M.present != 0 : words[checked.word].present != 0;
        if (present && counts.counts[checked.counter] == 0)
            return checked.letter;
    }
    return 0;
}

// Order: items, program end, N, O-word type, name and value, the slots (G
// groups, M groups, user M), the 21 value words, F S T and the G65 M
// argument, numbered assignments by number, named assignments by name,
// comment ("comment()" when the first was in parentheses), script text
// ("complete" when it closes a block).
std::string DescribeParsedLine(const ParsedLine& line)
{
    std::string out = "items=" + std::to_string(line.itemCount);
    if (line.programEnd)
        out += " end";
    if (line.N.present)
        out += " N" + std::to_string(line.N.value);
    if (line.oWordType != 0) {
        out += " O" + std::to_string(line.oWordType);
        AppendQuoted(out, "name", line.oWordName);
        if (!std::isnan(line.oWordValue))
            out += " value=" + NumberText(line.oWordValue);
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        const int code = line.slots[slot];
        if (code == kSlotEmpty)
            continue;
        out += ' ';
        out += slot < kGSlotCount ? GCodeText(code) : "M" + std::to_string(code);
    }
    for (int i = 0; i < kWordCount; ++i) {
        if (line.words[i].present)
            out += " " + std::string(1, kWordLetters[i]) + NumberText(line.words[i].value);
    }
    const std::pair<const char*, const WordSlot*> tail[] = {
        {"F", &line.F}, {"S", &line.S}, {"T", &line.T}, {"M=", &line.M}};
    for (const auto& word : tail) {
        if (word.second->present)
            out += " " + std::string(word.first) + NumberText(word.second->value);
    }
    std::vector<std::pair<int, double>> numbered;
    for (const ParamList::Entry& entry : line.numberedAssignments)
        numbered.emplace_back(entry.number, entry.value);
    std::sort(numbered.begin(), numbered.end());
    for (const auto& entry : numbered)
        out += " #" + std::to_string(entry.first) + "=" + NumberText(entry.second);
    std::vector<std::pair<std::string, double>> named;
    for (const auto& entry : line.namedAssignments.GetEntries())
        named.emplace_back(entry.first, entry.second.value);
    std::sort(named.begin(), named.end());
    for (const auto& entry : named)
        out += " #<" + entry.first + ">=" + NumberText(entry.second);
    if (line.commentCount > 0)
        AppendQuoted(out, line.commentInParens ? "comment()" : "comment", line.comment);
    if (line.scriptText.length > 0 || line.scriptComplete) {
        AppendQuoted(out, "script", line.scriptText);
        if (line.scriptComplete)
            out += " complete";
    }
    return out;
}

} // namespace Interpreter
