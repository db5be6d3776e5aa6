// Window frames, document-window title bars and their buttons.
#include "kit/look/MyLookAndFeel.h"

#include "kit/look/KitJuce.h"
#include "kit/look/rules/ColourMaths.h"
#include "kit/look/rules/LookMetrics.h"
#include "hooks/MainFormHooks.h"
#include "kit/look/rules/LookSettings.h"
#include "interpreter/LineList.h"

namespace {

// Only the proportions of the title shapes matter, since paintButton scales them to the button.
// Here the strokes are 0.21 of the side thick. Each segment is added as a filled outline, because
// the button fills its shapes and does not stroke them.
juce::Path TitleCrossShape()
{
    juce::Path shape;
    shape.addLineSegment({0.0f, 0.0f, 1.0f, 1.0f}, 0.21f);
    shape.addLineSegment({1.0f, 0.0f, 0.0f, 1.0f}, 0.21f);
    return shape;
}

juce::Path TitleMinimiseShape()
{
    juce::Path shape;
    shape.addLineSegment({0.0f, 0.5f, 1.0f, 0.5f}, 0.15f);
    return shape;
}

juce::Path TitleMaximiseShape()
{
    juce::Path shape;
    shape.addLineSegment({0.5f, 0.0f, 0.5f, 1.0f}, 0.15f);
    shape.addLineSegment({0.0f, 0.5f, 1.0f, 0.5f}, 0.15f);
    return shape;
}

// Two overlapping windows: the look of "restore".
juce::Path TitleRestoreShape()
{
    // The back window is an open line from (45, 100) round to (100, 45), leaving out the corner
    // that the front window covers. The front window is the square from 45 to 145.
    juce::Path outline;
    outline.startNewSubPath(45.0f, 100.0f);
    outline.lineTo(0.0f, 100.0f);
    outline.lineTo(0.0f, 0.0f);
    outline.lineTo(100.0f, 0.0f);
    outline.lineTo(100.0f, 45.0f);
    outline.addRectangle(45.0f, 45.0f, 100.0f, 100.0f);
    juce::Path stroked;
    // Turns the lines into a fillable area. A stroke of 30 adds 15 on each side, so the shape
    // spans -15 to 160; the later scaling evens out the difference from the unit-sized shapes.
    juce::PathStrokeType(30.0f).createStrokedPath(stroked, outline);
    return stroked;
}

juce::Font TitleBarFont(float height)
{
    return juce::Font(juce::Font::getDefaultSansSerifFontName(), height, juce::Font::bold);
}

} // namespace

MyLookAndFeel::GlassWindowButton::GlassWindowButton(const juce::String& name, juce::Colour buttonColour,
                                                   const juce::Path& normal, const juce::Path& toggled)
    : juce::Button(name), colour(buttonColour), normalShape(normal), toggledShape(toggled)
{
}

// Sphere and shape are sized from the dialog title size, not from the button's bounds.
// positionDocumentWindowButtons passes the same setting to the placement, and the two must keep
// agreeing. Palette and size are read at each paint, so a change shows with the next repaint.
void MyLookAndFeel::GlassWindowButton::paintButton(juce::Graphics& g, bool mouseOver, bool pressed)
{
    const float level = ColourMaths::TitleButtonLevel(isEnabled(), mouseOver, pressed);
    const juce::Colour shown(ColourMaths::TitleButtonColour(colour.getARGB(), paletteTitle.Active(), level));

    const int dialogSize = LookSettings::DialogTitleSize();
    const KitRectF sphere = LookMetrics::TitleButtonSphere(dialogSize);
    juce::LookAndFeel_V2::drawGlassSphere(g, sphere.x, sphere.y, sphere.w, shown, 1.0f);

    // The framework toggles the maximise button while the window is full screen, which brings up
    // its restore shape.
    const juce::Path& shape = getToggleState() ? toggledShape : normalShape;
    const KitRectF area = LookMetrics::TitleButtonShapeArea(dialogSize);
    // Half the sphere's alpha, so that the shape fades together with a muted button: an opaque
    // sphere gets a shape at 0.5.
    g.setColour(juce::Colours::black.withAlpha(shown.getFloatAlpha() * 0.5f));
    g.fillPath(shape, shape.getTransformToScaleToFit(ToJuceRect(area), true));
}

void MyLookAndFeel::fillResizableWindowBackground(juce::Graphics& g, int, int, const juce::BorderSize<int>&,
                                                  juce::ResizableWindow&)
{
    // The palette decides here; a background colour set on the window itself is not consulted.
    g.fillAll(PaletteColour(paletteBackground));
}

void MyLookAndFeel::drawResizableWindowBorder(juce::Graphics& g, int w, int h, const juce::BorderSize<int>&,
                                              juce::ResizableWindow&)
{
    // A fully transparent border colour in the palette means no border.
    const juce::Colour border = PaletteColour(paletteBorder);
    if (border.getAlpha() == 0)
        return;
    g.setColour(border);
    g.drawRect(0, 0, w, h, 1);
}

// Deliberately empty: without this override the base class would draw its own frame in addition to
// the border above.
void MyLookAndFeel::drawResizableFrame(juce::Graphics&, int, int, const juce::BorderSize<int>&)
{
}

// The window that asks takes ownership of the button. An unknown type gives null. Close and
// minimise pass one shape for both states, as only maximise has a second look.
juce::Button* MyLookAndFeel::createDocumentWindowButton(int buttonType)
{
    juce::Button* button = nullptr;
    if (buttonType == juce::DocumentWindow::closeButton)
        button = new GlassWindowButton("close", juce::Colour(0xFFDD1100), TitleCrossShape(), TitleCrossShape());
    else if (buttonType == juce::DocumentWindow::minimiseButton)
        button = new GlassWindowButton("minimise", juce::Colour(0xFFAA8811), TitleMinimiseShape(),
                                       TitleMinimiseShape());
    else if (buttonType == juce::DocumentWindow::maximiseButton)
        button = new GlassWindowButton("maximise", juce::Colour(0xFF119911), TitleMaximiseShape(),
                                       TitleRestoreShape());
    // Keeps a click on the title bar from taking the keyboard focus away from the window's
    // content.
    if (button != nullptr)
        button->setWantsKeyboardFocus(false);
    return button;
}

void MyLookAndFeel::positionDocumentWindowButtons(juce::DocumentWindow&, int titleBarX, int titleBarY,
                                                  int titleBarW, int titleBarH, juce::Button* minimiseButton,
                                                  juce::Button* maximiseButton, juce::Button* closeButton,
                                                  bool positionTitleBarButtonsOnLeft)
{
    // A pointer is null when the window lacks that button. The placement is told which ones exist,
    // and only those are moved.
    const LookMetrics::TitleBarButtons place = LookMetrics::PlaceTitleBarButtons(
        titleBarX, titleBarY, titleBarW, titleBarH, LookSettings::DialogTitleSize(), positionTitleBarButtonsOnLeft,
        minimiseButton != nullptr, maximiseButton != nullptr, closeButton != nullptr);
    if (closeButton != nullptr)
        closeButton->setBounds(ToJuceRect(place.close));
    if (minimiseButton != nullptr)
        minimiseButton->setBounds(ToJuceRect(place.minimise));
    if (maximiseButton != nullptr)
        maximiseButton->setBounds(ToJuceRect(place.maximise));
}

// The title is placed first, because its position and the reserved width then decide how much room
// the path gets. Palette, sizes and the active state are read afresh at each paint.
void MyLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h, int,
                                               int, const juce::Image* icon, bool)
{
    const juce::Colour title = PaletteColour(paletteTitle);
    g.fillAll(title);

    const bool active = window.isActiveWindow();
    // A window without an icon still shows its title.
    if (icon != nullptr && icon->isValid()) {
        g.setOpacity(active ? 1.0f : 0.6f);
        // The icon is not scaled. It is centred in a square as wide as the bar is high, then
        // raised by one pixel: in a bar 30 high a 16-pixel icon lands at (7, 6).
        g.drawImageAt(*icon, h / 2 - icon->getWidth() / 2, h / 2 - icon->getHeight() / 2 - 1);
        g.setOpacity(1.0f);
    }

    // Windows that do not host a menu on their title bar count as having a menu that ends at 0.
    const auto* host = dynamic_cast<const TitleBarMenuHost*>(&window);
    const int menuRight = host != nullptr ? host->GetTitleBarMenuRight() : 0;
    const juce::String text = LookMetrics::TitleBarText(window.getName(), LookSettings::ReadOnlySettings());
    const juce::Font font = TitleBarFont(LookMetrics::TitleFontHeight(h));
    const LookMetrics::TitlePlacement place = LookMetrics::PlaceTitle(
        w, h, LookSettings::DialogTitleSize(), menuRight, font.getStringWidthFloat(text), font.getHeight());

    // The title of an inactive window contrasts less with the bar, and the path is drawn in the
    // same colour.
    const juce::Colour textColour = title.contrasting(active ? 0.4f : 0.2f);
    g.setColour(textColour);
    g.setFont(font);
    g.drawText(text, ToJuceRect(place.area), juce::Justification::topLeft, true);

    // Painted into a smaller region (the menu bar's, a button's), the text
    // on the screen stays as it was: only a paint over all of the caption's
    // part of the bar changes what it shows.
    const int captionLeft = static_cast<int>(place.area.x);
    // The left edge is rounded down, so a caption that starts at 40.7 counts as whole only if the
    // clip region includes pixel 40.
    const bool wholeCaption = g.getClipBounds().contains(juce::Rectangle<int>(captionLeft, 0, w - captionLeft, h));
    const juce::String path = drawProgramPath(g, TitleBarPath(window), place.area.x, place.reserved, h, textColour);
    // The title is recorded in full even where drawText shortened it with an ellipsis, while the
    // path is recorded as it was cut. Without a drawn path the separator is left out too.
    if (wholeCaption)
        window.getProperties().set(kDrawnCaptionProperty, path.isEmpty() ? text : text + " - " + path);
}

juce::String MyLookAndFeel::DrawnCaption(const juce::Component& window)
{
    const juce::var* drawn = window.getProperties().getVarPointer(kDrawnCaptionProperty);
    return drawn != nullptr ? drawn->toString() : juce::String();
}

juce::String MyLookAndFeel::TitleBarPath(const juce::Component& window)
{
    // The property wins by being present, even when it is empty: such a window shows no path at
    // all instead of falling back to the program's.
    if (const juce::var* shown = window.getProperties().getVarPointer(kShownPathProperty))
        return shown->toString();
    // The source the open command or an importer recorded, whole.
    const juce::String source = theSourceFilePath.Get();
    return source.isNotEmpty() ? source : theProgram.GetPath();
}

// Draws the path right-aligned and returns exactly the text drawn, which the caller records in the
// window's caption property. Empty means that nothing was drawn, either for want of a path or for
// want of room.
juce::String MyLookAndFeel::drawProgramPath(juce::Graphics& g, const juce::String& shownPath, float titleX,
                                            int reserved, int barHeight, juce::Colour colour)
{
    juce::String path = shownPath;
    if (path.isEmpty())
        return {};
    const juce::Font font = TitleBarFont(LookMetrics::PathFontHeight(barHeight));
    const float space = LookMetrics::PathSpace(titleX, reserved, LookSettings::DialogTitleSize());
    float width = font.getStringWidthFloat(path);
    const int drop = LookMetrics::PathCharactersToDrop(space, width, path.length());
    if (drop > 0) {
        // Characters go from the front, so the file name survives longest: dropping 8 from
        // "C:\jobs\part.nc" leaves "...part.nc". The width is measured again because PathArea
        // needs that of the shortened text.
        path = "..." + path.substring(drop);
        width = font.getStringWidthFloat(path);
    }
    const KitRectF area = LookMetrics::PathArea(titleX, reserved, space, width, barHeight, font.getHeight());
    // No room is left beside the title. Returning empty keeps the path out of the recorded
    // caption.
    if (area.w <= 0.0f)
        return {};
    g.setColour(colour);
    g.setFont(font);
    // No further ellipsis is allowed here, since the shortening is already done and the returned
    // text must match the screen.
    g.drawText(path, ToJuceRect(area), juce::Justification::topRight, false);
    return path;
}

void MyLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& alert, const juce::Rectangle<int>& textArea,
                                 juce::TextLayout& textLayout)
{
    // The colours of the box come from the alert window's own colour ids, not directly from the
    // palette.
    g.fillAll(alert.findColour(juce::AlertWindow::backgroundColourId));
    // The column the window keeps for the icon left of its text.
    constexpr int kIconColumn = 80;
    // Stays 0 for an alert without an icon, so its text uses the whole text area.
    int iconSpaceUsed = 0;
    const juce::MessageBoxIconType type = alert.getAlertType();
    if (type != juce::MessageBoxIconType::NoIcon) {
        const juce::Rectangle<float> iconRect = ToJuceRect(LookMetrics::AlertIconArea(
            textArea.getX(), textArea.getY(), kIconColumn, static_cast<int>(textLayout.getHeight()))).toFloat();
        juce::Path icon;
        juce::uint32 colour = 0;
        char character = 0;
        if (type == juce::MessageBoxIconType::WarningIcon) {
            // The top byte is the alpha: 0x55 of 255 is a third, so the icon is a pale tint over
            // the background.
            colour = 0x55ff5555;
            character = '!';
            icon.addTriangle(iconRect.getCentreX(), iconRect.getY(), iconRect.getRight(), iconRect.getBottom(),
                             iconRect.getX(), iconRect.getBottom());
            // The corners must be rounded before the mark is added to the path, or the mark's
            // corners would be rounded as well.
            icon = icon.createPathWithRoundedCorners(5.0f);
        } else {
            // Every remaining type that is not the info icon gets the question mark.
            const bool info = type == juce::MessageBoxIconType::InfoIcon;
            colour = info ? 0x605555ffu : 0x40b69900u;
            character = info ? 'i' : '?';
            icon.addEllipse(iconRect);
        }
        juce::GlyphArrangement glyph;
        // The warning's mark sits in the triangle's wide lower part.
        const juce::Rectangle<float> markArea =
            type == juce::MessageBoxIconType::WarningIcon ? iconRect.withTrimmedTop(iconRect.getHeight() * 0.25f)
                                                          : iconRect;
        const juce::String mark = juce::String::charToString(static_cast<juce::juce_wchar>(character));
        // For a warning icon 60 high the mark's area is the lower 45, which gives a font 36 high.
        glyph.addFittedText(juce::Font(markArea.getHeight() * 0.8f, juce::Font::bold), mark, markArea.getX(),
                            markArea.getY(), markArea.getWidth(), markArea.getHeight(), juce::Justification::centred,
                            false);
        // Adds the mark's outline to the same path as the triangle or circle. With the even-odd
        // rule set next, the area covered by both stays unfilled, so the mark appears as a hole
        // showing the background. Non-zero winding could fill it in.
        glyph.createPath(icon);
        icon.setUsingNonZeroWinding(false);
        g.setColour(juce::Colour(colour));
        g.fillPath(icon);
        iconSpaceUsed = kIconColumn;
    }
    g.setColour(alert.findColour(juce::AlertWindow::textColourId));
    // With an icon the text starts 80 pixels further right, past the column that AlertIconArea was
    // given.
    textLayout.draw(g, textArea.withTrimmedLeft(iconSpaceUsed).toFloat());
    // The outline comes last so that neither icon nor text can cover it.
    g.setColour(alert.findColour(juce::AlertWindow::outlineColourId));
    g.drawRect(0, 0, alert.getWidth(), alert.getHeight());
}
