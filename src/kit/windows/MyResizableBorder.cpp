/*
 * Resizes a window by hand over a press, a drag and a release. mouseDown records the window's
 * bounds and the edges under the mouse, mouseDrag applies the offset to them, and mouseUp ends the
 * constrainer's resize; the dragging flag ties the three together. FitToWindow stands apart and
 * lays the border out.
 */
#include "kit/windows/MyResizableBorder.h"

MyResizableBorder::MyResizableBorder(juce::Component* targetWindow, juce::ComponentBoundsConstrainer* bounds)
    : juce::ResizableBorderComponent(targetWindow, bounds), target(targetWindow), constrainer(bounds)
{
}

void MyResizableBorder::mouseDown(const juce::MouseEvent& e)
{
    dragging = target != nullptr;
    if (!dragging)
        return;
    startBounds = target->getBounds();
    zone = Zone::fromPositionOnBorder(getLocalBounds(), getBorderThickness(), e.getPosition());
    if (constrainer != nullptr)
        constrainer->resizeStart();
}

void MyResizableBorder::mouseDrag(const juce::MouseEvent& e)
{
    if (!dragging || target == nullptr)
        return;
    // The offset counts from the press, so it is added to startBounds and not to the current
    // bounds: with the right edge of a 400 wide window, moves to 30 and then 50 give 430 and 450,
    // not 480.
    const juce::Rectangle<int> bounds = zone.resizeRectangleBy(startBounds, e.getOffsetFromDragStart());
    if (constrainer != nullptr)
        constrainer->setBoundsForComponent(target, bounds, zone.isDraggingTopEdge(), zone.isDraggingLeftEdge(),
                                           zone.isDraggingBottomEdge(), zone.isDraggingRightEdge());
    else if (juce::Component::Positioner* positioner = target->getPositioner())
        positioner->applyNewBounds(bounds);
    else
        target->setBounds(bounds);
}

void MyResizableBorder::mouseUp(const juce::MouseEvent&)
{
    if (dragging && constrainer != nullptr)
        constrainer->resizeEnd();
    dragging = false;
}

void MyResizableBorder::FitToWindow(MyResizableBorder& border, juce::ResizableWindow& window)
{
    for (juce::Component* child : window.getChildren())
        if (child != &border && dynamic_cast<juce::ResizableBorderComponent*>(child) != nullptr)
            child->setInterceptsMouseClicks(false, false);
    // Added hidden and sent to the back only the first time; later calls just refit it.
    if (border.getParentComponent() != &window) {
        window.addChildComponent(border);
        border.toBack();
    }
    border.setBorderThickness(window.getBorderThickness());
    border.setBounds(window.getLocalBounds());
    border.setVisible(window.isResizable() && !window.isFullScreen() && !window.isMinimised());
}
