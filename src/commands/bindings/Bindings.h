#pragma once
// The binding list (the rows bound to a key or an MDI alias, in id order) with
// its lookups, and the binding set that saving the shortcut settings writes.
// Message thread only.
#include "commands/bindings/KeysFile.h"
#include "commands/table/CommandEntry.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

using CommandEntries = std::vector<std::unique_ptr<CommandEntry>>;

class BindingList {
public:
    // Refills the list from entries 1 .. 1204 that have a key or an MDI text.
    void Rebuild(const CommandEntries& entries);
    // Appends one entry (the table's construction appends in id order).
    void Append(CommandEntry* entry) { list.push_back(entry); }
    void Clear() { list.clear(); }

    // The first id whose non-zero key equals keyCode in all 64 bits; 0 when
    // none (so 0 never finds an unbound row).
    int FindByKey(int64_t keyCode) const;
    // The same for a JUCE key event (key code and modifier flags), through
    // the stored key of the event.
    int FindByJuceKey(int juceKeyCode, int juceModifierFlags) const;
    // The key of the first listed row with that id; 0 when the command has
    // no key or text binding.
    int64_t KeyOf(int id) const;
    // The command an MDI line names: every leading '/' removed, the rest
    // compared without regard to case with each listed MDI text; 0 when the
    // line does not begin with '/' or names none.
    int FindByMdiLine(const juce::String& line) const;

    const std::vector<CommandEntry*>& Entries() const { return list; }

private:
    std::vector<CommandEntry*> list;
};

// One row of the shortcut settings page.
struct ShortcutRow {
    juce::String path;
    int64_t keyCode = 0;
    juce::String mdiText;
    int32_t pin = 0;
    bool keyConflict = false;  // another row has the same key
    bool textConflict = false; // ... the same MDI text
    bool pinConflict = false;  // ... the same pin
};

// What saving the page's rows gives: the file text and the binding of every
// path that keeps one.
struct SavedBindings {
    juce::String fileText; // CR LF lines
    KeysFileMap bindings;
};

// The rows in page order, each without the binding kinds it conflicts on
// (its other bindings stay), rows left with no binding written as nothing;
// then, in id order, the bindings of every visible entry the page does not
// list, carried over as they are.
SavedBindings BuildSavedBindings(const std::vector<ShortcutRow>& rows, const CommandEntries& entries);

// Sets keyCode, mdiText, pin and shortcutText of every visible entry from
// the map (entries missing from it end up unbound).
void ApplyBindings(const KeysFileMap& bindings, const CommandEntries& entries);

// The default bindings by path (pins included), and the text of the default
// file: one line path=key CR LF per default, in id order, without pins.
KeysFileMap DefaultBindingMap();
juce::String DefaultKeysFileText();
