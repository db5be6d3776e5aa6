#include "interpreter/InterpHooks.h"

#include "hooks/MainFormHooks.h"
#include "core/FunctionHook.h"

namespace Interpreter::Hooks {

namespace {

FunctionHook<ReadScriptFileFn> readScriptFile;

} // namespace

void SetReadScriptFile(ReadScriptFileFn function) { readScriptFile.Set(function); }
// The status label and the log are the main window's, shared with every other
// subsystem that reports there.
void SetPostStatusText(PostTextFn function) { MainFormHooks::SetPostStatusText(function); }
void SetPostLog(PostTextFn function) { MainFormHooks::SetPostLog(function); }

juce::String ReadScriptFile(int commandId)
{
    return readScriptFile.CallOr(juce::String(), commandId);
}

void PostStatusText(const juce::String& text) { MainFormHooks::PostStatusText(text); }
void PostLog(const juce::String& text) { MainFormHooks::PostLog(text); }

} // namespace Interpreter::Hooks
