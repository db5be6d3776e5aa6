/*
 * Maps each worker message to calls on a Target, and a progress value to what the form shows.
 * HandleState keeps nothing between messages, so each outcome depends only on the message and the
 * target's answers.
 */
#include "app/refresh/rules/WorkerMessages.h"

#include <cmath>

namespace WorkerMessages {

// A value of 0.4 with a caption gives busy and no percentage; 0 with an empty caption gives the
// idle bar with its percentage.
ProgressShow ProgressOf(double value, const juce::String& caption)
{
    ProgressShow show;
    show.value = value;
    show.caption = caption;
    show.percentage = caption.isEmpty();
    show.busy = value != 0.0 || std::isnan(value);
    return show;
}

namespace {

void AddRecentSource(Target& target)
{
    const juce::String path = target.SourceFilePath();
    // A program without a source file leaves the recent list as it is.
    if (path.isNotEmpty())
        target.AddRecentFile(path);
}

} // namespace

void HandleState(int state, const juce::String& text, Target& target)
{
    switch (state) {
    case kProgramRead:
        target.FullRefresh();
        break;
    case kProgramLoaded:
        AddRecentSource(target);
        target.FullRefresh();
        break;
    case kProgramError:
        target.FullRefresh();
        target.ShowAlert(kErrorTitle, text);
        break;
    case kAborted:
        target.FullRefresh();
        target.ShowAlert(kAbortTitle, kAbortText);
        break;
    case kImportFinished:
        if (target.ProgramLineCount() > 0) {
            AddRecentSource(target);
            // A program the machine runs is not previewed over.
            if (!target.IsMachineRunning())
                target.StartPreview();
        } else {
            target.CommandRefresh();
        }
        break;
    case kImportFailed:
        target.CommandRefresh();
        // The converter's reason: which file, and why it was refused.
        target.ShowAlert(kImportErrorTitle, text);
        break;
    // kPreviewReset and unknown numbers end here and change nothing.
    default:
        break;
    }
}

} // namespace WorkerMessages
