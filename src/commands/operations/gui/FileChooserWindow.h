#pragma once
// The framework's own file chooser with a "Files of type" choice: JUCE's
// file browser, below it a combo box that offers the filter entries of a
// filter text in their order (the first one chosen when it opens), and the
// "Open" or "Save" and "Cancel" buttons. JUCE's own chooser dialog takes a
// single wildcard list, so a kind's entries (G-code files, then all files)
// could not be offered there.
//
// The window is named after its title ("Open", "Save"); the browser, the
// combo box ("filesOfType") and the buttons keep the names JUCE's chooser
// gives them, so a user (or a test) finds them where they always were.
// Message thread only.
#include "commands/files/FileKinds.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace FileChooserWindow {

struct Options {
    juce::String title;                       // the window's name
    juce::File initialFile;                   // the start folder, or for saving the proposed name in it
    std::vector<FileKind::FilterEntry> types; // at least one; the first is chosen at the start
    bool save = false;                        // save mode, asking before an existing file is replaced
};

// Shows the chooser and runs its modal loop; the chosen file, or File()
// when the user cancelled.
juce::File RunModal(const Options& options);

// The combo box's text for an entry: its description ("G-Code Files"), or
// its patterns when it has none.
juce::String TypeText(const FileKind::FilterEntry& entry);

} // namespace FileChooserWindow
