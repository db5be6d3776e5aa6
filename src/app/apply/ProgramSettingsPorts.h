#pragma once
// The settings apply, import, export and language switch in the running
// program: the ports of SettingsApply over the main form, the machine, the
// interpreter, the settings store and the translator. Message thread only.
#include "settings_ui/apply/rules/LanguageSwitch.h"
#include "settings_ui/apply/rules/SettingsApplier.h"
#include "settings_ui/apply/rules/SettingsTransfer.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

class ProgramApplyPort : public SettingsApply::Port {
public:
    bool IsMachineRunning() override;
    void CloseProgram() override;
    bool SaveSettings() override;
    bool Reconnect(const SettingsApply::ConnectTarget& target) override;
    void SetViewCamera(const float rotation[3], const float scale[3]) override;
    void RequestSceneRebuild() override;
    void RestartTimers(int refreshMs, int viewMs) override;
    void UpdateColours() override;
    void SetWindowTitle(const juce::String& title) override;
    int ApplyKinematics(bool replace) override;
    juce::String PrepareInterpreter() override;
    bool IsBufferEmpty() override;
    void RebuildStateTabs() override;
    void ApplyUISizes() override;
    void RebuildRecentFiles() override;
    void CallAfter(int milliseconds, std::function<void()> function) override;
    double NowMs() override;
    void Log(const juce::String& text) override;
};

class ProgramTransferPort : public SettingsApply::TransferPort {
public:
    bool IsMachineRunning() override;
    void RefreshCommands() override;
    void CloseProgram() override;
    bool LoadSettingsFile(const juce::File& file, juce::String& error, juce::StringArray& notes) override;
    bool SaveSettings() override;
    bool WriteSettingsFile(const juce::File& file, juce::String& error) override;
    void AskPassword(std::function<void(bool correct)> answer) override;
    juce::String ChooseExportFile() override;
    void Log(const juce::String& text) override;
    void ShowError(const juce::String& title, const juce::String& text) override;

    // The export's file chooser; empty: the command operations' chooser of
    // settings files (tests set their own).
    std::function<juce::String()> chooseExportFile;
};

class ProgramLanguagePort : public SettingsApply::LanguagePort {
public:
    int LanguageCount() override;
    bool LanguageFile(int n, juce::String& file) override;
    void LoadLanguage(const juce::String& file) override;
    void RetitleCommands() override;
    void RetitleTabsAndMenus() override;
    void ApplyUISizes() override;
    void RefreshCommands() override;
};

// The password prompt of the settings, not yet shown.
std::unique_ptr<juce::AlertWindow> MakeSettingsPasswordPrompt();

// The password prompt of the settings (no text of it is translated, shown,
// logged or kept); answer(true) when the typed text matches the verifier.
void AskSettingsPassword(std::function<void(bool correct)> answer);
