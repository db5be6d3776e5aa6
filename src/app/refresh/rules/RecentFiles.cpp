/*
 * Moves a path to the head of the list and trims the tail.
 */
#include "app/refresh/rules/RecentFiles.h"

namespace RecentFiles {

void Add(juce::StringArray& list, const juce::String& path, int max)
{
    if (path.isEmpty())
        return;
    // Runs backwards, so a removal shifts only entries already compared.
    for (int i = list.size(); --i >= 0;)
        if (juce::File(list[i]) == juce::File(path) || list[i] == path)
            list.remove(i);
    list.insert(0, path);
    while (list.size() > juce::jmax(0, max))
        list.remove(list.size() - 1);
}

} // namespace RecentFiles
