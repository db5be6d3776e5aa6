#pragma once
// "File/Backup Profile ...": asks where to save, then writes the profile
// backup archive (ProfileBackup.h) while the main form shows itself busy
// and the archive's progress. A backup may be taken while the machine runs:
// the values are a snapshot. A failure is told to the user and written to
// the log; the target then stays as it was.
//
// The shell owns one BackupCommand and calls BackupProfile from its
// CommandOperations; message thread only.
#include "commands/backup/ProfileBackup.h"

#include <juce_core/juce_core.h>

#include <functional>

struct BackupCommandSetup {
    // The save chooser: title "Save", the filter "Zip Files|*.zip|All Files|*"
    // (native) or "*", asking before an existing file is replaced; an empty
    // File when cancelled or not a local file.
    std::function<juce::File()> chooseTarget;
    // The three diagnostic reports (computer, controller, USB devices);
    // empty texts while none is installed.
    std::function<juce::String()> reportComputer, reportDevice, reportUsb;
    // What goes in; default: ProgramBackupSources with the reports.
    std::function<BackupSources()> sources;
};

class BackupCommand {
public:
    explicit BackupCommand(BackupCommandSetup setup);

    void BackupProfile();

private:
    BackupCommandSetup setup;
};

// The sources of the running program: the profile folder, theProgram's
// path and text, theInterp's parameters and transformation, and the reports.
BackupSources ProgramBackupSources(const juce::String& reportComputer, const juce::String& reportDevice,
                                   const juce::String& reportUsb);
