#pragma once
// The program dialogs inside the running program: the ProgramDialogHost
// over the command object's ports (window, preview, listing, machine), the
// preview loader's published extents and the program-write scope, and the
// part that hands the shell its dialogs (ShellParts::Parts::makeProgramDialog:
// the main form puts each one into its MyDocumentWindow, and the dialog
// closes that window itself with CloseWithResult).
//
// Ownership: InstallProgramDialogs keeps one host for the life of the
// process (the dialogs hold a reference to it). Message thread only.
#include "dialogs/transform/rules/ProgramDialogHost.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

class Command;
class GCode_Loader;
namespace ShellParts {
struct Parts;
}

class ShellDialogHost : public ProgramDialogHost {
public:
    // How long a change waits for a preview run to stop (the preview looks
    // at its stop request before every move, so this is a safety net).
    static constexpr int kChangeTimeoutMs = 2000;

    // The command object and preview loader the host reads; null (the
    // default) means theCommand and theGCodeLoader at the time of each call.
    ShellDialogHost(Command* command = nullptr, GCode_Loader* loader = nullptr);
    ~ShellDialogHost() override;

    // Busy: the machine runs (a controller connected and working through
    // a program, G-code text, an MDI line, a script or a jog), or the engine
    // is not idle.
    bool IsInterpreterBusy() override;
    // The change inside a ProgramWriteScope: the preview thread is stopped
    // for its length. The scope withdraws the preview it stopped, so a
    // preview that was loaded or being made is started again afterwards
    // (the old one no longer matches the transformation).
    bool RunProgramChange(const std::function<void()>& change) override;
    bool IsPreviewLoaded() override;
    void RestartPreview() override;
    void ProgramChanged() override;
    AxisVector GetMachinePosition() override;
    AxisVector GetSelectedLinePosition() override;
    bool GetFeedExtents(AxisVector& minimum, AxisVector& maximum) override;
    void CopyTextToClipboard(const juce::String& text) override;
    // The platform's chooser when displayDialogNative is set, else the
    // framework's own; "*.pts;*.txt" (native) or "*".
    void ChoosePointFile(bool save, std::function<void(const juce::File&)> done) override;

private:
    Command* TheCommand() const;
    GCode_Loader* TheLoader() const;

    Command* command;
    GCode_Loader* loader;
    std::unique_ptr<juce::FileChooser> chooser; // the one that is open
};

// Installs makeProgramDialog: the dialog of a kind over the process's host.
void InstallProgramDialogs(ShellParts::Parts& parts);
