#pragma once
// Collects the main window's log lines while it lives (one at a time).
#include "hooks/MainFormHooks.h"

#include <mutex>
#include <vector>

namespace korvtest {

class LogCapture {
public:
    LogCapture()
    {
        {
            const std::lock_guard<std::mutex> guard(Mutex());
            Lines().clear();
        }
        MainFormHooks::SetPostLog(&Collect);
    }
    ~LogCapture() { MainFormHooks::SetPostLog(nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<juce::String> Collected() const
    {
        const std::lock_guard<std::mutex> guard(Mutex());
        return Lines();
    }
    // The lines so far; the capture starts again empty.
    std::vector<juce::String> Take()
    {
        const std::lock_guard<std::mutex> guard(Mutex());
        std::vector<juce::String> lines;
        lines.swap(Lines());
        return lines;
    }

private:
    static std::mutex& Mutex()
    {
        static std::mutex mutex;
        return mutex;
    }
    static std::vector<juce::String>& Lines()
    {
        static std::vector<juce::String> lines;
        return lines;
    }
    static void Collect(const juce::String& text)
    {
        const std::lock_guard<std::mutex> guard(Mutex());
        Lines().push_back(text);
    }
};

} // namespace korvtest
