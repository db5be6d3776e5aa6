/*
 * Joins the settings rules to the ports of the running program and hooks them into the shell and
 * the command layer. One Runtime object holds the ports with the applier and the transfer built on
 * them, so menu commands, the settings dialog and files opened by name all work on the same state.
 * InstallSettingsParts only stores callbacks; the Runtime is built when one of them first needs
 * it.
 */
#include "app/apply/SettingsCommands.h"

#include "app/refresh/UIStateManager.h"
#include "kit/widgets/MyControllerScan.h"
#include "commands/machine/MachineSide.h"
#include "commands/dispatch/Command.h"
#include "commands/files/FileChooser.h"
#include "commands/files/FileKinds.h"
#include "commands/operations/gui/ProgramOperationsGui.h"
#include "commands/ports/NoCommandOperations.h"
#include "settings/SettingsData.h"

namespace SettingsCommands {

namespace {

// The order of the members matters: they are constructed from top to bottom, and the applier is
// handed applyPort while the transfer is handed transferPort and the applier.
struct Runtime {
    ProgramApplyPort applyPort;
    ProgramTransferPort transferPort;
    ProgramLanguagePort languagePort;
    SettingsApply::SettingsApplier applier{applyPort, TheRefreshGate(), theSettings};
    SettingsApply::SettingsTransfer transfer{transferPort, applier, theSettings};
};

Runtime& TheRuntime()
{
    static Runtime runtime;
    return runtime;
}

// The command operations of the settings; the others do nothing until the
// parts that own them install their operations object.
class SettingsOperations : public NoCommandOperations {
public:
    void ImportSettings(const juce::String& path, int mode) override
    {
        // The namespace must be spelled out: the plain name would find this method again, with the
        // bool converted to int, and recurse without end.
        SettingsCommands::ImportSettings(path, mode != 0);
    }
    void ExportSettings() override { SettingsCommands::ExportSettings(); }
    void SelectLanguage(int index) override { SettingsCommands::SelectLanguage(index); }
    juce::String ChooseFile(int kind, const juce::File& folder, bool save) override
    {
        // Other kinds of file get an empty string, the same answer as when nothing was chosen.
        return kind == FileKind::Settings ? ChooseSettingsFile(folder, save) : juce::String();
    }
};

} // namespace

SettingsApply::SettingsApplier& Applier() { return TheRuntime().applier; }
SettingsApply::SettingsTransfer& Transfer() { return TheRuntime().transfer; }
ProgramTransferPort& TransferPort() { return TheRuntime().transferPort; }

void ImportSettings(const juce::String& path, bool temporary, std::function<void()> done)
{
    Transfer().ImportSettings(path, temporary, std::move(done));
}

void ExportSettings() { Transfer().ExportSettings(); }

juce::String ChooseSettingsFile(const juce::File& folder, bool save)
{
    // The command layer's one chooser, as every file command has it.
    static JuceFileChooser chooser;
    Command* command = theCommand.load();
    // Without a command object the chooser is given a null window.
    return FileChoice::Choose(&chooser, command != nullptr ? command->GetPorts().window : nullptr, FileKind::Settings,
                              folder.getFullPathName(), save);
}

void SelectLanguage(int index)
{
    SettingsApply::SelectLanguage(index, TheRuntime().languagePort, theSettings);
}

bool IsBusy() { return Applier().IsActive(); }

bool IsSettingsFile(const juce::File& file)
{
    // JUCE compares the extension without regard to case, so "a.SETTINGS" matches, while a file
    // named just "settings" does not.
    return file.hasFileExtension("settings");
}

std::unique_ptr<CommandOperations> MakeSettingsOperations()
{
    return std::make_unique<SettingsOperations>();
}

} // namespace SettingsCommands

namespace ShellParts {

void InstallSettingsParts(Parts& parts)
{
    parts.applySettings = [](int result, SettingsData& copy) {
        SettingsCommands::Applier().ApplyDialogResult(result, copy);
    };
    parts.settingsBusy = &SettingsCommands::IsBusy;
    // The Connection page's controller scan never releases a running machine.
    MyControllerScan::SetMachineRunningTest(&IsMachineRunning);
    // Operations installed earlier are kept; these are only the fallback.
    if (!parts.makeOperations)
        parts.makeOperations = [](Command&) { return SettingsCommands::MakeSettingsOperations(); };
    // A settings file opened by name is imported for this run only.
    parts.openOrImport = [open = parts.openOrImport](const juce::File& file) {
        // open is a copy of the handler that parts held before this assignment. Other files go on
        // to it, or are ignored when there was none, so a handler to be chained must be set before
        // this function runs.
        if (SettingsCommands::IsSettingsFile(file))
            SettingsCommands::ImportSettings(file.getFullPathName(), true);
        else if (open)
            open(file);
    };
}

} // namespace ShellParts
