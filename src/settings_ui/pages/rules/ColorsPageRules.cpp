/*
 * Describes the colours page as tables and applies its edits to the settings copy. CustomColours
 * ties the five custom keys to their colour tables, and its order is the index shared by the
 * swatches, StoreCustom and the Custom rows. The chosen set decides where SwatchesOf reads: the
 * copy's own keys for the Custom set, the tables otherwise. ChooseSet changes the set, StoreCustom
 * writes one key, and Reset writes all five and returns the colours for display.
 */
#include "settings_ui/pages/rules/ColorsPageRules.h"

namespace ColorsPageRules {

using UserInterfacePageRules::Conversion;
using UserInterfacePageRules::NumericRow;

namespace {

constexpr UserInterfacePageRules::FieldRange kNone{0, 0, 0, 0, 0, 0};

PageRow Colour(const char* caption, int32_t SettingsData::*key)
{
    // The index stays 0 because a Colour row is found through its key, not through CustomColours.
    return {PageRow::Kind::Colour, caption, key, 0};
}

Swatches TableEntries(int set)
{
    Swatches swatches{};
    for (size_t k = 0; k < swatches.size(); ++k)
        swatches[k] = CustomColours()[k].table->Get(set);
    return swatches;
}

} // namespace

const std::array<CustomColour, kCustomKeys>& CustomColours()
{
    using S = SettingsData;
    // Reordering these entries means changing the index of the Custom rows in Rows as well, or a
    // caption would sit beside another key's colour.
    static const std::array<CustomColour, kCustomKeys> colours = {{
        {"Custom Color", &S::displayColorCustom, &paletteBackground},
        {"Custom Work", &S::displayColorCustomWork, &paletteWork},
        {"Custom Machine", &S::displayColorCustomMachine, &paletteMachine},
        {"Custom Motors", &S::displayColorCustomMotors, &paletteMotors},
        {"Custom GCode", &S::displayColorCustomGCode, &paletteGCode},
    }};
    return colours;
}

const std::array<SetItem, 4>& SetItems()
{
    static const std::array<SetItem, 4> items = {{
        {"Set/User Interface:Colors/Dark", 1},
        {"Set/User Interface:Colors/Medium", 2},
        {"Set/User Interface:Colors/Light", 3},
        {"Set/User Interface:Colors/Custom", 4},
    }};
    return items;
}

int SelectedSetId(const SettingsData& copy)
{
    // Item ids start at 1, so set 1 gives id 2; a value outside the sets gives 0, which no item
    // uses.
    return IsColourSet(copy.displayColorSet) ? copy.displayColorSet + 1 : 0;
}

bool IsColourSet(int set)
{
    return set >= 0 && set < kColourSetCount;
}

bool OpeningSwatches(const SettingsData& copy, Swatches& out)
{
    // Returns before touching out, so the caller's swatches keep what they held.
    if (!IsColourSet(copy.displayColorSet))
        return false;
    out = SwatchesOf(copy);
    return true;
}

Swatches SwatchesOf(const SettingsData& copy)
{
    if (copy.displayColorSet != kCustomColourSet)
        return TableEntries(copy.displayColorSet);
    Swatches swatches{};
    // The cast keeps the bits: opaque black 0xFF000000 is held in the signed key as -16777216 and
    // comes back unchanged.
    for (size_t k = 0; k < swatches.size(); ++k)
        swatches[k] = static_cast<uint32_t>(copy.*(CustomColours()[k].key));
    return swatches;
}

bool CustomPickersEnabled(const SettingsData& copy)
{
    return copy.displayColorSet == kCustomColourSet;
}

bool ChooseSet(SettingsData& copy, int id)
{
    // Checked before the write, so id 0 or 5 leaves the set as it was; id 4 stores 3.
    if (id < 1 || id > kColourSetCount)
        return false;
    copy.displayColorSet = id - 1;
    return true;
}

bool StoreCustom(SettingsData& copy, int k, uint32_t argb)
{
    // The index is tested before it reaches the array. The set is tested too, since with another
    // set the swatches show table entries and not the keys.
    if (k < 0 || k >= kCustomKeys || !CustomPickersEnabled(copy))
        return false;
    copy.*(CustomColours()[static_cast<size_t>(k)].key) = static_cast<int32_t>(argb);
    return true;
}

Swatches Reset(SettingsData& copy)
{
    // Reads the tables even for the Custom set, unlike SwatchesOf, so colours edited in the copy
    // give way to the tables' entries. With another set chosen, the custom keys become a copy of
    // that set's colours, and the set itself stays chosen.
    const Swatches shown = TableEntries(copy.displayColorSet);
    for (size_t k = 0; k < shown.size(); ++k)
        copy.*(CustomColours()[k].key) = static_cast<int32_t>(shown[k]);
    return shown;
}

const NumericRow& AlphaRow()
{
    static const NumericRow row{"Alpha", Conversion::Real, nullptr, &SettingsData::color3DAlpha,
                                {0, 1, 0.1, 0.1, 1, 0.3}, kNone, ""};
    return row;
}

const NumericRow& ThicknessRow()
{
    static const NumericRow row{"Thickness", Conversion::Real, nullptr, &SettingsData::color3DThickness,
                                {1, 5, 1, 1, 5, 1}, kNone, ""};
    return row;
}

const std::vector<PageRow>& Rows()
{
    using S = SettingsData;
    using K = PageRow::Kind;
    const PageRow separator{K::Separator, "", nullptr, 0};
    // Built on the first call and kept in page order. Only Colour rows carry a key and only Custom
    // rows use the index, so code that walks the rows must look at kind before following
    // colourKey, which is null in the others.
    static const std::vector<PageRow> rows = {
        {K::ColourSet, "Color set", nullptr, 0},
        {K::Custom, "Custom Color", nullptr, 0},
        {K::Custom, "Custom Work", nullptr, 1},
        {K::Custom, "Custom Machine", nullptr, 2},
        {K::Custom, "Custom Motors", nullptr, 3},
        {K::Custom, "Custom GCode", nullptr, 4},
        {K::ResetButton, "", nullptr, 0},
        separator,
        {K::Heading, "3D Colors", nullptr, 0},
        Colour("Background", &S::color3DBack),
        Colour("Axes", &S::color3DAxes),
        Colour("Grid", &S::color3DGrid),
        Colour("Limits", &S::color3DLimits),
        Colour("Extents", &S::color3DExtents),
        Colour("Extents Feed", &S::color3DExtentsFeed),
        Colour("Gauges", &S::color3DGauges),
        separator,
        {K::Alpha, "Alpha", nullptr, 0},
        {K::Thickness, "Thickness", nullptr, 0},
        Colour("Traverse", &S::color3DToolpathTraverse),
        Colour("Line", &S::color3DToolpathLine),
        Colour("Arc", &S::color3DToolpathArc),
        Colour("Sync", &S::color3DToolpathSync),
        Colour("Probe", &S::color3DToolpathProbe),
        Colour("Selected", &S::color3DToolpathSelected),
        Colour("Hover", &S::color3DToolpathHover),
        Colour("Completed", &S::color3DToolpathCompleted),
        Colour("History", &S::color3DToolpathHistory),
        separator,
        Colour("Position", &S::color3DPositionPos),
        Colour("Simulation", &S::color3DPositionSim),
        Colour("G28", &S::color3DPositionG28),
        Colour("G30", &S::color3DPositionG30),
        Colour("Wire", &S::color3DWire),
        Colour("Wire Skin", &S::color3DWireSkin),
        separator,
        {K::Heading, "G-Code Colors", nullptr, 0},
        Colour("Line No", &S::colorGCodeLineNo),
        Colour("G Word", &S::colorGCodeGWord),
        Colour("M Word", &S::colorGCodeMWord),
        Colour("Axis Word", &S::colorGCodeAxisWord),
        Colour("IJKR Word", &S::colorGCodeIJKRWord),
        Colour("N Word", &S::colorGCodeNWord),
        Colour("O Word", &S::colorGCodeOWord),
        Colour("S Word", &S::colorGCodeSWord),
        Colour("T Word", &S::colorGCodeTWord),
        Colour("F Word", &S::colorGCodeFWord),
        Colour("Numbers", &S::colorGCodeNumber),
        Colour("Param", &S::colorGCodeParam),
        Colour("Expression", &S::colorGCodeExpression),
        Colour("Comment", &S::colorGCodeComment),
        Colour("Script", &S::colorGCodeScript),
        Colour("Other", &S::colorGCodeOther),
    };
    return rows;
}

} // namespace ColorsPageRules
