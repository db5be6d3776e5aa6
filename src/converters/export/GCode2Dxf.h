#pragma once
// The DXF export of the loaded program ("GCode2Dxf"): the feed moves as 3D
// polylines on layer "Feed" (DxfFeedDrawing), arcs cut ten times finer than
// for the preview. The file is written through a temporary and replaces the
// target only when the whole export succeeded.
#include "converters/export/DxfFeedDrawing.h"
#include "converters/export/ExportFile.h"
#include "converters/threads/ConverterThreads.h"

#include <memory>

class GCode2Dxf final : public ExportThread {
public:
    GCode2Dxf() : ExportThread("GCode2Dxf") {}
    ~GCode2Dxf() override { StopBeforeDestruction(); }

private:
    bool OpenTarget(const juce::String& path) override;
    bool Segment(int line, const double position[kAxisCount], int kind, double feed) override;
    void FinishOutput(bool passSucceeded) override;
    double ChordTolerance() const override;
    juce::String OutputError() const override { return outputError; }

    std::unique_ptr<ExportFile> output;
    std::unique_ptr<DxfFeedDrawing> drawing;
    juce::String outputError;
};

// Starts the DXF export of theProgram to target (an absolute path) on the one
// GCode2Dxf (built on first use). Nothing starts when no program is loaded
// or an export of this kind still runs (target then waits for the next
// start). hook, when given, is told the result last. True when the worker
// was started.
bool StartGCode2Dxf(const juce::String& target, ExportThread::CompletionHook hook = {});

// The thread object of StartGCode2Dxf, for the tools and the tests.
GCode2Dxf& TheGCode2Dxf();
