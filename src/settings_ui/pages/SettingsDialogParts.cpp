/*
 * Gives the shell a factory that builds the settings dialog on the caller's copy, passed by
 * address and not duplicated.
 */
#include "settings_ui/pages/SettingsDialogParts.h"

#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/SettingsPageRegistrations.h"

namespace ShellParts {

void InstallSettingsDialog(Parts& parts)
{
    LinkSettingsPages();
    parts.makeSettings = [](SettingsData& copy) -> std::unique_ptr<juce::Component> {
        return std::make_unique<Form_Settings>(&copy);
    };
}

} // namespace ShellParts
