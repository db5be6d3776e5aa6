#pragma once
// The bases of the left column's live panels: Comp_Base (a component the
// refresh tick reaches), the titled value panel Comp_BasePanel, its title
// button, and the override panel with its feed and spindle forms.
//
// Threads: message thread only. The panels read theMachineState's status
// fields and the settings without a lock (each an aligned scalar read once
// per tick); speedFeedOverride and speedSpindleOverride are written here and
// read by the engine thread.
#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <functional>
#include <vector>

namespace Panels {

// What the interface refresh calls on each registered panel every tick.
class Refreshable {
public:
    virtual ~Refreshable() = default;
    virtual void refresh() = 0;
};

// The panels of one owner, refreshed in the order registered. The owner
// removes a panel before deleting it.
class RefreshList {
public:
    void Register(Refreshable* panel);
    void Unregister(Refreshable* panel);
    void RefreshAll();
    int Count() const { return static_cast<int>(panels.size()); }

private:
    std::vector<Refreshable*> panels;
};

// Whether component is on the screen, as juce::Component::isShowing answers.
// That asks the X server on every call whether the window is minimised: a
// round trip per panel on every tick. Within a refresh round
// (RefreshList::RefreshAll, nested ones included) each window is asked once
// and its answer kept until the round ends.
bool IsShowing(const juce::Component& component);

// The colour set's colours the panels use (ARGB).
juce::Colour TextColour();
juce::Colour LightColour();
juce::Colour DarkColour();
juce::Colour FrameLineColour();
juce::Colour PanelGradientColour();
juce::Colour TabColour();
// The face of the panels' and jog block's buttons: the panel shade, on
// which the text colour of every set reads.
juce::Colour ButtonColour();

// Paints a tab row of the panels: its tabs take the colour set's tab colour
// when that changed since rememberedBase, framed by the dark colour.
void PaintPanelTabs(juce::TabbedComponent& tabs, juce::Colour& rememberedBase, juce::Graphics& g);

// A path in the framework's binary path form, as the button images take it.
juce::MemoryBlock PathData(const juce::Path& path);
// The capital letter (or short text) as an outline path on a 20 x 26 grid.
juce::Path LetterPath(const juce::String& text);

// The bold monospaced face of the values, with its horizontal scale.
juce::Font ValueFont(float height);

void PaintPanelBackground(juce::Graphics& g, juce::Rectangle<int> area);
void PaintPanelFrame(juce::Graphics& g, juce::Rectangle<int> area);
void PaintRowSeparator(juce::Graphics& g, juce::Rectangle<int> area);

// Normal and highlighted images plain, the pressed one framed.
void SetDrawableButtonImages(juce::DrawableButton& button, int size, float scale, const juce::MemoryBlock& path,
                             juce::Colour colour, juce::Colour pressedColour);

} // namespace Panels

class Comp_Base : public juce::Component, public Panels::Refreshable {
public:
    Comp_Base();
    virtual void UpdateTexts() {}
    virtual int GetPreferredHeight();
    void refresh() override {}

    juce::Font valueFont;
    juce::Font captionFont;
    juce::Font largeFont;
};

// Its image at the image's own size (not scaled to the button), centred on
// a button face in the colour set's button colour.
class Comp_DrawableButton : public juce::DrawableButton {
public:
    Comp_DrawableButton();
    void paintButton(juce::Graphics& g, bool highlighted, bool down) override;
};

class Comp_BasePanel : public Comp_Base, public juce::Button::Listener {
public:
    class PanelListener {
    public:
        virtual ~PanelListener() = default;
        virtual void panelValueChanged(Comp_BasePanel*, double) {}
        virtual void panelTitleClicked(Comp_BasePanel*, juce::Button*) {}
        virtual void panelMouseDown(Comp_BasePanel*, const juce::MouseEvent&) {}
        virtual void panelMouseDoubleClick(Comp_BasePanel*, const juce::MouseEvent&) {}
    };

    Comp_BasePanel();
    ~Comp_BasePanel() override;

    virtual void SetTitleColour(juce::Colour colour);
    virtual void SetTextColour(juce::Colour colour);
    void SetTitleIcon(int size, float scale, const juce::MemoryBlock& path, juce::Colour colour);
    void SetValue(double value);
    double GetValue() const { return value; }
    juce::String GetValueText() const { return valueLabel.getText(); }
    void SetDecimals(int digits);
    int GetDecimals() const { return decimals; }
    // The value's font height in pixels (a settings apply; 0 or less keeps
    // it); the panel is laid out again, its owner lays out the stack.
    void SetValueFontHeight(int height);
    juce::Colour GetTitleColour() const { return titleColour; }
    juce::Colour GetTextColour() const { return textColour; }

    void mouseDown(const juce::MouseEvent& e) override;
    void mouseDoubleClick(const juce::MouseEvent& e) override;
    void paint(juce::Graphics& g) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void refresh() override;

    PanelListener* listener = nullptr;
    double markerValue;
    double markerMin = 0.0, markerMax = 0.0;
    bool markerShown = false;
    Comp_DrawableButton titleButton;
    juce::Label valueLabel;

protected:
    void RenderTitle();

    juce::Colour titleColour;
    bool followsThemeTitle = true;
    juce::Colour textColour;
    bool followsThemeText = true;
    int decimals;
    double value;
    int iconSize = 38;
    float iconScale = 1.0f;
    juce::MemoryBlock iconPath;
};

class Comp_BasePanelOvrd : public Comp_BasePanel, public juce::Slider::Listener {
public:
    class PanelOvrdListener {
    public:
        virtual ~PanelOvrdListener() = default;
        virtual void panelOverrideChanged(Comp_BasePanelOvrd* panel, double factor) = 0;
    };

    Comp_BasePanelOvrd();

    void SetOverride(double factor);
    double GetOverride() const { return factor; }
    void SetControlsVisible(bool shown);
    bool AreControlsVisible() const { return controlsShown; }

    int GetPreferredHeight() override;
    void SetTextColour(juce::Colour colour) override;
    void resized() override;
    void buttonClicked(juce::Button* button) override;
    void sliderValueChanged(juce::Slider* slider) override;
    void sliderDragEnded(juce::Slider* slider) override;

    PanelOvrdListener* overrideListener = nullptr;
    juce::Label percentLabel;
    Comp_DrawableButton decreaseButton, increaseButton, resetButton;
    juce::Slider slider;

protected:
    void RenderButtons();

    bool controlsShown = true;
    double factor = 1.0;
};

class Comp_FeedPanel : public Comp_BasePanelOvrd, public Comp_BasePanelOvrd::PanelOvrdListener {
public:
    Comp_FeedPanel();
    void refresh() override;
    void panelOverrideChanged(Comp_BasePanelOvrd* panel, double factor) override;
};

class Comp_SpindlePanel : public Comp_BasePanelOvrd, public Comp_BasePanelOvrd::PanelOvrdListener {
public:
    Comp_SpindlePanel();
    void refresh() override;
    void panelOverrideChanged(Comp_BasePanelOvrd* panel, double factor) override;
    // Queues the spindle speed again when the override changed (the
    // controller takes it as an immediate command); set by the owner.
    std::function<void()> queueSpindleSpeedUpdate;
};
