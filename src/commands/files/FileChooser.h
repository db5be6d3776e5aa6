#pragma once
// The one file chooser of the command layer, configured per file kind for
// opening or saving. The chooser itself sits behind FileChooserPort: the
// program installs a JUCE chooser (commands/files/gui), the tests a fake.
// Message thread only.
#include "commands/ports/CommandPorts.h"

#include <juce_core/juce_core.h>

class FileChooserPort {
public:
    virtual ~FileChooserPort() = default;

    struct Request {
        bool save = false;
        juce::String title;        // "Open" or "Save", translated
        juce::File initialFile;    // the start folder, or for saving the proposed name in it
        juce::String filterText;   // FileKind::FilterText, or "*"
        bool native = true;        // the platform's own chooser
    };
    // Runs the chooser modally; the chosen result, or an empty URL when the
    // user cancelled.
    virtual juce::URL Choose(const Request& request) = 0;
};

namespace FileChoice {

// Where a chooser starts: initialPath when it names a file or folder that
// exists, else the folder of the setting fileLastOpen when it exists, else
// the current working directory.
juce::File StartLocation(const juce::String& initialPath);

// The name a chooser for saving a file of kind into folder proposes: the
// open program's name with the kind's extension (part.nc exported as DXF:
// part.dxf). None (an empty name box, never a bare ".dxf") when no program
// is named, for settings files and kinds without an extension, and when the
// name would be the program's own file.
juce::String ProposedName(int kind, const juce::File& folder, const juce::String& programPath);

// The request for a kind: filters, title and the initial file (for saving
// the start folder, with ProposedName for the open program when it has one).
FileChooserPort::Request MakeRequest(int kind, const juce::String& initialPath, bool save);

// A chooser's answer as a full local path; empty when there is none or it
// is not a local file. With a default extension, a file name without '.'
// gets it appended.
juce::String ResultToPath(const juce::URL& result, const juce::String& defaultExtension);

// Shows the chooser for kind with the main form busy meanwhile (its busy
// state set back afterwards) and returns the chosen full path, or empty.
// Without a chooser: empty.
juce::String Choose(FileChooserPort* chooser, MainWindowPort* window, int kind, const juce::String& initialPath,
                    bool save);

} // namespace FileChoice
