/*
 * Lays out the Gerber import dialog in three columns and binds its controls to the record. Nearly
 * all controls map one id to one field, so the constructor binds them from tables and the base
 * class does the rest. The ids in the tables have to match those in the layout, some of which
 * PadGroup puts together from a prefix. The one dependency handled here is that pads with holes
 * need pads: it is enforced on opening and after each change, and IsEnabled reflects it.
 */
#include "dialogs/import/rules/GerberDialogModel.h"

namespace ImportDialogs {

namespace {

constexpr int kRow = 22;
constexpr double kHuge = 1000000.0;

const NumberRange kFeed{0, kHuge, 0.1, 10, 500, 1500};
const NumberRange kPlunge{0, kHuge, 0.1, 10, 500, 100};
const NumberRange kSafeHeight{-kHuge, kHuge, 0.001, 1, 100, 5};
const NumberRange kHeight{-kHuge, kHuge, 0.001, 1, 100, 0};
const NumberRange kSize{0, kHuge, 0.01, 1, 200, 0};
const NumberRange kSpindle{0, kHuge, 0.1, 100, 10000, 24000};
// The last value is the default, and NaN stands here in place of a number. NaN compares unequal to
// everything, itself included, so an == test against this default is never true.
const NumberRange kPasses{1, 100, 1, 1, 99, std::numeric_limits<double>::quiet_NaN()};
const NumberRange kBorder{0, 100, 0.01, 1, 50, 0};
const NumberRange kDiameter{0, kHuge, 0.001, 0.1, 10, 0.2};

// A function rather than a constant because the default differs by operation: -3 for drilling
// pads, -0.15 for the other three.
NumberRange CutHeight(double defaultValue)
{
    return {-kHuge, kHuge, 0.001, 1, 100, defaultValue};
}

// The default tool differs for each operation: 1 marks pads, 2 drills them, 3 cuts the path and 4
// clears copper.
NumberRange Tool(double defaultValue)
{
    return {0, 10000, 1, 1, 100, defaultValue};
}

// The number fields of columns 2 and 3 stand this far right of the column's
// checks: their captions ("Cut Height:" is the longest) end at the field and
// would otherwise reach under the divider on their left.
constexpr int kFieldIndent = 16;

void ColumnOne(LayoutBuilder& b, ColumnStack& c)
{
    const int x = 100;
    b.Number("FeedSpeed", "Feed Speed:", kFeed, {x, c.Place(kRow, 11), 140, kRow});
    b.Number("PlungeSpeed", "Plunge Speed:", kPlunge, {x, c.Place(kRow, 11), 140, kRow});
    b.Number("SafeHeight", "Safe Height:", kSafeHeight, {x, c.Place(kRow, 11), 140, kRow});
    b.Number("StartHeight", "Start Height:", kHeight, {x, c.Place(kRow, 11), 140, kRow});
    b.Check("UseToolChange", "Tool Change:", {""}, 200, x, c.Place(kRow, 5));
    b.Check("Mirror", "Mirror:", {""}, 200, x, c.Place(kRow, 11));
    b.Number("PCBSizeX", "Size X:", kSize, {x, c.Place(kRow, 11), 140, kRow});
    b.Number("PCBSizeY", "Size Y:", kSize, {x, c.Place(kRow, 11), 140, kRow});
    b.Line({15, c.Place(6, 0), 220, 6});
    b.Check("UseSpindle", "Outputs:", {"Spindle"}, 200, x, c.Place(kRow, 5));
    b.Number("SpindleSpeed", {}, kSpindle, {x, c.Place(kRow, 11), 140, kRow}, "Spindle Speed");
    b.Check("UseFlood", {}, {"Flood"}, 200, x, c.Place(kRow, 5));
    b.Check("UseMist", {}, {"Mist"}, 200, x, c.Place(kRow, 5));
    b.Line({15, c.Place(6, 0), 220, 6});
    b.Check("UsePolygons", "Use:", {"Polygons"}, 200, x, c.Place(kRow, 5));
    b.Check("UseTracks", {}, {"Tracks"}, 200, x, c.Place(kRow, 5));
    // One y for both checks, which puts Holes beside the Pads check it depends on.
    const int pads = c.Place(kRow, 6);
    b.Check("UsePads", {}, {"Pads"}, 200, x, pads);
    b.Check("UsePadsWithHoles", {}, {"Holes"}, 200, 175, pads);
}

// The pad groups of columns 2 and 3 ("Mark Pads:" and "Drill Pads:").
void PadGroup(LayoutBuilder& b, ColumnStack& c, const juce::String& prefix, const juce::String& label, int labelX,
              int x, int secondX, int pauseWidth, double cutDefault, double toolDefault)
{
    const int fieldX = x + kFieldIndent;
    b.Label(label, {labelX, c.Place(kRow, 5), 220, kRow});
    // Each pair of shapes shares one Place result; the second check of the pair differs only in
    // its x.
    const int first = c.Place(kRow, 5);
    b.Check(prefix + "Circle", {}, {"Circle"}, 90, x, first);
    b.Check(prefix + "Rectangle", {}, {"Rectangle"}, 90, secondX, first);
    const int second = c.Place(kRow, 5);
    b.Check(prefix + "Oval", {}, {"Oval"}, 90, x, second);
    b.Check(prefix + "Polygon", {}, {"Polygon"}, 90, secondX, second);
    b.Check(prefix + "Other", {}, {"Other"}, 90, x, c.Place(kRow, 8));
    // "Cut Height:" and "Tool:" recur in other sections, so the group name is put in front: "Mark
    // Pads:" becomes "Mark Pads Cut Height".
    const juce::String group = label.upToLastOccurrenceOf(":", false, false);
    b.Number(prefix + "CutHeight", "Cut Height:", CutHeight(cutDefault), {fieldX, c.Place(kRow, 8), 140, kRow},
             group + " Cut Height");
    b.Check(prefix + "Pause", "Pause:", {""}, pauseWidth, x, c.Place(kRow, 8));
    b.Number(prefix + "ToolNumber", "Tool:", Tool(toolDefault), {fieldX, c.Place(kRow, 22), 140, kRow},
             group + " Tool");
    b.Line({labelX, c.Place(6, 0), 220, 6});
}

void ColumnTwo(LayoutBuilder& b, ColumnStack& c)
{
    const int x = 328;
    const int fieldX = x + kFieldIndent;
    PadGroup(b, c, "MarkPads", "Mark Pads:", 265, x, 400, 90, -0.15, 1);
    b.Label("Cutting Path:", {265, c.Place(kRow, 6), 220, kRow});
    const int modes = c.Place(kRow, 8);
    // Two separate flags rather than a radio pair; this class adds no rule that switches one off
    // when the other goes on.
    b.Check("CutModeIsolation", {}, {"Isolation"}, 90, x, modes);
    b.Check("CutModeCenterline", {}, {"Centerline"}, 90, 408, modes);
    b.Number("CutModePasses", "Passes:", kPasses, {fieldX, c.Place(kRow, 11), 140, kRow}, "Cutting Path Passes");
    b.Number("CutModeCutHeight", "Cut Height:", CutHeight(-0.15), {fieldX, c.Place(kRow, 8), 140, kRow},
             "Cutting Path Cut Height");
    b.Check("CutModePause", "Pause:", {""}, 120, x, c.Place(kRow, 8));
    b.Number("CutModeToolNumber", "Tool:", Tool(3), {fieldX, c.Place(kRow, 11), 140, kRow}, "Cutting Path Tool");
    b.Number("CutModeToolDiameter", "Diameter:", kDiameter, {fieldX, c.Place(kRow, 22), 140, kRow},
             "Cutting Path Diameter");
}

void ColumnThree(LayoutBuilder& b, ColumnStack& c)
{
    const int x = 578;
    const int fieldX = x + kFieldIndent;
    // Column 3 repeats the arrangement of column 2 shifted right by 250, from 265 to 515 and from
    // 328 to 578, so a change of spacing in one usually belongs in the other.
    PadGroup(b, c, "DrillPads", "Drill Pads:", 515, x, 650, 120, -3, 2);
    b.Label("Clear Copper:", {515, c.Place(kRow, 6), 220, kRow});
    b.Check("ClearCopperEnabled", "Enable:", {""}, 120, x, c.Place(kRow, 8));
    b.Check("ClearCopperOutline", "Outline:", {""}, 120, x, c.Place(kRow, 8));
    b.Number("ClearCopperBorder", "Border:", kBorder, {fieldX, c.Place(kRow, 11), 140, kRow}, "Clear Copper Border");
    b.Number("ClearCopperCutHeight", "Cut Height:", CutHeight(-0.15), {fieldX, c.Place(kRow, 8), 140, kRow},
             "Clear Copper Cut Height");
    b.Check("ClearCopperPause", "Pause:", {""}, 120, x, c.Place(kRow, 8));
    b.Number("ClearCopperToolNumber", "Tool:", Tool(4), {fieldX, c.Place(kRow, 11), 140, kRow}, "Clear Copper Tool");
    b.Number("ClearCopperToolDiameter", "Diameter:", kDiameter, {fieldX, c.Place(kRow, 32), 140, kRow},
             "Clear Copper Diameter");
}

} // namespace

DialogLayout GerberDialogModel::MakeLayout()
{
    DialogLayout layout;
    layout.width = 750;
    LayoutBuilder b(layout);
    b.Heading("Gerber", {100, 0, 650, kRow});
    b.Line({15, kRow + 11, 720, 6});
    const int top = kRow + 11 + 6;
    ColumnStack one(top), two(top), three(top);
    ColumnOne(b, one);
    ColumnTwo(b, two);
    ColumnThree(b, three);
    // Taken after all three columns are filled, since each Place call moves a column's bottom; the
    // closing rows then clear the longest one.
    const int bottom = std::max({one.Bottom(), two.Bottom(), three.Bottom()});
    b.Closing(15, 720, top, bottom, {250, 500}, 570, 650);
    return layout;
}

GerberDialogModel::GerberDialogModel(ImportGerberOptions& edited) : RecordDialogModel(edited)
{
    using R = ImportGerberOptions;
    const struct {
        const char* id;
        // A pointer to a member names the field without a record, so one loop can bind them all. A
        // new check needs a row in the layout and an entry here under the same id.
        bool R::*field;
    } flags[] = {
        {"ScriptEnabled", &R::ScriptEnabled}, {"UseToolChange", &R::UseToolChange}, {"Mirror", &R::Mirror},
        {"UseSpindle", &R::UseSpindle}, {"UseFlood", &R::UseFlood}, {"UseMist", &R::UseMist},
        {"UsePolygons", &R::UsePolygons}, {"UseTracks", &R::UseTracks}, {"UsePads", &R::UsePads},
        {"UsePadsWithHoles", &R::UsePadsWithHoles}, {"MarkPadsCircle", &R::MarkPadsCircle},
        {"MarkPadsRectangle", &R::MarkPadsRectangle}, {"MarkPadsOval", &R::MarkPadsOval},
        {"MarkPadsPolygon", &R::MarkPadsPolygon}, {"MarkPadsOther", &R::MarkPadsOther},
        {"MarkPadsPause", &R::MarkPadsPause}, {"DrillPadsCircle", &R::DrillPadsCircle},
        {"DrillPadsRectangle", &R::DrillPadsRectangle}, {"DrillPadsOval", &R::DrillPadsOval},
        {"DrillPadsPolygon", &R::DrillPadsPolygon}, {"DrillPadsOther", &R::DrillPadsOther},
        {"DrillPadsPause", &R::DrillPadsPause}, {"CutModeIsolation", &R::CutModeIsolation},
        {"CutModeCenterline", &R::CutModeCenterline}, {"CutModePause", &R::CutModePause},
        {"ClearCopperEnabled", &R::ClearCopperEnabled}, {"ClearCopperOutline", &R::ClearCopperOutline},
        {"ClearCopperPause", &R::ClearCopperPause},
    };
    for (const auto& flag : flags)
        BindFlag(flag.id, flag.field);
    const struct {
        const char* id;
        // Accepts only members of type double; a field of another type cannot stand in this table
        // and needs its own BindNumber call, as below.
        double R::*field;
    } reals[] = {
        {"FeedSpeed", &R::FeedSpeed}, {"PlungeSpeed", &R::PlungeSpeed}, {"SafeHeight", &R::SafeHeight},
        {"StartHeight", &R::StartHeight}, {"PCBSizeX", &R::PCBSizeX}, {"PCBSizeY", &R::PCBSizeY},
        {"SpindleSpeed", &R::SpindleSpeed}, {"MarkPadsCutHeight", &R::MarkPadsCutHeight},
        {"DrillPadsCutHeight", &R::DrillPadsCutHeight}, {"CutModeCutHeight", &R::CutModeCutHeight},
        {"CutModeToolDiameter", &R::CutModeToolDiameter}, {"ClearCopperBorder", &R::ClearCopperBorder},
        {"ClearCopperCutHeight", &R::ClearCopperCutHeight}, {"ClearCopperToolDiameter", &R::ClearCopperToolDiameter},
    };
    for (const auto& real : reals)
        BindNumber(real.id, real.field);
    BindNumber("MarkPadsToolNumber", &R::MarkPadsToolNumber);
    BindNumber("DrillPadsToolNumber", &R::DrillPadsToolNumber);
    BindNumber("CutModePasses", &R::CutModePasses);
    BindNumber("CutModeToolNumber", &R::CutModeToolNumber);
    BindNumber("ClearCopperToolNumber", &R::ClearCopperToolNumber);
    // A record can arrive with holes set but pads off. Clearing it here keeps a disabled check
    // from showing as on.
    if (!record.UsePads)
        record.UsePadsWithHoles = false;
    layout = MakeLayout();
}

bool GerberDialogModel::IsEnabled(const juce::String& id) const
{
    return id != "UsePadsWithHoles" || record.UsePads;
}

void GerberDialogModel::OptionChanged(const juce::String& id, int option, bool state)
{
    // The base class has to run first, because it stores the new state of UsePads that the test
    // below reads. In the other order the test would see the old value and leave the holes on.
    RecordDialogModel::OptionChanged(id, option, state);
    // Turning pads on again enables the holes check but leaves it off, since its earlier state is
    // not kept.
    if (id == "UsePads" && !record.UsePads)
        record.UsePadsWithHoles = false;
}

} // namespace ImportDialogs
