#pragma once
// The state files "State1.txt" .. "State20.txt": the pages of parameters,
// expressions and code displays the user lists in the profile. Read line by
// line; what does not fit the grammar is skipped without a message.
#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

namespace PanelRules {

enum class StateRowKind { Spacer, GCodes, MCodes, OtherCodes, Label, Named, Param, Expr };

struct StateRowLine {
    StateRowKind kind = StateRowKind::Spacer;
    juce::String operand;  // the name (Named) or the expression (Expr)
    int paramIndex = 0;    // Param: the number as read (may lie outside the store)
    int formatCode = 0;    // -1 true/false, -2 duration, else decimals
    juce::String caption;  // Label, Named, Param, Expr
};

struct StatePage {
    juce::String title;
    std::vector<StateRowLine> rows; // empty: the file gives no page
    int rowsLeftOut = 0;            // rows past kMaxStateRows, not taken
};

inline constexpr int kStateFileCount = 20;
inline constexpr int kLastParamIndex = 5000;
inline constexpr int kSpacerHeight = 15;
// A state file is a few dozen lines; one far larger would make the start
// build a row for each of its lines.
inline constexpr int64_t kMaxStateFileBytes = int64_t(1) << 20;
inline constexpr size_t kMaxStateRows = 500;

// "State" + n + ".txt".
juce::String StateFileName(int n);

// The tokens of a line: split at every blank (two blanks make an empty
// token), a double quote protects blanks up to the next one; quotes stay.
juce::StringArray TokeniseStateLine(const juce::String& line);
// Double quotes removed from the start and the end.
juce::String Unquoted(const juce::String& token);
// A decimal integer after optional blanks and a sign, up to the first other
// character; 0 without digits; limited to the int range.
int ReadStateInteger(const juce::String& text);
// "B" -1, "T" -2, else ReadStateInteger.
int ReadStateFormat(const juce::String& token);

// The text with every broken UTF-8 sequence replaced by U+FFFD.
juce::String ValidUtf8Text(const juce::String& text);

// The page a file's text gives (broken UTF-8 replaced first); title is the file name until a "name" line.
// At most kMaxStateRows rows are taken; the count of the others is noted.
StatePage ParseStateFile(const juce::String& text, const juce::String& fileName);

struct StateFileRead {
    StatePage page;
    juce::String problem; // why the file, or part of it, was not taken; empty when all was
};
// The page of a state file in the profile: a file over kMaxStateFileBytes,
// or one that cannot be read, gives no page and the reason; rows past
// kMaxStateRows are left out with a reason.
StateFileRead ReadStateFile(const juce::File& file);

// #index of the numbered parameters through get, NaN for an index outside
// 0..5000 (never read then).
template <typename Getter>
double ParamRowValue(int index, Getter&& get)
{
    if (index < 0 || index > kLastParamIndex)
        return std::numeric_limits<double>::quiet_NaN();
    return get(index);
}

} // namespace PanelRules
