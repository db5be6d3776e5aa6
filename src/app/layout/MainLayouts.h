#pragma once
// The main form's page: four toolbars around the main split, which divides
// the left column (position and state tabs, jog buttons and panel) from the
// right area, whose own split divides the 3D view from the program listing.
// The split sizes live in displayBar1 and displayBar2, written at every
// layout. A toolbar click runs its command (when enabled) or evaluates its
// expression; hovering a button shows its name in a hint. A click on an
// empty part of a layout or of a toolbar gives the window the keyboard
// focus, so that its keys (the jog keys among them) work.
#include "app/layout/PanelSplit.h"
#include "app/toolbar/MyToolbarItemFactory.h"
#include "parts/ShellParts.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <memory>

class Command;

// Where the hints of the toolbar buttons are shown (the main form).
class HintHost {
public:
    virtual ~HintHost() = default;
    // placement: 4 to the left of the point, 8 to its right; x and y in the
    // host's coordinates.
    virtual void ShowHint(const juce::String& text, int x, int y, int placement) = 0;
    virtual juce::Component& GetHintArea() = 0;
};

class Layout_MainLeft : public juce::Component {
public:
    // The panels come from the parts (placeholders without them).
    Layout_MainLeft();

    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    // The font-size settings applied, then laid out again.
    void ApplySizes();

    ShellParts::LeftColumnPanels& Panels() { return *panels; }

private:
    std::unique_ptr<ShellParts::LeftColumnPanels> panels;
};

class Layout_MainRight : public juce::Component, private juce::Timer {
public:
    // The view and the listing are not owned; either may be null.
    Layout_MainRight(juce::Component* view, juce::Component* listing);

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;

    PanelSplit& Split() { return split; }
    bool IsCorrectionPending() const { return layoutPending; }

private:
    void timerCallback() override;

    PanelSplit split;
    PanelManagerBar bar;
    bool layoutPending = false;
};

class Layout_Main : public juce::Component, public juce::Button::Listener {
public:
    enum class ToolbarPosition { Top = 0, Left = 1, Bottom = 2, Right = 3 };

    // command gives the toolbars their buttons and runs their clicks (null:
    // no command buttons); hints (may be null) shows the hover hints.
    Layout_Main(Command* command, const juce::File& profileFolder, juce::Component* view, juce::Component* listing,
                HintHost* hints);
    ~Layout_Main() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void buttonClicked(juce::Button* button) override;
    void buttonStateChanged(juce::Button* button) override;

    PanelSplit& MainSplit() { return split; }
    Layout_MainLeft& Left() { return left; }
    Layout_MainRight& Right() { return right; }
    juce::Toolbar& GetToolbar(ToolbarPosition position) { return toolbars[static_cast<size_t>(position)]; }
    MyToolbarItemFactory& GetFactory(ToolbarPosition position) { return *factories[static_cast<size_t>(position)]; }
    // Whether the toolbar is in use (shown and given room).
    bool IsToolbarInUse(ToolbarPosition position) const;

private:
    // Visibility of the four toolbars from the settings and the files.
    void ShowToolbarsInUse();
    void FillToolbars();
    void ShowCommandStates();

    Command* command;
    HintHost* hints;
    juce::uint32 lastToolbarColour = 0;
    int lastToolbarButtons = 0;
    std::array<juce::Toolbar, 4> toolbars;
    std::array<std::unique_ptr<MyToolbarItemFactory>, 4> factories;
    PanelSplit split;
    PanelManagerBar bar;
    Layout_MainLeft left;
    Layout_MainRight right;
    juce::Button* lastHovered = nullptr;
};

// Gives the keyboard focus to the window of component (after a click on an
// empty part of a layout, so that keys reach the window's shortcuts).
void FocusOwnWindow(juce::Component& component);
