/*
 * Builds a placeholder page from the base class alone, under the store's own tree path; the dialog
 * pointer must not be null.
 */
#include "settings_ui/pages/Form_SettingsPendingPage.h"

#include "settings_ui/dialog/Form_Settings.h"

Form_SettingsPendingPage::Form_SettingsPendingPage(Form_Settings* dialog, const juce::String& treePath)
    : Form_SettingsBase(*dialog, treePath)
{
}

std::unique_ptr<Form_SettingsBase> PendingPageStore::CreatePage(Form_Settings* dialog) const
{
    return std::make_unique<Form_SettingsPendingPage>(dialog, GetTreePath());
}
