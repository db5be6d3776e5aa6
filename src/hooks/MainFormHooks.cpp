/*
 * Passes messages, status text, progress, state and alerts from other code to the main window
 * through replaceable function pointers. A Set function stores a hook, and the matching call
 * forwards its arguments to whatever is registered then. Message boxes and alerts fall back to the
 * log when they have no hook. The progress bar value and the source file path are kept here as
 * shared state, the first atomic and the second under a lock.
 */
#include "hooks/MainFormHooks.h"

#include "core/FunctionHook.h"

#include <atomic>

namespace MainFormHooks {

namespace {

FunctionHook<PostTextFn> postLog;
FunctionHook<PostTextFn> postStatusText;
FunctionHook<ProgressFn> progress;
FunctionHook<LoadProgressFn> loadProgress;
FunctionHook<StateFn> state;
FunctionHook<BusyFn> busy;
// Holds a value to be polled, not a hook: storing it notifies nobody.
std::atomic<double> progressValue{0.0};
FunctionHook<MessageFn> showMessage;
FunctionHook<AlertFn> showAlert;

} // namespace

void SetPostLog(PostTextFn function) { postLog.Set(function); }
void SetPostStatusText(PostTextFn function) { postStatusText.Set(function); }
void SetProgress(ProgressFn function) { progress.Set(function); }
void SetLoadProgress(LoadProgressFn function) { loadProgress.Set(function); }
void SetState(StateFn function) { state.Set(function); }
void SetSetBusy(BusyFn function) { busy.Set(function); }
void SetShowMessage(MessageFn function) { showMessage.Set(function); }
void SetShowAlert(AlertFn function) { showAlert.Set(function); }

void PostLog(const juce::String& text) { postLog.Call(text); }
void PostStatusText(const juce::String& text) { postStatusText.Call(text); }
void SetBusy(bool on) { busy.Call(on); }

void SetProgressValue(double value) { progressValue.store(value); }
double GetProgressValue() { return progressValue.load(); }

void ShowMessage(const juce::String& title, const juce::String& text)
{
    // The pointer is fetched once, so the function tested is the one called even if another thread
    // removes the hook in between.
    if (const MessageFn function = showMessage.Get())
        function(title, text);
    else
        PostLog(title + ": " + text);
}

bool ShowAlert(int kind, const juce::String& title, const juce::String& text, AlertClosedFn onClosed)
{
    if (const AlertFn function = showAlert.Get()) {
        function(kind, title, text, onClosed);
        return true;
    }
    // Here onClosed is never called, so a caller that waits for an answer must check for false.
    PostLog(title + ": " + text);
    return false;
}

} // namespace MainFormHooks

void MainForm_Progress_CB(double value, const juce::String& caption)
{
    MainFormHooks::progress.Call(value, caption);
}

void MainForm_LoadProgress_CB(double value)
{
    MainFormHooks::loadProgress.Call(value);
}

void MainForm_State_CB(int state, const juce::String& text)
{
    MainFormHooks::state.Call(state, text);
}

SourceFilePath theSourceFilePath;

void SourceFilePath::Set(const juce::String& newPath)
{
    const juce::ScopedLock guard(lock);
    path = newPath;
}

juce::String SourceFilePath::Get() const
{
    // The copy to return is made before the guard releases the lock, so a concurrent Set cannot
    // change it halfway.
    const juce::ScopedLock guard(lock);
    return path;
}
