#pragma once
// The command operations object the shell installs: the machine scripts of
// MachineScriptOperations, and the files, program starts, view commands and
// firmware update of this program, each owned here. What lives elsewhere
// (imports and exports, settings import and export, language, backup, help,
// the camera offset dialog) goes to the functions of ProgramOperationsSetup;
// an operation without one is logged as not available.
//
// Message thread only. It becomes theProgramStarts' owner: runs started
// through it end in ProgramDoneCB / ProgramDoneReloadCB.
#include "commands/files/ProgramFiles.h"
#include "commands/scripts/MachineScriptOperations.h"
#include "commands/start/ProgramStarts.h"
#include "commands/view/ViewCommands.h"

#include <functional>
#include <memory>

struct ProgramOperationsSetup {
    Command* command = nullptr;            // required
    MachineScripts* scripts = nullptr;     // required
    FileChooserPort* chooser = nullptr;
    ImportPort* imports = nullptr;
    RunPort* run = nullptr;                // null: the program's engine
    LoopCountDialog* loops = nullptr;
    juce::StringArray* recentFiles = nullptr; // null: theRecentFiles
    std::function<void(int, std::function<void()>)> callAfterDelay;
    std::function<bool(PreviewExtents&)> extents;
    // Starts a firmware update with the package file; false while one runs.
    // Empty: FirmwareUpdateStart.
    std::function<bool(const juce::File& package)> startFirmwareUpdate;
    // The package file the settings name; empty: FirmwarePackageFromSettings.
    std::function<juce::File()> firmwarePackage;

    // Operations of other parts.
    std::function<void(int commandId)> import, exportFile;
    std::function<void()> exportSettings, backupProfile, cameraOffset;
    std::function<void(int index)> selectLanguage;
    std::function<void()> userManual, gcodeManual, checkForUpdates;
};

class ProgramOperations : public MachineScriptOperations {
public:
    explicit ProgramOperations(ProgramOperationsSetup setup);

    ProgramFiles& Files() { return files; }
    ProgramStarts& Starts() { return starts; }
    ViewCommands& View() { return view; }

    void OpenRecentFile(int index) override { files.OpenRecentFile(index); }
    void CloseProgram() override { files.CloseProgram(); }
    void OpenFile() override { files.OpenFile(); }
    void OpenLastFile() override { files.OpenLastFile(); }
    void PasteProgram() override { view.PasteProgram(); }
    juce::String ChooseFile(int kind, const juce::File& folder, bool save) override;
    void ImportSettings(const juce::String& path, int mode) override;

    void ZoomView() override { view.ZoomView(); }
    void ZoomPart() override { view.ZoomPart(); }
    void ToggleFollowPosition() override { view.ToggleFollowPosition(); }
    void CenterZero() override { view.CenterZero(); }
    void ResetWindows() override { view.ResetWindows(); }

    void Start() override { starts.Start(); }
    void StartLoop() override { starts.StartLoop(); }
    void StartFromSelectedLine() override { starts.StartFromSelectedLine(); }
    void StartFromBookmarkToBookmark() override { starts.StartFromBookmarkToBookmark(); }
    void StartFromBeginningToBookmark() override { starts.StartFromBeginningToBookmark(); }
    void StartFromBookmarkToEnd() override { starts.StartFromBookmarkToEnd(); }

    // The package named in the settings, else one the user chooses; the
    // update's result is shown when it ends.
    void StartFirmwareUpdate() override;

    void Import(int commandId) override { Other(setup.import, commandId, "Import"); }
    void Export(int commandId) override { Other(setup.exportFile, commandId, "Export"); }
    void ExportSettings() override { Other(setup.exportSettings, "Export settings"); }
    void BackupProfile() override { Other(setup.backupProfile, "Backup"); }
    void SelectLanguage(int index) override { Other(setup.selectLanguage, index, "Language"); }
    void ShowCameraOffsetDialog() override { Other(setup.cameraOffset, "Camera offset"); }
    void ShowUserManual() override { Other(setup.userManual, "User manual"); }
    void ShowGCodeManual() override { Other(setup.gcodeManual, "G-code manual"); }
    void CheckForUpdates() override { Other(setup.checkForUpdates, "Update check"); }

private:
    static void Other(const std::function<void()>& run, const char* what);
    static void Other(const std::function<void(int)>& run, int argument, const char* what);

    ProgramOperationsSetup setup;
    ProgramFiles files;
    ProgramStarts starts;
    ViewCommands view;
};
