#pragma once
// The STL export of the loaded program ("GCode2STL"): the end points of every
// traverse, line move and arc chord, triangulated in the XY plane (each
// corner keeps its Z: a height surface over the tool path) and written as a
// binary STL. Nothing is written, and the export fails, when the pass failed
// or gave fewer than three points; the file is written through a temporary
// and replaces the target only when it was written whole.
#include "converters/export/DelaunayTriangulation.h"
#include "converters/threads/ConverterThreads.h"

#include <vector>

class GCode2STL final : public ExportThread {
public:
    GCode2STL() : ExportThread("GCode2STL") {}
    ~GCode2STL() override { StopBeforeDestruction(); }

    // Appends one point; false when there is no room left for it.
    bool OnMotionPoint(const double position[kAxisCount]);

private:
    bool OpenTarget(const juce::String& path) override;
    bool Segment(int line, const double position[kAxisCount], int kind, double feed) override;
    void FinishOutput(bool passSucceeded) override;
    juce::String OutputError() const override { return outputError; }
    void WriteSurface();

    juce::String targetPath;
    std::vector<StlPoint> points;
    juce::String outputError;
};

// Starts the STL export of theProgram to target (an absolute path) on the one
// GCode2STL (built on first use). Nothing starts when no program is loaded
// or an export of this kind still runs (target then waits for the next
// start). hook, when given, is told the result last. True when the worker
// was started.
bool StartGCode2STL(const juce::String& target, ExportThread::CompletionHook hook = {});

// The thread object of StartGCode2STL, for the tools and the tests.
GCode2STL& TheGCode2STL();
