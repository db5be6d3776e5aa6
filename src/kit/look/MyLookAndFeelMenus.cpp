// Popup menus, the menu bar and toolbars.
#include "kit/look/MyLookAndFeel.h"

#include "kit/look/rules/LookMetrics.h"
#include "kit/look/rules/LookSettings.h"

void MyLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int width, int height)
{
    // The framework looks this colour up when it draws the items, which are painted after the
    // background. Setting it here makes the items follow a palette change the next time a menu is
    // painted.
    setColour(juce::PopupMenu::textColourId, PaletteColour(paletteText));
    g.fillAll(PaletteColour(paletteBackground));
    g.setColour(juce::Colours::black.withAlpha(static_cast<juce::uint8>(0x99)));
    g.drawRect(0, 0, width, height, 1);
}

juce::Font MyLookAndFeel::getPopupMenuFont()
{
    // A menu size of 28 gives a font 20 high.
    return juce::Font(static_cast<float>(LookSettings::MenuSize()) / 1.4f);
}

void MyLookAndFeel::getIdealPopupMenuItemSize(const juce::String& text, bool isSeparator, int, int& idealWidth,
                                              int& idealHeight)
{
    // A separator has no text to measure. Other items are measured in the menu's own font, so
    // their width grows with the menu size; the framework's standard height is ignored.
    const float textWidth = isSeparator ? 0.0f : getPopupMenuFont().getStringWidthFloat(text);
    LookMetrics::PopupMenuItemSize(isSeparator, textWidth, LookSettings::MenuSize(), idealWidth, idealHeight);
}

void MyLookAndFeel::drawMenuBarBackground(juce::Graphics&, int, int, bool, juce::MenuBarComponent&)
{
    // Transparent: the bar sits on the title bar.
}

int MyLookAndFeel::getDefaultMenuBarHeight()
{
    // A menu size of 28 gives a bar 26 high, from which drawMenuBarItem derives a font of 19.5.
    return LookSettings::MenuSize() - 2;
}

void MyLookAndFeel::drawMenuBarItem(juce::Graphics& g, int width, int height, int, const juce::String& itemText,
                                    bool isMouseOverItem, bool isMenuOpen, bool, juce::MenuBarComponent& menuBar)
{
    const juce::Colour text = PaletteColour(paletteText);
    // An item whose menu is open looks the same as one under the mouse, so it stays highlighted
    // while the mouse is in the menu.
    const juce::uint8 alpha =
        LookMetrics::MenuBarItemAlpha(text.getAlpha(), menuBar.isEnabled(), isMenuOpen || isMouseOverItem);
    g.setColour(text.withAlpha(alpha));
    g.setFont(juce::Font(0.75f * static_cast<float>(menuBar.getHeight())));
    // The text box starts 2 pixels down but keeps the full height, which moves the centred text
    // down by 2 pixels.
    g.drawText(itemText, 0, 2, width, height, juce::Justification::centred, false);
}

void MyLookAndFeel::paintToolbarBackground(juce::Graphics& g, int width, int height, juce::Toolbar& toolbar)
{
    // The gradient runs across the bar, not along it: a vertical bar 40 wide blends from x 0 to
    // 39, a horizontal one from top to bottom.
    const float endX = toolbar.isVertical() ? static_cast<float>(width - 1) : 0.0f;
    const float endY = toolbar.isVertical() ? 0.0f : static_cast<float>(height - 1);
    g.setGradientFill(juce::ColourGradient(PaletteColour(paletteToolbarStart), 0.0f, 0.0f,
                                           PaletteColour(paletteToolbarEnd), endX, endY, false));
    g.fillRect(1, 1, width - 2, height - 2);
    // This line lies just inside the top border and needs a bar wider than 4 pixels.
    if (width - 4 > 0) {
        g.setColour(PaletteColour(paletteToolbarLine));
        g.fillRect(2, 2, width - 4, 1);
    }
    // Drawn last, over the edge of the gradient. The outermost pixel all round stays unpainted.
    g.setColour(PaletteColour(paletteToolbarBorder));
    g.drawRect(1, 1, width - 2, height - 2, 1);
}

void MyLookAndFeel::paintToolbarButtonBackground(juce::Graphics& g, int width, int height, bool isMouseOver,
                                                 bool isMouseDown, juce::ToolbarItemComponent&)
{
    // At rest a button paints nothing, so the toolbar's gradient shows through. Hovering adds the
    // frame, pressing also the translucent fill beneath it.
    if (!isMouseDown && !isMouseOver)
        return;
    const juce::Colour text = PaletteColour(paletteText);
    const juce::Rectangle<float> area(4.0f, 4.0f, static_cast<float>(width - 8), static_cast<float>(height - 8));
    if (isMouseDown) {
        g.setColour(text.withAlpha(static_cast<juce::uint8>(0x3F)));
        g.fillRoundedRectangle(area, 3.0f);
    }
    g.setColour(text);
    g.drawRoundedRectangle(area, 3.0f, 2.0f);
}

void MyLookAndFeel::paintToolbarButtonLabel(juce::Graphics& g, int x, int y, int width, int height,
                                            const juce::String& text, juce::ToolbarItemComponent& item)
{
    // The alpha replaces the palette's own: a disabled label is drawn at a quarter whatever the
    // text colour's alpha.
    g.setColour(PaletteColour(paletteText).withAlpha(item.isEnabled() ? 1.0f : 0.25f));
    // The line count is worked out from this same font height, so the two must stay together.
    const float fontHeight = LookMetrics::ToolbarLabelFontHeight(height);
    g.setFont(fontHeight);
    g.drawFittedText(text, x, y, width, height, juce::Justification::centred,
                     LookMetrics::ToolbarLabelLines(height, fontHeight));
}
