#pragma once
// Switching the interface language while the program runs: the language
// file loaded, the choice kept in the settings ("lang", empty for the
// built-in English), every command's display name and shortcut text
// translated again, the first toolbar button of each command given the
// command's menu path in the new language, the tab names, menus and sizes
// refreshed. Message thread only.
#include "settings/SettingsData.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace SettingsApply {

class LanguagePort {
public:
    virtual ~LanguagePort() = default;
    virtual int LanguageCount() = 0;
    // The file of entry n (empty for the built-in English); false for an
    // entry that is not there.
    virtual bool LanguageFile(int n, juce::String& file) = 0;
    virtual void LoadLanguage(const juce::String& file) = 0;
    // Display names and shortcut texts of every command, then the toolbar
    // buttons' texts.
    virtual void RetitleCommands() = 0;
    // Tab names and the menu bar.
    virtual void RetitleTabsAndMenus() = 0;
    virtual void ApplyUISizes() = 0;
    virtual void RefreshCommands() = 0;
};

// Entry n of the language list; nothing for an entry beyond it.
void SelectLanguage(int n, LanguagePort& port, SettingsData& live);

// A toolbar item as the language switch sees it.
struct ToolbarButton {
    int toolbar = 0; // 0 top, 1 left, 2 bottom, 3 right
    int index = 0;
    int itemId = 0;  // negative for separators, spacers and expression items
};

// The buttons that carry their command's menu path: the first button of each
// command, searching the toolbars in order and each toolbar's buttons in
// order. Positions into buttons.
std::vector<size_t> FirstButtonOfEachCommand(const std::vector<ToolbarButton>& buttons);

} // namespace SettingsApply
