#pragma once
// The point runs of every program line: which points the moves of a line
// produced. A run {first, count} names the points first .. first + count - 1;
// each is the end of a segment that starts at the point before it, so a run
// is drawn from point first - 1 (a run that starts at point 0 has no
// segment there).
//
// Most lines have one run of a few points, so a line costs 6 bytes: the
// first point (int32) and the count (uint16) of its one run. Lines with
// more runs, or with a run longer than the count can hold, keep a list of
// run nodes instead. Lines that were given the runs of an earlier line share
// that line's list.
//
// Filled by one thread while it builds a preview, read only afterwards.
#include <cstddef>
#include <cstdint>
#include <vector>

struct ToolpathRunSpan {
    int32_t first = 0;
    int32_t count = 0;
};

class ToolpathRunTable {
public:
    ToolpathRunTable() = default;
    ~ToolpathRunTable() { Release(); }
    ToolpathRunTable(const ToolpathRunTable&) = delete;
    ToolpathRunTable& operator=(const ToolpathRunTable&) = delete;

    // Room for lineCount lines without runs; false when the memory is not
    // there (the table is then empty).
    bool Reset(int lineCount);
    void Release();

    int LineCount() const { return lines; }

    // ---- Building (the lines must lie in 0 .. LineCount() - 1).

    bool HasRuns(int line) const { return count[line] != 0; }
    // Appends the run {first, runCount} to the line's list; false when the
    // memory ran out.
    bool AppendRun(int line, int32_t runFirst, int32_t runCount)
    {
        if (line >= touched)
            touched = line + 1;
        if (count[line] == 0 && runCount <= kMaxInlineCount) {
            first[line] = runFirst;
            count[line] = static_cast<uint16_t>(runCount);
            return true;
        }
        return AppendRunToList(line, runFirst, runCount);
    }
    // Adds points to the line's last run (which must exist).
    bool GrowLastRun(int line, int32_t points)
    {
        if (count[line] != kListMarker && count[line] + points <= kMaxInlineCount) {
            count[line] = static_cast<uint16_t>(count[line] + points);
            return true;
        }
        return GrowLastRunInList(line, points);
    }
    // Gives line `to` (which has no runs) the runs of line `from`.
    bool ShareRuns(int from, int to);

    // ---- Reading (any line; lines outside the table have no runs).

    int RunCount(int line) const;
    // Calls visit(ToolpathRunSpan) for each run of the line in order.
    template <typename Visit>
    void ForEachRun(int line, Visit&& visit) const
    {
        if (line < 0 || line >= lines || count[line] == 0)
            return;
        if (count[line] != kListMarker) {
            visit(ToolpathRunSpan{first[line], count[line]});
            return;
        }
        for (int32_t node = lists[first[line]].head; node >= 0; node = nodes[node].next)
            visit(ToolpathRunSpan{nodes[node].first, nodes[node].count});
    }
    // The line's first run; false when it has none.
    bool FirstRun(int line, ToolpathRunSpan& run) const;

    // Runs over all lines (shared ones counted for each line).
    int64_t TotalRuns() const;
    // Bytes held: the per-line entries up to the last line given runs (the
    // zeroed pages of the lines after it are never touched, as after a limit
    // stop), the nodes and the lists.
    int64_t MemoryBytes() const;

private:
    static constexpr uint16_t kListMarker = 0xFFFF;          // count value: first holds a list index
    static constexpr int32_t kMaxInlineCount = kListMarker - 1;

    struct Node {
        int32_t first;
        int32_t count;
        int32_t next;  // node index, -1 at the end
    };
    struct List {
        int32_t head;
        int32_t tail;
        int32_t size;  // nodes in the list
    };

    bool AppendRunToList(int line, int32_t runFirst, int32_t runCount);
    bool GrowLastRunInList(int line, int32_t points);
    // Turns the line's inline run into a list of one node.
    bool MoveToList(int line);
    bool NewNode(int32_t runFirst, int32_t runCount, int32_t& index);

    int lines = 0;
    int touched = 0; // lines up to the last one given runs
    int32_t* first = nullptr;   // per line: the inline run's first point, or the list index
    uint16_t* count = nullptr;  // per line: 0 none, 1 .. kMaxInlineCount the inline run's count, kListMarker a list
    std::vector<Node> nodes;
    std::vector<List> lists;
};
