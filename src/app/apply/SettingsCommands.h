#pragma once
// The program's one settings apply and settings transfer, and how the shell
// reaches them: the settings window's end (applySettings), the busy test
// (settingsBusy), a ".settings" file opened by name (openOrImport: a
// temporary import), and the command operations of File/Import Settings,
// File/Export Settings and File/Language (until the file commands' own
// operations object exists, an operations object that answers only these).
// Message thread only.
#include "parts/ShellParts.h"
#include "app/apply/ProgramSettingsPorts.h"

namespace SettingsCommands {

// Made on first use; they live until the program ends.
SettingsApply::SettingsApplier& Applier();
SettingsApply::SettingsTransfer& Transfer();
ProgramTransferPort& TransferPort();

// temporary: for this run only (a file opened by name).
void ImportSettings(const juce::String& path, bool temporary, std::function<void()> done = {});
void ExportSettings();
void SelectLanguage(int index);
// Asks for a settings file to import or (save) to export to, starting in
// folder, through the command layer's chooser; empty when none was chosen.
juce::String ChooseSettingsFile(const juce::File& folder, bool save);
// Settings are being applied or wait to be.
bool IsBusy();

// Whether a file is a settings file (by its name).
bool IsSettingsFile(const juce::File& file);

// Operations that answer the settings commands and do nothing else.
std::unique_ptr<CommandOperations> MakeSettingsOperations();

} // namespace SettingsCommands

namespace ShellParts {

void InstallSettingsParts(Parts& parts);

} // namespace ShellParts
