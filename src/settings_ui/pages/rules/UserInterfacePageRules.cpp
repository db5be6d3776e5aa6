/*
 * Describes a settings page as data and interprets that data against a settings copy. Static
 * tables hold the numeric rows, the choice rows and their order on the page; a row reaches its
 * setting through a pointer to member. Shown and OptionOn read through that pointer, Store and
 * Apply write through it, and the row's conversion or kind decides which pointer is followed, so
 * that one must be set. Rows points into the other two tables by position, so the three have to
 * change together.
 */
#include "settings_ui/pages/rules/UserInterfacePageRules.h"

#include "commands/table/CommandEntry.h"

#include <algorithm>
#include <cmath>

namespace UserInterfacePageRules {

namespace {

constexpr double kMillimetresPerInch = 25.4;
constexpr int32_t kMenuDialogSizeMax = 32;
// Fills inchRange in rows that are not lengths; RangeOf does not read it for them.
constexpr FieldRange kNone{0, 0, 0, 0, 0, 0};

NumericRow IntegerRow(const char* caption, int32_t SettingsData::*key, FieldRange range, const char* unit)
{
    return {caption, Conversion::Integer, key, nullptr, range, kNone, unit};
}

NumericRow RealRow(const char* caption, double SettingsData::*key, FieldRange range)
{
    return {caption, Conversion::Real, nullptr, key, range, kNone, ""};
}

// Every stored int fits a double exactly; the clamp keeps the rounding in range.
int32_t RoundedInt(double value)
{
    // Halves round away from zero, so 2.5 becomes 3. Store rejects non-finite values and clamps
    // before calling this.
    return static_cast<int32_t>(std::lround(value));
}

const ChoiceOption kHide{"Set/User Interface/Hide", nullptr, nullptr};
const ChoiceOption kShow{"Set/User Interface/Show", nullptr, nullptr};
const ChoiceOption kNative{"Set/User Interface/Native", nullptr, nullptr};
const ChoiceOption kUsesMCode{"Set/User Interface/Uses M-Code", nullptr, nullptr};
const ChoiceOption kEnable{"Enable", nullptr, nullptr};

ChoiceRow HideShowRow(const char* caption, bool colon, int32_t SettingsData::*key)
{
    // The option's position is the value stored, so Hide must stay first (0) and Show second (1).
    return {caption, colon, ChoiceKind::Exclusive, 110, 0, key, {kHide, kShow}};
}

} // namespace

double ClampShown(const FieldRange& range, double value)
{
    // NaN has to go first: comparisons with it are false, so std::clamp would hand it back
    // unchanged. An infinite value is not caught here and ends at a bound.
    if (std::isnan(value))
        value = range.defaultValue;
    if (std::isnan(value))
        value = range.min;
    // std::clamp requires a lower bound not above the upper one. For a range whose max is below
    // its min, such as 5 to 3, the upper bound becomes 5 and the result is min.
    return std::clamp(value, range.min, std::max(range.min, range.max));
}

bool InchUnits(const SettingsData& copy)
{
    return copy.units == 1;
}

const FieldRange& RangeOf(const NumericRow& row, const SettingsData& copy)
{
    // The reference points into the row, so it is valid only as long as the row is.
    return row.conversion == Conversion::Length && InchUnits(copy) ? row.inchRange : row.range;
}

juce::String UnitOf(const NumericRow& row, const SettingsData& copy)
{
    if (row.conversion == Conversion::Length)
        return InchUnits(copy) ? "in" : "mm";
    return row.unit;
}

double Shown(const NumericRow& row, const SettingsData& copy)
{
    double value = 0;
    switch (row.conversion) {
    case Conversion::Integer:
    case Conversion::MenuSize:
        value = copy.*row.intKey;
        break;
    case Conversion::Thousands:
        // A stored 2999 shows as 2, while the copy keeps 2999 until an edit is stored.
        value = copy.*row.intKey / 1000; // whole division, toward zero
        break;
    case Conversion::Real:
        value = copy.*row.realKey;
        break;
    case Conversion::Length:
        // The stored value stays in millimetres whatever the display units: 50.8 shows as 2 when
        // units is 1.
        value = InchUnits(copy) ? copy.*row.realKey / kMillimetresPerInch : copy.*row.realKey;
        break;
    }
    // The clamp comes after the conversion because RangeOf gives the limits in the shown unit. It
    // affects only the returned value, not the copy.
    return ClampShown(RangeOf(row, copy), value);
}

bool Store(const NumericRow& row, SettingsData& copy, double shown)
{
    // Infinity needs refusing here, since the clamp below would turn it into a bound and store it.
    if (!std::isfinite(shown))
        return false;
    // Limits are in the shown unit, so clamping precedes the conversion back to the stored one.
    const double value = ClampShown(RangeOf(row, copy), shown);
    switch (row.conversion) {
    case Conversion::Integer:
        copy.*row.intKey = RoundedInt(value);
        break;
    case Conversion::MenuSize:
        copy.*row.intKey = RoundedInt(value);
        // Derived from the value just stored, already clamped and rounded, so the two sizes stay
        // in step; this line has to follow the one above.
        copy.displayMenuDlgSize = MenuDialogSize(copy.*row.intKey);
        break;
    case Conversion::Thousands:
        // Rounding follows the multiplication, so 2.5 is stored as 2500. The range keeps the
        // product within an int32_t: the Line Limit maximum of 2000000 gives 2000000000, below
        // 2147483647. A larger maximum could overflow.
        copy.*row.intKey = RoundedInt(value * 1000);
        break;
    case Conversion::Real:
        copy.*row.realKey = value;
        break;
    case Conversion::Length:
        copy.*row.realKey = InchUnits(copy) ? value * kMillimetresPerInch : value;
        break;
    }
    return true;
}

int32_t MenuDialogSize(int32_t menuSize)
{
    // 24 gives 20, and from 36 upward the result stays 32. There is no lower limit here; the Menu
    // Size row's minimum of 16 gives 12.
    return std::min(menuSize - 4, kMenuDialogSizeMax);
}

juce::String OptionText(const ChoiceOption& option)
{
    // An empty first key ends it here, so a second key is not looked at.
    if (option.key == nullptr || *option.key == '\0')
        return {};
    juce::String text = TranslateWithDefault(option.key);
    if (option.secondKey != nullptr)
        text << "/" << TranslateWithDefault(option.secondKey);
    return text;
}

bool OptionOn(const ChoiceRow& row, const SettingsData& copy, int index)
{
    // Guards the indexing of options below. A Single row ignores the index beyond this test, as it
    // has one key.
    if (index < 0 || index >= static_cast<int>(row.options.size()))
        return false;
    switch (row.kind) {
    case ChoiceKind::Exclusive:
        // A stored value that matches no position, such as 7 in a row of two, shows every option
        // off.
        return copy.*row.key == index;
    case ChoiceKind::Independent:
        // Exactly 1 counts as on; another non-zero value shows as off.
        return copy.*(row.options[static_cast<size_t>(index)].key1) == 1;
    case ChoiceKind::Single:
        return copy.*row.key == 1;
    }
    return false;
}

bool Apply(const ChoiceRow& row, SettingsData& copy, int index, bool on)
{
    if (index < 0 || index >= static_cast<int>(row.options.size()))
        return false;
    switch (row.kind) {
    case ChoiceKind::Exclusive:
        // Only the option switched on writes the key. If an off report wrote too, the result would
        // depend on which report came last.
        if (!on)
            return false;
        copy.*row.key = index;
        return true;
    case ChoiceKind::Independent:
        copy.*(row.options[static_cast<size_t>(index)].key1) = on ? 1 : 0;
        return true;
    case ChoiceKind::Single:
        copy.*row.key = on ? 1 : 0;
        return true;
    }
    return false;
}

const std::vector<NumericRow>& NumericRows()
{
    using S = SettingsData;
    // Built on the first call and kept, so references to rows stay valid. Positions count from 0
    // and are what Rows uses: inserting a row in the middle shifts the later ones. The inch limits
    // of Display Resolution are the millimetre ones divided by 25.4 (100 becomes about 3.94), so a
    // change to one set must be made in the other.
    static const std::vector<NumericRow> rows = {
        {"Display Resolution", Conversion::Length, nullptr, &S::displayResolution, {0, 100, 0.01, 0.1, 2, 0.1},
         {0, 100 / kMillimetresPerInch, 0.001, 0.01, 0.2, 0.1 / kMillimetresPerInch}, ""},
        IntegerRow("Display Refresh", &S::displayRefresh, {50, 1000, 1, 10, 1000, 150}, "ms"),
        IntegerRow("Display 3D Refresh", &S::display3DRefresh, {50, 2500, 1, 10, 1000, 250}, "ms"),
        {"Line Limit", Conversion::Thousands, &S::displayLineLimit, nullptr, {0, 2000000, 1, 100, 10000, 2500},
         kNone, "x1000"},
        IntegerRow("Time Limit", &S::displayTimeLimit, {0, 3600, 1, 60, 3600, 60}, "s"),
        IntegerRow("Loop Limit", &S::displayLoopLimit, {0, 1000000, 1, 10, 1000, 100}, ""),
        {"Menu Size", Conversion::MenuSize, &S::displayMenuSize, nullptr, {16, 64, 1, 1, 64, 24}, kNone, "pt"},
        IntegerRow("Toolbar Size", &S::displayToolbarSize, {16, 250, 1, 1, 250, 42}, "pt"),
        IntegerRow("Position Size", &S::displayPositionSize, {36, 100, 1, 1, 100, 42}, "pt"),
        IntegerRow("Speed Size", &S::displaySpeedSize, {36, 100, 1, 1, 100, 42}, "pt"),
        IntegerRow("Spindle Size", &S::displaySpindleSize, {36, 100, 1, 1, 100, 42}, "pt"),
        IntegerRow("Jog Size", &S::displayJogSize, {36, 100, 1, 1, 100, 42}, "pt"),
        IntegerRow("G-Code Text Size", &S::displayGCodeTextSize, {15, 100, 1, 1, 100, 15}, "pt"),
        RealRow("Handle Size", &S::displayHandleSize, {1, 20, 1, 1, 20, 1}),
        RealRow("Run Time Correction", &S::displayRunTimeCorrection, {0, 20, 0.1, 0.1, 1.3, 1.3}),
    };
    return rows;
}

const std::vector<ChoiceRow>& ChoiceRows()
{
    using S = SettingsData;
    // In Exclusive rows the order of the options is the stored value, so Fixed in the Jog Panel
    // row is 2 and reordering would change what existing settings mean. Independent rows leave the
    // row's key null and give each option its own; Exclusive and Single rows do the reverse.
    static const std::vector<ChoiceRow> rows = {
        HideShowRow("Toolbar Buttons", true, &S::displayToolbarButtons),
        HideShowRow("Toolbar Hints", true, &S::displayToolbarHints),
        HideShowRow("Main State", false, &S::displayMainState),
        HideShowRow("Speed Panel", false, &S::displaySpeedPanel),
        HideShowRow("Spindle Panel", false, &S::displaySpindlePanel),
        {"Spindle RPM", true, ChoiceKind::Exclusive, 110, 0, &S::displaySpindleRPM,
         {{"Set/User Interface/As Set", nullptr, nullptr},
          {"Set/User Interface/From Index", nullptr, nullptr},
          {"Set/User Interface/From Encoder", nullptr, nullptr}}},
        {"Active", true, ChoiceKind::Independent, 110, 0, nullptr,
         {{"Set/User Interface/G-Codes", nullptr, &S::displayStateGCodes},
          {"Set/User Interface/M-Codes", nullptr, &S::displayStateMCodes},
          {"Set/User Interface/Other", nullptr, &S::displayStateOtherCodes}}},
        {"Jog Panel", true, ChoiceKind::Exclusive, 110, 0, &S::displayJogPanel,
         {kHide, kShow, {"Set/User Interface/Fixed", nullptr, nullptr}}},
        {"", false, ChoiceKind::Independent, 110, 0, nullptr,
         {{"Set/User Interface/XY Cross", nullptr, &S::displayJogCrossXY},
          {"Set/User Interface/UV Cross", nullptr, &S::displayJogCrossUV}}},
        HideShowRow("IO State", false, &S::displayIOState),
        {"Native File Dialogs", true, ChoiceKind::Single, 110, 0, &S::displayDialogNative, {kEnable}},
        {"Dialog Options", true, ChoiceKind::Exclusive, 110, 0, &S::displayDialogOptionApply,
         {{"OK", "Cancel", nullptr}, {"Apply", "Close", nullptr}}},
        {"", false, ChoiceKind::Exclusive, 110, 0, &S::displayDialogOptionModal,
         {{"Set/User Interface/Non Modal", nullptr, nullptr}, {"Set/User Interface/Modal", nullptr, nullptr}}},
        {"Spindle Command", true, ChoiceKind::Exclusive, 110, 0, &S::displaySpindleCmd, {kNative, kUsesMCode}},
        {"Coolant Command", true, ChoiceKind::Exclusive, 110, 0, &S::displayCoolantCmd, {kNative, kUsesMCode}},
        {"Command History", true, ChoiceKind::Single, 110, 0, &S::displayCommandHistory, {kEnable}},
        {"Auto Reload", true, ChoiceKind::Independent, 40, 200, nullptr,
         {{"", nullptr, &S::displayAutoReload1}, {"Enable", nullptr, &S::displayAutoReload2}}},
    };
    return rows;
}

const std::vector<PageRow>& Rows()
{
    using K = PageRow::Kind;
    constexpr PageRow kSeparator{K::Separator, 0};
    // The indexes pair related rows: choice 3 (Speed Panel) is followed by numeric 9 (Speed Size).
    // Numeric 0 to 14 and choice 0 to 16 appear once each, which with eight separators makes 40. A
    // separator's index has no meaning.
    static const std::vector<PageRow> rows = {
        {K::Numeric, 0},  {K::Numeric, 1},  {K::Numeric, 2},  {K::Numeric, 3},  {K::Numeric, 4},
        {K::Numeric, 5},  kSeparator,       {K::Numeric, 6},  {K::Numeric, 7},  {K::Choice, 0},
        {K::Choice, 1},   kSeparator,       {K::Numeric, 8},  kSeparator,       {K::Choice, 2},
        {K::Choice, 3},   {K::Numeric, 9},  {K::Choice, 4},   {K::Numeric, 10}, kSeparator,
        {K::Choice, 5},   {K::Choice, 6},   {K::Choice, 7},   {K::Numeric, 11}, {K::Choice, 8},
        kSeparator,       {K::Choice, 9},   kSeparator,       {K::Choice, 10},  {K::Choice, 11},
        {K::Choice, 12},  kSeparator,       {K::Numeric, 12}, {K::Numeric, 13}, {K::Numeric, 14},
        kSeparator,       {K::Choice, 13},  {K::Choice, 14},  {K::Choice, 15},  {K::Choice, 16},
    };
    return rows;
}

} // namespace UserInterfacePageRules
