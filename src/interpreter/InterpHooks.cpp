#include "interpreter/InterpHooks.h"

#include <atomic>

namespace Interpreter::Hooks {

namespace {

std::atomic<ReadScriptFileFn> readScriptFile{nullptr};
std::atomic<PostTextFn> postStatusText{nullptr};
std::atomic<PostTextFn> postLog{nullptr};

} // namespace

void SetReadScriptFile(ReadScriptFileFn function)
{
    readScriptFile.store(function);
}

void SetPostStatusText(PostTextFn function)
{
    postStatusText.store(function);
}

void SetPostLog(PostTextFn function)
{
    postLog.store(function);
}

juce::String ReadScriptFile(int commandId)
{
    const ReadScriptFileFn function = readScriptFile.load();
    return function != nullptr ? function(commandId) : juce::String();
}

void PostStatusText(const juce::String& text)
{
    if (const PostTextFn function = postStatusText.load())
        function(text);
}

void PostLog(const juce::String& text)
{
    if (const PostTextFn function = postLog.load())
        function(text);
}

} // namespace Interpreter::Hooks
