/*
 * Keeps four replaceable function slots for log text, status text, progress and state. A Set
 * function installs the receiver, and the matching post function or callback hands its arguments
 * on through the slot.
 */
#include "app/hooks/MainFormHooks.h"

#include "core/FunctionHook.h"

namespace MainFormHooks {

namespace {

FunctionHook<PostTextFn> postLog;
FunctionHook<PostTextFn> postStatusText;
FunctionHook<ProgressFn> progress;
FunctionHook<StateFn> state;

} // namespace

void SetPostLog(PostTextFn function) { postLog.Set(function); }
void SetPostStatusText(PostTextFn function) { postStatusText.Set(function); }
void SetProgress(ProgressFn function) { progress.Set(function); }
void SetState(StateFn function) { state.Set(function); }

void PostLog(const juce::String& text) { postLog.Call(text); }
void PostStatusText(const juce::String& text) { postStatusText.Call(text); }

} // namespace MainFormHooks

// The slot's unnamed namespace is visible through MainFormHooks, so this global function can reach
// it.
void MainForm_Progress_CB(double value, const juce::String& caption)
{
    MainFormHooks::progress.Call(value, caption);
}

void MainForm_State_CB(int state, const juce::String& text)
{
    MainFormHooks::state.Call(state, text);
}
