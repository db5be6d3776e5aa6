#pragma once
// What worker threads and the headless subsystems tell the main window: log
// lines, the status label, the busy/progress indicator and the result of a
// load or an import. The main window registers its functions once it exists
// (each posts to the message thread); until then, and in the tests and the
// command-line tools, a call does nothing. Callable from any thread.
#include <juce_core/juce_core.h>

// Program and import states of MainForm_State_CB.
enum class MainFormState : int {
    ProgramCleared = 0,
    ProgramLoaded = 1,
    ProgramError = 2,
    Aborted = 3,
    ImportFinished = 5,
    ImportFailed = 6,
};

namespace MainFormHooks {

using PostTextFn = void (*)(const juce::String& text);
// value 100 shows the busy indicator, 0 hides it, a value between 0 and 1 is
// the fraction done; the caption may be empty.
using ProgressFn = void (*)(double value, const juce::String& caption);
// The progress bar alone, as ProgressFn shows it, but the busy overlay stays
// as it is: a program's read and its preview, while which the window keeps
// answering (Stop, E-stop, the menus).
using LoadProgressFn = void (*)(double value);
using StateFn = void (*)(int state, const juce::String& text);
using BusyFn = void (*)(bool busy);
// Shows a message box with a title and a text and returns at once: the box
// is opened on the message thread, the caller never waits for it.
using MessageFn = void (*)(const juce::String& title, const juce::String& text);
// Answer to an alert, called on the message thread once it is closed: 1 when
// it was closed with its "OK" button (or Return), 0 any other way (Escape,
// the window's close button).
using AlertClosedFn = void (*)(int result);
// Shows an alert window (kind 2 warning, 3 information) with a title and a
// text on the message thread and returns at once; onClosed (may be null)
// receives the answer.
using AlertFn = void (*)(int kind, const juce::String& title, const juce::String& text, AlertClosedFn onClosed);

// Null removes a hook.
void SetPostLog(PostTextFn function);
void SetPostStatusText(PostTextFn function);
void SetProgress(ProgressFn function);
void SetLoadProgress(LoadProgressFn function);
void SetState(StateFn function);
void SetSetBusy(BusyFn function);
void SetShowMessage(MessageFn function);
void SetShowAlert(AlertFn function);

void PostLog(const juce::String& text);
void PostStatusText(const juce::String& text);
// Shows or removes the main form's busy overlay.
void SetBusy(bool busy);

// The value (0 to 1) of the main form's progress bar, which the main form
// shows on its refresh; long operations on other threads write it directly
// (the firmware upload after every block).
void SetProgressValue(double value);
double GetProgressValue();
// Without a registered function the message goes to the log as
// "title: text".
void ShowMessage(const juce::String& title, const juce::String& text);
// False without a registered function: the alert then goes to the log as
// "title: text" and nobody answers it.
bool ShowAlert(int kind, const juce::String& title, const juce::String& text, AlertClosedFn onClosed);

} // namespace MainFormHooks

void MainForm_Progress_CB(double value, const juce::String& caption = {});
void MainForm_LoadProgress_CB(double value);
void MainForm_State_CB(int state, const juce::String& text = {});

// The path of the file the loaded program came from (empty when none): the
// open-file command and every importer set it once the source has been read;
// the main form puts it into the recent files, the title and the backup take
// it. The whole path is kept, however long. Set and read from any thread.
class SourceFilePath {
public:
    void Set(const juce::String& path);
    juce::String Get() const;
    void Clear() { Set({}); }

private:
    mutable juce::CriticalSection lock;
    juce::String path;
};

extern SourceFilePath theSourceFilePath;
