/*
 * Keeps two line queues that drop their oldest line once the limit is passed. The pending one
 * works under a lock: the first Add after a Take returns true to ask for a delivery, and further
 * ones return false until Take empties it.
 */
#include "app/mainform/rules/LogLines.h"

bool LogLines::Append(const juce::String& line)
{
    lines.push_back(line);
    if (static_cast<int>(lines.size()) <= limit)
        return false;
    lines.pop_front();
    return true;
}

juce::StringArray LogLines::ToArray() const
{
    juce::StringArray all;
    all.ensureStorageAllocated(Size());
    for (const juce::String& line : lines)
        all.add(line);
    return all;
}

bool PendingLogLines::Add(const juce::String& line)
{
    const juce::ScopedLock held(lock);
    pending.push_back(line);
    if (static_cast<int>(pending.size()) > limit) {
        pending.pop_front();
        ++droppedSinceTake;
    }
    if (deliveryAsked)
        return false;
    deliveryAsked = true;
    return true;
}

juce::StringArray PendingLogLines::Take(int& dropped)
{
    const juce::ScopedLock held(lock);
    juce::StringArray lines;
    for (const juce::String& line : pending)
        lines.add(line);
    pending.clear();
    dropped = droppedSinceTake;
    droppedSinceTake = 0;
    // Reset under the same lock as the clearing, so that the next Add asks again.
    deliveryAsked = false;
    return lines;
}
