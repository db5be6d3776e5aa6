#pragma once
// The window side of the program's operations: JUCE's file chooser (the
// platform's own, through zenity or kdialog where installed, when
// displayDialogNative is 1), the loops question of Start Loop, and the
// operations object the shell installs with them.
#include "commands/operations/ProgramOperations.h"

#include <memory>

class JuceFileChooser final : public FileChooserPort {
public:
    // Modal: the chooser's own loop runs on the message thread.
    juce::URL Choose(const Request& request) override;
};

// The first entry's patterns of a filter text, as JUCE's chooser takes them
// ("*.nc;*.tap"), "*" for none.
juce::String ChooserPatterns(const juce::String& filterText);

class SliderLoopCountDialog final : public LoopCountDialog {
public:
    // An alert window with a number field 1 .. 100000 and OK / Cancel,
    // modal but answered asynchronously.
    void Ask(std::function<void(int runs)> answer) override;
};

// The operations object of the program: owns its machine scripts (the
// default M-code scripts written, the user-defined ones read, the key
// bindings rebuilt), chooser and loops question. others brings what lives
// in other parts (imports, settings, backup, help, ...); its command,
// scripts, chooser and loops are this function's own.
std::unique_ptr<ProgramOperations> MakeProgramOperations(Command& command, ProgramOperationsSetup others = {});

// The operations object that exists (null before and after it); its files
// part is TheProgramFiles().
ProgramOperations* TheProgramOperations();
