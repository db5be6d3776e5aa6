/*
 * Allocates the run table, turns a line's inline run into a linked list of nodes when it no longer
 * fits, and answers the reading calls. A line's count entry decides whether its first entry is a
 * point index or an index into lists, so the two change together. Nodes and lists refer to each
 * other by index, because the vectors may move their contents when they grow. Reset must come
 * before the building calls, which index the arrays without a range check.
 */
#include "view3d/loader/ToolpathRuns.h"

#include <cstdlib>
#include <limits>
#include <new>

bool ToolpathRunTable::Reset(int lineCount)
{
    Release();
    if (lineCount <= 0)
        return true;
    // Zeroed: no line has runs. Pages of lines that never get one are never
    // touched.
    first = static_cast<int32_t*>(std::calloc(static_cast<std::size_t>(lineCount), sizeof(int32_t)));
    count = static_cast<uint16_t*>(std::calloc(static_cast<std::size_t>(lineCount), sizeof(uint16_t)));
    // One allocation may succeed while the other fails; Release frees whichever is there, as free
    // accepts null.
    if (first == nullptr || count == nullptr) {
        Release();
        return false;
    }
    lines = lineCount;
    return true;
}

void ToolpathRunTable::Release()
{
    std::free(first);
    std::free(count);
    first = nullptr;
    count = nullptr;
    lines = 0;
    touched = 0;
    // Swapping with an empty vector gives the memory back, which clear() would not do.
    std::vector<Node>().swap(nodes);
    std::vector<List>().swap(lists);
}

bool ToolpathRunTable::NewNode(int32_t runFirst, int32_t runCount, int32_t& index)
{
    if (nodes.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()))
        return false;
    try {
        nodes.push_back(Node{runFirst, runCount, -1});
    } catch (const std::bad_alloc&) {
        return false;
    }
    index = static_cast<int32_t>(nodes.size() - 1);
    return true;
}

bool ToolpathRunTable::MoveToList(int line)
{
    int32_t node = 0;
    if (lists.size() >= static_cast<std::size_t>(std::numeric_limits<int32_t>::max()) ||
        !NewNode(first[line], count[line], node))
        return false;
    try {
        lists.push_back(List{node, node, 1});
    } catch (const std::bad_alloc&) {
        // Takes back the node just added, so that a failed move leaves the line with its inline
        // run and no stray node.
        nodes.pop_back();
        return false;
    }
    first[line] = static_cast<int32_t>(lists.size() - 1);
    count[line] = kListMarker;
    return true;
}

bool ToolpathRunTable::AppendRunToList(int line, int32_t runFirst, int32_t runCount)
{
    if (count[line] == 0) {
        // Too long to be inline from the start: a list of its own.
        first[line] = runFirst;
        // MoveToList copies the uint16 count, which cannot hold this run: for 70000 points the
        // entry is 1 for the moment, and the tail node gets 70000 afterwards.
        count[line] = 1;
        if (!MoveToList(line)) {
            count[line] = 0;
            return false;
        }
        nodes[lists[first[line]].tail].count = runCount;
        return true;
    }
    if (count[line] != kListMarker && !MoveToList(line))
        return false;
    int32_t node = 0;
    if (!NewNode(runFirst, runCount, node))
        return false;
    List& list = lists[first[line]];
    nodes[list.tail].next = node;
    list.tail = node;
    ++list.size;
    return true;
}

bool ToolpathRunTable::GrowLastRunInList(int line, int32_t points)
{
    if (count[line] != kListMarker && !MoveToList(line))
        return false;
    nodes[lists[first[line]].tail].count += points;
    return true;
}

// Copies the two entries only, so a list is shared, not duplicated: appending to or growing either
// line later would change both. Sharing therefore belongs after the runs are built.
bool ToolpathRunTable::ShareRuns(int from, int to)
{
    first[to] = first[from];
    count[to] = count[from];
    if (to >= touched)
        touched = to + 1;
    return true;
}

int ToolpathRunTable::RunCount(int line) const
{
    if (line < 0 || line >= lines || count[line] == 0)
        return 0;
    if (count[line] != kListMarker)
        return 1;
    return lists[first[line]].size;
}

bool ToolpathRunTable::FirstRun(int line, ToolpathRunSpan& run) const
{
    if (line < 0 || line >= lines || count[line] == 0)
        return false;
    if (count[line] != kListMarker) {
        run = ToolpathRunSpan{first[line], count[line]};
        return true;
    }
    const Node& node = nodes[lists[first[line]].head];
    run = ToolpathRunSpan{node.first, node.count};
    return true;
}

// A list of 2 runs shared by 3 lines adds 6 here.
int64_t ToolpathRunTable::TotalRuns() const
{
    int64_t total = 0;
    for (int line = 0; line < lines; ++line)
        total += RunCount(line);
    return total;
}

int64_t ToolpathRunTable::MemoryBytes() const
{
    return static_cast<int64_t>(touched) * static_cast<int64_t>(sizeof(int32_t) + sizeof(uint16_t)) +
           static_cast<int64_t>(nodes.capacity() * sizeof(Node)) +
           static_cast<int64_t>(lists.capacity() * sizeof(List));
}
