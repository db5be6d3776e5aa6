#pragma once
// A split of an area between two panels with a bar the user drags (the
// arithmetic is PanelSplitRules). Owned by the layout whose area it divides;
// the panels are not owned.
#include "app/layout/rules/PanelSplit.h"

#include <juce_gui_basics/juce_gui_basics.h>

class PanelManagerBar;

class PanelSplit {
public:
    PanelSplitRules::Split rules;
    juce::Component* first = nullptr;
    juce::Component* second = nullptr;
    PanelManagerBar* bar = nullptr;

    // Places the panels and the bar inside area (in their parent's
    // coordinates); a missing panel is skipped, and so is the first one
    // when placeFirst is false (its owner places it).
    void LayOut(juce::Rectangle<int> area, bool placeFirst = true);
    // Store the flag, show or hide that panel; the bar shows exactly while
    // both do.
    void SetFirstVisible(bool visible);
    void SetSecondVisible(bool visible);

    KitRect GetArea() const { return area; }
    KitRect GetBarBounds() const { return barBounds; }
    KitRect GetFirstBounds() const { return firstBounds; }

private:
    void UpdateBar();

    KitRect area;
    KitRect firstBounds;
    KitRect barBounds;
};

// The draggable bar of a split. A drag sets the split's size from where the
// bar stood when the drag began; the bar's parent is then laid out again.
class PanelManagerBar : public juce::Component {
public:
    explicit PanelManagerBar(PanelSplit& split);

    void paint(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDrag(const juce::MouseEvent& e) override;

private:
    PanelSplit& split;
    KitRect dragStart;
};
