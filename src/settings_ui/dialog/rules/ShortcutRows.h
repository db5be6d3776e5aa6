#pragma once
// The rows of the Shortcuts page: which commands are listed, the bindings
// the page edits (a key, an MDI alias, a controller input), how an edit
// marks a binding another row already has, and what OK hands the command
// layer to write "Keys.txt" and re-bind the table.
//
// A duplicate is only marked: the row keeps the new binding and is shown
// marked; when saved, only the duplicated binding of that row is dropped
// (its other bindings stay). Menu rows are listed but take no binding.
// Message thread only.
#include "commands/bindings/Bindings.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct SettingsShortcutRow {
    int id = 0;
    juce::String path;        // the command's menu path; "@" and "@@" mark menus
    juce::String displayName; // translated
    int menuLevel = 0;        // 0 a command, 1 a submenu, 2 a top menu
    int depth = 1;            // number of parts of path
    int64_t keyCode = 0;      // key code low 32 bits, modifier flags high 32 bits; 0 none
    bool keyDuplicate = false;
    juce::String mdiText;     // empty: none
    bool mdiDuplicate = false;
    int32_t pin = 0;          // 0: none
    bool pinDuplicate = false;

    bool IsMenu() const { return menuLevel > 0; }
    bool IsMarked() const { return keyDuplicate || mdiDuplicate || pinDuplicate; }
};

using SettingsShortcutRows = std::vector<SettingsShortcutRow>;

namespace ShortcutRows {

// Ids the page considers, from 1 to this.
inline constexpr int kLastListedId = 1201;

// Whether the page lists the command of id (entry null: no).
bool IsListed(int id, const CommandEntry* entry);
// The number of '/'-separated parts of a path ("//" is a literal '/').
int PathDepth(const juce::String& path);
// The rows of every listed command in id order, with their bindings.
SettingsShortcutRows Build(const CommandEntries& entries);

// The edits. Each does nothing for an index outside the rows or a menu row.
// The row takes the key; marked when another row has exactly this key.
void SetKey(SettingsShortcutRows& rows, int index, int64_t keyCode);
// The row takes the text; marked when another row has a non-empty text
// equal to it ignoring case.
void SetMdiText(SettingsShortcutRows& rows, int index, const juce::String& text);
// The row takes the pin (-1 or 0: none, never marked); marked when another
// row has the same pin.
void SetPin(SettingsShortcutRows& rows, int index, int32_t pin);
// Key, text and pin cleared, the marks with them.
void ClearBindings(SettingsShortcutRows& rows, int index);

// Why an MDI text cannot be stored ("" when it can): a double quote would
// end the quoted field of "Keys.txt" and a control character the line.
juce::String MdiTextProblem(const juce::String& text);

// The rows as the command layer saves them (Command::SaveKeysFile).
std::vector<ShortcutRow> ToSavedRows(const SettingsShortcutRows& rows);

} // namespace ShortcutRows
