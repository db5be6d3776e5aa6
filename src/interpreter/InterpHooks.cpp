#include "interpreter/InterpHooks.h"

#include "core/FunctionHook.h"

namespace Interpreter::Hooks {

namespace {

FunctionHook<ReadScriptFileFn> readScriptFile;
FunctionHook<PostTextFn> postStatusText;
FunctionHook<PostTextFn> postLog;

} // namespace

void SetReadScriptFile(ReadScriptFileFn function) { readScriptFile.Set(function); }
void SetPostStatusText(PostTextFn function) { postStatusText.Set(function); }
void SetPostLog(PostTextFn function) { postLog.Set(function); }

juce::String ReadScriptFile(int commandId)
{
    return readScriptFile.CallOr(juce::String(), commandId);
}

void PostStatusText(const juce::String& text) { postStatusText.Call(text); }
void PostLog(const juce::String& text) { postLog.Call(text); }

} // namespace Interpreter::Hooks
