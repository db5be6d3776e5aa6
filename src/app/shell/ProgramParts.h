#pragma once
// The parts of the program that exist beside the shell and that the shell
// installs into its seams (ShellParts): the preview loader, the control
// socket with the hand-over of a later start's command line, the text
// protocol's actions on the window, the program's operations object (files,
// starts, view, machine scripts) with the settings, backup and help it
// forwards to, and the program dialogs over the shell's host.
//
// Who owns what: the main window owns the preview loader, the operations
// and the text channel through the unique pointers the seams return (their
// order of construction and teardown is the main window's); the operations
// own the program dialogs' host, which so outlives the dialogs (the main
// form deletes their windows before the operations go).
#include "commands/text/TextActions.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace ShellParts {
struct Parts;
}

namespace ProgramParts {

// Fills every seam these parts serve.
void Install(ShellParts::Parts& parts);

// The text protocol's actions on the running program's window: show and
// hide, a line on the MDI line, open a file, load program text.
class ShellTextPort final : public TextShellPort {
public:
    void SetMainWindowVisible(bool visible) override;
    void ExecuteMdiLine(const juce::String& line) override;
    void OpenOrImport(const juce::String& path) override;
    void LoadProgramLines(const juce::String& text) override;
};

// What the stand-ins of the 3D view and of the program listing show under
// their names: the preview the loader has published, the loaded program.
juce::String DescribePreview();
juce::String DescribeProgram();

} // namespace ProgramParts
