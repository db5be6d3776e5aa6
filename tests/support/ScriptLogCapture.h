#pragma once
// Collects the log lines of the script layer ("Print" among them) while it
// lives: it installs the log hook and removes it again, also when a test
// ends early. For the test programs that link the script library.
#include "script/ScriptFunctions.h"

#include <juce_core/juce_core.h>

#include <mutex>
#include <vector>

namespace korvtest {

class ScriptLogCapture {
public:
    ScriptLogCapture()
    {
        {
            const std::lock_guard<std::mutex> guard(mutex);
            collected.clear();
        }
        Script::SetLogHook(&Collect);
    }
    ~ScriptLogCapture() { Script::SetLogHook(nullptr); }
    ScriptLogCapture(const ScriptLogCapture&) = delete;
    ScriptLogCapture& operator=(const ScriptLogCapture&) = delete;

    // The lines so far, oldest first.
    std::vector<juce::String> Lines() const
    {
        const std::lock_guard<std::mutex> guard(mutex);
        return collected;
    }

private:
    // The hook is a plain function (it may be called from any thread), so
    // what it collects is shared by all captures; only one lives at a time.
    static void Collect(const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard(mutex);
        collected.push_back(text);
    }

    static inline std::mutex mutex;
    static inline std::vector<juce::String> collected;
};

} // namespace korvtest
