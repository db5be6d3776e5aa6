#pragma once
// One row of the command table: a command's menu path, its display texts, its
// enabled and ticked state and its three bindings (key, MDI alias, input pin).
//
// Paths: "@@Name" is a top menu, "@Menu/Sub" a submenu header (menuLevel =
// the number of leading '@'), "Menu/Item" an item, a path without '/' a
// command in no menu (the jog commands), and a path that begins with '/' is
// hidden: never translated, never bound from "Keys.txt".
//
// Threads: rows are built, changed and read on the message thread. The
// text-protocol reader reads `enabled` and the engine side reads `pin`, so
// those two (and `ticked`) are atomic; the texts never change while another
// thread may read them.
#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <functional>

// Looks up the display text of a translation key (the active language's
// text, or the text after the key's last '/').
using TranslateFn = std::function<juce::String(const juce::String& key)>;

struct CommandEntry {
    CommandEntry() = default;
    CommandEntry(const CommandEntry&) = delete;
    CommandEntry& operator=(const CommandEntry&) = delete;

    int32_t id = 0;
    int32_t parentId = 0;
    juce::String path;
    int32_t menuLevel = 0;
    juce::String displayName;
    juce::String shortcutText;
    std::atomic<bool> enabled{false};
    std::atomic<bool> ticked{false};
    int64_t keyCode = 0;
    juce::String mdiText;
    std::atomic<int32_t> pin{0};

    bool IsHidden() const { return path.startsWithChar('/'); }
    // Whether a key or an MDI alias is bound (what puts the row into the
    // binding list; a pin alone does not).
    bool HasKeyOrText() const { return keyCode != 0 || mdiText.isNotEmpty(); }

    // The path without its leading '@' and '/' characters.
    juce::String TranslationKey() const;
    // Base name of the command's script file: leading '/' dropped, '/' made
    // '.', ' ' made '_', and the characters a file name cannot hold or a
    // shell would read removed ("Machine/Move/To Zero" gives
    // "Machine.Move.To_Zero").
    juce::String GetScriptName() const;

    // Recomputes displayName (from translate, keeping the old name when the
    // translation is empty, and only the text after a '/' in it), menuLevel
    // and shortcutText. Nothing for a null entry or a hidden path.
    static void UpdateTexts(CommandEntry* entry, const TranslateFn& translate);
};

// The number of leading '@' of a path.
int MenuLevelOf(const juce::String& path);

// The text shown right of a menu item: the key's text, then "   /" and the
// MDI alias when both exist; the alias alone, or the key text alone.
juce::String ShortcutText(int64_t keyCode, const juce::String& mdiText);

// The translation through theTranslator, or the text after the key's last
// '/' while there is none.
juce::String TranslateWithDefault(const juce::String& key);
