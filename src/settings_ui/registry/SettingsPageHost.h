#pragma once
// What a settings page is given by the dialog that shows it: the dialog's
// private copy of the settings record (the dialog outlives every page, the
// main form owns the copy) and a place to show a message about a refused
// value. Form_Settings implements it; page tests implement it over a record
// of their own.
struct SettingsData;

class SettingsPageHost {
public:
    virtual ~SettingsPageHost() = default;
    virtual SettingsData& GetSettingsCopy() = 0;
};
