#pragma once
// One finished preview: the points, the runs of every program line and the
// figures (extents, lengths, time, counters). The loader builds it on its own
// thread and then publishes it whole; from then on it never changes, so any
// number of readers on any thread (the 3D view's render thread, the listing
// and the simulation slider on the message thread, the system parameters on
// the engine thread) read it without a lock for as long as they hold it.
#include "core/AxisVector.h"
#include "view3d/loader/ToolpathPointStore.h"
#include "view3d/loader/ToolpathRuns.h"

#include <cstdint>
#include <memory>

struct ToolpathFigures {
    bool loaded = false;        // a complete preview of the program
    bool limitStopped = false;  // the line or time limit stopped it; totals cover what was previewed
    int32_t lineCount = 0;      // lines of the program it was made of
    int32_t linesExecuted = 0;  // lines the preview interpreter executed (loops and subs included)
    int32_t stopLine = 0;       // line position in the main program where a limit stopped it; 0 none
    int32_t loopsCut = 0;       // loops ended by the loop limit
    // Program positions (without the display origin). Extents that no move
    // reached read 0.
    AxisVector minAll{}, maxAll{};            // every move
    AxisVector minTraverse{}, maxTraverse{};  // traverses
    AxisVector minFeed{}, maxFeed{};          // line, arc and synchronised moves
    AxisVector minCut{}, maxCut{};            // feed moves that move in X, Y, U or V
    double totalLength = 0.0;     // over every move after the first
    double feedLength = 0.0;      // line, arc and synchronised moves
    double traverseLength = 0.0;  // traverses
    double totalTime = 0.0;       // seconds at the programmed feeds, without correction
};

class Toolpath {
public:
    Toolpath() = default;
    Toolpath(const Toolpath&) = delete;
    Toolpath& operator=(const Toolpath&) = delete;

    // Each publication has its own number; the 3D view uploads a toolpath
    // whose number it has not uploaded yet.
    uint64_t Generation() const { return generation; }
    const ToolpathFigures& Figures() const { return figures; }
    bool IsLoaded() const { return figures.loaded; }
    int LineCount() const { return figures.lineCount; }

    // ---- Points.
    const ToolpathPointStore& Points() const { return points; }
    int PointCount() const { return points.PointCount(); }
    // Null outside 0 .. PointCount() - 1.
    const ToolpathPoint* Point(int i) const { return points.Get(i); }
    int FindByLength(float length) const { return points.FindByLength(length); }

    // ---- Runs of the program lines (0-based).
    const ToolpathRunTable& Runs() const { return runs; }
    int RunCount(int line) const { return runs.RunCount(line); }
    template <typename Visit>
    void ForEachRun(int line, Visit&& visit) const
    {
        runs.ForEachRun(line, static_cast<Visit&&>(visit));
    }

    // Bytes of memory it holds: points, chunk pointers and runs.
    int64_t MemoryBytes() const { return points.MemoryBytes() + runs.MemoryBytes(); }

private:
    friend class ToolpathBuilder;
    friend class GCode_Loader;

    uint64_t generation = 0;
    ToolpathFigures figures;
    ToolpathPointStore points;
    ToolpathRunTable runs;
};

// What readers hold: never null when it comes from the loader.
using ToolpathSnapshot = std::shared_ptr<const Toolpath>;
