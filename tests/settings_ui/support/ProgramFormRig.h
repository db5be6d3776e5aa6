#pragma once
// The program's own objects the settings window and the settings apply work
// in: a temporary profile with its settings store, the command object, a
// real main form with stand-ins for the 3D view and the listing, and the
// interface tick. Start makes them (after `configure` has set the settings
// that are saved first), Stop takes them down in the program's order.
#include "app/mainform/MainForm.h"
#include "app/refresh/UIStateManager.h"
#include "kit/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "settings/MySettings.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "app/apply/SettingsCommands.h"
#include "parts/rules/ViewSettingsTarget.h"
#include "support/gui/GuiTestSupport.h"
#include "../../app/support/ShellProfile.h"

#include <functional>
#include <memory>

namespace settingstest {

struct ProgramFormRig {
    // False when the settings could not be saved.
    bool Start(ViewSettingsTarget& view, const std::function<void(SettingsData&)>& configure)
    {
        settingsFile = profile.File("Settings.settings");
        store = std::make_unique<MySettings>(settingsFile, "Settings");
        theMySettings = store.get();
        LoadSettings();
        SetSettingText(theSettings.profilesFolder, profile.Folder().getParentDirectory().getFullPathName() + "/");
        SetSettingText(theSettings.profileName, "Test");
        configure(theSettings);
        if (!SaveSettings())
            return false;

        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        theCommand = command.get();
        form = std::make_unique<MainForm>(nullptr, command.get(), profile.Folder(), &view3d, &listing);
        theMainForm = form.get();
        manager = std::make_unique<UIStateManager>();
        manager->Start(theSettings.displayRefresh);
        theViewSettingsTarget = &view;
        return true;
    }

    void Stop()
    {
        korvtest::gui::PumpUntil([] { return !SettingsCommands::IsBusy(); });
        theViewSettingsTarget = nullptr;
        manager.reset();
        theMainForm = nullptr;
        form.reset();
        theCommand = nullptr;
        command.reset();
        theMySettings = nullptr;
        store.reset();
    }

    juce::String FileText() const { return settingsFile.loadFileAsString(); }

    korvtest::ShellProfile profile;
    juce::File settingsFile;
    std::unique_ptr<MySettings> store;
    std::unique_ptr<Command> command;
    Placeholder view3d{"3D view"};
    Placeholder listing{"Program listing"};
    std::unique_ptr<MainForm> form;
    std::unique_ptr<UIStateManager> manager;
};

} // namespace settingstest
