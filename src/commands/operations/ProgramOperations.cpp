/*
 * Joins the file, start and view commands into one operations object and hands each the part of
 * the setup it needs. The constructor keeps the whole setup and builds the three members from it.
 * Settings import goes to the import port, and optional operations run through Other, which logs
 * when no function was given. The firmware update finds a package first, then starts.
 */
#include "commands/operations/ProgramOperations.h"

#include "controllers/firmware/FirmwareUpdate.h"
#include "commands/files/FileKinds.h"
#include "hooks/MainFormHooks.h"

namespace {

ProgramFilesSetup FilesSetup(const ProgramOperationsSetup& s)
{
    ProgramFilesSetup files;
    files.command = s.command;
    files.chooser = s.chooser;
    files.imports = s.imports;
    files.recentFiles = s.recentFiles;
    return files;
}

ProgramStartsSetup StartsSetup(const ProgramOperationsSetup& s)
{
    ProgramStartsSetup starts;
    starts.command = s.command;
    starts.run = s.run;
    starts.loops = s.loops;
    starts.callAfterDelay = s.callAfterDelay;
    return starts;
}

} // namespace

// The base reads scripts before the setup is moved from, so scripts must not be null. The other
// members are built from the moved-to member, which works only while setup is declared before
// files, starts and view.
ProgramOperations::ProgramOperations(ProgramOperationsSetup operationsSetup)
    : MachineScriptOperations(*operationsSetup.scripts), setup(std::move(operationsSetup)), files(FilesSetup(setup)),
      starts(StartsSetup(setup)), view(ViewCommandsSetup{setup.command, &files, setup.extents})
{
}

juce::String ProgramOperations::ChooseFile(int kind, const juce::File& folder, bool save)
{
    return FileChoice::Choose(setup.chooser, setup.command->GetPorts().window, kind,
                              folder == juce::File() ? juce::String() : folder.getFullPathName(), save);
}

void ProgramOperations::ImportSettings(const juce::String& path, int mode)
{
    // Any mode other than 0 becomes true. Without an import port, the empty function below makes
    // Other log the operation.
    if (setup.imports != nullptr)
        setup.imports->ImportSettings(path, mode != 0);
    else
        Other(std::function<void()>(), "Settings import");
}

void ProgramOperations::StartFirmwareUpdate()
{
    // Checked before a package is looked for, so the user is not asked to choose a file in vain.
    if (FirmwareUpdateRunning()) {
        MainFormHooks::ShowMessage(juce::translate("Firmware"), "A firmware update is already running.");
        return;
    }
    juce::File package = setup.firmwarePackage ? setup.firmwarePackage() : FirmwarePackageFromSettings();
    if (package == juce::File() || !package.existsAsFile()) {
        const juce::String chosen = ChooseFile(FileKind::Any, juce::File(), false);
        if (chosen.isEmpty()) {
            setup.command->RefreshAll();
            return;
        }
        package = juce::File(chosen);
    }
    // The start can still return false here, for example if another update began while the chooser
    // was open.
    const bool started = setup.startFirmwareUpdate ? setup.startFirmwareUpdate(package) : FirmwareUpdateStart(package);
    if (!started)
        MainFormHooks::ShowMessage(juce::translate("Firmware"), "A firmware update is already running.");
}

void ProgramOperations::Other(const std::function<void()>& run, const char* what)
{
    if (run)
        run();
    else
        MainFormHooks::PostLog(juce::String(what) + " is not available in this build");
}

void ProgramOperations::Other(const std::function<void(int)>& run, int argument, const char* what)
{
    if (run)
        run(argument);
    else
        MainFormHooks::PostLog(juce::String(what) + " is not available in this build");
}
