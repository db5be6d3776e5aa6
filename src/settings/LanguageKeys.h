#pragma once
// The program's list of fixed translation keys, grouped in the sections of the
// language file template. The menu section has no fixed keys: its lines come
// from the command table.
#include <juce_core/juce_core.h>
#include <vector>

namespace LanguageKeys {

struct KeyGroup {
    const char* const* keys;
    int count;
};

struct Section {
    const char* name;            // written after ';' as the section line
    std::vector<KeyGroup> groups; // written with an empty line between groups
    bool isMenu;                  // the place of the command table's entries
};

// Every section in file order.
const std::vector<Section>& Sections();

// Every fixed key in file order (duplicates kept).
std::vector<juce::String> AllKeys();

} // namespace LanguageKeys
