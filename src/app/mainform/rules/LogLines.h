#pragma once
// The main form's log: every line logged since the start or the last clear,
// the newest kMaxLines of them; older lines drop out at the front.
#include <juce_core/juce_core.h>

#include <deque>

class LogLines {
public:
    static constexpr int kMaxLines = 10000;

    explicit LogLines(int maxLines = kMaxLines) : limit(maxLines > 0 ? maxLines : 1) {}

    // Appends one line (an empty text is a blank line); true when the
    // oldest line dropped out to make room.
    bool Append(const juce::String& line);
    void Clear() { lines.clear(); }

    int Size() const { return static_cast<int>(lines.size()); }
    const juce::String& operator[](int index) const { return lines[static_cast<size_t>(index)]; }
    juce::StringArray ToArray() const;

private:
    std::deque<juce::String> lines;
    int limit;
};

// Log lines posted from any thread, handed to the message thread in batches:
// a post adds to a pending list and asks for one delivery while none is
// waiting, so a thread that logs very many lines does not flood the message
// queue. The pending list is bounded like the log itself.
class PendingLogLines {
public:
    explicit PendingLogLines(int maxLines = LogLines::kMaxLines) : limit(maxLines > 0 ? maxLines : 1) {}

    // Adds a line; true when a delivery must be asked for (none is pending).
    bool Add(const juce::String& line);
    // The pending lines (oldest first) and how many were dropped since the
    // last take because the list was full; afterwards a new post asks for a
    // new delivery.
    juce::StringArray Take(int& dropped);

private:
    juce::CriticalSection lock;
    std::deque<juce::String> pending;
    int droppedSinceTake = 0;
    bool deliveryAsked = false;
    int limit;
};
