#pragma once
// Text primitives of the Gerber reader: letters, integers and numbers inside
// a block, splitting and trimming. Blocks are ASCII byte strings.
#include <string>
#include <vector>

// The index just after the first `letter` at or after `from`; -1 when `from`
// is negative, the letter does not occur or it is the last character.
int FindGerberLetter(const std::string& text, char letter, int from);

// Reads the run of digits, '+' and '-' from `index` as an integer (0 when the
// run is empty; clamped to the int range); `next` is the index after the run.
// False, with value and next -1, when the text is empty or index is outside it.
bool ParseGerberInt(const std::string& text, int index, int& value, int& next);

// Reads the run of digits, '+', '-' and '.' from `index` (blanks skipped) as
// a decimal number, 0 when empty. With minDigits > 0 the run is padded with
// '0' on the right to that many characters, a leading sign not counted.
// False, with value 0 and next -1, when the text is empty or index is outside it.
bool ParseGerberNumber(const std::string& text, int index, int minDigits, double& value, int& next);

// ParseGerberNumber without padding.
bool ParseGerberDouble(const std::string& text, int index, double& value, int& next);

// Splits at every separator; empty pieces are kept. An empty text gives one
// empty piece.
std::vector<std::string> GerberSplit(const std::string& text, char separator);

// Removes the given characters from both ends.
std::string GerberTrim(const std::string& text, const char* characters);

// Removes white space from both ends.
std::string GerberTrimWhite(const std::string& text);

bool GerberStartsWith(const std::string& text, const char* prefix);

// A value of the file as a message quotes it: cut to at most `limit`
// characters, "..." marking the cut.
std::string GerberQuote(const std::string& text, size_t limit = 24);
