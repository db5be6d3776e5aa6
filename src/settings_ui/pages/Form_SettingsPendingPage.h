#pragma once
// A registered page whose rows are not built yet: its title and separator
// over the copy. Its registration (PendingPageStore) names the tree path;
// replacing it by SettingsPageListStore<PageClass> brings in the real page.
#include "settings_ui/registry/Form_SettingsBase.h"
#include "settings_ui/registry/SettingsPageList.h"

class Form_SettingsPendingPage : public Form_SettingsBase {
public:
    Form_SettingsPendingPage(Form_Settings* dialog, const juce::String& treePath);
};

class PendingPageStore : public SettingsPageList {
public:
    using SettingsPageList::SettingsPageList;
    std::unique_ptr<Form_SettingsBase> CreatePage(Form_Settings* dialog) const override;
};
