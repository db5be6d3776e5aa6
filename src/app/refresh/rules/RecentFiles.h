#pragma once
// The recent program list: newest first, each path once (compared as the
// file system would on this platform), at most max entries.
#include <juce_core/juce_core.h>

namespace RecentFiles {

void Add(juce::StringArray& list, const juce::String& path, int max);

} // namespace RecentFiles
