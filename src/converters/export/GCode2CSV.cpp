/*
 * Writes each tool-path point as one text row as soon as it arrives. OpenTarget fixes the column
 * order and letter setting, Segment passes points to OnMotionPoint, and FinishOutput commits or
 * discards the file.
 */
#include "converters/export/GCode2CSV.h"

#include "converters/export/CsvRows.h"
#include "settings/SettingsData.h"

#include <algorithm>

bool GCode2CSV::OpenTarget(const juce::String& path)
{
    outputError.clear();
    output = ExportFile::OpenPath(path, outputError);
    // taken once per run, so that every row has the same columns
    lettersThisRun = axisLetters.load();
    std::copy(std::begin(theSettings.displayAxisOrder), std::end(theSettings.displayAxisOrder), axisOrder);
    return output != nullptr;
}

bool GCode2CSV::Segment(int /*line*/, const double position[kAxisCount], int /*kind*/, double /*feed*/)
{
    return OnMotionPoint(position);
}

bool GCode2CSV::OnMotionPoint(const double position[kAxisCount])
{
    if (output == nullptr)
        return false;
    char row[CsvRows::kRowSize];
    const std::size_t length = CsvRows::FormatRow(row, position, axisOrder, lettersThisRun);
    return output->Write(row, length);
}

void GCode2CSV::FinishOutput(bool passSucceeded)
{
    // Without an output the reason left by OpenTarget stays; otherwise Finish replaces it, with an
    // empty string when nothing failed.
    if (output != nullptr)
        outputError = output->Finish(passSucceeded);
    output.reset();
}

GCode2CSV& TheGCode2CSV()
{
    static GCode2CSV thread;
    return thread;
}

bool StartGCode2CSV(const juce::String& target, ExportThread::CompletionHook hook)
{
    GCode2CSV& thread = TheGCode2CSV();
    // A run already under way keeps the value it loaded in OpenTarget.
    thread.SetAxisLetters(true);
    return StartExportThread(thread, target, std::move(hook));
}
