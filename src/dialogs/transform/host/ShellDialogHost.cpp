/*
 * Answers the dialogs' questions about machine, listing and preview through the command object's
 * ports, and runs their edits under a program-write scope. The command and the loader are looked
 * up again on each call and tested for null, so a dialog gets a neutral answer while they do not
 * exist: not busy, no preview, an unset position. One static host serves the dialogs made through
 * InstallProgramDialogs, and it also owns the file chooser that is open.
 */
#include "dialogs/transform/host/ShellDialogHost.h"

#include "parts/ShellParts.h"
#include "commands/dispatch/Command.h"
#include "dialogs/transform/ProgramDialogs.h"
#include "interpreter/ProgramWrite.h"
#include "settings/SettingsData.h"
#include "view3d/loader/GCodeLoader.h"

ShellDialogHost::ShellDialogHost(Command* commandObject, GCode_Loader* previewLoader)
    : command(commandObject), loader(previewLoader)
{
}

ShellDialogHost::~ShellDialogHost() = default;

Command* ShellDialogHost::TheCommand() const
{
    // A command given to the constructor wins. Otherwise the global is read at each call, so the
    // host may be built before the command object exists.
    return command != nullptr ? command : theCommand.load();
}

GCode_Loader* ShellDialogHost::TheLoader() const
{
    return loader != nullptr ? loader : theGCodeLoader.load();
}

bool ShellDialogHost::IsInterpreterBusy()
{
    const Command* c = TheCommand();
    if (c == nullptr)
        return false;
    if (c->IsMachineRunning())
        return true;
    MachinePort* machine = c->GetPorts().machine;
    // Either sign is enough to count as busy. Without a machine port only IsMachineRunning
    // decides.
    return machine != nullptr && !machine->IsEngineIdle();
}

bool ShellDialogHost::RunProgramChange(const std::function<void()>& change)
{
    const GCode_Loader* previewLoader = TheLoader();
    // Must be read before the scope is built: the scope withdraws the preview it stops, and
    // afterwards the loader could no longer tell that one was shown.
    const bool previewShown = previewLoader != nullptr && (previewLoader->IsLoaded() || previewLoader->IsBusy());
    ProgramWriteScope write(previewShown ? ProgramWriteScope::Then::Preview : ProgramWriteScope::Then::Nothing,
                            kChangeTimeoutMs);
    // When the preview does not stop within kChangeTimeoutMs, change is not called at all.
    // ProgramDialog::Change relies on this to keep its preset refusal.
    if (!write.Granted())
        return false;
    // Runs synchronously while write is alive. The scope ends at the return, so change must not
    // put off work on the transformation until later.
    change();
    return true;
}

bool ShellDialogHost::IsPreviewLoaded()
{
    const Command* c = TheCommand();
    PreviewPort* preview = c != nullptr ? c->GetPorts().preview : nullptr;
    return preview != nullptr && preview->IsLoaded();
}

void ShellDialogHost::RestartPreview()
{
    const Command* c = TheCommand();
    if (PreviewPort* preview = c != nullptr ? c->GetPorts().preview : nullptr) {
        // The old figure goes first, so it is not left on show while the new one is being made.
        preview->ClearPreview();
        preview->StartLoading();
    }
}

void ShellDialogHost::ProgramChanged()
{
    if (Command* c = TheCommand())
        c->RefreshAll();
}

AxisVector ShellDialogHost::GetMachinePosition()
{
    const Command* c = TheCommand();
    if (MachinePort* machine = c != nullptr ? c->GetPorts().machine : nullptr)
        return machine->GetMachinePosition();
    // An unset vector lets the caller tell a missing position from a real one at the origin.
    return AxisVector{}.SetUnset();
}

AxisVector ShellDialogHost::GetSelectedLinePosition()
{
    const Command* c = TheCommand();
    if (ListingPort* listing = c != nullptr ? c->GetPorts().listing : nullptr)
        return listing->GetSelectedLinePosition();
    return AxisVector{}.SetUnset();
}

bool ShellDialogHost::GetFeedExtents(AxisVector& minimum, AxisVector& maximum)
{
    const GCode_Loader* previewLoader = TheLoader();
    if (previewLoader == nullptr)
        return false;
    // Both extents come from this one snapshot, so they belong to the same toolpath even if the
    // loader publishes another meanwhile. On a false return minimum and maximum are left
    // untouched.
    const ToolpathSnapshot toolpath = previewLoader->Snapshot();
    if (toolpath == nullptr || !toolpath->IsLoaded())
        return false;
    minimum = toolpath->Figures().minFeed;
    maximum = toolpath->Figures().maxFeed;
    return true;
}

void ShellDialogHost::CopyTextToClipboard(const juce::String& text)
{
    const Command* c = TheCommand();
    if (MainWindowPort* window = c != nullptr ? c->GetPorts().window : nullptr)
        window->CopyTextToClipboard(text);
    else
        juce::SystemClipboard::copyTextToClipboard(text);
}

void ShellDialogHost::ChoosePointFile(bool save, std::function<void(const juce::File&)> done)
{
    // The done of a call turned away here is never called, so a caller must not wait for it.
    if (chooser != nullptr) // one chooser at a time; the open one keeps its question
        return;
    const bool native = theSettings.displayDialogNative != 0;
    chooser = std::make_unique<juce::FileChooser>(save ? "Save" : "Open", juce::File(), native ? "*.pts;*.txt" : "*",
                                                  native);
    const int flags = save ? juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                                 | juce::FileBrowserComponent::warnAboutOverwriting
                           : juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    // The callback captures this, so the host has to outlive an open chooser; the static host
    // does.
    chooser->launchAsync(flags, [this, done](const juce::FileChooser& answered) {
        // A cancelled chooser gives an empty File, and done still receives it, so done has to test
        // for that.
        const juce::File file = answered.getResult();
        // Not deleted inside its own callback: a posted call lets it go.
        juce::MessageManager::callAsync([gone = std::shared_ptr<juce::FileChooser>(std::move(chooser))] {});
        // The chooser member is already empty here, so done may open the next chooser itself.
        if (done)
            done(file);
    });
}

namespace {

ShellDialogHost& ProcessHost()
{
    // Built at the first dialog and kept until the process ends, because the dialogs hold a
    // reference to it.
    static ShellDialogHost host;
    return host;
}

} // namespace

void InstallProgramDialogs(ShellParts::Parts& parts)
{
    // A dialog closes the window it is shown in itself.
    parts.makeProgramDialog = [](int kind, ShellParts::Parts::CloseFn) -> std::unique_ptr<juce::Component> {
        return MakeProgramDialog(kind, ProcessHost());
    };
}
