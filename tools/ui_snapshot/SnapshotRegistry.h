#pragma once
// The names tools/ui-snapshot knows, built from pages.txt at configure time.
#include "kit/snapshot/SnapshotPage.h"

namespace UiSnapshot {

struct PageEntry {
    const char* name;
    const char* description;
    Factory factory;
};

extern const PageEntry kPages[];
extern const int kPageCount;

// Null for a name not in the list.
const PageEntry* FindPage(const juce::String& name);

} // namespace UiSnapshot
