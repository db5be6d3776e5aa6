/*
 * Hands the shell its program listing and joins it to the rest of the window. MakeShellListing
 * builds the panel on one static machine port, fills in the callbacks of the listing and its MDI
 * line, and records the panel so that GetShellListing finds it. The callbacks look up theCommand
 * or the top-level window at each call, so without one they do nothing or answer no.
 */
#include "panels/listing/ListingPanel.h"

#include "panels/mdi/MdiMachinePort.h"
#include "commands/dispatch/Command.h"
#include "settings/MySettings.h"

namespace {

ListingPanel* shellListing = nullptr;

// The machine port of the shell's MDI line; it outlives every listing.
MdiMachinePort& ShellMdiPort()
{
    static MdiMachinePort port;
    return port;
}


} // namespace

ListingPanel::ListingPanel(MdiRules::Port& port) : listing(port) {}

ListingPanel::~ListingPanel()
{
    // Only the recorded panel clears the pointer, so deleting one built directly on another port
    // leaves the shell's listing in place.
    if (shellListing == this)
        shellListing = nullptr;
}

void ListingPanel::LoadMdiHistory()
{
    // Without a settings store the history stays as it is. The leading :: is needed because this
    // method hides the free function of the same name.
    if (theMySettings != nullptr)
        listing.GetMdi().SetHistory(::LoadMdiHistory(*theMySettings));
}

void ListingPanel::SaveMdiHistory()
{
    if (theMySettings != nullptr)
        ::SaveMdiHistory(listing.GetMdi().GetHistory(), *theMySettings);
}

AxisVector ListingPanel::GetSelectedLinePosition()
{
    return listing.GetSimPosition();
}

void ListingPanel::ShowMdiHistory()
{
    listing.GetMdi().grabKeyboardFocus();
    listing.GetMdi().ShowHistory();
}

ListingPanel* GetShellListing()
{
    return shellListing;
}

std::unique_ptr<ShellParts::ListingPanel> MakeShellListing()
{
    auto panel = std::make_unique<ListingPanel>(ShellMdiPort());
    Comp_GCode& listing = panel->Listing();
    // The callbacks that capture self are stored inside the listing it points to, so the pointer
    // is good for as long as they exist.
    Comp_GCode* self = &listing;
    auto focusMain = [self] {
        if (juce::Component* top = self->getTopLevelComponent(); top != nullptr && top != self)
            top->grabKeyboardFocus();
    };
    listing.GetMdi().focusMainWindow = focusMain;
    listing.GetMdi().refreshCommands = [] {
        if (Command* command = theCommand.load())
            command->RefreshAll();
    };
    // A selection or slider move asks the 3D view for a new frame.
    listing.redrawView = [] {
        if (Command* command = theCommand.load())
            if (ViewPort* view = command->GetPorts().view)
                view->Redraw();
    };
    // The main window handles keys as its own key listener: its component
    // keyPressed would answer false and run nothing.
    const auto passKey = [self](const juce::KeyPress& key) {
        if (juce::Component* top = self->getTopLevelComponent(); top != nullptr && top != self)
            if (auto* listener = dynamic_cast<juce::KeyListener*>(top))
                listener->keyPressed(key, self);
    };
    listing.passKeyToMainWindow = passKey;
    listing.GetMdi().passKeyToMainWindow = passKey;
    listing.isKeyBound = [](const juce::KeyPress& key) {
        const Command* command = theCommand.load();
        return command != nullptr
               && command->FindCommandByJuceKey(key.getKeyCode(), key.getModifiers().getRawFlags()) > 0;
    };
    shellListing = panel.get();
    return panel;
}
