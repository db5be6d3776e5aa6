#pragma once
// What tools/ui-snapshot asks of a window, dialog, panel or page it can draw.
//
// Each such thing has one factory function in namespace UiSnapshot,
//
//     std::unique_ptr<juce::Component> MakeRotateDialog(const UiSnapshot::Context& context);
//
// defined in the window's own folder (or, for demonstration pages, in
// tools/ui_snapshot/pages), and one line in tools/ui_snapshot/pages.txt:
//
//     rotate | MakeRotateDialog | korv_dialogs | The rotate dialog with its defaults
//
// naming it, the factory, the library that holds the factory and a short
// description. The tool declares and calls the factory itself; nothing else
// needs to change.
//
// The factory runs on the message thread after the profile's settings were
// loaded (every default without --profile), theProgram holds the --program
// file, and MyLookAndFeel is the default look-and-feel. It returns the
// component to draw; the tool puts it on the desktop at the asked size (or
// the component's own size when none was asked and it has one), lets the
// message loop run until it is idle, and paints it into the PNG. A returned
// top-level window (a DocumentWindow) is drawn with its title bar.
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>

namespace UiSnapshot {

struct Context {
    juce::File profileFolder; // --profile, or none
    juce::File programFile;   // --program, or none
    int width = 0;            // --size, 0 when not given
    int height = 0;
};

using Factory = std::unique_ptr<juce::Component> (*)(const Context& context);

// A component whose content a component snapshot cannot see (OpenGL draws
// outside paint): the tool asks it for its picture once the page is shown
// and draws that picture over the component's area. An invalid image leaves
// the area as the snapshot painted it.
class DrawnElsewhere {
public:
    virtual ~DrawnElsewhere() = default;
    virtual juce::Image TakePicture() = 0;
};

} // namespace UiSnapshot
