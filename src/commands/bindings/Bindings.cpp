/*
 * Looks commands up by key or MDI text and moves bindings between the settings rows, the saved
 * form and the live entries. BindingList keeps raw pointers into the entries, so it has to be
 * cleared before they are destroyed. BuildSavedBindings produces the file text and the matching
 * map together; ApplyBindings copies such a map into the entries but does not touch the list, so a
 * Rebuild must follow it.
 */
#include "commands/bindings/Bindings.h"

#include "commands/table/CommandTable.h"
#include "platform/KeyCodes.h"

namespace {

bool HasBinding(const KeysFileBinding& binding)
{
    return binding.keyCode != 0 || binding.mdiText.isNotEmpty() || binding.pin != 0;
}

void AddLine(SavedBindings& saved, const juce::String& path, const KeysFileBinding& binding)
{
    saved.fileText << FormatKeysLine(path, binding) << "\r\n";
    // A path added twice gets two lines in the text but one place in the map, the last;
    // ParseKeysText resolves the two lines the same way.
    saved.bindings[path] = binding;
}

} // namespace

void BindingList::Rebuild(const CommandEntries& entries)
{
    list.clear();
    for (const auto& entry : entries)
        if (entry != nullptr && entry->id >= 1 && entry->HasKeyOrText())
            list.push_back(entry.get());
}

int BindingList::FindByKey(int64_t keyCode) const
{
    if (keyCode == 0)
        return 0;
    for (const CommandEntry* entry : list)
        if (entry->keyCode == keyCode)
            return entry->id;
    return 0;
}

int BindingList::FindByJuceKey(int juceKeyCode, int juceModifierFlags) const
{
    return FindByKey(StoredKeyFromJuceKey(juceKeyCode, juceModifierFlags));
}

int64_t BindingList::KeyOf(int id) const
{
    for (const CommandEntry* entry : list)
        if (entry->id == id)
            return entry->keyCode;
    return 0;
}

// The whole rest of the line has to match: "//HOME" finds the text "home", "/home 1" does not, and
// "/" alone gives 0.
int BindingList::FindByMdiLine(const juce::String& line) const
{
    if (!line.startsWithChar('/'))
        return 0;
    int start = 0;
    while (start < line.length() && line[start] == '/')
        ++start;
    const juce::String name = line.substring(start);
    if (name.isEmpty())
        return 0;
    for (const CommandEntry* entry : list)
        if (entry->mdiText.isNotEmpty() && entry->mdiText.equalsIgnoreCase(name))
            return entry->id;
    return 0;
}

SavedBindings BuildSavedBindings(const std::vector<ShortcutRow>& rows, const CommandEntries& entries)
{
    SavedBindings saved;
    std::set<juce::String> listed;
    for (const ShortcutRow& row : rows) {
        if (row.path.isEmpty() || row.path.startsWithChar('/'))
            continue;
        // Noted even if the row ends up without a binding; otherwise the second loop would carry
        // over the entry's old binding and undo the removal.
        listed.insert(row.path);
        KeysFileBinding binding;
        // Each kind is dropped on its own: key 65 with keyConflict and the text "home" is saved as
        // key 0 with "home".
        binding.keyCode = row.keyConflict ? 0 : row.keyCode;
        binding.mdiText = row.textConflict ? juce::String() : StorableMdiText(row.mdiText);
        binding.pin = row.pinConflict || row.pin == -1 ? 0 : row.pin;
        if (HasBinding(binding))
            AddLine(saved, row.path, binding);
    }
    for (const auto& entry : entries) {
        if (entry == nullptr || entry->IsHidden() || listed.count(entry->path) != 0)
            continue;
        KeysFileBinding binding{entry->keyCode, StorableMdiText(entry->mdiText), entry->pin.load()};
        if (HasBinding(binding))
            AddLine(saved, entry->path, binding);
    }
    return saved;
}

void ApplyBindings(const KeysFileMap& bindings, const CommandEntries& entries)
{
    for (const auto& entry : entries) {
        if (entry == nullptr || entry->IsHidden())
            continue;
        const auto found = bindings.find(entry->path);
        // A path missing from the map gets an empty binding, which clears whatever the entry held
        // before.
        const KeysFileBinding binding = found != bindings.end() ? found->second : KeysFileBinding{};
        entry->keyCode = binding.keyCode;
        entry->mdiText = binding.mdiText;
        entry->pin = binding.pin;
        entry->shortcutText = ShortcutText(binding.keyCode, binding.mdiText);
    }
}

KeysFileMap DefaultBindingMap()
{
    KeysFileMap map;
    for (const DefaultBinding& binding : DefaultBindings())
        map[FixedCommandPath(binding.id)] = KeysFileBinding{binding.keyCode, {}, binding.pin};
    return map;
}

juce::String DefaultKeysFileText()
{
    juce::String text;
    for (const DefaultBinding& binding : DefaultBindings())
        text << FixedCommandPath(binding.id) << "=" << juce::String(binding.keyCode) << "\r\n";
    return text;
}
