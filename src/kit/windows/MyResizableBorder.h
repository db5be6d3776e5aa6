#pragma once
// The main window's resizable border. A drag at an edge or corner resizes
// the window from the bounds it had when the drag began by the drag's
// offset at the edges under the mouse, through the window's constrainer
// (told which edges move) when it has one, else through its positioner,
// else directly. The operating system's own resizing is never asked for,
// and a drag whose window has gone does nothing.
#include <juce_gui_basics/juce_gui_basics.h>

class MyResizableBorder : public juce::ResizableBorderComponent {
public:
    MyResizableBorder(juce::Component* target, juce::ComponentBoundsConstrainer* constrainer);

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;
    void mouseUp(const juce::MouseEvent& e) override;

    // Makes border the window's border: placed over the whole window behind
    // its other children, with the window's border thickness; the
    // framework's own border of the window stops taking the mouse. Call from
    // the window's resized.
    static void FitToWindow(MyResizableBorder& border, juce::ResizableWindow& window);

private:
    juce::Component::SafePointer<juce::Component> target;
    juce::ComponentBoundsConstrainer* constrainer;
    juce::Rectangle<int> startBounds;
    Zone zone;
    bool dragging = false;
};
