#pragma once
// The reply of the control socket's "ui" query: every showing component of
// the program's windows with a name that stays the same from run to run,
// its place on the screen and its state, so that a test (or a tool) can
// click a control by name and read back what the window shows.
//
// The reply is a count line and then one line per component, parents
// before their children, windows in the desktop's order, every line with
// its line end (so a client knows when it has the whole reply):
//
//   ui <count>
//   <path> TAB <class> TAB <x> <y> <w> <h> TAB <flags> TAB <text>
//
// path: the names of the component's ancestors from its window down and
// its own, joined by '/'. A name is the component ID, else the component's
// name, else a button's text, else the accessible title (a menu item's
// text), else the class without its namespace; a '/' inside a name is
// written '\', tabs and line ends as blanks. Siblings of the same name get
// "#2", "#3", ... in their order.
// class: the component's C++ class.
// x y w h: its bounds on the screen, in the screen's pixels.
// flags: the letters that hold, or '-': e enabled, f it has the keyboard
// focus, h a click at its centre reaches it (or a component inside it; for
// one that lets clicks through, the component it lies in), t a button
// toggled on, s selected (a listing row, a highlighted menu item), m a
// window that is modal now, a the active window.
// text: what it shows: a button's or a label's text, a text field's (at
// most 200 characters), a combo box's, a slider's value, a window's name (a
// document window's caption as its title bar last drew it: the name, and
// " - " with the program path when it drew one; when the window has a
// description, "\n" and the description: an alert's message), else its
// accessible value or title (a
// listing row: "<number>: <line>"); line ends as "\n", tabs as blanks.
//
// With a filter, only the lines whose path holds the filter text.
#include <juce_gui_basics/juce_gui_basics.h>

namespace UiDescription {

// The reply for the windows on the desktop now. Message thread.
juce::String Describe(const juce::String& filter = {});

// One component's name as its path shows it (without the sibling number).
juce::String NameOf(juce::Component& component);

} // namespace UiDescription
