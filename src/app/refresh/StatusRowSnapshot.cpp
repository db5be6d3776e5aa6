// tools/ui-snapshot's "status-row": the main form with its status row as a
// tick leaves it during a run (controller connected, its buffer in use, a
// third of the program done of ten minutes estimated).
#include "app/mainform/MainForm.h"
#include "app/refresh/MainFormStatus.h"
#include "kit/snapshot/SnapshotPage.h"
#include "kit/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "settings/Profile.h"
#include "settings/SettingsData.h"

namespace UiSnapshot {

namespace {

// Builds a real main form around placeholder views and drives its status row from fixed sources,
// so the row's picture needs neither a controller nor a loaded program.
class StatusRowPage : public juce::Component {
public:
    StatusRowPage()
    {
        CommandSetup setup;
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        form = std::make_unique<MainForm>(nullptr, command.get(), GetProfileFolder(), &view, &listing);
        addAndMakeVisible(*form);
        MainFormStatus::Sources sources;
        sources.read = [](bool busy) {
            StatusRow::Inputs in;
            in.busy = busy;
            in.machineExists = in.connected = in.firmwareAccepted = true;
            in.bufferUtilisation = 0.4;
            in.running = true;
            // A third of the 600 seconds below: 200 done, 400 to go.
            in.progressFraction = 1.0 / 3.0;
            in.estimatedSeconds = 600;
            return in;
        };
        // -1 means no program line, so there is none to show in the listing.
        sources.lineAtIndex = [](int) { return -1; };
        sources.showLine = [](int) {};
        sources.facts = [] {
            StartupChecks::Facts facts;
            facts.processors = 8;
            facts.memoryMegabytes = 8000;
            return facts;
        };
        sources.warn = [](const juce::String&) {};
        status = std::make_unique<MainFormStatus>(*form, sources);
        // Runs enough ticks to reach the start-up checks, which is why the facts and warn sources
        // are filled too: the facts are fixed and the warnings are dropped.
        for (int i = 0; i < StatusRow::kStartupTicks; ++i)
            status->refresh();
        form->GetStatusLabel().setText("Line 120 of 360", juce::dontSendNotification);
        // Leads to resized, which uses the form, so the form must exist by now.
        setSize(1000, 700);
    }
    ~StatusRowPage() override
    {
        // The status object refers to the form, and the form was given pointers to the command and
        // the placeholders, so status goes first, then the form, then the rest.
        status.reset();
        form.reset();
    }
    void resized() override { form->setBounds(getLocalBounds()); }

private:
    Placeholder view{"3D view"};
    Placeholder listing{"Program listing"};
    std::unique_ptr<Command> command;
    std::unique_ptr<MainForm> form;
    std::unique_ptr<MainFormStatus> status;
};

} // namespace

std::unique_ptr<juce::Component> MakeStatusRow(const Context&)
{
    return std::make_unique<StatusRowPage>();
}

} // namespace UiSnapshot
