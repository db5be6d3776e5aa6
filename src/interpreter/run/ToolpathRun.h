#pragma once
// One run of preview points that a program line produced. The preview creates
// the nodes (each with its own `new`) and hangs the list on the line's entry
// in the program text's line index; the text store deletes every node when it
// clears or rebuilds that index.
#include <cstdint>

struct ToolpathRun {
    int32_t first = 0;            // index of the run's first point
    int32_t count = 0;            // number of points in the run
    ToolpathRun* next = nullptr;
};

// Deletes every node of a list made with `new ToolpathRun`.
inline void FreeToolpathRuns(ToolpathRun* head)
{
    while (head != nullptr) {
        ToolpathRun* const next = head->next;
        delete head;
        head = next;
    }
}
