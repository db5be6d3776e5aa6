// MyLookAndFeel drawn into images: no window is opened.
#include "app/look/MyLookAndFeel.h"
#include "app/look/rules/LookMetrics.h"
#include "interpreter/LineList.h"
#include "settings/SettingsData.h"
#include "app/support/KitSettings.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

juce::Image Draw(int w, int h, const std::function<void(juce::Graphics&)>& draw)
{
    // The last argument clears the image, so a pixel that the callback leaves alone has alpha 0.
    // AllTransparent depends on this.
    juce::Image image(juce::Image::ARGB, w, h, true);
    juce::Graphics g(image);
    draw(g);
    return image;
}

bool Near(juce::Colour a, juce::Colour b, int tolerance = 2)
{
    // The channels are bytes but are promoted to int before the subtraction, so a negative
    // difference does not wrap around. Alpha counts like the colours: a transparent pixel is not
    // near an opaque one of the same colour.
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance
           && std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

// Columns holding a pixel other than the background, as [first, last]; -1 when none.
std::pair<int, int> InkColumns(const juce::Image& image, juce::Colour background, int fromX = 0)
{
    int first = -1, last = -1;
    // One ink pixel is enough for a column, so the inner loop stops there. The first such column
    // is kept and the last moves on with each find; fromX lets a caller leave out an icon at the
    // left.
    for (int x = fromX; x < image.getWidth(); ++x)
        for (int y = 0; y < image.getHeight(); ++y)
            if (!Near(image.getPixelAt(x, y), background, 8)) {
                if (first < 0)
                    first = x;
                last = x;
                break;
            }
    return {first, last};
}

bool AllTransparent(const juce::Image& image)
{
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
            if (image.getPixelAt(x, y).getAlpha() != 0)
                return false;
    return true;
}

bool Differ(const juce::Image& a, const juce::Image& b)
{
    // Exact comparison without Near's tolerance, over the size of the first image; both are
    // expected to have the same size.
    for (int y = 0; y < a.getHeight(); ++y)
        for (int x = 0; x < a.getWidth(); ++x)
            if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                return true;
    return false;
}

// Gives each test a fresh look and an empty program path. The path is global state that the title
// bar draws, so it is cleared before a test as well as after it; otherwise a path set in one test
// would shift the ink measured in another.
class LookAndFeelDrawing : public ::testing::Test {
protected:
    void SetUp() override { theProgram.SetPath({}); }
    void TearDown() override { theProgram.SetPath({}); }

    juce::Image TitleBar(juce::DocumentWindow& window, const juce::Image* icon = nullptr, int w = 600, int h = 24)
    {
        // The title may use the full width, from 0 to w, so keeping clear of the buttons is left
        // to the drawing code. The window counts as inactive because it is not on the desktop.
        return Draw(w, h, [&](juce::Graphics& g) { lnf.drawDocumentWindowTitleBar(window, g, w, h, 0, w, icon, false); });
    }

    // Declared before the look, so it is constructed first and destroyed last.
    korvtest::KitSettings settings;
    MyLookAndFeel lnf;
};

TEST_F(LookAndFeelDrawing, TitleBarShowsItsTitleWithoutAnIcon)
{
    // The final false keeps the window off the desktop, so the test needs no display.
    juce::DocumentWindow window("Korvander Settings", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    const juce::Image bar = TitleBar(window);
    const juce::Colour title(paletteTitle.Active());
    EXPECT_EQ(bar.getPixelAt(2, 2), title);
    const auto ink = InkColumns(bar, title);
    // A missing title gives -1, which would pass the check against 500 below, so the test has to
    // stop here.
    ASSERT_GE(ink.first, 0) << "the title was not drawn";
    // The title ends where the room of the buttons (5 x 20 pixels) begins.
    EXPECT_LT(ink.second, 500);
    EXPECT_GT(ink.first, 300);

    // The read-only mark lengthens the title to the left.
    theSettings.noSave = 1;
    // The text is aligned to the right: a longer title keeps its end before the buttons and starts
    // further left.
    const auto marked = InkColumns(TitleBar(window), title);
    EXPECT_LT(marked.first, ink.first - 10);
    EXPECT_LT(marked.second, 500);
}

TEST_F(LookAndFeelDrawing, TitleBarIconAndProgramPath)
{
    juce::DocumentWindow window("Korvander", juce::Colours::black, juce::DocumentWindow::closeButton, false);
    const juce::Colour title(paletteTitle.Active());
    juce::Image icon(juce::Image::ARGB, 16, 16, true);
    icon.clear(icon.getBounds(), juce::Colours::red);
    // At a height of 24 the icon lies at (4, 3) and ends before x 20, so (10, 10) is inside it and
    // (30, 10) beside it.
    const juce::Image bar = TitleBar(window, &icon);
    // Icon at (h/2 - 8, h/2 - 8 - 1), drawn at the inactive window's opacity.
    const juce::Colour iconPixel = bar.getPixelAt(10, 10);
    // The icon is blended with the title colour, so the test asks for clearly more red and not for
    // pure red.
    EXPECT_GT(iconPixel.getRed(), title.getRed() + 60);
    EXPECT_EQ(bar.getPixelAt(30, 10), title);

    // Counting from column 40 leaves out the icon, which would otherwise be the first ink in each
    // measurement.
    const auto plain = InkColumns(bar, title, 40);
    theProgram.SetPath("/home/operator/programs/bracket-left.gcode");
    const auto withPath = InkColumns(TitleBar(window, &icon), title, 40);
    EXPECT_LT(withPath.first, plain.first - 100) << "the path goes left of the title";

    // A path far too long for the room is cut from its start.
    theProgram.SetPath(juce::String::repeatedString("/deep", 200) + "/part.gcode");
    const auto cut = InkColumns(TitleBar(window, &icon), title, 40);
    EXPECT_GE(cut.first, 40);
}

TEST_F(LookAndFeelDrawing, WindowBorderIsLeftOutInTheLightestSet)
{
    juce::DocumentWindow window("w", juce::Colours::black, 0, false);
    // Draws anew at each call, so the same lambda shows the border before and after the colour set
    // changes.
    const auto border = [&] {
        return Draw(40, 30, [&](juce::Graphics& g) { lnf.drawResizableWindowBorder(g, 40, 30, {}, window); });
    };
    EXPECT_EQ(border().getPixelAt(0, 0), juce::Colour(0xFF282828u));
    EXPECT_EQ(border().getPixelAt(20, 15).getAlpha(), 0);
    theSettings.displayColorSet = 2;
    EXPECT_TRUE(AllTransparent(border()));

    // Still drawn with colour set 2, so the expected grey is that set's background.
    const juce::Image background =
        Draw(10, 10, [&](juce::Graphics& g) { lnf.fillResizableWindowBackground(g, 10, 10, {}, window); });
    EXPECT_EQ(background.getPixelAt(5, 5), juce::Colour(0xFFE6E6E6u));
    EXPECT_TRUE(AllTransparent(Draw(10, 10, [&](juce::Graphics& g) { lnf.drawResizableFrame(g, 10, 10, {}); })));
}

TEST_F(LookAndFeelDrawing, TitleBarButtons)
{
    const struct { int type; const char* name; } kinds[] = {
        {juce::DocumentWindow::closeButton, "close"},
        {juce::DocumentWindow::minimiseButton, "minimise"},
        {juce::DocumentWindow::maximiseButton, "maximise"},
    };
    for (const auto& kind : kinds) {
        // The look hands over a new button that the caller owns, hence the unique_ptr, also around
        // the calls that are expected to return null.
        std::unique_ptr<juce::Button> button(lnf.createDocumentWindowButton(kind.type));
        ASSERT_NE(button, nullptr) << kind.name;
        EXPECT_EQ(button->getName(), kind.name);
        EXPECT_FALSE(button->getWantsKeyboardFocus());
        button->setSize(24, 24);
        const juce::Image normal = button->createComponentSnapshot(button->getLocalBounds());
        EXPECT_FALSE(AllTransparent(normal)) << kind.name;
        if (kind.type == juce::DocumentWindow::maximiseButton) {
            // The maximise button has a second picture for its toggled state. No notification is
            // sent, as only the drawing matters here.
            button->setToggleState(true, juce::dontSendNotification);
            EXPECT_TRUE(Differ(normal, button->createComponentSnapshot(button->getLocalBounds())));
        }
    }
    // The button types are bit flags. 0 names no button and 3 combines minimise and maximise, so
    // neither stands for a single button and both give null.
    EXPECT_EQ(std::unique_ptr<juce::Button>(lnf.createDocumentWindowButton(0)), nullptr);
    EXPECT_EQ(std::unique_ptr<juce::Button>(lnf.createDocumentWindowButton(3)), nullptr);

    juce::DocumentWindow window("w", juce::Colours::black, 0, false);
    juce::TextButton close, minimise, maximise;
    // The buttons are passed as minimise, maximise, close, and a left-hand placement is not asked
    // for. The expected positions come from LookMetrics, so this checks that the look passes its
    // arguments on correctly, not the arithmetic itself.
    lnf.positionDocumentWindowButtons(window, 0, 0, 400, 24, &minimise, &maximise, &close, false);
    const auto expected = LookMetrics::PlaceTitleBarButtons(0, 0, 400, 24, 20, false, true, true, true);
    EXPECT_EQ(close.getBounds(), juce::Rectangle<int>(expected.close.x, expected.close.y, 24, 24));
    EXPECT_EQ(minimise.getX(), expected.minimise.x);
    EXPECT_EQ(maximise.getX(), expected.maximise.x);
}

TEST_F(LookAndFeelDrawing, PopupMenusAndMenuBar)
{
    const juce::Image menu = Draw(100, 50, [&](juce::Graphics& g) { lnf.drawPopupMenuBackground(g, 100, 50); });
    const juce::Colour background(paletteBackground.Active());
    EXPECT_EQ(menu.getPixelAt(50, 25), background);
    // The edge is black laid over the background at alpha 0x99. Blending may round differently, so
    // this pixel is compared with a tolerance.
    EXPECT_TRUE(Near(menu.getPixelAt(0, 0), background.overlaidWith(juce::Colours::black.withAlpha(juce::uint8(0x99)))));
    EXPECT_EQ(lnf.findColour(juce::PopupMenu::textColourId), juce::Colour(paletteText.Active()));

    int w = 0, h = 0;
    // For a separator the text does not count: the width is a fixed 50 and the height half of the
    // standard 20.
    lnf.getIdealPopupMenuItemSize("-", true, 20, w, h);
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 10);
    lnf.getIdealPopupMenuItemSize("Open ...", false, 20, w, h);
    EXPECT_EQ(h, 24);
    // The text is measured with the look's own font, so the result does not depend on which
    // typeface the machine provides. The 48 added equals twice the item height of 24.
    EXPECT_EQ(w, juce::roundToInt(lnf.getPopupMenuFont().getStringWidthFloat("Open ...")) + 48);
    EXPECT_FLOAT_EQ(lnf.getPopupMenuFont().getHeight(), 24.0f / 1.4f);
    EXPECT_EQ(lnf.getDefaultMenuBarHeight(), 22);
}

TEST_F(LookAndFeelDrawing, Toolbars)
{
    juce::Toolbar toolbar;
    // The toolbar is captured by reference, so the second call sees the orientation set in
    // between.
    const auto draw = [&] {
        return Draw(200, 40, [&](juce::Graphics& g) { lnf.paintToolbarBackground(g, 200, 40, toolbar); });
    };
    const juce::Image horizontal = draw();
    EXPECT_EQ(horizontal.getPixelAt(0, 0).getAlpha(), 0);
    EXPECT_EQ(horizontal.getPixelAt(1, 20), juce::Colour(paletteToolbarBorder.Active()));
    EXPECT_EQ(horizontal.getPixelAt(100, 2), juce::Colour(paletteToolbarLine.Active()));
    // The shading runs across the bar: a horizontal toolbar changes from top to bottom and is even
    // along its length. A vertical one changes from left to right, so the two pairs of checks
    // swap.
    EXPECT_NE(horizontal.getPixelAt(100, 5), horizontal.getPixelAt(100, 35));
    EXPECT_EQ(horizontal.getPixelAt(10, 20), horizontal.getPixelAt(190, 20));
    toolbar.setVertical(true);
    const juce::Image vertical = draw();
    EXPECT_NE(vertical.getPixelAt(5, 20), vertical.getPixelAt(195, 20));
    EXPECT_EQ(vertical.getPixelAt(100, 5), vertical.getPixelAt(100, 35));
}

TEST_F(LookAndFeelDrawing, ProgressBars)
{
    // The progress bar keeps a reference to this variable, so it has to be declared first and
    // outlive the bar. The drawn value is passed separately.
    double progress = 0;
    juce::ProgressBar bar(progress);
    const auto draw = [&](double value) {
        return Draw(200, 20, [&](juce::Graphics& g) { lnf.drawProgressBar(g, bar, 200, 20, value, {}); });
    };
    // Zero, negative values and NaN draw nothing at all. NaN needs its own case because each
    // ordered comparison with it is false, so a plain test for values up to zero would let it
    // through.
    EXPECT_TRUE(AllTransparent(draw(0.0)));
    EXPECT_TRUE(AllTransparent(draw(-0.5)));
    EXPECT_TRUE(AllTransparent(draw(std::numeric_limits<double>::quiet_NaN())));
    // An opaque component promises to fill its whole area, which a bar that may draw nothing
    // cannot do.
    EXPECT_FALSE(lnf.isProgressBarOpaque(bar));

    const juce::Colour background = juce::Colour(paletteTitle.Active()).contrasting(0.2f);
    // Half of 200 is 100, so x 50 lies in the filled part and x 150 in the bare background.
    const juce::Image half = draw(0.5);
    EXPECT_EQ(half.getPixelAt(150, 10), background);
    EXPECT_NE(half.getPixelAt(50, 10), background);

    // Busy: the stripes alternate along the bar.
    const juce::Image busy = draw(1.0);
    int stripePixels = 0, backgroundPixels = 0;
    // The conditional yields one of the two counters itself, and the increment applies to that
    // one. Requiring more than 40 of the 200 pixels for each shows real stripes without fixing
    // their position or width.
    for (int x = 0; x < 200; ++x)
        (Near(busy.getPixelAt(x, 10), background, 3) ? backgroundPixels : stripePixels)++;
    EXPECT_GT(stripePixels, 40);
    EXPECT_GT(backgroundPixels, 40);
}

TEST_F(LookAndFeelDrawing, ToggleButtonsShowTheirTick)
{
    juce::ToggleButton button("Option");
    button.setSize(120, 22);
    const auto draw = [&](bool on) {
        button.setToggleState(on, juce::dontSendNotification);
        return Draw(120, 22, [&](juce::Graphics& g) { lnf.drawToggleButton(g, button, false, false); });
    };
    const juce::Image off = draw(false);
    const juce::Image on = draw(true);
    EXPECT_TRUE(Differ(on, off));
    // Only the tick box changes; the text stays.
    const juce::Image offText = off.getClippedImage({24, 0, 96, 22});
    const juce::Image onText = on.getClippedImage({24, 0, 96, 22});
    EXPECT_FALSE(Differ(offText, onText));
    // Without this, two empty strips would also count as unchanged text.
    EXPECT_FALSE(AllTransparent(offText));
}

// An independent check box is a square box (ink in the corners of its tick
// box); a choice of several a sphere (its corners left clear).
TEST_F(LookAndFeelDrawing, CheckBoxesAreSquareAndChoicesRound)
{
    juce::ToggleButton button("Option");
    button.setSize(120, 22);
    // Measured for the same 120 by 22 as the drawing below, so the tick box found here is the one
    // that gets drawn.
    const LookMetrics::ToggleMetrics m = LookMetrics::MeasureToggle(120, 22);
    const auto cornerInk = [&](bool checkBox) {
        // The property on the button is what selects the shape. It is overwritten at each call, so
        // one button serves both cases.
        button.getProperties().set(LookMetrics::kCheckBoxProperty, checkBox);
        const juce::Image image =
            Draw(120, 22, [&](juce::Graphics& g) { lnf.drawToggleButton(g, button, false, false); });
        // The drawn box has 0.8 of the tick size, starts at the left of the tick box and is
        // centred in its height. A tick size of 15 would give a side of 12 and an offset of 1.5.
        // Rounding up picks the first pixel that lies wholly inside the corner.
        const float side = m.tickSize * 0.8f;
        const int left = static_cast<int>(std::ceil(m.tickBox.x));
        const int top = static_cast<int>(std::ceil(m.tickBox.y + (m.tickSize - side) * 0.5f));
        return image.getPixelAt(left, top).getAlpha() > 0;
    };
    EXPECT_TRUE(cornerInk(true));
    EXPECT_FALSE(cornerInk(false));
}

// The alert's icon lies inside the box, left of the text, above the buttons
// (the framework's own starts outside the box's top-left corner).
TEST_F(LookAndFeelDrawing, TheAlertIconIsInsideTheBox)
{
    const KitRect icon = LookMetrics::AlertIconArea(10, 10, 80, 45);
    EXPECT_GE(icon.x, 10);
    EXPECT_GE(icon.y, 10);
    // The right limit is 86, which leaves 4 pixels before the icon's column ends at 90.
    EXPECT_LE(icon.x + icon.w, 10 + 80 - 4);
    EXPECT_LE(icon.y + icon.h, 16 + 24 + 45); // the text's bottom, where fields and buttons begin
    EXPECT_GE(icon.w, 32);
    // Only a title: smaller, still above where the rows below start.
    const KitRect small = LookMetrics::AlertIconArea(10, 10, 80, 17);
    EXPECT_LE(small.y + small.h, 16 + 24 + 17);
    EXPECT_GE(small.w, 16);

    // The calculations above come first, so they are checked even where no display is available.
    KORV_REQUIRE_DISPLAY(); // an alert window is a window of its own
    for (const auto type : {juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon,
                            juce::MessageBoxIconType::QuestionIcon}) {
        juce::AlertWindow alert("Error in G-code!", "Line 12: the word Q is not allowed here.", type);
        // Set before the button is added, so that the alert is laid out with this look.
        alert.setLookAndFeel(&lnf);
        alert.addButton("OK", 1);
        const juce::Colour background = alert.findColour(juce::AlertWindow::backgroundColourId);
        const juce::Image image = alert.createComponentSnapshot(alert.getLocalBounds(), false);
        // No ink but the box's outline in the two pixel rows and columns inside it.
        int edgeInk = 0, iconInk = 0;
        // The outermost pixels are left out because they belong to the outline. The columns end at
        // 80, before the text begins, so what is counted comes from the icon.
        for (int y = 1; y < image.getHeight() - 1; ++y)
            for (int x = 1; x < 80; ++x) {
                const bool ink = !Near(image.getPixelAt(x, y), background, 6);
                // Edge pixels are counted over the full height, icon pixels just from 4 to 79 in
                // both directions, so buttons further down do not add to them. More than 300 of
                // these 76 * 76 = 5776 pixels must be ink.
                if (x <= 3 || y <= 3)
                    edgeInk += ink ? 1 : 0;
                else if (y < 80)
                    iconInk += ink ? 1 : 0;
            }
        EXPECT_EQ(edgeInk, 0) << static_cast<int>(type);
        EXPECT_GT(iconInk, 300) << static_cast<int>(type);
        // Detached while both objects still exist, so the alert holds no link to the look when it
        // is destroyed.
        alert.setLookAndFeel(nullptr);
    }
}

TEST_F(LookAndFeelDrawing, ResizerBarsLightOnlyUnderTheMouse)
{
    const auto draw = [&](bool over) {
        // The bar is drawn as vertical and not being dragged, so the mouse over it is the one
        // thing that differs between the two images.
        return Draw(10, 40, [&](juce::Graphics& g) { lnf.drawStretchableLayoutResizerBar(g, 10, 40, true, over, false); });
    };
    EXPECT_TRUE(AllTransparent(draw(false)));
    EXPECT_EQ(draw(true).getPixelAt(5, 5), juce::Colour(paletteTab.Active()).contrasting(0.3f));
}

TEST_F(LookAndFeelDrawing, SlidersAndTheFileChooserHeader)
{
    juce::Slider incDec(juce::Slider::IncDecButtons, juce::Slider::TextBoxLeft);
    incDec.setSize(150, 22);
    const juce::Slider::SliderLayout layout = lnf.getSliderLayout(incDec);
    // The two buttons take 40 pixels at the right and the text box gets the other 150 - 40 = 110.
    EXPECT_EQ(layout.textBoxBounds, juce::Rectangle<int>(0, 0, 110, 22));
    EXPECT_EQ(layout.sliderBounds, juce::Rectangle<int>(110, 0, 40, 22));

    juce::Slider bar(juce::Slider::LinearBar, juce::Slider::NoTextBox);
    bar.setRange(0, 1);
    bar.setValue(0.5);
    bar.setSize(100, 20);
    // The image is two rows taller than the slider's 20, because the light line checked below lies
    // in row 20, just under the slider's own area.
    const juce::Image image = Draw(100, 22, [&](juce::Graphics& g) {
        lnf.drawLinearSlider(g, 0, 0, 100, 20, 50.0f, 0.0f, 100.0f, juce::Slider::LinearBar, bar);
    });
    EXPECT_EQ(image.getPixelAt(80, 20), juce::Colour(paletteLight.Active()));
    EXPECT_EQ(image.getPixelAt(80, 19), juce::Colour(paletteShadow.Active()));
    // The value 0.5 is passed as position 50 of 0 to 100, so x 20 is filled and x 80 is not.
    EXPECT_NE(image.getPixelAt(20, 10), image.getPixelAt(80, 10)) << "the bar fills up to the value";

    const juce::AttributedString header = lnf.createFileChooserHeaderText("Open", "Choose a program");
    EXPECT_EQ(header.getText(), "Open\n\nChoose a program");
    // One attribute is expected for the title and one for the message. The test stops on another
    // number, since the checks below read both by index.
    ASSERT_EQ(header.getNumAttributes(), 2);
    EXPECT_FLOAT_EQ(header.getAttribute(0).font.getHeight(), 17.0f);
    EXPECT_TRUE(header.getAttribute(0).font.isBold());
    EXPECT_FLOAT_EQ(header.getAttribute(1).font.getHeight(), 14.0f);
    EXPECT_EQ(header.getAttribute(1).colour, juce::Colour(paletteText.Active()));
    EXPECT_EQ(header.getJustification(), juce::Justification(juce::Justification::centred));
}

} // namespace
