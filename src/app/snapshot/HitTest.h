#pragma once
// Whether a click reaches a control: the window's own hit test
// (getComponentAt of the top-level component) at the control's centre finds
// it or a component inside it. A label or panel added over a button, even a
// transparent one, takes its clicks; this finds such buttons in a whole
// window (tools/ui-snapshot --check-buttons over every page it knows, and
// the control socket's "ui" query for the running program).
#include <juce_gui_basics/juce_gui_basics.h>

#include <vector>

namespace UiSnapshot {

// A click at the component's centre reaches it or a component inside it;
// for a component that lets clicks through, the component it lies in.
bool ClickReaches(juce::Component& component);

struct CoveredButton {
    juce::Component::SafePointer<juce::Button> button;
    juce::String name;      // the button's path of names from the top
    juce::Point<int> centre; // in the top-level component
    juce::String foundName; // what the hit test found there instead (its path), or "nothing"
};

// Every button under root (root included) that is showing and enabled, whose
// centre lies inside every component around it (so a click there is on the
// screen, not scrolled or cut away), and that a click at its centre does not
// reach.
std::vector<CoveredButton> FindCoveredButtons(juce::Component& root);

// A component's C++ class, with its namespaces.
juce::String ClassOf(const juce::Component& component);
// A component's name as the control socket's "ui" query and the checks show
// it: the component ID, else the component's name, else a button's text,
// else a menu item's accessible title, else the class without namespaces.
juce::String NameOf(juce::Component& component);
// The names (NameOf) from the top-level component down to component, joined
// by '/'.
juce::String PathOf(juce::Component& component);

} // namespace UiSnapshot
