/*
 * Turns the command table into editable rows, and the edited rows into the form that is saved.
 * Build filters the table through IsListed and copies the bindings, so an edit reaches the rows
 * and not the table. The setters address a row by its position, pass IsRow first, and work out the
 * mark of the row they change by comparing it with the others. ToSavedRows hands bindings and
 * marks on together.
 */
#include "settings_ui/dialog/rules/ShortcutRows.h"

#include "commands/table/CommandIds.h"

namespace ShortcutRows {

namespace {

// Both ends belong to the range, so a single id is written twice, as in {239, 239}.
struct IdRange {
    int first, last;
};

// Commands the page never lists: the recent files, the languages and the
// update check, the override "Value" entries, the tool change and select
// slots, the "To Value ..." commands, the firmware update and the advanced
// controller commands, and "Set Jog Speed".
constexpr IdRange kExcluded[] = {
    {5, 105},   {120, 153}, {239, 239}, {244, 244}, {250, 250}, {279, 534},   {580, 835},   {884, 884},
    {907, 907}, {928, 928}, {948, 948}, {964, 964}, {993, 993}, {1126, 1133}, {1198, 1198},
};

bool IsExcludedId(int id)
{
    for (const IdRange& range : kExcluded)
        if (id >= range.first && id <= range.last)
            return true;
    return false;
}

bool IsRow(const SettingsShortcutRows& rows, int index)
{
    return index >= 0 && index < static_cast<int>(rows.size()) && !rows[static_cast<size_t>(index)].IsMenu();
}

// The row at index is left out because the setters store the new value before they ask; it would
// otherwise match itself.
template <typename Same>
bool AnotherRowHas(const SettingsShortcutRows& rows, int index, Same same)
{
    for (size_t i = 0; i < rows.size(); ++i)
        if (static_cast<int>(i) != index && same(rows[i]))
            return true;
    return false;
}

} // namespace

bool IsListed(int id, const CommandEntry* entry)
{
    // The null test has to stay ahead of the lines below, which read the entry's path.
    if (id < 1 || id > kLastListedId || IsExcludedId(id) || entry == nullptr)
        return false;
    if (entry->path.isEmpty() || entry->path.startsWithChar('/'))
        return false;
    // Both prefixes must match to hide the entry: one on that path with a different display name
    // is listed.
    return !(entry->path.startsWith("Machine/UserDefined_UD") && entry->displayName.startsWith("UserDefined_UD"));
}

int PathDepth(const juce::String& path)
{
    // Literal slashes are replaced before counting: "A//B/C" becomes "A_B/C" and gives 2. An empty
    // path gives 1.
    const juce::String parts = path.replace("//", "_");
    int depth = 1;
    for (auto p = parts.getCharPointer(); !p.isEmpty();)
        if (p.getAndAdvance() == '/')
            ++depth;
    return depth;
}

SettingsShortcutRows Build(const CommandEntries& entries)
{
    SettingsShortcutRows rows;
    const int count = static_cast<int>(entries.size());
    // The id is also the position in entries, so a table shorter than kLastListedId ends the loop
    // early; position 0 is passed over.
    for (int id = 1; id <= kLastListedId && id < count; ++id) {
        const CommandEntry* entry = entries[static_cast<size_t>(id)].get();
        if (!IsListed(id, entry))
            continue;
        SettingsShortcutRow row;
        row.id = id;
        row.path = entry->path;
        row.displayName = entry->displayName;
        row.menuLevel = entry->menuLevel;
        row.depth = PathDepth(entry->path);
        row.keyCode = entry->keyCode;
        row.mdiText = entry->mdiText;
        row.pin = entry->pin.load();
        rows.push_back(row);
    }
    return rows;
}

void SetKey(SettingsShortcutRows& rows, int index, int64_t keyCode)
{
    if (!IsRow(rows, index))
        return;
    SettingsShortcutRow& row = rows[static_cast<size_t>(index)];
    row.keyCode = keyCode;
    // The whole 64-bit value is compared, so the same key with other modifiers is no duplicate. 0
    // is ruled out first, or rows without a key would match each other.
    row.keyDuplicate = keyCode != 0
                       && AnotherRowHas(rows, index, [keyCode](const SettingsShortcutRow& r) { return r.keyCode == keyCode; });
}

void SetMdiText(SettingsShortcutRows& rows, int index, const juce::String& text)
{
    if (!IsRow(rows, index))
        return;
    SettingsShortcutRow& row = rows[static_cast<size_t>(index)];
    row.mdiText = text;
    // "G28" and "g28" count as the same text; an empty one is never marked.
    row.mdiDuplicate = text.isNotEmpty() && AnotherRowHas(rows, index, [&text](const SettingsShortcutRow& r) {
                           return r.mdiText.isNotEmpty() && r.mdiText.equalsIgnoreCase(text);
                       });
}

void SetPin(SettingsShortcutRows& rows, int index, int32_t pin)
{
    if (!IsRow(rows, index))
        return;
    SettingsShortcutRow& row = rows[static_cast<size_t>(index)];
    // Both spellings of "none" become 0 before storing, so the duplicate test has one value to
    // rule out.
    if (pin == -1)
        pin = 0;
    row.pin = pin;
    row.pinDuplicate = pin != 0 && AnotherRowHas(rows, index, [pin](const SettingsShortcutRow& r) { return r.pin == pin; });
}

void ClearBindings(SettingsShortcutRows& rows, int index)
{
    if (!IsRow(rows, index))
        return;
    SettingsShortcutRow& row = rows[static_cast<size_t>(index)];
    row.keyCode = 0;
    row.mdiText = {};
    row.pin = 0;
    row.keyDuplicate = row.mdiDuplicate = row.pinDuplicate = false;
}

juce::String MdiTextProblem(const juce::String& text)
{
    if (text.containsChar('"'))
        return "An MDI text cannot hold a double quote (\"); the text was not taken.";
    // A changed length means StorableMdiText would not keep the text as typed, so it is refused
    // rather than stored altered.
    if (StorableMdiText(text).length() != text.length())
        return "An MDI text cannot hold line ends or control characters; the text was not taken.";
    return {};
}

std::vector<ShortcutRow> ToSavedRows(const SettingsShortcutRows& rows)
{
    std::vector<ShortcutRow> saved;
    saved.reserve(rows.size());
    // Menu rows and marked rows go out too, in the same order; a marked binding keeps its value
    // and travels with its conflict flag.
    for (const SettingsShortcutRow& row : rows) {
        ShortcutRow out;
        out.path = row.path;
        out.keyCode = row.keyCode;
        out.mdiText = row.mdiText;
        out.pin = row.pin;
        out.keyConflict = row.keyDuplicate;
        out.textConflict = row.mdiDuplicate;
        out.pinConflict = row.pinDuplicate;
        saved.push_back(out);
    }
    return saved;
}

} // namespace ShortcutRows
