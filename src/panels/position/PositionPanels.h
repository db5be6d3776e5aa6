#pragma once
// The position tabs of the left column: work, machine, motors and the
// simulated program position, nine panels each, shown in the operator's
// axis order. A panel colours its title when its axis stands at a limit and
// lets the operator zero the axis or type a coordinate through the commands.
#include "panels/base/PanelBase.h"
#include "panels/state/StatePages.h"

#include <array>
#include <memory>

class Comp_PositionPanel : public Comp_BasePanel, public juce::ChangeListener {
public:
    Comp_PositionPanel(int axis, int kind, Panels::RefreshList& refresh);
    ~Comp_PositionPanel() override;
    void refresh() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void buttonClicked(juce::Button* button) override;
    void changeListenerCallback(juce::ChangeBroadcaster* source) override;
    void ShowMenu(juce::Point<int> screenPoint);
    void ShowValueEditor(int commandId, double value);
    // The editor's text applied: true when a command ran.
    bool ApplyEditorText(const juce::String& text, int commandId);

    int axis, kind, order = -1;

private:
    Panels::RefreshList& refreshList;
};

void PositionMenuResult(int result, Comp_PositionPanel* panel);

class Comp_PositionPanels : public juce::Component {
public:
    Comp_PositionPanels(int kind, Panels::RefreshList& refresh);
    void resized() override;
    int kind;
    std::array<std::unique_ptr<Comp_PositionPanel>, 9> panels;
};

class Comp_PositionTab : public juce::TabbedComponent {
public:
    explicit Comp_PositionTab(Panels::RefreshList& refresh);
    void UpdateTabNames();
    void paint(juce::Graphics& g) override;
    void resized() override;
    void currentTabChanged(int index, const juce::String& name) override;
    int PanelHeight();
    // Every panel's value font height (displayPositionSize), the four
    // containers laid out again.
    void SetValueFontHeight(int height);
    // Every panel's digits after the point (a settings apply).
    void SetDecimals(int digits);

    std::array<std::unique_ptr<Comp_PositionPanels>, 4> containers;

private:
    std::array<std::unique_ptr<Comp_TabViewport>, 4> viewports;
    juce::Colour rememberedBase;
};
