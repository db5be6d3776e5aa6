/*
 * Runs one program file through settings, interpreter and preview loader without a window, and
 * turns the outcome into one line of JSON. The steps build on each other: settings are loaded and
 * overridden first, then the interpreter is prepared, and only then does a local loader preview
 * the text. It works on the shared theSettings, theInterp and theProgram, so whatever program was
 * loaded before is replaced.
 */
#include "view3d/loader/HeadlessPreview.h"

#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "interpreter/run/RecordJson.h"
#include "settings/SettingsData.h"

namespace {

const char* OutcomeName(PreviewOutcome outcome)
{
    switch (outcome) {
    case PreviewOutcome::None: return "none";
    case PreviewOutcome::Loaded: return "loaded";
    case PreviewOutcome::Failed: return "failed";
    case PreviewOutcome::Aborted: return "aborted";
    }
    // Reached only by a value outside the enumerators.
    return "none";
}

std::string JsonText(const juce::String& text)
{
    // The JSON writer adds the quotes and escapes itself, so the caller must not quote the result
    // again; true keeps it on one line.
    return juce::JSON::toString(juce::var(text), true).toStdString();
}

std::string JsonAxes(const AxisVector& v)
{
    std::string out = "[";
    for (int a = 0; a < kAxisCount; ++a) {
        if (a > 0)
            out += ",";
        out += Interpreter::JsonNumber(v.GetAxis(a));
    }
    return out + "]";
}

} // namespace

std::string HeadlessPreviewResult::Json() const
{
    // Stands in when a run returned before taking a snapshot, so a failed result still prints the
    // full set of keys.
    static const Toolpath empty;
    const Toolpath& t = toolpath != nullptr ? *toolpath : empty;
    const ToolpathFigures& f = t.Figures();
    using Interpreter::JsonNumber;
    std::string out = "{";
    out += "\"points\": " + std::to_string(t.PointCount());
    out += ", \"lines\": " + std::to_string(f.lineCount);
    out += ", \"runs\": " + std::to_string(runCount);
    out += ", \"result\": \"" + std::string(OutcomeName(outcome)) + "\"";
    out += ", \"error\": " + JsonText(errorText);
    out += ", \"min\": " + JsonAxes(f.minAll);
    out += ", \"max\": " + JsonAxes(f.maxAll);
    out += ", \"feed_length\": " + JsonNumber(f.feedLength);
    out += ", \"traverse_length\": " + JsonNumber(f.traverseLength);
    out += ", \"total_length\": " + JsonNumber(f.totalLength);
    out += ", \"estimated_time\": " + JsonNumber(estimatedTime);
    out += ", \"store_bytes\": " + std::to_string(t.MemoryBytes());
    out += ", \"load_seconds\": " + JsonNumber(loadSeconds);
    out += ", \"limit_stopped\": " + std::string(f.limitStopped ? "true" : "false");
    out += ", \"stop_line\": " + std::to_string(f.stopLine);
    out += ", \"loops_cut\": " + std::to_string(f.loopsCut);
    out += ", \"lines_executed\": " + std::to_string(f.linesExecuted);
    return out + "}";
}

HeadlessPreviewResult RunPreviewHeadless(const juce::File& program, const HeadlessPreviewOptions& options)
{
    HeadlessPreviewResult out;
    // Preset so that each early return below reports a failure; the loader's own outcome replaces
    // it after the wait.
    out.outcome = PreviewOutcome::Failed;
    Interpreter::SettingsRestorer restorer;
    out.errorText = Interpreter::LoadRunSettings(options.profileFolder);
    if (out.errorText.isNotEmpty())
        return out;
    // Any value other than 0 or 1 keeps the units of the loaded settings.
    if (options.units == 0 || options.units == 1)
        theSettings.units = options.units;
    // A negative limit keeps the loaded setting, while 0 is passed on as a value.
    if (options.lineLimit >= 0)
        theSettings.displayLineLimit = options.lineLimit;
    if (options.timeLimit >= 0)
        theSettings.displayTimeLimit = options.timeLimit;
    if (options.loopLimit >= 0)
        theSettings.displayLoopLimit = options.loopLimit;
    out.errorText = Interpreter::PrepareInterpreter(theInterp, options.profileFolder);
    if (out.errorText.isNotEmpty())
        return out;

    GCode_Loader loader;
    {
        // The block matters: the loader makes the preview only after this writer has finished, so
        // the scope must close before the wait below.
        ProgramWriteScope write(ProgramWriteScope::Then::Preview);
        if (!write.Granted()) {
            out.errorText = write.Refusal();
            return out;
        }
        theProgram.Clear();
        out.errorText = Interpreter::LoadProgramText(program, theProgram);
        out.fileLoaded = out.errorText.isEmpty();
        if (!out.fileLoaded) {
            theProgram.Clear();
            // Replaces the preview request, so that closing the scope doesn't start a run on the
            // emptied program.
            write.SetThen(ProgramWriteScope::Then::ClearPreview);
            return out;
        }
    }
    loader.WaitUntilIdle(-1);
    out.outcome = loader.GetOutcome();
    out.errorText = loader.GetErrorText();
    out.loadSeconds = loader.GetLoadSeconds();
    out.estimatedTime = loader.GetEstimatedTime();
    // The shared pointer keeps the toolpath alive after the clearing below and the loader's
    // destruction.
    out.toolpath = loader.Snapshot();
    out.runCount = out.toolpath->Runs().TotalRuns();

    // Comes after the results are read, because clearing publishes an empty preview in place of
    // this one.
    ProgramWriteScope clear(ProgramWriteScope::Then::ClearPreview);
    if (clear.Granted())
        theProgram.Clear();
    return out;
}
