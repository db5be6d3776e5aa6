#pragma once
// What the main form does with the messages the workers post (the preview
// loader and the converters): a progress value for the program progress bar
// and the busy overlay, and the outcome of a load or an import. The handlers
// run on the message thread in posting order; they never wait: an alert they
// open is shown asynchronously and later messages are handled while it is
// open.
#include <juce_core/juce_core.h>

namespace WorkerMessages {

// How a progress value is shown.
struct ProgressShow {
    double value = 0;      // what the bar shows (outside 0 .. 1: busy animation)
    bool percentage = true; // the bar shows its percentage (else the caption)
    juce::String caption;
    bool busy = false;     // the busy overlay covers the form
};

// A value other than 0 (NaN too) makes the form busy.
ProgressShow ProgressOf(double value, const juce::String& caption);

// The kinds of state message.
enum State : int {
    kProgramRead = 0,
    kProgramLoaded = 1,
    kProgramError = 2,
    kAborted = 3,
    kPreviewReset = 4,
    kImportFinished = 5,
    kImportFailed = 6,
};

// The alert titles and texts, shown as written (only the button is translated).
inline constexpr const char* kErrorTitle = "Error in G-code!";
inline constexpr const char* kAbortTitle = "Abort!";
inline constexpr const char* kAbortText = "Operation was aborted.";
inline constexpr const char* kImportErrorTitle = "Error in import file!";

// What the state handler works on.
class Target {
public:
    virtual ~Target() = default;
    // The listing after a (re)load, the command states and toolbar buttons,
    // the size settings.
    virtual void FullRefresh() = 0;
    // The command states and toolbar buttons only.
    virtual void CommandRefresh() = 0;
    virtual juce::String SourceFilePath() = 0;
    virtual void AddRecentFile(const juce::String& path) = 0;
    virtual int ProgramLineCount() = 0;
    virtual bool IsMachineRunning() = 0;
    virtual void StartPreview() = 0;
    // A warning alert with one translated "OK" button; returns at once.
    virtual void ShowAlert(const juce::String& title, const juce::String& text) = 0;
};

void HandleState(int state, const juce::String& text, Target& target);

} // namespace WorkerMessages
