/*
 * Holds the palette tables and fills in their custom set. Sets 0 to 2 keep the values written
 * here, while set 3 is overwritten in place by UpdateColorPalette and SetCustomAccentColours,
 * which the hook installed by InstallColourPaletteHook runs with the colours from the settings.
 * Readers go through Get or Active, so a change of displayColorSet or of set 3 shows at the next
 * read. The tables are plain globals without a lock.
 */
#include "kit/look/rules/ColorTables.h"

#include "kit/look/rules/ColourMaths.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <algorithm>

// Set 3 starts as a copy of set 1 until the settings load computes it.
ColorTable paletteBackground = {{0xFF343434, 0xFF535353, 0xFFE6E6E6, 0xFF535353}};
ColorTable paletteBorder = {{0xFF141414, 0xFF282828, 0x00000000, 0xFF282828}};
ColorTable paletteTitle = {{0xFF343434, 0xFF535353, 0xFFE6E6E6, 0xFF535353}};
ColorTable paletteTab = {{0xFF343434, 0xFF535353, 0xFFE6E6E6, 0xFF535353}};
ColorTable paletteToolbarStart = {{0xFF343434, 0xFF535353, 0xFFE6E6E6, 0xFF535353}};
ColorTable paletteToolbarEnd = {{0xFF484848, 0xFF646464, 0xFFCECECE, 0xFF646464}};
ColorTable paletteToolbarBorder = {{0xFF141414, 0xFF383838, 0xFFBABABA, 0xFF383838}};
ColorTable paletteToolbarLine = {{0xFF454545, 0xFF6A6A6A, 0xFFEAEAEA, 0xFF6A6A6A}};
ColorTable palettePanel = {{0xFF343434, 0xFF535353, 0xFFE6E6E6, 0xFF535353}};
ColorTable palettePanelShade = {{0xFF484848, 0xFF646464, 0xFFCECECE, 0xFF646464}};
ColorTable paletteShadow = {{0xFF141414, 0xFF383838, 0xFFAAAAAA, 0xFF383838}};
ColorTable paletteLight = {{0xFF454545, 0xFF6A6A6A, 0xFFEAEAEA, 0xFF6A6A6A}};
// CustomTextColour in ColourMaths.cpp repeats the texts of sets 0 and 2 as literals, so a change
// to either has to be made in both places.
ColorTable paletteText = {{0xFFC8C8C8, 0xFFF5F5F5, 0xFF343434, 0xFFF5F5F5}};
ColorTable paletteWork = {{0xFFFFA500, 0xFFFFA500, 0xFFA0522D, 0xFFFFA500}};
ColorTable paletteMachine = {{0xFF39FF14, 0xFF39FF14, 0xFF006400, 0xFF39FF14}};
ColorTable paletteMotors = {{0xFFE84F4F, 0xFFE84F4F, 0xFFE84F4F, 0xFFE84F4F}};
ColorTable paletteGCode = {{0xFF3090BB, 0xFF3090BB, 0xFF3090BB, 0xFF3090BB}};

// Points at the live tables, so changes to set 3 are visible through it. A new table needs an
// entry here and a higher kColorTableCount; a count raised alone would leave a null name and table
// at the end.
const ColorTableEntry theColorTables[kColorTableCount] = {
    {"paletteBackground", &paletteBackground},
    {"paletteBorder", &paletteBorder},
    {"paletteTitle", &paletteTitle},
    {"paletteTab", &paletteTab},
    {"paletteToolbarStart", &paletteToolbarStart},
    {"paletteToolbarEnd", &paletteToolbarEnd},
    {"paletteToolbarBorder", &paletteToolbarBorder},
    {"paletteToolbarLine", &paletteToolbarLine},
    {"palettePanel", &palettePanel},
    {"palettePanelShade", &palettePanelShade},
    {"paletteShadow", &paletteShadow},
    {"paletteLight", &paletteLight},
    {"paletteText", &paletteText},
    {"paletteWork", &paletteWork},
    {"paletteMachine", &paletteMachine},
    {"paletteMotors", &paletteMotors},
    {"paletteGCode", &paletteGCode},
};

uint32_t ColorTable::Get(int set) const
{
    // The clamp keeps the index inside the array: -1 reads set 0 and 9 reads set 3.
    return colours[std::clamp(set, 0, kColourSetCount - 1)];
}

uint32_t ColorTable::Active() const
{
    return Get(ActiveColourSet());
}

int ActiveColourSet()
{
    return std::clamp(static_cast<int>(theSettings.displayColorSet), 0, kColourSetCount - 1);
}

void UpdateColorPalette(uint32_t base)
{
    using namespace ColourMaths;
    // For the base 0xFF535353 (channels 83) the darker shades are 43 and 55 and the lighter ones
    // 101 and 105, each truncated. The darker19 shade is the border, darker15 the shadow lines.
    const uint32_t darker19 = Darker(base, kInverse1_9);
    const uint32_t darker15 = Darker(base, kInverse1_5);
    const uint32_t lighter112 = Lighter(base, kInverse1_12);
    const uint32_t lighter115 = Lighter(base, kInverse1_15);

    const int c = kCustomColourSet;
    paletteBackground.colours[c] = base;
    paletteBorder.colours[c] = darker19;
    paletteTitle.colours[c] = base;
    paletteTab.colours[c] = base;
    paletteToolbarStart.colours[c] = base;
    paletteToolbarEnd.colours[c] = lighter112;
    paletteToolbarBorder.colours[c] = darker15;
    paletteToolbarLine.colours[c] = lighter115;
    palettePanel.colours[c] = base;
    palettePanelShade.colours[c] = lighter112;
    paletteShadow.colours[c] = darker15;
    paletteLight.colours[c] = lighter115;
    // One of two opaque constants, so unlike the shades above it does not take over the base's
    // alpha.
    paletteText.colours[c] = CustomTextColour(base);
}

void SetCustomAccentColours(uint32_t work, uint32_t machine, uint32_t motors, uint32_t gcode)
{
    paletteWork.colours[kCustomColourSet] = work;
    paletteMachine.colours[kCustomColourSet] = machine;
    paletteMotors.colours[kCustomColourSet] = motors;
    paletteGCode.colours[kCustomColourSet] = gcode;
}

namespace {

void ApplyCustomColours(const CustomColours& colours)
{
    // The two calls write different tables, so their order does not matter; together they cover
    // set 3 of all 17.
    UpdateColorPalette(static_cast<uint32_t>(colours.base));
    SetCustomAccentColours(static_cast<uint32_t>(colours.work), static_cast<uint32_t>(colours.machine),
                           static_cast<uint32_t>(colours.motors), static_cast<uint32_t>(colours.gcode));
}

} // namespace

// Has to run before the settings load whose colours are wanted, because a load that finished
// earlier did not go through ApplyCustomColours.
void InstallColourPaletteHook()
{
    SetCustomColoursHook(&ApplyCustomColours);
}
