#pragma once
// The G- and M-code dialect: which codes exist, the modal group of each, the
// address words each may take from its line and the words it requires.
//
// G codes are stored as the number times 10 (G59.1 is 591, G5 is 50), so that
// every code fits an integer index of 0 .. 999.
#include <array>
#include <cstdint>

struct GCodeDef {
    int32_t code;        // G number times 10, 0 .. 999
    int32_t group;       // modal group 0 .. 20
    char words[23];      // letters of the address words the code may use
    char required[9];    // words that must be present; '*' is any axis word X..W
    const char* name;
    const char* description;
};

struct MCodeDef {
    int32_t code;        // M number 0 .. 99
    int32_t group;       // modal group 0 .. 8
    char words[6];
    char required[10];
    const char* name;
    const char* description;
};

constexpr int gcodeDefCount = 98;
constexpr int mcodeDefCount = 38;
constexpr int gcodeIndexSize = 1000;
constexpr int mcodeIndexSize = 100;

extern const GCodeDef gcodeDefs[gcodeDefCount];
extern const MCodeDef mcodeDefs[mcodeDefCount];

// Row of each stored G code / M number in its table, -1 when the code has none.
// Both are already filled when the program starts; BuildCodeIndex refills them.
extern std::array<int32_t, gcodeIndexSize> gcodeIndex;
extern std::array<int32_t, mcodeIndexSize> mcodeIndex;

void BuildCodeIndex();

// The row of a stored G code (number times 10), null when the code has none
// or lies outside 0 .. 999.
const GCodeDef* FindGCodeDef(int storedCode);

// The row of an M number, null when the number has none (user M codes, which
// run as scripts) or lies outside 0 .. 99.
const MCodeDef* FindMCodeDef(int number);

// True when letter is one of the letters of a words or required field. The
// terminating NUL is never a word.
bool CodeWordsContain(const char* words, char letter);
