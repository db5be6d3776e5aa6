// What tools/ui-snapshot draws of the settings: the dialog on its
// remembered page ("settings") and each page N of the list
// ("settings:N"), over the profile's settings (the defaults without one)
// and the commands of a table of their own.
#include "kit/look/rules/ColorTables.h"
#include "kit/snapshot/SnapshotPage.h"
#include "commands/dispatch/Command.h"
#include "settings/SettingsData.h"
#include "settings_ui/dialog/Form_Settings.h"
#include "settings_ui/pages/SettingsPageRegistrations.h"

namespace UiSnapshot {

namespace {

constexpr int kWidth = 780;
constexpr int kHeight = 600;

// The dialog with what it edits: the copy and a command table, owned with it.
class SettingsSnapshot : public juce::Component {
public:
    explicit SettingsSnapshot(int page) : copy(theSettings)
    {
        LinkSettingsPages();
        CommandSetup setup;
        setup.profileFolder = juce::File::getSpecialLocation(juce::File::tempDirectory)
                                  .getChildFile("korvander-settings-snapshot");
        setup.profileFolder.createDirectory();
        setup.sources.settings = &copy;
        // The snapshot never writes the binding file it reads.
        setup.writeFile = [](const juce::File&, const std::string&, juce::String*) { return true; };
        command = std::make_unique<Command>(std::move(setup));
        // Pages that read the command table (Scripts) find this one.
        if (theCommand.load() == nullptr) {
            theCommand = command.get();
            ownsTheCommand = true;
        }
        if (page >= 0)
            theSettings.settingsPageNumber = page;
        dialog = std::make_unique<Form_Settings>(&copy, SettingsPageList::GetPages(), command.get());
        addAndMakeVisible(*dialog);
        setSize(kWidth, kHeight);
    }
    ~SettingsSnapshot() override
    {
        dialog.reset();
        if (ownsTheCommand)
            theCommand = nullptr;
        command.reset();
    }
    void paint(juce::Graphics& g) override { g.fillAll(juce::Colour(paletteBackground.Active())); }
    void resized() override { dialog->setBounds(getLocalBounds()); }

private:
    SettingsData copy;
    std::unique_ptr<Command> command;
    std::unique_ptr<Form_Settings> dialog;
    bool ownsTheCommand = false;
};

} // namespace

std::unique_ptr<juce::Component> MakeSettingsDialog(const Context&)
{
    return std::make_unique<SettingsSnapshot>(-1);
}

#define KORV_SETTINGS_PAGE_SNAPSHOT(n) \
    std::unique_ptr<juce::Component> MakeSettingsPage##n(const Context&) { return std::make_unique<SettingsSnapshot>(n); }
KORV_SETTINGS_PAGE_SNAPSHOT(0)
KORV_SETTINGS_PAGE_SNAPSHOT(1)
KORV_SETTINGS_PAGE_SNAPSHOT(2)
KORV_SETTINGS_PAGE_SNAPSHOT(3)
KORV_SETTINGS_PAGE_SNAPSHOT(4)
KORV_SETTINGS_PAGE_SNAPSHOT(5)
KORV_SETTINGS_PAGE_SNAPSHOT(6)
KORV_SETTINGS_PAGE_SNAPSHOT(7)
KORV_SETTINGS_PAGE_SNAPSHOT(8)
KORV_SETTINGS_PAGE_SNAPSHOT(9)
KORV_SETTINGS_PAGE_SNAPSHOT(10)
KORV_SETTINGS_PAGE_SNAPSHOT(11)
KORV_SETTINGS_PAGE_SNAPSHOT(12)
KORV_SETTINGS_PAGE_SNAPSHOT(13)
KORV_SETTINGS_PAGE_SNAPSHOT(14)
KORV_SETTINGS_PAGE_SNAPSHOT(15)
KORV_SETTINGS_PAGE_SNAPSHOT(16)
KORV_SETTINGS_PAGE_SNAPSHOT(17)
KORV_SETTINGS_PAGE_SNAPSHOT(18)
KORV_SETTINGS_PAGE_SNAPSHOT(19)
KORV_SETTINGS_PAGE_SNAPSHOT(20)
KORV_SETTINGS_PAGE_SNAPSHOT(21)
KORV_SETTINGS_PAGE_SNAPSHOT(22)
KORV_SETTINGS_PAGE_SNAPSHOT(23)
KORV_SETTINGS_PAGE_SNAPSHOT(24)
KORV_SETTINGS_PAGE_SNAPSHOT(25)
KORV_SETTINGS_PAGE_SNAPSHOT(26)
KORV_SETTINGS_PAGE_SNAPSHOT(27)
KORV_SETTINGS_PAGE_SNAPSHOT(28)
KORV_SETTINGS_PAGE_SNAPSHOT(29)
#undef KORV_SETTINGS_PAGE_SNAPSHOT

} // namespace UiSnapshot
