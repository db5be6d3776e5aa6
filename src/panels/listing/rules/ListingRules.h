#pragma once
// What the program listing decides without pixels: the colour runs of a
// line, the width of the line-number column, the searches over the program
// lines, the bookmarks and where a selected line puts the simulated tool.
// Plain functions and values; the listing component calls them on the
// message thread.
#include "core/AxisVector.h"

#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <vector>

namespace ListingRules {

// One run of equal colour: characters [begin, end) of the line, coloured as
// the token kind (GCodeTokens::Kind). An ellipsis run stands for the rest of
// a line too long for its row and is drawn as "..." in the Other colour.
struct ColourRun {
    int kind = 0;
    int begin = 0;
    int end = 0;
    bool ellipsis = false;
    bool operator==(const ColourRun& o) const
    {
        return kind == o.kind && begin == o.begin && end == o.end && ellipsis == o.ellipsis;
    }
};

// The runs of a line. charLimit is the number of characters the row has room
// for (-1 no limit); when fewer than 3 are left before a character, the runs
// end with an ellipsis. Adjacent runs of one kind are joined.
std::vector<ColourRun> ColourLine(const juce::String& line, bool optionalBlock, int charLimit = -1);

// The line-number column in digit widths: 2 plus the digits of the line
// count when a preview with lines is shown, else 2.
int GutterDigits(int lineCount, bool loaded);

// ---- Searches over the program lines. A line source answers line i
// (0-based) as text.
using LineSource = std::function<juce::String(int)>;

// Where the comment of a trimmed line starts: 0 when it begins with "/",
// else the earliest ";" or "(", -1 without either.
int CommentStart(const juce::String& trimmed);
// Whether the code part of a line holds a tool word ("T").
bool HasToolWord(const juce::String& line);
// Whether the code part of a line holds one of the M words given (whole
// words: M3 and M03 are M3, M30 is not).
bool HasMWord(const juce::String& line, std::initializer_list<int> codes);

// The first comment line after at least one code line, searching from
// `from`; -1 when none.
int FindNextComment(int from, int lineCount, const LineSource& lineAt);
int FindToolBlockStart(int line, int lineCount, const LineSource& lineAt);
int FindNextToolChange(int line, int lineCount, const LineSource& lineAt);
int FindSpindleBlockStart(int line, int lineCount, const LineSource& lineAt);
int FindNextSpindleChange(int line, int lineCount, const LineSource& lineAt);

// ---- Bookmarks: line indices, read ascending.
class Bookmarks {
public:
    // True when the line is now bookmarked.
    bool Toggle(int line);
    void Clear() { lines.clear(); }
    bool Contains(int line) const { return lines.count(line) != 0; }
    std::vector<int> Sorted() const { return {lines.begin(), lines.end()}; }

private:
    std::set<int> lines;
};

// ---- The simulated position of a selected line.
class RunSource {
public:
    virtual ~RunSource() = default;
    virtual int RunCount(int line) const = 0;
    // The last point of the line's only run: its position and cumulative
    // length.
    virtual bool LastPointOfRun(int line, AxisVector& position, double& length) const = 0;
};

struct SimTarget {
    bool hasPosition = false;
    AxisVector position{};
    double length = -1.0; // -1: the slider stays
};

// Walks back from the first selected row over at most 51 lines to the
// nearest line with runs: one run gives its end; several runs give
// nothing; none within the walk gives a length in proportion to the row.
SimTarget FindSimTarget(const RunSource& runs, int firstRow, int lineCount, double totalLength);

// Ctrl+Home and Ctrl+End (no other modifier) move the selection to the
// first and the last row, as in any list of text lines, unless a command
// is bound to the key. The row to select, or -1 when the key is not such a
// move (or the listing is empty).
enum class JumpKey { None, Home, End };
int JumpRow(JumpKey key, bool ctrlOnly, bool bound, int rowCount);

} // namespace ListingRules
