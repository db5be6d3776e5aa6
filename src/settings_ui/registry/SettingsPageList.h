#pragma once
// The registry of settings pages. Every page class has one static
// registration, SettingsPageListStore<PageClass>, made with the page's tree
// path and order key (settings_ui/pages/SettingsPageRegistrations.cpp holds
// them); the dialog lists the registry in the order of the keys, whatever
// the order in which the registrations were constructed, and asks an entry
// for its page when the user selects it.
//
// Adding a page: a class derived from Form_SettingsBase whose constructor
// takes (Form_Settings*), and one registration line.
//
// Threads: registrations are made among the static objects (one thread),
// everything else runs on the message thread. Nothing is locked.
#include <juce_core/juce_core.h>

#include <memory>
#include <vector>

class Form_Settings;
class Form_SettingsBase;
class SettingsPageList;

// An ordered list of registrations (not owned). The program's one list is
// SettingsPageList::GetPages(); tests make their own.
class SettingsPageRegistry {
public:
    // Inserts the entry behind those with a key that is not greater; the index.
    int AddPage(SettingsPageList* entry);
    // Removes the first occurrence of the entry.
    void RemovePage(SettingsPageList* entry);
    int GetCount() const { return static_cast<int>(entries.size()); }
    // Null for an index outside the list.
    SettingsPageList* GetEntry(int index) const;
    // The index of the entry with that tree path, -1 when none.
    int IndexOf(const juce::String& treePath) const;

private:
    std::vector<SettingsPageList*> entries;
};

class SettingsPageList {
public:
    // Registers itself with the program's registry.
    SettingsPageList(const juce::String& treePath, const juce::String& orderKey);
    // Registers itself with the given registry (tests).
    SettingsPageList(SettingsPageRegistry& registry, const juce::String& treePath, const juce::String& orderKey);
    virtual ~SettingsPageList();
    SettingsPageList(const SettingsPageList&) = delete;
    SettingsPageList& operator=(const SettingsPageList&) = delete;

    // A new page of the entry's class over the dialog; the caller owns it.
    virtual std::unique_ptr<Form_SettingsBase> CreatePage(Form_Settings* dialog) const = 0;

    const juce::String& GetOrderKey() const { return orderKey; }
    const juce::String& GetTreePath() const { return treePath; }

    // The program's registry, created empty on first use (so registrations
    // find it whatever the order of the static initialisers).
    static SettingsPageRegistry& GetPages();

private:
    SettingsPageRegistry& registry;
    const juce::String orderKey;
    const juce::String treePath;
};

template <typename Page>
class SettingsPageListStore : public SettingsPageList {
public:
    using SettingsPageList::SettingsPageList;
    std::unique_ptr<Form_SettingsBase> CreatePage(Form_Settings* dialog) const override
    {
        return std::make_unique<Page>(dialog);
    }
};
