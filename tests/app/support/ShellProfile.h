#pragma once
// The settings of one test at their defaults (with adjustments), over an
// empty temporary profile folder "Test" that the settings name as the active
// profile; the settings record and store are put back afterwards.
#include "interpreter/run/HeadlessRun.h"
#include "settings/SettingsData.h"
#include "support/TestSupport.h"

namespace korvtest {

class ShellProfile {
public:
    ShellProfile()
    {
        profile = root.file("Test");
        profile.createDirectory();
        Interpreter::LoadRunSettings({});
        SetSettingText(theSettings.profilesFolder, root.dir().getFullPathName() + juce::File::getSeparatorString());
        SetSettingText(theSettings.profileName, "Test");
        theSettings.displayMenuDlgSize = 20;
    }
    ShellProfile(const ShellProfile&) = delete;
    ShellProfile& operator=(const ShellProfile&) = delete;

    const juce::File& Folder() const { return profile; }
    juce::File File(const juce::String& name) const { return profile.getChildFile(name); }

private:
    Interpreter::SettingsRestorer restorer;
    TempDir root;
    juce::File profile;
};

} // namespace korvtest
