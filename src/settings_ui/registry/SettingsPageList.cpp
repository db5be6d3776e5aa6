/*
 * Keeps the settings pages' registrations sorted while they come and go. An entry's constructor
 * hands it to AddPage and its destructor to RemovePage, which takes the raw pointer out before the
 * object goes. The registry must outlive its entries, since they hold a reference to it.
 */
#include "settings_ui/registry/SettingsPageList.h"

#include "settings_ui/registry/Form_SettingsBase.h"
#include "settings_ui/registry/rules/PageOrder.h"

#include <algorithm>

int SettingsPageRegistry::AddPage(SettingsPageList* entry)
{
    // The binary search relies on the list being sorted already, so entries go in only through
    // here.
    const int index = SettingsPageOrder::InsertionIndex(
        GetCount(), [this](int i) { return entries[static_cast<size_t>(i)]->GetOrderKey(); }, entry->GetOrderKey());
    entries.insert(entries.begin() + index, entry);
    return index;
}

void SettingsPageRegistry::RemovePage(SettingsPageList* entry)
{
    const auto found = std::find(entries.begin(), entries.end(), entry);
    if (found != entries.end())
        entries.erase(found);
}

SettingsPageList* SettingsPageRegistry::GetEntry(int index) const
{
    return index >= 0 && index < GetCount() ? entries[static_cast<size_t>(index)] : nullptr;
}

int SettingsPageRegistry::IndexOf(const juce::String& treePath) const
{
    for (int i = 0; i < GetCount(); ++i)
        if (entries[static_cast<size_t>(i)]->GetTreePath() == treePath)
            return i;
    return -1;
}

SettingsPageList::SettingsPageList(const juce::String& path, const juce::String& key)
    : SettingsPageList(GetPages(), path, key)
{
}

SettingsPageList::SettingsPageList(SettingsPageRegistry& list, const juce::String& path, const juce::String& key)
    : registry(list), orderKey(key), treePath(path)
{
    registry.AddPage(this);
}

SettingsPageList::~SettingsPageList()
{
    registry.RemovePage(this);
}

SettingsPageRegistry& SettingsPageList::GetPages()
{
    // A static entry finishes its construction after this object does, so it is destroyed first
    // and can still remove itself.
    static SettingsPageRegistry pages;
    return pages;
}
