#pragma once
// Settings files in and out, and the interface language.
//
// Import: a ".settings" file replaces the running settings and the program
// is re-initialised as after the settings window's OK. A temporary import
// (opening the file by name: File/Open, a drop, the command line, the
// control socket) applies it for this run only: nothing is written to the
// profile's "Settings.settings" from then on, which the title and one log
// line say. A permanent one (File/Import Settings) saves it at once.
//
// The settings password survives every import unchanged: an import never
// clears it and never takes one from the file (a file could otherwise lift
// or set the lock), and when one is set the import first asks for it, once
// per run as the settings window does. The file is read before anything
// changes: a file that cannot be read, is too large or is not a settings
// file gives a message and leaves the running settings as they were.
//
// Nothing is imported or exported while the machine runs or another apply
// is under way. Message thread only.
#include "settings/SettingsData.h"
#include "settings_ui/apply/rules/SettingsApplier.h"

#include <juce_core/juce_core.h>

#include <functional>

namespace SettingsApply {

inline constexpr int64_t kMaxSettingsFileBytes = int64_t(4) << 20;

class TransferPort {
public:
    virtual ~TransferPort() = default;
    virtual bool IsMachineRunning() = 0;
    virtual void RefreshCommands() = 0;
    virtual void CloseProgram() = 0;
    // The file's keys merged into the settings store, then the record and
    // the kinematics parameters loaded from it; false (store unchanged) with
    // the reason when the file is not a settings file of the store. notes
    // gets what the load did not take as written (LoadSettings).
    virtual bool LoadSettingsFile(const juce::File& file, juce::String& error, juce::StringArray& notes) = 0;
    virtual bool SaveSettings() = 0;
    // The whole store into a file.
    virtual bool WriteSettingsFile(const juce::File& file, juce::String& error) = 0;
    // Asks for the settings password; answer(true) when the right one was
    // given. May answer later, through the message loop.
    virtual void AskPassword(std::function<void(bool correct)> answer) = 0;
    // The export's target, chosen by the user; empty when cancelled.
    virtual juce::String ChooseExportFile() = 0;
    virtual void Log(const juce::String& text) = 0;
    virtual void ShowError(const juce::String& title, const juce::String& text) = 0;
};

class SettingsTransfer {
public:
    SettingsTransfer(TransferPort& port, SettingsApplier& applier, SettingsData& live);

    // done runs when the import has ended, whatever its outcome.
    void ImportSettings(const juce::String& path, bool temporary, std::function<void()> done = {});
    void ExportSettings();

    // The file name a chosen export name gets: ".settings" appended when the
    // name has no '.'.
    static juce::File ExportTarget(const juce::String& chosen);

private:
    void ImportChecked(const juce::File& file, bool temporary, std::function<void()> done);
    // Each value the import did not take as written goes to the log, and
    // the first of them into one message.
    void TellNotes(const juce::File& file, const juce::StringArray& notes);

    TransferPort& port;
    SettingsApplier& applier;
    SettingsData& live;
    std::shared_ptr<SettingsTransfer*> alive;
};

} // namespace SettingsApply
