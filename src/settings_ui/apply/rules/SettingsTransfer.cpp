/*
 * Checks whether an import may start, asks for the password when needed, then has the port load
 * the file into live and hands the old record to the applier, which does the rest. The password
 * answer may arrive much later, so it goes back through ImportSettings and its checks instead of
 * straight on to the load. done is passed along and runs when the import is turned down, fails or
 * has been applied. Export needs no applier: it saves the settings and writes the store to the
 * chosen file.
 */
#include "settings_ui/apply/rules/SettingsTransfer.h"

namespace SettingsApply {

namespace {

constexpr const char* kImportTitle = "Import Settings";
constexpr int kNotesShown = 10;

// Calling an empty std::function throws, and done is optional.
void Call(const std::function<void()>& done)
{
    if (done)
        done();
}

} // namespace

SettingsTransfer::SettingsTransfer(TransferPort& p, SettingsApplier& a, SettingsData& l)
    : port(p), applier(a), live(l), alive(std::make_shared<SettingsTransfer*>(this))
{
}

juce::File SettingsTransfer::ExportTarget(const juce::String& chosen)
{
    juce::File file(chosen);
    // Only the file name is looked at: plan becomes plan.settings, plan.v2 stays, and a dot in a
    // folder name does not count.
    if (!file.getFileName().containsChar('.'))
        file = file.getSiblingFile(file.getFileName() + ".settings");
    return file;
}

void SettingsTransfer::ImportSettings(const juce::String& path, bool temporary, std::function<void()> done)
{
    if (port.IsMachineRunning() || applier.IsActive()) {
        port.Log("Settings are not imported while the machine runs or settings are being applied.");
        Call(done);
        return;
    }
    // A relative path becomes an empty File, which does not exist as a file and so ends at the
    // next check.
    const juce::File file = juce::File::isAbsolutePath(path) ? juce::File(path) : juce::File();
    if (path.isEmpty() || !file.existsAsFile()) {
        port.RefreshCommands();
        Call(done);
        return;
    }
    if (file.getSize() > kMaxSettingsFileBytes) {
        port.ShowError(kImportTitle, file.getFullPathName() + " is too large for a settings file.");
        Call(done);
        return;
    }
    if (live.passwordEntered != 0 || GetSettingText(live.password).isEmpty()) {
        ImportChecked(file, temporary, std::move(done));
        return;
    }
    std::weak_ptr<SettingsTransfer*> weak = alive;
    port.AskPassword([weak, file, temporary, done = std::move(done)](bool correct) mutable {
        const auto self = weak.lock();
        if (self == nullptr || *self == nullptr) {
            Call(done);
            return;
        }
        SettingsTransfer& transfer = **self;
        if (!correct) {
            Call(done);
            return;
        }
        // Set before the second call, which would otherwise ask again.
        transfer.live.passwordEntered = 1;
        // The answer may come after the machine started or an apply began.
        transfer.ImportSettings(file.getFullPathName(), temporary, std::move(done));
    });
}

void SettingsTransfer::ImportChecked(const juce::File& file, bool temporary, std::function<void()> done)
{
    port.CloseProgram();
    // Taken before the load replaces live: the applier compares against it, and the password
    // fields are put back from it.
    const SettingsData before = live;
    juce::String error;
    juce::StringArray notes;
    if (!port.LoadSettingsFile(file, error, notes)) {
        port.ShowError(kImportTitle, file.getFullPathName() + ": " + error);
        port.RefreshCommands();
        Call(done);
        return;
    }
    TellNotes(file, notes);
    // The lock stays as it was; the password was given in this run or none
    // is set.
    std::copy(std::begin(before.password), std::end(before.password), std::begin(live.password));
    live.passwordEntered = before.passwordEntered;
    live.noSave = temporary ? 1 : 0;
    if (temporary)
        port.Log("Settings of " + file.getFullPathName()
                 + " are used for this run only: changes will not be saved.");
    if (!port.SaveSettings() && !temporary)
        port.Log("The imported settings could not be written to the settings file.");
    applier.Reinitialise(before, Source::Import, std::move(done));
}

void SettingsTransfer::TellNotes(const juce::File& file, const juce::StringArray& notes)
{
    if (notes.isEmpty())
        return;
    for (const juce::String& note : notes)
        port.Log("Import of " + file.getFullPathName() + ": " + note);
    juce::String text = "Some values of " + file.getFullPathName() + " were not taken as written:";
    for (int i = 0; i < notes.size() && i < kNotesShown; ++i)
        text << "\n" << notes[i];
    // With 13 notes the message shows the first 10 and says that 3 more are in the log.
    if (notes.size() > kNotesShown)
        text << "\n(" << (notes.size() - kNotesShown) << " more in the log)";
    port.ShowError(kImportTitle, text);
}

void SettingsTransfer::ExportSettings()
{
    if (port.IsMachineRunning())
        return;
    const juce::String chosen = port.ChooseExportFile();
    if (chosen.isEmpty())
        return;
    const juce::File target = ExportTarget(chosen);
    // The export writes the store, so the live record is saved to it first.
    port.SaveSettings();
    juce::String error;
    if (!port.WriteSettingsFile(target, error))
        port.Log("The settings could not be exported to " + target.getFullPathName() + ": " + error);
}

} // namespace SettingsApply
