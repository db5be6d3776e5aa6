#pragma once
// Word and slot access on a parsed line for line execution: presence by
// letter, values with defaults, consumption, rounding and code texts.
#include "core/AxisVector.h"
#include "interpreter/reader/ParsedLine.h"

#include <cstddef>
#include <string>

namespace Interpreter::LineWords {

// Slots line execution names.
inline constexpr int kSlotNonModal = 0;          // G4, G9, G10, G28.1, G30.1, G53
inline constexpr int kSlotMotion = 1;
inline constexpr int kSlotMacroCall = 20;        // G65
inline constexpr int kSlotSwitches = 21;         // M48 .. M57
inline constexpr int kSlotModalStore = 22;       // M70 .. M73
inline constexpr int kSlotProgramFlow = 23;      // M0, M1, M2, M30, M98, M99
inline constexpr int kSlotTool = 24;             // M6, M61
inline constexpr int kSlotSpindle = 25;          // M3, M4, M5
inline constexpr int kSlotCoolantOff = 26;       // M9
inline constexpr int kSlotMist = 27;             // M7, M17
inline constexpr int kSlotFlood = 28;            // M8, M18
inline constexpr int kSlotIO = 29;               // M59, M62 .. M69
inline constexpr int kSlotFirstMachineGroup = 24;

inline constexpr int kCodeG53 = 530;

// Messages of the word checks of line execution (printf formats).
inline constexpr const char* kRequiredWordMessage = "Command '%s' without required '%s' word";
inline constexpr const char* kUnusedWordMessage = "'%s' word without command that uses it";

// 'X' .. 'W', 'I' .. 'L', '@', '^' of a value word.
char WordLetter(WordIndex word);
// The value word of a letter (either case); kWordCount for letters that
// have none (F, S, T, N, M and anything else).
WordIndex WordOfLetter(char letter);

// Whether the word of a letter is present on the line; F, S, T, N and M too.
bool IsWordPresent(const ParsedLine& line, char letter);
bool Has(const ParsedLine& line, WordIndex word);
// The value when present, else fallback.
double Value(const ParsedLine& line, WordIndex word, double fallback = kAxisUnset);
void Consume(ParsedLine& line, WordIndex word);
// Consumes the words of every letter of letters; F, S, T, N and M included.
void ConsumeLetters(ParsedLine& line, const char* letters);

bool HasAxisWord(const ParsedLine& line);
bool HasPolarWord(const ParsedLine& line);
// X .. W, unset where not given.
AxisVector AxisWords(const ParsedLine& line);
void ConsumeAxisWords(ParsedLine& line);
void ConsumePolarWords(ParsedLine& line);

// The value rounded to the nearest integer; false (out 0) for a value that
// is not a number or lies outside the int range.
bool RoundedInt(double value, int& out);
// Rounded, with 0 for what RoundedInt refuses.
int RoundToInt(double value);
// Rounded, with INT_MIN for what RoundedInt refuses: a number word (tool,
// table entry, system) that is not a number or beyond the int range fails
// every range check instead of passing as 0.
int RoundToNumber(double value);

// "G%d" for a whole code, "G%.1f" for a fractional one (code times 10).
void FormatGCode(int code, char* buffer, std::size_t size);
template <std::size_t N>
void FormatGCode(int code, char (&buffer)[N])
{
    FormatGCode(code, buffer, N);
}

// "G53 G00 X.. Y.. ..": a rapid in machine coordinates to position, in
// inches when inch is set. Numbers are written with '.' whatever the
// locale; an axis whose position is not known is left out.
std::string MachineMoveLine(const AxisVector& position, bool inch);

} // namespace Interpreter::LineWords
