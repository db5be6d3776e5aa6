#pragma once
// What an import left out and why, for the log: the first kMaxMessages
// messages, then how many more there were.
#include <juce_core/juce_core.h>

#include <vector>

class ImportMessages {
public:
    static constexpr size_t kMaxMessages = 20;

    void AddMessage(const juce::String& text)
    {
        if (messages.size() < kMaxMessages)
            messages.push_back(text);
        else
            ++dropped;
    }

    std::vector<juce::String> Messages() const
    {
        std::vector<juce::String> all = messages;
        if (dropped > 0)
            all.push_back("... and " + juce::String(static_cast<juce::int64>(dropped)) + " more");
        return all;
    }

private:
    std::vector<juce::String> messages;
    size_t dropped = 0;
};
