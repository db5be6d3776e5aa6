/*
 * Lays out the CAD import dialog and keeps its dependent choices consistent. A string id ties each
 * control to its record field, so the ids in the column functions, the constructor's bindings and
 * the comparisons in IsOn, IsEnabled and OptionChanged have to agree. The constructor first
 * repairs the record, then builds the layout. Later changes go through OptionChanged, which also
 * corrects the fields that depend on the changed one, while IsOn, IsEnabled and Note derive their
 * answers from the record.
 */
#include "dialogs/import/rules/CadDialogModel.h"

namespace ImportDialogs {

namespace {

constexpr int kRow = 22;
constexpr double kHuge = 1000000.0;

const NumberRange kScale{0, 10000, 0.001, 0.1, 50, 1.0};
const NumberRange kLoops{1, 1000, 1, 1, 100, 1};
const NumberRange kFeed{0, kHuge, 0.1, 10, 500, 1500};
const NumberRange kPlunge{0, kHuge, 0.1, 10, 500, 100};
const NumberRange kSpindle{0, kHuge, 0.1, 100, 10000, 24000};
const NumberRange kSafeHeight{-kHuge, kHuge, 0.001, 1, 100, 5};
const NumberRange kHeight{-kHuge, kHuge, 0.001, 1, 100, 0};
const NumberRange kTab{0, kHuge, 0.001, 1, 100, 0};
const NumberRange kDelay{0, 180, 0.1, 0.1, 10, 0};

// The four event groups of column 3: label, field prefix.
struct EventGroup {
    // Shown above the group; without its colon it also names the group's delay field.
    const char* label;
    // Start of the group's five ids, such as BottomOffSpindle and BottomOffDelay. The constructor
    // binds the same ids written out in full, so a changed prefix has to change there too.
    const char* prefix;
};
// The order here is the order down the column. ColumnThree chooses some gaps by index, so moving
// an entry does not move its spacing with it.
constexpr EventGroup kEventGroups[] = {
    {"Bottom - Off:", "BottomOff"}, {"Top - Off:", "TopOff"}, {"Top - On:", "TopOn"}, {"Bottom - On:", "BottomOn"}};

// Each Place call takes the next strip of the column, given as height and the gap below it, and
// returns the strip's y. The order of the statements is therefore the order on screen.
void ColumnOne(LayoutBuilder& b, ColumnStack& c, int& bottom)
{
    const int x = 100;
    b.Choice("Metric", "Units:", {"Metric (mm)"}, 110, x, c.Place(kRow, 5));
    b.Choice("Imperial", {}, {"Imperial (in)"}, 110, x, c.Place(kRow, 8));
    b.Number("Scale", "Scale:", kScale, {x, c.Place(kRow, 8), 140, kRow});
    b.Extents("Extents", "Extents:", x, c.Place(48, 11));
    b.Number("Loops", "Loops:", kLoops, {x, c.Place(kRow, 11), 140, kRow});
    b.Check("InterpolateArcs", "Interpolate:", {""}, 110, x, c.Place(kRow, 5));
    b.Line({15, c.Place(6, 0), 220, 6});
    b.Number("FeedSpeed", "Feed Speed:", kFeed, {x, c.Place(kRow, 11), 140, kRow});
    b.Number("PlungeSpeed", "Plunge Speed:", kPlunge, {x, c.Place(kRow, 11), 140, kRow});
    b.Line({15, c.Place(6, 0), 220, 6});
    b.Check("UseToolChange", "Tool Change:", {""}, 200, x, c.Place(kRow, 5));
    b.Line({15, c.Place(6, 0), 220, 6});
    b.Check("UseSpindle", "Outputs:", {"Spindle"}, 200, x, c.Place(kRow, 5));
    b.Number("SpindleSpeed", {}, kSpindle, {x, c.Place(kRow, 11), 140, kRow}, "Spindle Speed");
    // Taken once because Flood and Mist stand side by side; a second Place call would put Mist one
    // row lower.
    const int last = c.Place(kRow, 0);
    b.Check("UseFlood", {}, {"Flood"}, 100, x, last);
    b.Check("UseMist", {}, {"Mist"}, 100, 175, last);
    bottom = last + 25;
}

void ColumnTwo(LayoutBuilder& b, ColumnStack& c, int& bottom)
{
    // The column stands 12 right of the divider's 265 so that its longest
    // captions ("Tangent Knife:", "Start Height:") end clear of the divider;
    // its fields are 130 wide to end before the next one.
    const int x = 362;
    // 362 + 130 = 492, which stays left of column 3 at 515.
    constexpr int kFieldWidth = 130;
    const int mode = c.Place(kRow, 11);
    b.Label("Mode:", {265, mode, 85, kRow});
    // The option numbers run against the stored values: option 0 (3D) is Mode 1 and option 1 (2D)
    // is Mode 0. IsOn and OptionChanged both translate, so reordering the captions means changing
    // both.
    b.Radio("Mode", {}, {"3D", "2D"}, 70, x, mode);
    // The position of a caption is its option number. ZXY and YZX are 1 and 2, the same as the
    // stored Plane, while UVW is option 0 and lives in UseUVW.
    b.Choice("Plane", {}, {"UVW", "ZXY", "YZX"}, 55, 310, c.Place(kRow, 11));
    b.Line({265, c.Place(6, 0), 220, 6});
    b.Label("Height:", {265, c.Place(kRow, 5), 85, kRow});
    b.Check("SafeHeightEnabled", "Safe Height:", {"Enable"}, 200, x, c.Place(kRow, 8));
    b.Number("SafeHeight", {}, kSafeHeight, {x, c.Place(kRow, 11), kFieldWidth, kRow}, "Safe Height");
    b.Number("StartHeight", "Start Height:", kHeight, {x, c.Place(kRow, 11), kFieldWidth, kRow});
    b.Number("StepDown", "Step Down:", kHeight, {x, c.Place(kRow, 11), kFieldWidth, kRow});
    b.Number("CutHeight", "Cut Height:", kHeight, {x, c.Place(kRow, 11), kFieldWidth, kRow});
    b.Line({265, c.Place(6, 0), 220, 6});
    b.Label("Tabs:", {265, c.Place(kRow, 5), 85, kRow});
    b.Check("TabEnabled", {}, {"Enable"}, 200, x, c.Place(kRow, 8));
    b.Number("TabDistance", "Distance:", kTab, {x, c.Place(kRow, 11), kFieldWidth, kRow}, "Tab Distance");
    b.Number("TabSize", "Size:", kTab, {x, c.Place(kRow, 11), kFieldWidth, kRow}, "Tab Size");
    b.Check("TangKnifeEnabled", "Tangent Knife:", {"Enable"}, 200, x, c.Place(kRow, 8));
    bottom = c.Bottom();
}

void ColumnThree(LayoutBuilder& b, ColumnStack& c, int& bottom)
{
    for (int g = 0; g < 4; ++g) {
        const juce::String prefix = kEventGroups[g].prefix;
        const juce::String label = kEventGroups[g].label;
        b.Label(label, {515, c.Place(kRow, g == 2 ? 11 : 3), 220, kRow});
        const int checks = c.Place(kRow, 6);
        b.Check(prefix + "Spindle", {}, {"Spindle"}, 90, 520, checks);
        b.Check(prefix + "Flood", {}, {"Flood"}, 90, 600, checks);
        b.Check(prefix + "Mist", {}, {"Mist"}, 90, 680, checks);
        const int delay = c.Place(28, 6);
        // Four fields share the caption "Delay:", so the group name is added to tell them apart:
        // "Bottom - Off:" loses its colon and gives "Bottom - Off Delay".
        const juce::String group = label.upToLastOccurrenceOf(":", false, false);
        b.Number(prefix + "Delay", "Delay:", kDelay, {570, delay, 90, kRow}, group + " Delay");
        // In the lower 22 px of the 28 px row, raised by a quarter of the field's height.
        b.Check(prefix + "Pause", {}, {"Pause"}, 90, 680, delay + 6 - 5);
        // Lines stand between groups, so the fourth group gets none.
        if (g < 3)
            b.Line({515, c.Place(6, g == 1 ? 6 : 11), 220, 6});
    }
    bottom = c.Bottom() - 6; // the last group ends with its delay row
}

} // namespace

DialogLayout CadDialogModel::MakeLayout(const juce::String& fileType)
{
    DialogLayout layout;
    layout.width = 750;
    LayoutBuilder b(layout);
    b.Heading(fileType, {100, 0, 650, kRow});
    b.Line({15, kRow + 11, 720, 6});
    const int top = kRow + 11 + 6;
    int bottoms[3] = {0, 0, 0};
    ColumnStack one(top), two(top), three(top);
    ColumnOne(b, one, bottoms[0]);
    ColumnTwo(b, two, bottoms[1]);
    ColumnThree(b, three, bottoms[2]);
    const int bottom = std::max({bottoms[0], bottoms[1], bottoms[2]});
    b.Closing(15, 720, top, bottom, {250, 500}, 570, 650);
    // Between "Enable Scripts" and the buttons.
    const DialogRow* scripts = layout.Find("ScriptEnabled");
    b.Note("SafeHeightNote", {190, scripts->bounds.y, 370, 26});
    return layout;
}

// Metric, Imperial, Extents, Mode and Plane are not bound here, because none of them is a single
// check standing for a single flag; IsOn and OptionChanged handle them by id.
CadDialogModel::CadDialogModel(ImportCADOptions& edited) : RecordDialogModel(edited)
{
    using R = ImportCADOptions;
    BindFlag("ScriptEnabled", &R::ScriptEnabled);
    BindFlag("InterpolateArcs", &R::InterpolateArcs);
    BindFlag("UseToolChange", &R::UseToolChange);
    BindFlag("UseSpindle", &R::UseSpindle);
    BindFlag("UseFlood", &R::UseFlood);
    BindFlag("UseMist", &R::UseMist);
    BindFlag("SafeHeightEnabled", &R::SafeHeightEnabled);
    BindFlag("TabEnabled", &R::TabEnabled);
    BindFlag("TangKnifeEnabled", &R::TangKnifeEnabled);
    BindFlag("BottomOffSpindle", &R::BottomOffSpindle);
    BindFlag("BottomOffFlood", &R::BottomOffFlood);
    BindFlag("BottomOffMist", &R::BottomOffMist);
    BindFlag("BottomOffPause", &R::BottomOffPause);
    BindFlag("TopOffSpindle", &R::TopOffSpindle);
    BindFlag("TopOffFlood", &R::TopOffFlood);
    BindFlag("TopOffMist", &R::TopOffMist);
    BindFlag("TopOffPause", &R::TopOffPause);
    BindFlag("TopOnSpindle", &R::TopOnSpindle);
    BindFlag("TopOnFlood", &R::TopOnFlood);
    BindFlag("TopOnMist", &R::TopOnMist);
    BindFlag("TopOnPause", &R::TopOnPause);
    BindFlag("BottomOnSpindle", &R::BottomOnSpindle);
    BindFlag("BottomOnFlood", &R::BottomOnFlood);
    BindFlag("BottomOnMist", &R::BottomOnMist);
    BindFlag("BottomOnPause", &R::BottomOnPause);
    BindNumber("Scale", &R::Scale);
    BindNumber("Loops", &R::Loops);
    BindNumber("FeedSpeed", &R::FeedSpeed);
    BindNumber("PlungeSpeed", &R::PlungeSpeed);
    BindNumber("SpindleSpeed", &R::SpindleSpeed);
    BindNumber("SafeHeight", &R::SafeHeight);
    BindNumber("StartHeight", &R::StartHeight);
    BindNumber("StepDown", &R::StepDown);
    BindNumber("CutHeight", &R::CutHeight);
    BindNumber("TabDistance", &R::TabDistance);
    BindNumber("TabSize", &R::TabSize);
    BindNumber("BottomOffDelay", &R::BottomOffDelay);
    BindNumber("TopOffDelay", &R::TopOffDelay);
    BindNumber("TopOnDelay", &R::TopOnDelay);
    BindNumber("BottomOnDelay", &R::BottomOnDelay);
    Normalise();
    layout = MakeLayout(record.FileType);
}

// Settles conflicts in a fixed order: mode first, then UVW over plane, then the safe height. With
// Mode 1, UseUVW set and Plane 2, the plane becomes 0, UVW stays and the safe height goes off.
// With Mode 0 the same record loses its mapping first and so keeps its safe height.
void CadDialogModel::Normalise()
{
    if (record.Mode == 1)
        record.TabEnabled = false;
    else {
        record.UseUVW = false;
        record.Plane = 0;
    }
    if (record.UseUVW)
        record.Plane = 0;
    // As when the plane is chosen in the dialog: a mapped plane has no safe
    // height, so the disabled check never shows one that does not apply.
    if (!SafeHeightAllowed())
        record.SafeHeightEnabled = false;
}

bool CadDialogModel::SafeHeightAllowed() const
{
    return record.Plane == 0 && !record.UseUVW;
}

juce::String CadDialogModel::LiftAxes() const
{
    if (record.UseUVW)
        return "Z and W";
    if (record.Plane == 1)
        return "Y"; // ZXY: the drawing's Z is the machine's Y
    if (record.Plane == 2)
        return "X"; // YZX: the drawing's Z is the machine's X
    return {};
}

bool CadDialogModel::IsOn(const juce::String& id, int option) const
{
    const ImportCADOptions& r = record;
    // Metric and Imperial are two views of one flag, so exactly one of them shows as on.
    if (id == "Metric")
        return option == 0 && r.UnitsMM;
    if (id == "Imperial")
        return option == 0 && !r.UnitsMM;
    if (id == "Mode")
        return option == 0 ? r.Mode == 1 : option == 1 && r.Mode == 0;
    if (id == "Plane") {
        switch (option) {
        case 0: return r.UseUVW && r.Plane == 0;
        case 1: return r.Plane == 1 && !r.UseUVW;
        case 2: return r.Plane == 2 && !r.UseUVW;
        default: return false;
        }
    }
    // Extents is stored one higher than the option, leaving 0 for no choice: option 2 is on when
    // Extents is 3.
    if (id == "Extents")
        return option >= 0 && option < 5 && r.Extents == option + 1;
    return RecordDialogModel::IsOn(id, option);
}

// Ids not named here are enabled in both modes.
bool CadDialogModel::IsEnabled(const juce::String& id) const
{
    const bool twoD = record.Mode == 0;
    if (id == "StartHeight" || id == "StepDown" || id == "CutHeight" || id == "TabEnabled" || id == "TangKnifeEnabled")
        return twoD;
    if (id == "TabDistance" || id == "TabSize")
        return twoD && record.TabEnabled;
    if (id == "Plane")
        return record.Mode == 1;
    if (id == "SafeHeightEnabled")
        return SafeHeightAllowed();
    // Needs both conditions: the check can be off although the mode allows a safe height.
    if (id == "SafeHeight")
        return record.SafeHeightEnabled && SafeHeightAllowed();
    return true;
}

void CadDialogModel::OptionChanged(const juce::String& id, int option, bool state)
{
    ImportCADOptions& r = record;
    if (id == "Metric") {
        if (option == 0)
            r.UnitsMM = state;
    } else if (id == "Imperial") {
        // Turning Imperial off selects millimetres, the mirror image of turning Metric off, so the
        // units are never left unset.
        if (option == 0)
            r.UnitsMM = !state;
    } else if (id == "Extents") {
        if (option >= 0 && option < 5)
            r.Extents = state ? option + 1 : 0;
    } else if (id == "Mode") {
        if (state && (option == 0 || option == 1))
            r.Mode = option == 0 ? 1 : 0;
        // Leaving a mode discards what only that mode can use. Going to 3D and back to 2D does not
        // bring the tabs back, because their former state is not kept.
        if (r.Mode == 1) {
            r.TabEnabled = false;
            r.TangKnifeEnabled = false;
        } else {
            r.UseUVW = false;
            r.Plane = 0;
        }
    } else if (id == "Plane") {
        // Turning UVW on resets the plane, and choosing a plane drops UVW, so at most one of the
        // three is on. Turning the active one off returns to plain X Y Z.
        if (option == 0) {
            r.UseUVW = state;
            if (state)
                r.Plane = 0;
        } else if (option == 1 || option == 2) {
            r.Plane = state ? option : 0;
            r.UseUVW = false;
        }
        // In 2D a plane choice is undone at once. This has to precede the safe-height test below,
        // or a mapping that does not survive would still switch the safe height off.
        if (r.Mode != 1) {
            r.UseUVW = false;
            r.Plane = 0;
        }
        // One-way: returning to plain X Y Z enables the check again but does not turn it on.
        if (!SafeHeightAllowed())
            r.SafeHeightEnabled = false;
    } else {
        RecordDialogModel::OptionChanged(id, option, state);
    }
}

juce::String CadDialogModel::Note(const juce::String& id) const
{
    if (id != "SafeHeightNote" || record.Mode != 1)
        return {};
    // For ZXY this is "Y", and the note ends "traverses first lift on Y."; with no mapping it is
    // empty and so is the note.
    const juce::String axes = LiftAxes();
    if (axes.isEmpty())
        return {};
    return "No safe height in this mode: traverses first lift on " + axes + ".";
}

} // namespace ImportDialogs
