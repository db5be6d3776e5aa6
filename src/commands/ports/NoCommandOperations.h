#pragma once
// Command operations that do nothing: the base of an operations object that
// answers only some of the commands (the others stay without effect until
// the parts that own them install their own), and of test doubles.
#include "commands/ports/CommandPorts.h"

class NoCommandOperations : public CommandOperations {
public:
    void OpenRecentFile(int) override {}
    void CloseProgram() override {}
    void OpenFile() override {}
    void OpenLastFile() override {}
    void PasteProgram() override {}
    void Import(int) override {}
    void Export(int) override {}
    juce::String ChooseFile(int, const juce::File&, bool) override { return {}; }
    void ImportSettings(const juce::String&, int) override {}
    void ExportSettings() override {}
    void BackupProfile() override {}
    void SelectLanguage(int) override {}
    void ZoomView() override {}
    void ZoomPart() override {}
    void ToggleFollowPosition() override {}
    void CenterZero() override {}
    void ResetWindows() override {}
    void Start() override {}
    void StartLoop() override {}
    void StartFromSelectedLine() override {}
    void StartFromBookmarkToBookmark() override {}
    void StartFromBeginningToBookmark() override {}
    void StartFromBookmarkToEnd() override {}
    void ToggleMist() override {}
    void ToggleFlood() override {}
    void ToggleSpindle() override {}
    void SetSpindleDirection(int) override {}
    void ToggleOutput(int) override {}
    void QueueSpindleSpeedUpdate() override {}
    void ChangeTool(int) override {}
    void SelectTool(int) override {}
    void RunMachineScript(int) override {}
    void SetCoordDialogValues(const CommandValue&) override {}
    void RunToCoords(int) override {}
    void RunUserDefined(int) override {}
    void ReloadUserDefined() override {}
    void ShowCameraOffsetDialog() override {}
    void StartFirmwareUpdate() override {}
    void ShowUserManual() override {}
    void ShowGCodeManual() override {}
    void CheckForUpdates() override {}
};
