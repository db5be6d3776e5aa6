#pragma once
// Builds one Toolpath from the moves a preview interpreter reports, on the
// preview's builder thread: every move end becomes a point, the points are
// grouped into runs per program line, and the extents, lengths and time add
// up. Afterwards, on the preview thread, the colour pass turns move types
// into colours and lines without moves of their own get the runs of the
// nearest earlier line that has some.
//
// Where a move starts a new segment (a change of move type, or a new chunk)
// its start point is stored once more, so that every chunk starts where the
// previous one ended and every move type is drawn in its own colour; a move
// that would leave exactly one slot in a chunk first fills it with a pad
// point. A first move that is an arc starts at the zero position.
//
// A move that cannot be stored (memory, a line outside the program, a
// position that is not a number, lengths beyond measure) stops the build:
// OnMove answers false and Failure() tells why. Such a toolpath is never
// published as a preview.
#include "view3d/loader/PreviewSettings.h"
#include "view3d/loader/Toolpath.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <memory>

class ToolpathBuilder {
public:
    enum class Failure {
        None,
        OutOfMemory,
        LineOutsideProgram,
        PositionNotFinite,
        LengthNotFinite,
    };

    // Receives the fraction of the program done, at most every 100 ms and
    // only when it grew.
    using ProgressSink = void (*)(double fraction);

    // stop (may be null) is looked at before every move and in the passes:
    // when it is set, OnMove answers false and the passes end early.
    ToolpathBuilder(const PreviewSettings& settings, int lineCount, const std::atomic<int>* stop,
                    ProgressSink progress);

    // Allocates the run table; false (Failure OutOfMemory) when the memory
    // is not there.
    bool Begin();
    // Chunks beyond this many count as memory that ran out.
    void SetChunkLimit(int chunks) { toolpath->points.SetChunkLimit(chunks); }

    // One move: program line (0-based), nine axis positions, move type,
    // feed per minute. False stops the interpreter.
    bool OnMove(int line, const double* position, int type, double feed);

    // Settles the extents of the figures (until then they are not filled
    // in), those that no move reached becoming 0; then the colour pass. False
    // when stopped.
    bool FinishColours();
    // Lines without runs get those of the nearest earlier line with runs of
    // its own; after a limit stop only lines before stopLine. False when
    // stopped or out of memory.
    bool CopyRuns(bool limitStopped, int stopLine);

    Failure GetFailure() const { return failure; }
    // The reason as the user reads it; empty without a failure.
    juce::String FailureText() const;

    // What has been built so far, for the view while the preview is still
    // being made: every k-th point stored (at most maxPoints of them), in
    // the colours of their move types, opaque; no runs, and figures that say
    // nothing is loaded. Null when the memory is not there.
    std::unique_ptr<Toolpath> Sketch(int maxPoints) const;

    Toolpath& Result() { return *toolpath; }
    std::unique_ptr<Toolpath> Take() { return std::move(toolpath); }

private:
    // Lowest and highest value of each axis over a kind of moves.
    struct Extent {
        double low[9];
        double high[9];
    };

    bool Fail(Failure why, int line);
    // The point of a position (display origin added); large: a value may lie
    // beyond the range of a float.
    ToolpathPoint MakePoint(const double* position, bool large, int type, int line, float length) const;
    // Appends point once more, as the start of a segment of another type or
    // line.
    bool AppendAgain(const ToolpathPoint& point, int type, int line);
    void SettleExtents();
    void ReportProgress(int line);
    bool Stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed) != 0; }

    PreviewSettings settings;
    int lineCount;
    const std::atomic<int>* stop;
    ProgressSink progress;
    std::unique_ptr<Toolpath> toolpath;

    int lastLine = -1;
    double lastPosition[9] = {};
    ToolpathPoint lastPoint{}; // the point stored for lastPosition
    int lastType = 0;

    // Traverses; line, arc and synchronised moves; those of them that cut;
    // every other kind (probe moves).
    Extent traverseMoves;
    Extent feedMoves;
    Extent cutMoves;
    Extent otherMoves;
    double originMagnitude = 0.0;

    int movesUntilProgressLook = 1;
    int64_t lastProgressMs;
    double lastProgress = 0.0;

    Failure failure = Failure::None;
    int failureLine = -1;
};
