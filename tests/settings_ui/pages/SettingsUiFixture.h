#pragma once
// What the settings dialog's tests share: the default settings over a
// temporary profile, a command table of their own (theCommand while the
// test runs, its "Keys.txt" in the profile) and the live record's copy the
// dialog edits.
#include "commands/dispatch/Command.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/SettingsPageRegistrations.h"
#include "support/gui/GuiTestSupport.h"
#include "../../app/support/ShellProfile.h"

#include <gtest/gtest.h>

namespace settingsuitest {

inline constexpr int64_t kCtrl = int64_t(2) << 32;

class SettingsUiFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        LinkSettingsPages();
        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        theCommand = command.get();
        copy = theSettings;
    }
    void TearDown() override
    {
        korvtest::gui::DrainMessages();
        theCommand = nullptr;
        command.reset();
    }

    // The index of the command's row on the Shortcuts page, -1 when not listed.
    static int RowOf(Form_Settings& dialog, int commandId)
    {
        const SettingsShortcutRows& rows = dialog.GetShortcutRows();
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].id == commandId)
                return static_cast<int>(i);
        return -1;
    }

    juce::File Keys() const { return profile.File("Keys.txt"); }

    korvtest::ShellProfile profile;
    std::unique_ptr<Command> command;
    SettingsData copy{};
    SettingsPageRegistry noPages; // for a dialog that shows no page of its own
};

} // namespace settingsuitest
