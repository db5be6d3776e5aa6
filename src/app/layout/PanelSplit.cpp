/*
 * Applies the split arithmetic to components: LayOut turns rectangles into bounds, the visibility
 * setters keep flags, panels and bar in step, and the bar turns a mouse drag into a new size. A
 * drag works through the parent: it stores the size in the rules, then calls the parent's resized,
 * which has to call LayOut for the bar to move.
 */
#include "app/layout/PanelSplit.h"

#include "kit/windows/Displays.h"

void PanelSplit::LayOut(juce::Rectangle<int> bounds, bool placeFirst)
{
    area = ShellDisplays::FromJuce(bounds);
    const PanelSplitRules::Placement placement = PanelSplitRules::LayOut(rules, area);
    firstBounds = placement.first;
    if (placeFirst && placement.placeFirst && first != nullptr)
        first->setBounds(ShellDisplays::ToJuce(placement.first));
    // While the bar is hidden barBounds keeps its last value, whereas firstBounds is replaced at
    // every layout.
    if (placement.showBar) {
        barBounds = placement.bar;
        if (bar != nullptr)
            bar->setBounds(ShellDisplays::ToJuce(placement.bar));
    }
    if (placement.placeSecond && second != nullptr)
        second->setBounds(ShellDisplays::ToJuce(placement.second));
}

void PanelSplit::SetFirstVisible(bool visible)
{
    rules.firstVisible = visible;
    if (first != nullptr)
        first->setVisible(visible);
    // Bounds stay as they are until the next LayOut, which gives the remaining panel the freed
    // room.
    UpdateBar();
}

void PanelSplit::SetSecondVisible(bool visible)
{
    rules.secondVisible = visible;
    if (second != nullptr)
        second->setVisible(visible);
    UpdateBar();
}

void PanelSplit::UpdateBar()
{
    if (bar != nullptr)
        bar->setVisible(PanelSplitRules::BarVisible(rules));
}

PanelManagerBar::PanelManagerBar(PanelSplit& owner) : split(owner)
{
    setRepaintsOnMouseActivity(true);
    setMouseCursor(split.rules.orientation == PanelSplitRules::Orientation::SideBySide
                       ? juce::MouseCursor::LeftRightResizeCursor
                       : juce::MouseCursor::UpDownResizeCursor);
}

void PanelManagerBar::paint(juce::Graphics& g)
{
    getLookAndFeel().drawStretchableLayoutResizerBar(g, getWidth(), getHeight(), true, isMouseOver(),
                                                     isMouseButtonDown());
}

void PanelManagerBar::mouseDown(const juce::MouseEvent&)
{
    dragStart = split.GetBarBounds();
}

void PanelManagerBar::mouseDrag(const juce::MouseEvent& e)
{
    const bool across = split.rules.orientation == PanelSplitRules::Orientation::SideBySide;
    const int distance = juce::roundToInt(across ? e.getDistanceFromDragStartX() : e.getDistanceFromDragStartY());
    // Measured from the bar's place at mouse-down, so successive drag events do not add up. The
    // stored size may be out of range; LayOut clamps it.
    split.rules.size = PanelSplitRules::SizeAfterDrag(split.rules, split.GetArea(), dragStart, distance);
    if (juce::Component* parent = getParentComponent())
        parent->resized();
}
