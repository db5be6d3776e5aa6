/*
 * Connects the backup command to the running program: BackupProfile asks for a target, has
 * setup.sources collect the program's state, and passes both to WriteProfileBackup. The default
 * source function, installed by the constructor, calls the report functions at each backup, so the
 * reports are as fresh as the parameters. The main window's busy state and progress bracket the
 * writing.
 */
#include "commands/backup/BackupCommand.h"

#include "hooks/MainFormHooks.h"
#include "commands/backup/BackupTexts.h"
#include "commands/dispatch/Command.h"
#include "interpreter/Interp.h"
#include "settings/Profile.h"

namespace {

// Calling an empty std::function would throw, so a report that is not installed becomes an empty
// text.
juce::String ReportOf(const std::function<juce::String()>& report) { return report ? report() : juce::String(); }

} // namespace

BackupSources ProgramBackupSources(const juce::String& reportComputer, const juce::String& reportDevice,
                                   const juce::String& reportUsb)
{
    BackupSources sources;
    sources.profileFolder = GetProfileFolder();
    // The source the open command or an importer recorded, whole; the
    // program's own path field keeps only 259 characters.
    sources.programPath = theSourceFilePath.Get();
    if (sources.programPath.isEmpty())
        sources.programPath = theProgram.GetPath();
    // Only a way to open the stream is stored: theProgram is read when the archive is written,
    // whereas the parameter texts below are fixed now.
    sources.programText = [] { return std::make_unique<Interpreter::LineListCls::InputStream>(&theProgram); };
    sources.numberedParameters = NumberedParametersText(theInterp);
    sources.systemParameters = SystemParametersText(theInterp);
    sources.transformation = TransformationText(theInterp.transformation);
    sources.warp = WarpText(theInterp.transformation);
    sources.reportComputer = reportComputer.toStdString();
    sources.reportDevice = reportDevice.toStdString();
    sources.reportUsb = reportUsb.toStdString();
    sources.now = juce::Time::getCurrentTime();
    return sources;
}

BackupCommand::BackupCommand(BackupCommandSetup given) : setup(std::move(given))
{
    // The lambda keeps this and reads setup through it, so the command must stay at the address
    // where it was built.
    if (!setup.sources)
        setup.sources = [this] {
            return ProgramBackupSources(ReportOf(setup.reportComputer), ReportOf(setup.reportDevice),
                                        ReportOf(setup.reportUsb));
        };
}

void BackupCommand::BackupProfile()
{
    // A missing chooser and a cancelled one both give the empty File and end the command silently.
    const juce::File chosen = setup.chooseTarget ? setup.chooseTarget() : juce::File();
    if (chosen == juce::File())
        return;
    const juce::File target = WithZipExtension(chosen);

    const Command* command = theCommand.load();
    MainWindowPort* window = command != nullptr ? command->GetPorts().window : nullptr;
    // Remembers whether this call set the busy state, so that a window already busy with other
    // work stays busy afterwards.
    const bool madeBusy = window != nullptr && !window->IsBusy();
    if (madeBusy)
        window->SetBusy(true);
    const BackupResult result =
        WriteProfileBackup(target, setup.sources(), [](double done) { MainFormHooks::SetProgressValue(done); });
    // Cleared on success and failure alike, and before the message below is shown.
    if (madeBusy)
        window->SetBusy(false);
    MainFormHooks::SetProgressValue(0.0);
    if (!result.written) {
        MainFormHooks::PostLog("The profile backup was not written: " + result.error);
        MainFormHooks::ShowMessage(TranslateWithDefault("Cmd/Backup Profile"),
                                   TranslateWithDefault("Cmd/The profile backup could not be written.") + "\n"
                                       + result.error);
    }
}
