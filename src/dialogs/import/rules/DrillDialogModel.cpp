/*
 * Lays out the drill import dialog and translates its unit, format and zero choices to and from
 * the record. The constructor lets the format detection fill in the record before it derives the
 * zero checks from it, so that order matters. Units and format are read straight from the record.
 * The zero checks have a shown state of their own, because switching one off changes the display
 * but not the record.
 */
#include "dialogs/import/rules/DrillDialogModel.h"

#include "converters/drill/NCDrill.h"

namespace ImportDialogs {

namespace {

constexpr int kRow = 22;
constexpr double kHuge = 1000000.0;

// The positions are shared: they index zeroShown, and OptionChanged relies on 1 being the leading
// and 2 the trailing check.
const char* const kZeroIds[3] = {"KeepZeros", "SuppressLeading", "SuppressTrailing"};

int ZeroIndex(const juce::String& id)
{
    for (int k = 0; k < 3; ++k)
        if (id == kZeroIds[k])
            return k;
    // Not a zero check; the callers then pass the id on to the base class.
    return -1;
}

} // namespace

DialogLayout DrillDialogModel::MakeLayout()
{
    DialogLayout layout;
    layout.width = 500;
    LayoutBuilder b(layout);
    b.Heading("NCDrill", {100, 0, 400, kRow});
    b.Line({15, 33, 470, 6});
    const int top = 39;

    ColumnStack one(top);
    const NumberRange height{-kHuge, kHuge, 0.001, 0.1, 10, 0};
    NumberRange safe = height;
    // Safe and cut height share the limits of the start height and differ in the default: 5 above
    // and 3 below zero.
    safe.defaultValue = 5;
    NumberRange cut = height;
    cut.defaultValue = -3;
    b.Number("FeedSpeed", "Feed Speed:", {0, kHuge, 0.1, 100, 2000, 1500}, {100, one.Place(kRow, 11), 140, kRow});
    b.Number("PlungeSpeed", "Plunge Speed:", {0, kHuge, 0.1, 10, 1000, 100}, {100, one.Place(kRow, 11), 140, kRow});
    b.Number("SafeHeight", "Safe Height:", safe, {100, one.Place(kRow, 11), 140, kRow});
    b.Number("StartHeight", "Start Height:", height, {100, one.Place(kRow, 11), 140, kRow});
    b.Number("CutHeight", "Cut Height:", cut, {100, one.Place(kRow, 11), 140, kRow});
    b.Check("UseToolChange", "Tool Change:", {""}, 200, 100, one.Place(kRow, 11));
    b.Check("Mirror", "Mirror:", {""}, 200, 100, one.Place(kRow, 11));
    const NumberRange size{0, 100000, 0.01, 1, 200, 0};
    b.Number("PCBSizeX", "Size X:", size, {100, one.Place(kRow, 11), 140, kRow});
    b.Number("PCBSizeY", "Size Y:", size, {100, one.Place(kRow, 11), 140, kRow});
    // Checks of column 1 are 400 wide.
    for (DialogRow& row : layout.rows)
        if (row.kind == RowKind::Check)
            row.bounds.width = 400;

    ColumnStack two(top);
    const int x = 265;
    b.Label("Units:", {x, two.Place(kRow, 0), 235, kRow});
    b.Radio("Units", {}, {"Inches", "Millimeters"}, 110, x, two.Place(kRow, 16));
    b.Label("Format:", {x, two.Place(kRow, 0), 235, kRow});
    b.Radio("Format2", {}, {"2:3", "2:4", "2:5"}, 70, x, two.Place(kRow, 0));
    b.Radio("Format4", {}, {"4:2", "4:3", "4:4"}, 70, x, two.Place(kRow, 16));
    b.Label("Leading/Trailing Zeroes:", {x, two.Place(kRow, 0), 235, kRow});
    b.Check("KeepZeros", {}, {"Keep leading and trailing zeroes"}, 250, x, two.Place(kRow, 0));
    b.Check("SuppressLeading", {}, {"Suppress leading zeroes"}, 250, x, two.Place(kRow, 0));
    b.Check("SuppressTrailing", {}, {"Suppress trailing zeroes"}, 250, x, two.Place(kRow, 16));

    // The longer column decides: nine rows of 22 with gaps of 11 take column 1 from 39 to 336,
    // past the end of column 2.
    b.Closing(15, 470, top, std::max(one.Bottom(), two.Bottom()), {250}, 320, 400);
    return layout;
}

DrillDialogModel::DrillDialogModel(ImportNCDrillOptions& edited) : RecordDialogModel(edited)
{
    using R = ImportNCDrillOptions;
    BindFlag("ScriptEnabled", &R::ScriptEnabled);
    BindFlag("UseToolChange", &R::UseToolChange);
    BindFlag("Mirror", &R::Mirror);
    BindNumber("FeedSpeed", &R::FeedSpeed);
    BindNumber("PlungeSpeed", &R::PlungeSpeed);
    BindNumber("SafeHeight", &R::SafeHeight);
    BindNumber("StartHeight", &R::StartHeight);
    BindNumber("CutHeight", &R::CutHeight);
    BindNumber("PCBSizeX", &R::PCBSizeX);
    BindNumber("PCBSizeY", &R::PCBSizeY);

    // Writes its findings into the record, so the three lines below have to follow it. If both
    // zero flags come back false, both suppress checks open as on, a state that a click cannot
    // produce.
    DetectNCDrillFormat(record);
    zeroShown[0] = record.LeadingZeros && record.TrailingZeros;
    zeroShown[1] = !record.LeadingZeros;
    zeroShown[2] = !record.TrailingZeros;
    layout = MakeLayout();
}

bool DrillDialogModel::IsOn(const juce::String& id, int option) const
{
    const ImportNCDrillOptions& r = record;
    if (id == "Units")
        return option == 0 ? !r.UnitsMM : option == 1 && r.UnitsMM;
    // Both format rows read the same two digit counts, so choosing in one row clears the other
    // without further code. With 2 and 4 digits, option 1 of this row is on; with 4 and 3, option
    // 1 of the next.
    if (id == "Format2")
        return option >= 0 && option < 3 && r.IntegerDigits == 2 && r.DecimalDigits == 3 + option;
    if (id == "Format4")
        return option >= 0 && option < 3 && r.IntegerDigits == 4 && r.DecimalDigits == 2 + option;
    const int zero = ZeroIndex(id);
    if (zero >= 0)
        return option == 0 && zeroShown[zero];
    return RecordDialogModel::IsOn(id, option);
}

void DrillDialogModel::OptionChanged(const juce::String& id, int option, bool state)
{
    ImportNCDrillOptions& r = record;
    if (id == "Units") {
        // The state check skips the option being switched off, which would otherwise overwrite the
        // new choice.
        if (state && (option == 0 || option == 1))
            r.UnitsMM = option == 1;
        return;
    }
    if (id == "Format2" || id == "Format4") {
        if (state && option >= 0 && option < 3) {
            const bool two = id == "Format2";
            r.IntegerDigits = two ? 2 : 4;
            // The rows start at different decimals: option 0 is 2:3 in the first and 4:2 in the
            // second. IsOn uses the same offsets.
            r.DecimalDigits = (two ? 3 : 2) + option;
        }
        return;
    }
    const int zero = ZeroIndex(id);
    if (zero >= 0) {
        if (option != 0)
            return;
        zeroShown[zero] = state;
        // The record keeps its last zero handling, even when no check is left on.
        if (!state)
            return;
        // Check 1 gives leading false and trailing true, check 2 the reverse, and check 0 sets
        // both true.
        r.LeadingZeros = zero != 1;
        r.TrailingZeros = zero != 2;
        for (int k = 0; k < 3; ++k)
            if (k != zero)
                zeroShown[k] = false;
        return;
    }
    RecordDialogModel::OptionChanged(id, option, state);
}

} // namespace ImportDialogs
