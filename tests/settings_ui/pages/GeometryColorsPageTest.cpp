// The Geometry and Colors pages: every field and toggle over the copy, the
// presets, the colour sets with the custom swatches, Reset, and every
// colour row's key.
#include "UserInterfacePagesFixture.h"

#include "kit/look/rules/ColorTables.h"
#include "settings_ui/pages/Form_Settings_02UserInterfaceGeometry.h"
#include "settings_ui/pages/Form_Settings_UserInterfaceColors.h"
#include "settings_ui/pages/rules/ColorsPageRules.h"

#include <cmath>
#include <string>

using namespace settingsuitest;
using namespace uipagestest;

namespace geometry_colors_page_test {

// Tests the Geometry and Colors pages, each built over the settings copy and edited through its
// own controls. Rows read the copy when the page is built and write to it on each edit; choosing a
// preset or a colour set, or pressing Reset, must also refresh the rows it affects. Geometry
// angles are degrees on the page and radians in the copy. Colours are ARGB values kept in signed
// fields, so they are cast to unsigned for comparison. For the Colors page, small helpers collect
// the five custom colours from the page, the palettes or the copy in one common order, so whole
// sets can be compared.
constexpr double kRadPi = 3.141592653589793;

// Two empty fixtures over the same set-up, which only give the tests of each page a suite name of
// their own.
class GeometryPage : public SettingsUiFixture {};
class ColorsPage : public SettingsUiFixture {};

} // namespace geometry_colors_page_test

using namespace geometry_colors_page_test;

TEST_F(GeometryPage, TheRowsShowTheCopy)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = 1; // nothing on this page converts
    copy.displayCameraRotationX = kRadPi / 2;
    copy.displayCameraRotationY = 7; // about 401 degrees
    copy.displayCameraRotationZ = -kRadPi;
    copy.displayCameraScaleX = 1;
    // Mirroring is read from the sign alone, so -0.5 and -1 are both expected to show as ticked.
    copy.displayCameraScaleY = -0.5;
    copy.displayCameraScaleZ = -1;
    // A flag counts as set when it is not zero; the 3 here and the 7 below check that values other
    // than 1 show as ticked.
    copy.displayAxisLink = 3;
    const int enabled[9] = {1, 0, 1, 0, 7, 0, 0, 0, 1};
    for (int i = 0; i < 9; ++i) {
        copy.displayAxisEnabled[i] = enabled[i];
        // Runs from -30 for X to 50 for W, so no two axes share an origin and a mixed-up field
        // shows.
        copy.displayAxisOrigin[i] = 10.0 * i - 30;
        // Steps of 5 degrees: axis 8 gets 40 degrees, stored as radians.
        copy.displayAxisOrientation[i] = kRadPi / 180 * (5 * i);
    }
    copy.displayAxisOrigin[4] = 12.4;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterfaceGeometry page(&dialog);

    // Opening the page selects no preset, whatever the copy holds; id 0 is an empty combo box.
    EXPECT_EQ(page.preset.getSelectedId(), 0);
    EXPECT_EQ(page.preset.getNumItems(), 4);
    EXPECT_EQ(page.preset.getItemText(3), "Foam Cutter");
    EXPECT_EQ(page.preset.captionLabel.getText(), "Select Preset:");
    EXPECT_EQ(page.rotateAndMirror.captionLabel.getText(), "Rotate & Mirror");
    // The degrees are computed from radians, so a small tolerance is allowed; the 360 below is the
    // field's limit and is compared exactly.
    EXPECT_NEAR(page.rotateAndMirror.Rotation(0).GetValue(), 90, 1e-9);
    EXPECT_EQ(page.rotateAndMirror.Rotation(1).GetValue(), 360);
    EXPECT_EQ(copy.displayCameraRotationY, 7); // kept until the field is edited
    EXPECT_NEAR(page.rotateAndMirror.Rotation(2).GetValue(), -180, 1e-9);
    EXPECT_EQ(page.rotateAndMirror.Rotation(2).captionLabel.getText(), "Z:");
    // The rotation field ends at 158 + 90 = 248, exactly where its mirror box begins.
    EXPECT_EQ(page.rotateAndMirror.Rotation(1).getBounds(), juce::Rectangle<int>(158, 0, 90, 22));
    EXPECT_EQ(page.rotateAndMirror.Mirror(1).getBounds(), juce::Rectangle<int>(248, 0, 25, 22));
    EXPECT_FALSE(page.rotateAndMirror.Mirror(0).GetOption(0)->getToggleState());
    EXPECT_TRUE(page.rotateAndMirror.Mirror(1).GetOption(0)->getToggleState());
    EXPECT_TRUE(page.rotateAndMirror.Mirror(2).GetOption(0)->getToggleState());
    EXPECT_TRUE(page.axisSystem.GetOption(0)->getToggleState());
    EXPECT_EQ(page.axisSystem.GetOption(0)->getButtonText(), "Link");
    for (int g = 0; g < 3; ++g) {
        auto& group = page.groups[g];
        // The end index is exclusive: group 1 takes characters 3 to 5, "ABC".
        EXPECT_EQ(group.heading.getText(), juce::String("XYZABCUVW").substring(3 * g, 3 * g + 3));
        EXPECT_EQ(group.origin.captionLabel.getText(), "Origin:");
        EXPECT_EQ(group.orientation.Third().captionLabel.getText(), "Z:");
        for (int k = 0; k < 3; ++k) {
            // Group and position give the axis index: group 1, position 1 is B, index 4.
            const int i = 3 * g + k;
            EXPECT_EQ(group.axes.GetOption(k)->getToggleState(), enabled[i] != 0) << i;
            EXPECT_EQ(group.axes.GetOption(k)->getButtonText(), juce::String("XYZABCUVW").substring(i, i + 1));
            EXPECT_NEAR(group.orientation.Field(k).GetValue(), 5 * i, 1e-9) << i;
            // Axis 4 was given 12.4, which the field cannot show as it stands; it is checked after
            // the loop.
            if (i != 4) {
                EXPECT_EQ(group.origin.Field(k).GetValue(), 10.0 * i - 30) << i;
            }
        }
    }
    EXPECT_EQ(page.groups[1].origin.Second().GetValue(), 12); // the field snaps to whole numbers
    EXPECT_EQ(copy.displayAxisOrigin[4], 12.4);               // the copy keeps it
}

// Every field of the page, typed, in inch display: nothing converts, the
// rotary groups' fields included; angles go in as degrees and are stored as
// radians.
TEST_F(GeometryPage, EveryFieldStoresWhatIsTyped)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterfaceGeometry page(&dialog);
    // Pointers to the three separate fields let one loop cover them, reading the copy anew after
    // each edit.
    double* rotations[3] = {&copy.displayCameraRotationX, &copy.displayCameraRotationY, &copy.displayCameraRotationZ};
    for (int axis = 0; axis < 3; ++axis) {
        Type(page.rotateAndMirror.Rotation(axis), "45");
        EXPECT_DOUBLE_EQ(*rotations[axis], kRadPi / 4) << axis;
        // 999 is held to the limit of 360 degrees, stored as 2 pi.
        Type(page.rotateAndMirror.Rotation(axis), "999");
        EXPECT_DOUBLE_EQ(*rotations[axis], 2 * kRadPi) << axis;
        // Text that is not a number changes nothing, so the 2 pi from the previous entry stays.
        Type(page.rotateAndMirror.Rotation(axis), "nope");
        EXPECT_DOUBLE_EQ(*rotations[axis], 2 * kRadPi) << axis;
    }
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 3; ++k) {
            const int i = 3 * g + k;
            // Gives 25 for X up to 225 for W, a different value for each axis, so a field wired to
            // the wrong key is noticed.
            Type(page.groups[g].origin.Field(k), juce::String(25 * (i + 1)));
            EXPECT_EQ(copy.displayAxisOrigin[i], 25 * (i + 1)) << i;
            // Held to the lower limit of -1000000.
            Type(page.groups[g].origin.Field(k), "-2000000");
            EXPECT_EQ(copy.displayAxisOrigin[i], -1000000) << i;
            Type(page.groups[g].orientation.Field(k), "90");
            EXPECT_DOUBLE_EQ(copy.displayAxisOrientation[i], kRadPi / 2) << i;
            // Held to -360 degrees, stored as -2 pi.
            Type(page.groups[g].orientation.Field(k), "-720");
            EXPECT_DOUBLE_EQ(copy.displayAxisOrientation[i], -2 * kRadPi) << i;
        }
}

TEST_F(GeometryPage, TogglesStoreTheirKeys)
{
    KORV_REQUIRE_DISPLAY();
    copy.displayCameraScaleY = -0.5;
    copy.displayAxisLink = 0;
    for (int i = 0; i < 9; ++i)
        copy.displayAxisEnabled[i] = 0;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterfaceGeometry page(&dialog);
    // triggerClick only posts the click, so the messages are drained before the copy is checked.
    auto click = [](juce::Button* button) {
        button->triggerClick();
        korvtest::gui::DrainMessages();
    };
    click(page.rotateAndMirror.Mirror(1).GetOption(0));
    // The axis began mirrored at -0.5. Unticking stores 1 and ticking again stores -1, so the
    // earlier size of the scale is not kept.
    EXPECT_EQ(copy.displayCameraScaleY, 1);
    click(page.rotateAndMirror.Mirror(1).GetOption(0));
    EXPECT_EQ(copy.displayCameraScaleY, -1);
    click(page.rotateAndMirror.Mirror(0).GetOption(0));
    EXPECT_EQ(copy.displayCameraScaleX, -1);
    click(page.axisSystem.GetOption(0));
    EXPECT_EQ(copy.displayAxisLink, 1);
    click(page.axisSystem.GetOption(0));
    EXPECT_EQ(copy.displayAxisLink, 0);
    for (int g = 0; g < 3; ++g)
        for (int k = 0; k < 3; ++k) {
            click(page.groups[g].axes.GetOption(k));
            // Axes are switched on one after another. After the click on group 1, position 0, keys
            // 0 to 3 must be 1 and the rest still 0, which shows that each toggle writes only its
            // own key.
            for (int j = 0; j < 9; ++j)
                EXPECT_EQ(copy.displayAxisEnabled[j], j <= 3 * g + k ? 1 : 0) << g << k << j;
        }
}

TEST_F(GeometryPage, TheLathePresetRewritesEveryRow)
{
    KORV_REQUIRE_DISPLAY();
    // These starting values all differ from what the preset sets, so a row or key it leaves out is
    // caught.
    copy.displayCameraScaleX = -1;
    copy.displayAxisLink = 1;
    for (int i = 0; i < 9; ++i) {
        copy.displayAxisEnabled[i] = 1;
        copy.displayAxisOrigin[i] = 5;
    }
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_02UserInterfaceGeometry page(&dialog);
    // The ids count from 1 while getItemText counts from 0: id 3 is the third item, and "Foam
    // Cutter", item 3, has id 4.
    page.preset.setSelectedId(3, juce::sendNotificationSync);
    EXPECT_EQ(page.preset.getSelectedId(), 3);
    EXPECT_NEAR(page.rotateAndMirror.Rotation(0).GetValue(), 90, 1e-9);
    EXPECT_NEAR(page.rotateAndMirror.Rotation(1).GetValue(), 180, 1e-9);
    EXPECT_NEAR(page.rotateAndMirror.Rotation(2).GetValue(), 90, 1e-9);
    for (int axis = 0; axis < 3; ++axis)
        EXPECT_FALSE(page.rotateAndMirror.Mirror(axis).GetOption(0)->getToggleState());
    EXPECT_FALSE(page.axisSystem.GetOption(0)->getToggleState());
    // Only X and Z are switched on.
    const bool ticked[9] = {true, false, true, false, false, false, false, false, false};
    for (int i = 0; i < 9; ++i) {
        // i / 3 picks the group and i % 3 the place in it: i = 5 is C, the third axis of group 1.
        EXPECT_EQ(page.groups[i / 3].axes.GetOption(i % 3)->getToggleState(), ticked[i]) << i;
        EXPECT_EQ(page.groups[i / 3].origin.Field(i % 3).GetValue(), 0) << i;
        EXPECT_EQ(copy.displayAxisOrigin[i], 0) << i;
    }
    // The preset turns Y by 90 degrees; the same value is checked in radians as
    // displayAxisOrientation[1] below.
    EXPECT_NEAR(page.groups[0].orientation.Second().GetValue(), 90, 1e-9);
    EXPECT_DOUBLE_EQ(copy.displayCameraRotationX, kRadPi / 2);
    EXPECT_DOUBLE_EQ(copy.displayCameraRotationY, kRadPi);
    EXPECT_DOUBLE_EQ(copy.displayCameraRotationZ, kRadPi / 2);
    EXPECT_EQ(copy.displayCameraScaleX, 1);
    EXPECT_EQ(copy.displayCameraScaleY, 1);
    EXPECT_EQ(copy.displayCameraScaleZ, 1);
    EXPECT_DOUBLE_EQ(copy.displayAxisOrientation[1], kRadPi / 2);
    EXPECT_EQ(copy.displayAxisLink, 0);

    // An origin or orientation edit keeps the preset shown; a rotation or a
    // mirror edit empties the box.
    Type(page.groups[0].origin.First(), "10");
    Type(page.groups[2].orientation.Third(), "10");
    EXPECT_EQ(page.preset.getSelectedId(), 3);
    Type(page.rotateAndMirror.Rotation(0), "10");
    EXPECT_EQ(page.preset.getSelectedId(), 0);
    page.preset.setSelectedId(4, juce::sendNotificationSync); // Foam Cutter
    // Index 2 is Z and index 8 is W: the preset sets them 300 to either side of zero.
    EXPECT_EQ(copy.displayAxisOrigin[2], 300);
    EXPECT_EQ(copy.displayAxisOrigin[8], -300);
    EXPECT_DOUBLE_EQ(copy.displayAxisOrientation[7], kRadPi);
    EXPECT_EQ(page.groups[2].orientation.Second().GetValue(), 180);
    EXPECT_TRUE(page.axisSystem.GetOption(0)->getToggleState());
    // Mirroring Z by hand departs from the preset, so the box must become empty again.
    page.rotateAndMirror.Mirror(2).GetOption(0)->triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(page.preset.getSelectedId(), 0);
    EXPECT_EQ(copy.displayCameraScaleZ, -1);
}

// ---- Colors

namespace geometry_colors_page_test {

// Reads what the page displays, in the order background, work, machine, motors, G-code.
// TableColours and CustomKeys use the same order, which is what makes the three results
// comparable.
ColorsPageRules::Swatches SwatchesShown(Form_Settings_UserInterfaceColors& page)
{
    ColorsPageRules::Swatches shown{};
    for (int k = 0; k < 5; ++k)
        shown[static_cast<size_t>(k)] = page.custom[k].GetColour().getARGB();
    return shown;
}

// Takes one column of the five palettes: 0 is Dark, 1 Medium, 2 Light and 3 Custom. The palettes
// are read at the time of the call.
ColorsPageRules::Swatches TableColours(int set)
{
    return {paletteBackground.colours[set], paletteWork.colours[set], paletteMachine.colours[set],
            paletteMotors.colours[set], paletteGCode.colours[set]};
}

// The casts keep all 32 bits; an opaque colour such as 0xFF010203 is negative in its signed field.
ColorsPageRules::Swatches CustomKeys(const SettingsData& copy)
{
    return {static_cast<uint32_t>(copy.displayColorCustom), static_cast<uint32_t>(copy.displayColorCustomWork),
            static_cast<uint32_t>(copy.displayColorCustomMachine), static_cast<uint32_t>(copy.displayColorCustomMotors),
            static_cast<uint32_t>(copy.displayColorCustomGCode)};
}

// Five different opaque colours, so swatches that are swapped or left stale differ from what is
// expected.
void SetKeys(SettingsData& copy)
{
    copy.displayColorCustom = static_cast<int32_t>(0xFF010203u);
    copy.displayColorCustomWork = static_cast<int32_t>(0xFF040506u);
    copy.displayColorCustomMachine = static_cast<int32_t>(0xFF070809u);
    copy.displayColorCustomMotors = static_cast<int32_t>(0xFF0A0B0Cu);
    copy.displayColorCustomGCode = static_cast<int32_t>(0xFF0D0E0Fu);
}

// The five pickers must be all enabled or all disabled, and a mixture fails the test here. The
// result is true only when all are enabled.
bool PickersEnabled(Form_Settings_UserInterfaceColors& page)
{
    bool all = true, none = true;
    for (auto& picker : page.custom) {
        all = all && picker.isEnabled();
        none = none && !picker.isEnabled();
    }
    EXPECT_TRUE(all || none);
    return all;
}

} // namespace geometry_colors_page_test

TEST_F(ColorsPage, WithMediumThePickersShowTheMediumColoursDisabled)
{
    KORV_REQUIRE_DISPLAY();
    copy.displayColorSet = 1;
    SetKeys(copy);
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_UserInterfaceColors page(&dialog);
    // The ids are one above the stored set, because 0 would mean no selection: set 1 is id 2.
    EXPECT_EQ(page.colourSet.getSelectedId(), 2);
    EXPECT_EQ(page.colourSet.getText(), "Medium");
    // The copy's own custom colours are different, so this shows that the pickers take the set's
    // colours from the palettes.
    EXPECT_EQ(SwatchesShown(page), TableColours(1));
    EXPECT_FALSE(PickersEnabled(page));
    EXPECT_EQ(page.custom[3].captionLabel.getText(), "Custom Motors:");
    EXPECT_EQ(page.reset.GetButton().getButtonText(), "Reset");
    EXPECT_EQ(page.reset.width, 180);
    EXPECT_EQ(page.reset.height, 25);
    EXPECT_EQ(page.reset.captionLabel.getText(), "");
}

TEST_F(ColorsPage, ChoosingSetsRefreshesAndEnablesTheSwatches)
{
    KORV_REQUIRE_DISPLAY();
    copy.displayColorSet = 1;
    SetKeys(copy);
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_UserInterfaceColors page(&dialog);

    page.colourSet.setSelectedId(4, juce::sendNotificationSync); // Custom
    EXPECT_EQ(copy.displayColorSet, 3);
    EXPECT_TRUE(PickersEnabled(page));
    // With Custom chosen, the swatches come from the copy's keys, not from the palette column.
    EXPECT_EQ(SwatchesShown(page), CustomKeys(copy));

    // A colour picked for Custom Work through the picker's own selector.
    page.custom[1].GetStarButton().triggerClick();
    korvtest::gui::DrainMessages();
    // The selector exists only after the click has been delivered; the ASSERT stops the test
    // before a null pointer is used.
    juce::ColourSelector* selector = page.custom[1].GetOpenSelector();
    ASSERT_NE(selector, nullptr);
    selector->setCurrentColour(juce::Colour(0xFF336699u), juce::sendNotificationSync);
    korvtest::gui::DrainMessages();
    // The selector holds the colour in HSB: what it reports is its own reading.
    EXPECT_EQ(static_cast<uint32_t>(copy.displayColorCustomWork), selector->getCurrentColour().getARGB());
    // The line above compares with the selector's own value, so this one makes sure that the key
    // really changed.
    EXPECT_NE(static_cast<uint32_t>(copy.displayColorCustomWork), 0xFF040506u);
    // Closes the open selector, and the drain lets that finish before the page is used again.
    juce::ModalComponentManager::getInstance()->cancelAllModalComponents();
    korvtest::gui::DrainMessages();

    // Remembered so that the checks below can show that neither another set nor a stray edit
    // alters the custom keys.
    const ColorsPageRules::Swatches keys = CustomKeys(copy);
    page.colourSet.setSelectedId(3, juce::sendNotificationSync); // Light
    EXPECT_EQ(copy.displayColorSet, 2);
    EXPECT_FALSE(PickersEnabled(page));
    EXPECT_EQ(SwatchesShown(page), TableColours(2));
    EXPECT_EQ(CustomKeys(copy), keys); // kept
    // A picked colour is not stored while the set is not Custom.
    page.myValueChanged(&page.custom[1], static_cast<int>(0xFF000000u));
    EXPECT_EQ(CustomKeys(copy), keys);
}

TEST_F(ColorsPage, ResetWithDarkStoresTheDarkColours)
{
    KORV_REQUIRE_DISPLAY();
    copy.displayColorSet = 0;
    SetKeys(copy);
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_UserInterfaceColors page(&dialog);
    page.reset.GetButton().triggerClick();
    korvtest::gui::DrainMessages();
    // Reset writes the colours of the current set, here column 0, into the custom keys. They
    // become visible in the swatches as Custom colours once that set is chosen.
    EXPECT_EQ(CustomKeys(copy), TableColours(0));
    page.colourSet.setSelectedId(4, juce::sendNotificationSync);
    EXPECT_EQ(SwatchesShown(page), TableColours(0));
}

TEST_F(ColorsPage, ResetWithCustomRefreshesTheSwatchesItChanged)
{
    KORV_REQUIRE_DISPLAY();
    copy.displayColorSet = 3;
    SetKeys(copy); // edited in this dialog: not what the Custom set was last applied with
    // If the keys already matched the palettes, Reset would have nothing to change and the test
    // would prove nothing.
    ASSERT_NE(CustomKeys(copy), TableColours(3));
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_UserInterfaceColors page(&dialog);
    EXPECT_EQ(SwatchesShown(page), CustomKeys(copy)); // a revisited page shows the copy's edits
    EXPECT_TRUE(PickersEnabled(page));
    page.reset.GetButton().triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(CustomKeys(copy), TableColours(3));
    // While Custom is chosen the swatches show the keys, so Reset has to redraw them as well as
    // write the keys.
    EXPECT_EQ(SwatchesShown(page), TableColours(3));
}

TEST_F(ColorsPage, EveryColourRowShowsAndStoresItsKey)
{
    KORV_REQUIRE_DISPLAY();
    // The set is Light, not Custom. The rows checked below must store their colours all the same,
    // unlike the five custom swatches.
    copy.displayColorSet = 2;
    const auto& rows = ColorsPageRules::Rows();
    // Each colour row gets its own index as its colour, so row 25 holds 0xFF000019. colourKey is a
    // pointer to a member and selects the field of the copy that belongs to the row.
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i].kind == ColorsPageRules::PageRow::Kind::Colour)
            copy.*rows[i].colourKey = static_cast<int32_t>(0xFF000000u + static_cast<uint32_t>(i));
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_UserInterfaceColors page(&dialog);
    int colourRows = 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        MyColorPicker* picker = page.PickerOfRow(static_cast<int>(i));
        // Rows of another kind have no picker and no colour key to check.
        if (rows[i].kind != ColorsPageRules::PageRow::Kind::Colour) {
            EXPECT_EQ(picker, nullptr) << i;
            continue;
        }
        ++colourRows;
        ASSERT_NE(picker, nullptr) << i;
        EXPECT_EQ(picker->captionLabel.getText(), juce::String(rows[i].caption) + ":");
        EXPECT_EQ(picker->GetColour().getARGB(), 0xFF000000u + static_cast<uint32_t>(i)) << rows[i].caption;
        // Again different for each row, and with an alpha of 0x80, so storing must also keep the
        // transparency.
        const uint32_t picked = 0x80A0B000u + static_cast<uint32_t>(i);
        page.myValueChanged(picker, static_cast<int>(picked));
        EXPECT_EQ(static_cast<uint32_t>(copy.*rows[i].colourKey), picked) << rows[i].caption;
    }
    // The loop would pass just as well with rows missing from the table, so the count is checked
    // on its own.
    EXPECT_EQ(colourRows, 38);
    // Hover and Completed go to their own keys.
    page.myValueChanged(page.PickerOfRow(25), static_cast<int>(0xFF111111u));
    // 25 and 26 are positions in the rows table; a row inserted before them moves both.
    page.myValueChanged(page.PickerOfRow(26), static_cast<int>(0xFF222222u));
    EXPECT_EQ(static_cast<uint32_t>(copy.color3DToolpathHover), 0xFF111111u);
    EXPECT_EQ(static_cast<uint32_t>(copy.color3DToolpathCompleted), 0xFF222222u);
}

TEST_F(ColorsPage, AlphaAndThicknessFields)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = 1;
    copy.color3DAlpha = 0.3;
    copy.color3DThickness = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_UserInterfaceColors page(&dialog);
    EXPECT_DOUBLE_EQ(page.alpha.GetValue(), 0.3);
    EXPECT_EQ(page.thickness.GetValue(), 1);
    EXPECT_EQ(page.alpha.captionLabel.getText(), "Alpha:");
    // The members are references, so each case edits the real field and reads the copy afterwards.
    // The order matters: "abc" is expected to leave the 1 stored by the "3" before it.
    const struct {
        MySlider& field;
        const char* typed;
        const double& key;
        double stored;
    } cases[] = {
        {page.alpha, "0.74", copy.color3DAlpha, 0.7},
        {page.alpha, "3", copy.color3DAlpha, 1},
        {page.alpha, "abc", copy.color3DAlpha, 1},
        {page.thickness, "2.6", copy.color3DThickness, 3},
        {page.thickness, "0", copy.color3DThickness, 1},
        {page.thickness, "9", copy.color3DThickness, 5},
    };
    for (const auto& c : cases) {
        // Alpha is rounded to one decimal, 0.74 to 0.7, and has an upper limit of 1. Thickness is
        // rounded to a whole number, 2.6 to 3, and held between 1 and 5.
        Type(c.field, c.typed);
        EXPECT_NEAR(c.key, c.stored, 1e-12) << c.typed;
    }
}
