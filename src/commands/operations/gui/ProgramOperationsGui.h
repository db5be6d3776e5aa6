#pragma once
// The window side of the program's operations: the file chooser (the
// platform's own, through zenity or kdialog where installed, when
// displayDialogNative is 1; else the framework's browser with a "Files of
// type" choice, FileChooserWindow) and the operations object the shell
// installs with it (the shell hands it the loops question of Start Loop).
#include "commands/operations/ProgramOperations.h"

#include <memory>

class JuceFileChooser final : public FileChooserPort {
public:
    // Modal: the chooser's own loop runs on the message thread.
    juce::URL Choose(const Request& request) override;
};

// The first entry's patterns of a filter text, as JUCE's chooser takes them
// ("*.nc;*.tap"), "*" for none: what the platform's chooser is given.
juce::String ChooserPatterns(const juce::String& filterText);

// The operations object of the program: owns its machine scripts (the
// default M-code scripts written, the user-defined ones read, the key
// bindings rebuilt) and chooser. others brings what lives in other parts
// (the loops question, imports, settings, backup, help, ...); its command,
// scripts and chooser are this function's own.
std::unique_ptr<ProgramOperations> MakeProgramOperations(Command& command, ProgramOperationsSetup others = {});

// The operations object that exists (null before and after it); its files
// part is TheProgramFiles().
ProgramOperations* TheProgramOperations();
