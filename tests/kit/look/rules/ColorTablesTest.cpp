// The colour tables and the custom colour set.
#include "kit/look/rules/ColorTables.h"
#include "kit/look/rules/ColourMaths.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "settings/MySettings.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Puts the settings record and every table's custom set back afterwards.
class ColourTablesTest : public ::testing::Test {
protected:
    // The tables are globals that UpdateColorPalette overwrites in place, so their custom column
    // is copied here together with the settings. The fixed sets are not copied, because the tests
    // expect them to stay as they are.
    void SetUp() override
    {
        savedSettings = std::make_unique<SettingsData>(theSettings);
        for (int i = 0; i < kColorTableCount; ++i)
            savedCustom[i] = theColorTables[i].table->colours[kCustomColourSet];
    }
    // Runs after a failed test as well. The last test of this file compares the custom set with
    // set 1 and depends on these columns being put back.
    void TearDown() override
    {
        theSettings = *savedSettings;
        for (int i = 0; i < kColorTableCount; ++i)
            theColorTables[i].table->colours[kCustomColourSet] = savedCustom[i];
        // Without this, a later LoadSettings in the same process would still rebuild the custom
        // set.
        SetCustomColoursHook(nullptr);
    }

private:
    std::unique_ptr<SettingsData> savedSettings;
    uint32_t savedCustom[kColorTableCount] = {};
};

TEST_F(ColourTablesTest, DefaultCustomColourGivesItsShades)
{
    UpdateColorPalette(0xFF136C74);
    struct Case { const ColorTable& table; uint32_t expected; const char* name; };
    // Darker divides a channel by the factor and truncates: 108 / 1.9 = 56.8 gives 0x38. Lighter
    // divides the distance to 255 instead: 255 - (255 - 19) / 1.12 = 44.3 gives 0x2C. Rounding to
    // the nearest value would miss several of these numbers.
    const Case cases[] = {
        {paletteBackground, 0xFF136C74, "base"},        {paletteTitle, 0xFF136C74, "base"},
        {paletteTab, 0xFF136C74, "base"},               {paletteToolbarStart, 0xFF136C74, "base"},
        {palettePanel, 0xFF136C74, "base"},             {paletteBorder, 0xFF0A383D, "darker 1.9"},
        {paletteToolbarBorder, 0xFF0C484D, "darker 1.5"}, {paletteShadow, 0xFF0C484D, "darker 1.5"},
        {paletteToolbarEnd, 0xFF2C7B82, "lighter 1.12"}, {palettePanelShade, 0xFF2C7B82, "lighter 1.12"},
        {paletteToolbarLine, 0xFF317F86, "lighter 1.15"}, {paletteLight, 0xFF317F86, "lighter 1.15"},
        // 0.59 * 108 + 0.30 * 19 + 0.11 * 116 = 82.18: a dark base, light text.
        {paletteText, 0xFFC8C8C8, "text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.table.colours[kCustomColourSet], c.expected) << c.name;
    EXPECT_NEAR(ColourMaths::TextBrightness(0xFF136C74), 82.18, 1e-9);
}

TEST_F(ColourTablesTest, TextColourFollowsTheBaseBrightness)
{
    // White has brightness 255 and takes the dark text, black has 0 and takes the light one.
    UpdateColorPalette(0xFFFFFFFF);
    EXPECT_EQ(paletteText.colours[kCustomColourSet], 0xFF343434u);
    UpdateColorPalette(0xFF000000);
    EXPECT_EQ(paletteText.colours[kCustomColourSet], 0xFFC8C8C8u);
    // 128 exactly is not bright: only above it.
    EXPECT_EQ(ColourMaths::CustomTextColour(0xFF808080), 0xFFC8C8C8u);
    // The three weights add up to 1, so a grey's brightness is its channel value: 0x81 is 129,
    // just over the limit.
    EXPECT_EQ(ColourMaths::CustomTextColour(0xFF818181), 0xFF343434u);
}

TEST_F(ColourTablesTest, BaseAlphaIsKeptAndFixedSetsStay)
{
    // A copy, not a reference: the update changes the table in place, and a reference would
    // compare it with itself.
    const ColorTable borderBefore = paletteBorder;
    UpdateColorPalette(0x40136C74);
    EXPECT_EQ(paletteBorder.colours[kCustomColourSet], 0x400A383Du);
    EXPECT_EQ(paletteLight.colours[kCustomColourSet], 0x40317F86u);
    // The text colour is one of two fixed opaque colours.
    EXPECT_EQ(paletteText.colours[kCustomColourSet], 0xFFC8C8C8u);
    for (int set = 0; set < kCustomColourSet; ++set)
        EXPECT_EQ(paletteBorder.colours[set], borderBefore.colours[set]);
    EXPECT_EQ(paletteBorder.colours[2], 0x00000000u) << "the lightest set has no window border";
}

TEST_F(ColourTablesTest, ActiveSetIsTheSettingWithinRange)
{
    // Values outside 0 to 3 go to the nearest end, so -7 selects set 0 and 1000 the custom set.
    const struct { int setting; int active; } cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {-7, 0}, {4, 3}, {1000, 3}};
    for (const auto& c : cases) {
        theSettings.displayColorSet = c.setting;
        EXPECT_EQ(ActiveColourSet(), c.active) << c.setting;
        // Active() follows the setting at the time of the call, so a changed setting needs no
        // rebuilding of the tables.
        EXPECT_EQ(paletteText.Active(), paletteText.colours[c.active]) << c.setting;
    }
    // An index passed directly is clamped in the same way.
    EXPECT_EQ(paletteText.Get(-1), paletteText.colours[0]);
    EXPECT_EQ(paletteText.Get(99), paletteText.colours[3]);
}

TEST_F(ColourTablesTest, SettingsLoadRebuildsTheCustomSet)
{
    // The hook has to be in place before LoadSettings, which rebuilds the custom set through it.
    InstallColourPaletteHook();
    // Without a store every setting takes its default.
    MySettings* const store = theMySettings;
    // The global store is taken away for the load alone and put back before the checks.
    theMySettings = nullptr;
    LoadSettings();
    theMySettings = store;
    // The same border as for base 0xFF136C74, which is thus the default custom colour.
    EXPECT_EQ(paletteBorder.colours[kCustomColourSet], 0xFF0A383Du);
    // These four are not shades of the base; after a load without a store they hold defaults of
    // their own.
    EXPECT_EQ(paletteWork.colours[kCustomColourSet], 0xFFFFA500u);
    EXPECT_EQ(paletteMachine.colours[kCustomColourSet], 0xFF39FF14u);
    EXPECT_EQ(paletteMotors.colours[kCustomColourSet], 0xFFE84F4Fu);
    EXPECT_EQ(paletteGCode.colours[kCustomColourSet], 0xFF3090BBu);
    // The default setting selects set 1, although the load has also filled the custom set.
    EXPECT_EQ(ActiveColourSet(), 1);
}

TEST_F(ColourTablesTest, EveryBaseColourGivesShadesInOrder)
{
    // Shades never wrap around: darker is at most, lighter at least the base.
    for (uint32_t c = 0; c < 0x1000000u; c += 0x010307u) {
        // The step adds 1 to red, 3 to green and 7 to blue, with carries, which gives 254 bases
        // spread over the colour range.
        const uint32_t base = 0xFF000000u | c;
        UpdateColorPalette(base);
        for (auto channel : {ColourMaths::Red, ColourMaths::Green, ColourMaths::Blue}) {
            // Equality has to be allowed: a channel of 0 cannot get darker and one of 255 cannot
            // get lighter.
            EXPECT_LE(channel(paletteBorder.colours[3]), channel(paletteShadow.colours[3]));
            EXPECT_LE(channel(paletteShadow.colours[3]), channel(base));
            EXPECT_GE(channel(paletteToolbarEnd.colours[3]), channel(base));
            EXPECT_GE(channel(paletteLight.colours[3]), channel(paletteToolbarEnd.colours[3]));
        }
    }
}

TEST(ColorTables, SeventeenNamedTablesInOrder)
{
    EXPECT_STREQ(theColorTables[0].name, "paletteBackground");
    // The entry points at the global table itself, so writing through the list changes what the
    // look reads.
    EXPECT_EQ(theColorTables[0].table, &paletteBackground);
    EXPECT_STREQ(theColorTables[12].name, "paletteText");
    EXPECT_EQ(theColorTables[16].table, &paletteGCode);
    // Until the settings load computes it, the custom set is a copy of set 1.
    for (const ColorTableEntry& entry : theColorTables)
        EXPECT_EQ(entry.table->colours[3], entry.table->colours[1]) << entry.name;
}

} // namespace
