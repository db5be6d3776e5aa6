// Sizes and positions of the look-and-feel.
#include "kit/look/rules/LookMetrics.h"
#include "kit/look/rules/LookSettings.h"
#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// Checks the arithmetic that lays out title bars, progress bars, menus, toolbars, toggles and
// slider boxes. The functions take plain sizes and return numbers or rectangles, so no component
// or font is needed. For a title bar the results build on one another: the title's left edge
// limits the room for the program path, and that room decides how many characters are dropped. The
// last test covers the sizes read from the global settings, which it changes and puts back.
TEST(LookMetrics, TitleBarButtonsOnTheRight)
{
    // A 20-pixel dialog title size gives 24-pixel buttons; the close button
    // ends a quarter button before the right edge, maximise and minimise follow.
    const auto b = LookMetrics::PlaceTitleBarButtons(0, 0, 400, 24, 20, false, true, true, true);
    EXPECT_EQ(b.close, (KitRect{400 - 6 - 24, 4, 24, 24}));
    // The step from close to maximise is 30, a button and a quarter, while minimise follows at 24
    // without a gap.
    EXPECT_EQ(b.maximise, (KitRect{370 - 30, 4, 24, 24}));
    EXPECT_EQ(b.minimise, (KitRect{340 - 24, 4, 24, 24}));
}

TEST(LookMetrics, TitleBarButtonsOnTheLeftAndMissingOnes)
{
    const auto left = LookMetrics::PlaceTitleBarButtons(10, 2, 400, 30, 20, true, true, true, true);
    // top = max(2, 4) + (30 - 24) / 2
    EXPECT_EQ(left.close, (KitRect{14, 7, 24, 24}));
    // On the left the order is close, minimise, maximise, the reverse of the right side for the
    // last two, and the buttons touch without the extra gap.
    EXPECT_EQ(left.minimise, (KitRect{38, 7, 24, 24}));
    EXPECT_EQ(left.maximise, (KitRect{62, 7, 24, 24}));

    // A dialog has only its close button; a window without one starts with maximise.
    const auto dialog = LookMetrics::PlaceTitleBarButtons(0, 0, 300, 24, 20, false, false, false, true);
    EXPECT_EQ(dialog.close, (KitRect{270, 4, 24, 24}));
    // A button the window lacks is reported as an empty rectangle.
    EXPECT_EQ(dialog.minimise, KitRect{});
    const auto noClose = LookMetrics::PlaceTitleBarButtons(0, 0, 300, 24, 20, false, true, true, false);
    // Maximise takes the place of the missing close button, 300 - 6 - 24 = 270, so no hole is left
    // at the edge.
    EXPECT_EQ(noClose.maximise, (KitRect{270, 4, 24, 24}));
    EXPECT_EQ(noClose.minimise, (KitRect{246, 4, 24, 24}));
}

TEST(LookMetrics, TitleTextCarriesTheReadOnlyMark)
{
    EXPECT_EQ(LookMetrics::TitleBarText("Korvander Settings", false), "Korvander Settings");
    EXPECT_EQ(LookMetrics::TitleBarText("Korvander Settings", true), "Korvander Settings(R)");
    EXPECT_EQ(LookMetrics::TitleBarText({}, true), "(R)");
}

TEST(LookMetrics, TitleEndsFiveTitleSizesBeforeTheRightEdge)
{
    const float font = LookMetrics::TitleFontHeight(24);
    // Three quarters of the bar height, capped at 24 and kept above zero: a height of 100 would
    // give 75 and is cut to 24, a height of 0 gives 0.1.
    EXPECT_FLOAT_EQ(font, 18.0f);
    EXPECT_FLOAT_EQ(LookMetrics::TitleFontHeight(100), 24.0f);
    EXPECT_FLOAT_EQ(LookMetrics::TitleFontHeight(0), 0.1f);
    EXPECT_FLOAT_EQ(LookMetrics::PathFontHeight(24), 14.4f);
    // The path font is 0.6 of the height with its own cap: 50 would give 30, but 16.8 is the most.
    EXPECT_FLOAT_EQ(LookMetrics::PathFontHeight(50), 16.8f);

    const auto dialog = LookMetrics::PlaceTitle(600, 24, 20, 0, 150.0f, font);
    // 600 - 5 * 20 = 500. The title ends there, so its left edge is 500 - 150 = 350.
    EXPECT_EQ(dialog.buttonsLeft, 500);
    EXPECT_EQ(dialog.reserved, 0);
    EXPECT_FLOAT_EQ(dialog.width, 150.0f);
    EXPECT_FLOAT_EQ(dialog.area.x, 350.0f);
    EXPECT_FLOAT_EQ(dialog.area.y, (24.0f - 18.0f) / 2.0f - 2.0f);
    EXPECT_FLOAT_EQ(dialog.area.h, 24.0f);

    // The main window's menu bar keeps its room: the title gets what is left.
    const auto main = LookMetrics::PlaceTitle(600, 24, 20, 420, 150.0f, font);
    EXPECT_EQ(main.reserved, 420);
    // Between the menu's end at 420 and the buttons at 500 remain 80 of the 150 pixels wanted, and
    // the title starts right at the menu.
    EXPECT_FLOAT_EQ(main.width, 80.0f);
    EXPECT_FLOAT_EQ(main.area.x, 420.0f);

    // A bar narrower than the buttons' room leaves no title; nothing negative.
    const auto narrow = LookMetrics::PlaceTitle(60, 24, 20, 900, 150.0f, font);
    // 60 - 100 would be -40. It is raised to 0, and the width stays at 0 although the reserved
    // room exceeds the whole bar.
    EXPECT_EQ(narrow.buttonsLeft, 0);
    EXPECT_FLOAT_EQ(narrow.width, 0.0f);
}

TEST(LookMetrics, ProgramPathIsCutFromItsStart)
{
    // Title at 350, nothing reserved, 20 pixels gap: 330 pixels for the path.
    EXPECT_FLOAT_EQ(LookMetrics::PathSpace(350.0f, 0, 20), 330.0f);
    EXPECT_FLOAT_EQ(LookMetrics::PathSpace(350.0f, 300, 20), 30.0f);
    // 350 - 340 - 20 = -10, which counts as no room.
    EXPECT_FLOAT_EQ(LookMetrics::PathSpace(350.0f, 340, 20), 0.0f);
    EXPECT_FLOAT_EQ(LookMetrics::PathSpace(10.0f, 400, 20), 0.0f);

    EXPECT_EQ(LookMetrics::PathCharactersToDrop(330.0f, 300.0f, 40), 0);
    // Twice as wide as the room: half the characters and three more go.
    EXPECT_EQ(LookMetrics::PathCharactersToDrop(150.0f, 300.0f, 40), 23);
    EXPECT_EQ(LookMetrics::PathCharactersToDrop(0.0f, 300.0f, 40), 40);
    // An infinite text width still has to give a count within the string's length, here the whole
    // 40.
    EXPECT_EQ(LookMetrics::PathCharactersToDrop(10.0f, std::numeric_limits<float>::infinity(), 40), 40);

    const KitRectF area = LookMetrics::PathArea(350.0f, 0, 330.0f, 200.0f, 24, 14.4f);
    EXPECT_FLOAT_EQ(area.x, 130.0f); // ends at 330, a title size before the title
    EXPECT_FLOAT_EQ(area.w, 200.0f);
    // Dividing by 1.5 instead of 2 puts the path lower than centred: 4.4 instead of 2.8.
    EXPECT_FLOAT_EQ(area.y, (24.0f - 14.4f) / 1.5f - 2.0f);
}

TEST(LookMetrics, ProgressLooks)
{
    using LookMetrics::ProgressLook;
    // A bar is shown strictly between 0 and 1. NaN fails every ordered comparison, so the
    // classification must let it end at Nothing, not at Busy.
    const struct { double progress; ProgressLook look; } cases[] = {
        {0.0, ProgressLook::Nothing}, {-1.0, ProgressLook::Nothing},
        {std::numeric_limits<double>::quiet_NaN(), ProgressLook::Nothing}, {0.001, ProgressLook::Bar},
        {0.999, ProgressLook::Bar}, {1.0, ProgressLook::Busy}, {100.0, ProgressLook::Busy},
        {std::numeric_limits<double>::infinity(), ProgressLook::Busy},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LookMetrics::ClassifyProgress(c.progress), c.look) << c.progress;
    // One pixel on each side is not filled: (102 - 2) * 0.5 = 50. Progress above 1 counts as 1,
    // and a bar of width 1 gives 0 instead of a negative fill.
    EXPECT_FLOAT_EQ(LookMetrics::ProgressBarFill(102, 0.5), 50.0f);
    EXPECT_FLOAT_EQ(LookMetrics::ProgressBarFill(102, 2.0), 100.0f);
    EXPECT_FLOAT_EQ(LookMetrics::ProgressBarFill(1, 0.5), 0.0f);
}

TEST(LookMetrics, BusyStripesMoveWithTheCounter)
{
    // Bar 100 x 10: stripes 20 apart, one pixel per 15 ms.
    const std::vector<int> at0 = LookMetrics::ProgressStripeStarts(100, 10, 0);
    // Starts at 0, 20 and so on up to 100: a stripe beginning exactly at the right edge is still
    // listed.
    ASSERT_EQ(at0.size(), 6u);
    EXPECT_EQ(at0.front(), 0);
    EXPECT_EQ(at0.back(), 100);
    const std::vector<int> at75 = LookMetrics::ProgressStripeStarts(100, 10, 75);
    // 75 / 15 = 5 steps move the stripes left by 5. After 20 steps the pattern repeats, so a
    // counter of 300 looks like 0.
    EXPECT_EQ(at75.front(), -5);
    const std::vector<int> wrapped = LookMetrics::ProgressStripeStarts(100, 10, 20 * 15);
    EXPECT_EQ(wrapped.front(), 0);
    EXPECT_TRUE(LookMetrics::ProgressStripeStarts(100, 0, 0).empty());
    EXPECT_TRUE(LookMetrics::ProgressStripeStarts(0, 10, 0).empty());
    // The counter's last value: 286331153 steps, 13 past a stripe.
    const std::vector<int> late = LookMetrics::ProgressStripeStarts(100, 10, 0xFFFFFFFFu);
    // From -13 in steps of 20 the seventh start is 107, so starts may lie outside the bar at both
    // ends and drawing has to clip them.
    ASSERT_EQ(late.size(), 7u);
    EXPECT_EQ(late.front(), -13);
}

TEST(LookMetrics, MenusAndToolbars)
{
    int w = 0, h = 0;
    LookMetrics::PopupMenuItemSize(true, 123.0f, 24, w, h);
    // With the first argument true the size is fixed and the text width of 123 plays no part.
    EXPECT_EQ(w, 50);
    EXPECT_EQ(h, 10);
    LookMetrics::PopupMenuItemSize(false, 80.4f, 24, w, h);
    // The text width is rounded to 80 and the menu size added twice. A NaN width counts as 0,
    // which leaves the 48.
    EXPECT_EQ(w, 80 + 48);
    EXPECT_EQ(h, 24);
    LookMetrics::PopupMenuItemSize(false, std::numeric_limits<float>::quiet_NaN(), 24, w, h);
    EXPECT_EQ(w, 48);

    EXPECT_EQ(LookMetrics::MenuBarItemAlpha(255, true, true), 255);
    // The second flag matters while the first is true: 255 * 0.8 = 204. With the first false the
    // alpha is halved in both cases, and 127.5 rounds up to 128.
    EXPECT_EQ(LookMetrics::MenuBarItemAlpha(255, true, false), 204);
    EXPECT_EQ(LookMetrics::MenuBarItemAlpha(255, false, true), 128);
    EXPECT_EQ(LookMetrics::MenuBarItemAlpha(200, false, false), 100);

    EXPECT_FLOAT_EQ(LookMetrics::ToolbarLabelFontHeight(10), 8.5f);
    EXPECT_FLOAT_EQ(LookMetrics::ToolbarLabelFontHeight(64), 14.0f);
    // 64 / 14 = 4.57 gives four whole lines. There is at least one line, even for a font height of
    // 0, where the division has no usable result.
    EXPECT_EQ(LookMetrics::ToolbarLabelLines(64, 14.0f), 4);
    EXPECT_EQ(LookMetrics::ToolbarLabelLines(1, LookMetrics::ToolbarLabelFontHeight(1)), 1);
    EXPECT_EQ(LookMetrics::ToolbarLabelLines(0, 0.0f), 1);
}

TEST(LookMetrics, ToggleAndSliderBoxes)
{
    const LookMetrics::ToggleMetrics m = LookMetrics::MeasureToggle(200, 22);
    EXPECT_FLOAT_EQ(m.fontHeight, 15.0f);
    // The tick is 1.1 times the font height. It ends at 4 + 16.5 = 20.5, so the text starts at 21
    // and stops 2 pixels before the right edge: 200 - 21 - 2 = 177.
    EXPECT_FLOAT_EQ(m.tickSize, 16.5f);
    EXPECT_FLOAT_EQ(m.tickBox.x, 4.0f);
    EXPECT_FLOAT_EQ(m.tickBox.y, (22.0f - 16.5f) / 2.0f);
    EXPECT_EQ(m.textArea, (KitRect{21, 0, 177, 22}));
    EXPECT_FLOAT_EQ(LookMetrics::MeasureToggle(100, 12).fontHeight, 9.0f);
    EXPECT_EQ(LookMetrics::MeasureToggle(5, 22).textArea.w, 0);

    KitRect text, buttons;
    LookMetrics::SliderBoxLayout(150, 22, text, buttons);
    EXPECT_EQ(text, (KitRect{0, 0, 110, 22}));
    EXPECT_EQ(buttons, (KitRect{110, 0, 40, 22}));
    LookMetrics::SliderBoxLayout(30, 22, text, buttons);
    // The buttons want 40 pixels and come first: in a box of 30 they take it all and the text gets
    // none.
    EXPECT_EQ(text, (KitRect{0, 0, 0, 22}));
    EXPECT_EQ(buttons, (KitRect{0, 0, 30, 22}));
}

TEST(LookMetrics, TitleButtonParts)
{
    const KitRectF sphere = LookMetrics::TitleButtonSphere(20);
    // The fractions are symmetric, 0.17 + 0.66 + 0.17 = 1 of the 24-pixel button, and the result
    // is then moved left by one pixel.
    EXPECT_FLOAT_EQ(sphere.x, 0.17f * 24 - 1);
    EXPECT_FLOAT_EQ(sphere.w, 0.66f * 24);
    const KitRectF shape = LookMetrics::TitleButtonShapeArea(20);
    EXPECT_FLOAT_EQ(shape.x, 0.3f * 24 - 1);
    EXPECT_FLOAT_EQ(shape.w, 0.4f * 24);
}

TEST(LookSettings, SizesFromTheSettingsWithDefaultsOutsideTheirRange)
{
    // Put back by the last line, so the checks between have to be EXPECT: a failing ASSERT would
    // leave the test early and keep the changed settings.
    const SettingsData saved = theSettings;
    theSettings.displayMenuSize = 0;
    theSettings.displayMenuDlgSize = 0;
    EXPECT_EQ(LookSettings::MenuSize(), 24);
    EXPECT_EQ(LookSettings::DialogTitleSize(), 20);
    theSettings.displayMenuSize = 40;
    // With no dialog size set, the title size follows the menu size: 40 gives 32. A dialog size
    // within range, such as 26, takes precedence.
    EXPECT_EQ(LookSettings::DialogTitleSize(), 32);
    theSettings.displayMenuDlgSize = 26;
    EXPECT_EQ(LookSettings::DialogTitleSize(), 26);
    theSettings.displayMenuSize = 65;
    // A size that is too large falls back to the default of 24; it is not clamped to the limit.
    EXPECT_EQ(LookSettings::MenuSize(), 24);
    theSettings.noSave = 1;
    EXPECT_TRUE(LookSettings::ReadOnlySettings());
    theSettings = saved;
}

} // namespace
