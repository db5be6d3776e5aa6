#pragma once
// The program's look-and-feel. The main window installs it as the desktop's
// default, so every window, dialog and framework widget draws through it.
// Colours come from the active colour set of the palette (ColorTables.h),
// sizes from displayMenuSize and displayMenuDlgSize; it holds no state.
#include "kit/look/rules/ColorTables.h"

#include <juce_gui_basics/juce_gui_basics.h>

// A window that draws its menu bar on its own title bar (the main window)
// implements this, so that the title keeps clear of the menu.
class TitleBarMenuHost {
public:
    virtual ~TitleBarMenuHost() = default;
    // Right edge of the menu bar, in the window's coordinates.
    virtual int GetTitleBarMenuRight() const = 0;
};

// The active set's colour of a palette table.
inline juce::Colour PaletteColour(const ColorTable& table)
{
    return juce::Colour(table.Active());
}

class MyLookAndFeel : public juce::LookAndFeel_V3 {
public:
    // A document window's title-bar button: a glass sphere in the button's
    // colour, muted toward the title bar's until the mouse is over it, with
    // its shape on top.
    class GlassWindowButton : public juce::Button {
    public:
        GlassWindowButton(const juce::String& name, juce::Colour colour, const juce::Path& normalShape,
                          const juce::Path& toggledShape);
        void paintButton(juce::Graphics& g, bool mouseOver, bool pressed) override;

    private:
        juce::Colour colour;
        juce::Path normalShape;
        juce::Path toggledShape;
    };

    MyLookAndFeel() = default;

    // The window property that names the file a window's title bar shows in
    // place of the loaded program's (an import dialog shows the file being
    // imported).
    static constexpr const char* kShownPathProperty = "korvShownPath";
    // The path the title bar of window shows: its own shown path when it has
    // one, else the source file the open command or an importer recorded,
    // else the loaded program's path; empty for none.
    static juce::String TitleBarPath(const juce::Component& window);
    // The window property that holds the caption its title bar showed when
    // it was last drawn: the title, and " - " with the path as drawn (cut
    // short with "..." where it had to be) when one was drawn.
    static constexpr const char* kDrawnCaptionProperty = "korvDrawnCaption";
    // That caption; empty before the title bar was first drawn.
    static juce::String DrawnCaption(const juce::Component& window);

    // Windows
    void fillResizableWindowBackground(juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                       juce::ResizableWindow&) override;
    void drawResizableWindowBorder(juce::Graphics&, int w, int h, const juce::BorderSize<int>&,
                                   juce::ResizableWindow&) override;
    void drawResizableFrame(juce::Graphics&, int w, int h, const juce::BorderSize<int>&) override;

    // Document windows
    juce::Button* createDocumentWindowButton(int buttonType) override;
    void positionDocumentWindowButtons(juce::DocumentWindow&, int titleBarX, int titleBarY, int titleBarW,
                                       int titleBarH, juce::Button* minimiseButton, juce::Button* maximiseButton,
                                       juce::Button* closeButton, bool positionTitleBarButtonsOnLeft) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;

    // Popup menus and the menu bar
    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    juce::Font getPopupMenuFont() override;
    void getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                   int& idealWidth, int& idealHeight) override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;
    int getDefaultMenuBarHeight() override;
    void drawMenuBarItem(juce::Graphics&, int width, int height, int itemIndex, const juce::String& itemText,
                         bool isMouseOverItem, bool isMenuOpen, bool isMouseOverBar,
                         juce::MenuBarComponent&) override;

    // Toolbars
    void paintToolbarBackground(juce::Graphics&, int width, int height, juce::Toolbar&) override;
    void paintToolbarButtonBackground(juce::Graphics&, int width, int height, bool isMouseOver, bool isMouseDown,
                                      juce::ToolbarItemComponent&) override;
    void paintToolbarButtonLabel(juce::Graphics&, int x, int y, int width, int height, const juce::String& text,
                                 juce::ToolbarItemComponent&) override;

    // Other framework widgets
    void drawStretchableLayoutResizerBar(juce::Graphics&, int w, int h, bool isVerticalBar, bool isMouseOver,
                                         bool isMouseDragging) override;
    void drawProgressBar(juce::Graphics&, juce::ProgressBar&, int width, int height, double progress,
                         const juce::String& textToShow) override;
    // A progress of 0 draws nothing, so the bar is never opaque.
    bool isProgressBarOpaque(juce::ProgressBar&) override { return false; }
    juce::Slider::SliderLayout getSliderLayout(juce::Slider&) override;
    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                          float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                          juce::Slider&) override;
    void drawLinearSliderBackground(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                                    float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                                    juce::Slider&) override;
    void drawLinearSliderThumb(juce::Graphics&, int x, int y, int width, int height, float sliderPos,
                               float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle,
                               juce::Slider&) override;
    // A glass sphere with the tick, or a square box with it for an
    // independent check box (LookMetrics::kCheckBoxProperty).
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool shouldDrawButtonAsHighlighted,
                          bool shouldDrawButtonAsDown) override;
    // As the framework's, with the icon inside the box (LookMetrics::AlertIconArea).
    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    juce::AttributedString createFileChooserHeaderText(const juce::String& title,
                                                       const juce::String& instructions) override;
    void layoutFileBrowserComponent(juce::FileBrowserComponent&, juce::DirectoryContentsDisplayComponent*,
                                    juce::FilePreviewComponent*, juce::ComboBox* currentPathBox,
                                    juce::TextEditor* filenameBox, juce::Button* goUpButton) override;

private:
    // The path as drawn (empty when nothing was).
    juce::String drawProgramPath(juce::Graphics&, const juce::String& path, float titleX, int reserved,
                                 int barHeight, juce::Colour colour);
};
