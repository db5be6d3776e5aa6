#pragma once
// One program line in parsed form: the G and M codes in the slots of their
// modal groups, the address words with their values, the parameter
// assignments, comments, script text and O-word. The line reader fills it,
// the line execution consumes it (a slot set to -1, a word's present flag
// cleared).
#include "interpreter/params/NamedParams.h"
#include "interpreter/OwnedString.h"
#include "interpreter/params/ParamList.h"

#include "core/AxisVector.h"

#include <cstdint>
#include <string>

namespace Interpreter {

inline constexpr int kLineTextSize = 512;   // bytes of a program line handed to the reader
inline constexpr int kSlotCount = 31;       // modal-group slots
inline constexpr int kGSlotCount = 21;      // slots 0..20: G group g, the code times 10
inline constexpr int kMSlotFirst = 21;      // slots 21..29: M group m at 21 + m
inline constexpr int kUserMSlot = 30;       // an M code without a table row
inline constexpr int kSlotEmpty = -1;

// Index of the 21 value words, in slot order.
enum WordIndex : int {
    kWordX, kWordY, kWordZ, kWordA, kWordB, kWordC, kWordU, kWordV, kWordW,
    kWordI, kWordJ, kWordK, kWordP, kWordQ, kWordR, kWordD, kWordE, kWordH, kWordL,
    kWordPolarDistance, // '@'
    kWordPolarAngle,    // '^'
    kWordCount
};

// The index in ParsedLine::words of an address letter (either case), '@' or
// '^'; -1 for any other character (F, S, T, M and N have slots of their own).
int WordIndexOf(char letter);

struct WordSlot {
    uint8_t present;
    double value;
};

struct IntWordSlot {
    uint8_t present;
    int32_t value;
};

// The counters the word-use checks of one line share: 28 in this order.
struct WordUseCounts {
    enum Index : int {
        kOther,
        kX, kY, kZ, kA, kB, kC, kU, kV, kW, kPolarDistance, kPolarAngle,
        kI, kJ, kK, kP, kQ, kR, kD, kE, kH, kL, kN, kF, kS, kT, kM,
        kAxisUses,
        kCount
    };
    int32_t counts[kCount];
};

class ParsedLine {
public:
    // Empty assignments, no texts, every slot and word empty.
    ParsedLine();
    ~ParsedLine() = default;
    ParsedLine(const ParsedLine&) = delete;
    ParsedLine& operator=(const ParsedLine&) = delete;

    // errorCode 0, flags 0, no text, counters 0, every slot -1, every word
    // absent with value 0, assignments and texts emptied (their storage is
    // kept for the next line), oWordType 0, oWordValue NaN, reexecute 0.
    void Reset();

    // Every field of other except text (none), pos (0), commandCount (kept)
    // and reexecute (0); texts and assignments are deep copies.
    void CopyFrom(const ParsedLine& other);

    // The nine axis words X..W (or the three of a group), defaultValue for
    // each absent word.
    AxisVector GetAxes(double defaultValue) const;
    Vec3 GetXYZ(double defaultValue) const;
    Vec3 GetIJK(double defaultValue) const;
    Vec3 GetPQR(double defaultValue) const;
    // Any of the nine axis words is present; the polar words do not count.
    bool HasAxisWord() const;
    // Any of the 21 value words or the M word of a G65 line is present.
    bool HasValueWord() const;
    // Any slot holds a code.
    bool HasSlotCode() const;

    // Word-use checks of one line; the caller zeroes counts before the
    // line's first code.
    // Counts a use of every letter of a code's allowed words; returns the
    // first letter already used by an earlier code of the line, else 0.
    char MarkWordsUsed(const char* allowedWords, WordUseCounts& counts) const;
    // The first letter of required that is not present ('*' for "no axis
    // word"), else 0.
    char HasRequiredWords(const char* required) const;
    // The first word present on the line that no code used (X Y Z A B C U V
    // W @ ^ I J K P Q R D E H L M; never F, S, T or N), else 0.
    char FindUnusedWord(const WordUseCounts& counts) const;
    // True when the word of that letter (either case, '@', '^') is present.
    bool HasWord(char letter) const;

    int32_t errorCode;     // last error code recorded while this line was read or executed
    uint8_t programEnd;    // M2, M30 or a closing '%'
    uint8_t fromScript;    // produced by a script
    const char* text;      // the line being read, not owned; at most 512 bytes
    int32_t pos;           // read position in text, 0..512
    int32_t itemCount;     // codes, words, N, O-word, program-end '%' and script text read
    int32_t commandCount;  // commands executed for this line
    int32_t slots[kSlotCount];
    WordSlot words[kWordCount];
    IntWordSlot N;
    WordSlot F;
    WordSlot S;
    WordSlot T;
    WordSlot M;            // a value only on a G65 line
    ParamList numberedAssignments; // number 1..5000 and value
    NamedParamMap namedAssignments;
    OwnedString comment;   // the line's comments joined by '|'
    int32_t commentCount;  // comments stored in comment (an empty one counts)
    uint8_t commentInParens;
    OwnedString scriptText;
    uint8_t scriptComplete;
    int32_t oWordType;     // keyword code of the O-word, 0 none
    OwnedString oWordName;
    double oWordValue;     // NaN when none
    uint8_t reexecute;

private:
    void ResetScalars();
};

// A compact one-line description of a parsed line, stable for comparisons:
// "items=2 N10 G1 X10 #1=5 comment()=\"a|b\"" (see the definition for the
// order). Values are written with six decimals, trailing zeros cut.
std::string DescribeParsedLine(const ParsedLine& line);

} // namespace Interpreter
