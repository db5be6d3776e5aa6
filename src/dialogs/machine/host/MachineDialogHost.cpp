/*
 * Connects the machine dialogs to the running program. InstallMachineDialogs puts factories for
 * the log and network windows into the shell's parts and registers the openers of the G-code and
 * coordinate dialogs. The coordinate port opens its dialog modally, feeds its copy list from
 * ProgramInputs, and reports the window's result through a callback.
 */
#include "dialogs/machine/host/MachineDialogHost.h"

#include "kit/windows/MyDocumentWindow.h"
#include "parts/ShellParts.h"
#include "commands/scripts/ScriptPorts.h"
#include "dialogs/log/LogWindow.h"
#include "dialogs/machine/ControllerParamsDialog.h"
#include "dialogs/machine/CoordDialog.h"
#include "dialogs/machine/GCodeDialog.h"
#include "dialogs/transform/host/ShellDialogHost.h"
#include "interpreter/Interp.h"

namespace {

// The "Copy From" sources of the running program.
CoordAnswer::Inputs ProgramInputs()
{
    static ShellDialogHost host;
    CoordAnswer::Inputs inputs;
    inputs.machine = host.GetMachinePosition();
    inputs.workOffset = theInterp.runtime.modal.workOffsets;
    const Command* command = theCommand.load();
    const bool hasListing = command != nullptr && command->GetPorts().listing != nullptr;
    // The extents are asked for only when a listing exists; without one hasPreview is false and
    // the program sources are not offered.
    inputs.hasPreview = hasListing && host.GetFeedExtents(inputs.extentMin, inputs.extentMax);
    inputs.line = host.GetSelectedLinePosition();
    return inputs;
}

class ProgramCoordDialog : public CoordDialogPort {
public:
    void Open(const juce::String& title, const juce::String& name, const std::array<double, 9>& values,
              std::function<void(int result)> onClosed) override
    {
        auto* dialog = new Form_DlgCoord(name, theInterp, &ProgramInputs);
        dialog->SetValues(values);
        auto* window = new MyDocumentWindow(dialog, true, false, 0, 0, true);
        window->setName(title);
        window->setVisible(true);
        // enterModalState returns at once, so the answer arrives in the callback. The final false
        // keeps JUCE from deleting the window, which CloseWithResult already does.
        window->enterModalState(true, juce::ModalCallbackFunction::create([onClosed](int result) {
            if (onClosed)
                onClosed(result);
        }), false);
    }
};

} // namespace

void InstallMachineDialogs(ShellParts::Parts& parts)
{
    parts.makeLog = [](const juce::StringArray& lines, std::function<void()> clearLog) -> std::unique_ptr<juce::Component> {
        Form_Log::Calls calls = Form_Log::ProgramCalls();
        calls.clearLog = std::move(clearLog);
        return std::make_unique<Form_Log>(lines, std::move(calls));
    };
    parts.makeControllerParameters = []() -> std::unique_ptr<juce::Component> {
        return std::make_unique<Form_ControllerParams>();
    };
    SetGCodeDialogOpener(&PostGCodeDialog);
    // Static because the port is registered by address and has to outlive this call.
    static ProgramCoordDialog coordDialog;
    SetCoordDialogPort(&coordDialog);
}
