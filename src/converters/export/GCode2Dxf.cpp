/*
 * Feeds tool-path points to a DxfFeedDrawing that writes into an ExportFile. OpenTarget creates
 * both, Segment passes points on, and FinishOutput completes the drawing before it commits or
 * discards the file.
 */
#include "converters/export/GCode2Dxf.h"

#include "settings/SettingsData.h"

bool GCode2Dxf::OpenTarget(const juce::String& path)
{
    outputError.clear();
    drawing.reset();
    output = ExportFile::OpenPath(path, outputError);
    if (output == nullptr)
        return false;
    drawing = std::make_unique<DxfFeedDrawing>();
    if (!drawing->Begin(*output)) {
        outputError = "The DXF library does not write version AC1009";
        drawing.reset();
        output.reset();
        return false;
    }
    return true;
}

bool GCode2Dxf::Segment(int /*line*/, const double position[kAxisCount], int kind, double /*feed*/)
{
    if (drawing == nullptr)
        return false;
    drawing->AddPoint(position, kind);
    // The DXF writer ignores the result of its writes, so a failure is read from the file itself.
    return !output->WriteFailed();
}

void GCode2Dxf::FinishOutput(bool passSucceeded)
{
    if (drawing != nullptr)
        drawing->End();
    if (output != nullptr)
        outputError = output->Finish(passSucceeded);
    // The drawing's writer refers to the output file, so the drawing goes first.
    drawing.reset();
    output.reset();
}

double GCode2Dxf::ChordTolerance() const
{
    // A displayResolution of 0.05 gives 0.005.
    return theSettings.displayResolution / 10.0;
}

GCode2Dxf& TheGCode2Dxf()
{
    static GCode2Dxf thread;
    return thread;
}

bool StartGCode2Dxf(const juce::String& target, ExportThread::CompletionHook hook)
{
    return StartExportThread(TheGCode2Dxf(), target, std::move(hook));
}
