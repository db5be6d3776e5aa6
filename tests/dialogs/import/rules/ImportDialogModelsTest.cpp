// The import dialogs' rules without a display: the CAD dialog's consistency
// step and reactions, the Gerber dialog's "Holes" under "Pads", the drill
// dialog's format detection and choices, the refusals of values out of range,
// and the layouts against the dialogs' tables.
#include "dialogs/import/rules/CadDialogModel.h"
#include "dialogs/import/rules/DrillDialogModel.h"
#include "dialogs/import/rules/GerberDialogModel.h"

#include "hooks/MainFormHooks.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace ImportDialogs;

// The models work on records opened from the global theSettings, and closing with OK writes back
// to it. A test therefore sets the globals it needs, opens a record, drives a model and reads the
// globals again; the fixture keeps one test's values from reaching the next.
class ImportDialogModels : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to come before LoadSettings, which overwrites the global; taken afterwards,
        // TearDown would restore the defaults instead of the earlier values.
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings(); // every default
    }
    // GoogleTest runs this after a fatal ASSERT as well, so a test that stops early still gives
    // the settings back.
    void TearDown() override { theSettings = *saved; }

    std::unique_ptr<SettingsData> saved;
};

// A missing row fails the test with its id but returns default Bounds instead of dereferencing
// null, so a loop over a table goes on and reports its remaining rows too.
Bounds BoundsOf(const DialogLayout& layout, const juce::String& id)
{
    const DialogRow* row = layout.Find(id);
    EXPECT_NE(row, nullptr) << id;
    return row != nullptr ? row->bounds : Bounds{};
}

// Dividers and lines are found by kind, not by id. The result keeps the order of layout.rows,
// which is what lets callers index the first divider or take the last line.
std::vector<Bounds> BoundsOfKind(const DialogLayout& layout, RowKind kind)
{
    std::vector<Bounds> found;
    for (const DialogRow& row : layout.rows)
        if (row.kind == kind)
            found.push_back(row.bounds);
    return found;
}

// ---- CAD

TEST_F(ImportDialogModels, Cad3DModeWithTabsShowsThemOffAndOkStoresThemOff)
{
    // Mode 1 is 3D and mode 0 is 2D, while the "Mode" row lists 3D as option 0 and 2D as option 1.
    // The option index is thus the reverse of the stored value, and the checks below look swapped
    // for that reason.
    theSettings.importCAD_Mode = 1;
    theSettings.importCAD_TabEnabled = 1;
    ImportCADOptions record = OpenCADOptions("/drawings/part.dxf", "DXF");
    // No option is clicked in this test: opening the model on tabs stored as on in 3D and closing
    // with OK is enough to turn the stored 1 into 0.
    CadDialogModel model(record);
    EXPECT_FALSE(model.IsOn("TabEnabled", 0));
    EXPECT_FALSE(model.IsEnabled("TabEnabled"));
    EXPECT_FALSE(model.IsEnabled("TabDistance"));
    EXPECT_TRUE(model.IsOn("Mode", 0));
    // The first argument is the dialog's result: 2 is OK, which stores the record and returns
    // true, and 1 is Cancel, which returns false.
    EXPECT_TRUE(CloseImportOptions(2, record, true));
    EXPECT_EQ(theSettings.importCAD_TabEnabled, 0);
}

TEST_F(ImportDialogModels, Cad2DModeWithAPlaneShowsNoPlaneAndOkStoresPlaneZero)
{
    theSettings.importCAD_Mode = 0;
    // Both ways of leaving X Y Z are set here, a plane number and the UVW flag, because they live
    // in separate fields and 2D has to clear each of them.
    theSettings.importCAD_Plane = 2;
    theSettings.importCAD_UseUVW = 1;
    ImportCADOptions record = OpenCADOptions("/drawings/part.dxf", "DXF");
    CadDialogModel model(record);
    // One row shows two fields: option 0 stands for UseUVW and option 1 for Plane 1. With no
    // option lit the plane is X Y Z, stored as Plane 0 with UseUVW off.
    for (int option = 0; option < 3; ++option)
        EXPECT_FALSE(model.IsOn("Plane", option)) << option;
    EXPECT_FALSE(model.IsEnabled("Plane"));
    EXPECT_TRUE(model.IsOn("Mode", 1));
    EXPECT_TRUE(CloseImportOptions(2, record, true));
    EXPECT_EQ(theSettings.importCAD_Plane, 0);
    EXPECT_EQ(theSettings.importCAD_UseUVW, 0);
}

TEST_F(ImportDialogModels, CadUvwThenZxyTurnsTheSafeHeightOffAndSaysWhereTraversesLift)
{
    ImportCADOptions record = OpenCADOptions({}, "DXF");
    // The fields are set before the model is built, so that it starts in 3D on X Y Z, where the
    // safe height may still be on.
    record.Mode = 1;
    record.SafeHeightEnabled = true;
    CadDialogModel model(record);
    EXPECT_TRUE(model.IsEnabled("SafeHeightEnabled"));
    EXPECT_EQ(model.Note("SafeHeightNote"), "");

    // OptionChanged takes the row's id, the option's index in that row and its new state, as a
    // click on the button would report it.
    model.OptionChanged("Plane", 0, true); // UVW
    EXPECT_TRUE(record.UseUVW);
    EXPECT_FALSE(record.SafeHeightEnabled);
    EXPECT_TRUE(model.Note("SafeHeightNote").contains("lift on Z and W"));

    // No report of UVW turning off comes first, so the model itself has to clear UseUVW when it
    // stores Plane 1; otherwise both options would show as lit.
    model.OptionChanged("Plane", 1, true); // ZXY
    EXPECT_FALSE(model.IsOn("Plane", 0));
    EXPECT_TRUE(model.IsOn("Plane", 1));
    EXPECT_FALSE(record.UseUVW);
    EXPECT_EQ(record.Plane, 1);
    // Moving from one mapped plane to another must not bring the safe height back. UVW switched it
    // off, and it has to stay off and disabled under ZXY.
    EXPECT_FALSE(record.SafeHeightEnabled);
    EXPECT_FALSE(model.IsOn("SafeHeightEnabled", 0));
    EXPECT_FALSE(model.IsEnabled("SafeHeightEnabled"));
    EXPECT_FALSE(model.IsEnabled("SafeHeight"));
    EXPECT_TRUE(model.Note("SafeHeightNote").contains("lift on Y"));

    model.OptionChanged("Plane", 2, true); // YZX
    EXPECT_TRUE(model.Note("SafeHeightNote").contains("lift on X"));

    // Turning the lit plane off returns to X Y Z: the check takes input
    // again but stays off.
    model.OptionChanged("Plane", 2, false);
    EXPECT_EQ(record.Plane, 0);
    EXPECT_TRUE(model.IsEnabled("SafeHeightEnabled"));
    EXPECT_FALSE(record.SafeHeightEnabled);
    EXPECT_EQ(model.Note("SafeHeightNote"), "");
}

TEST_F(ImportDialogModels, CadOpenedOnAMappedPlaneShowsNoSafeHeight)
{
    theSettings.importCAD_Mode = 1;
    theSettings.importCAD_Plane = 1;
    // The settings hold a pair that the reactions to clicks rule out, a mapped plane with the safe
    // height on. Opening has to resolve it in favour of the plane, and OK then stores the safe
    // height as 0.
    theSettings.importCAD_SafeHeightEnabled = 1;
    ImportCADOptions record = OpenCADOptions("/drawings/part.dxf", "DXF");
    CadDialogModel model(record);
    EXPECT_TRUE(model.IsOn("Plane", 1));
    EXPECT_FALSE(model.IsOn("SafeHeightEnabled", 0));
    EXPECT_FALSE(model.IsEnabled("SafeHeightEnabled"));
    EXPECT_TRUE(model.Note("SafeHeightNote").contains("lift on Y"));
    EXPECT_TRUE(CloseImportOptions(2, record, true));
    EXPECT_EQ(theSettings.importCAD_SafeHeightEnabled, 0);
}

TEST_F(ImportDialogModels, CadModeSwitching)
{
    ImportCADOptions record = OpenCADOptions({}, "DXF");
    record.Mode = 0;
    // Tabs and knife start on in 2D, so that the fields depending on them are enabled and the
    // switch to 3D has something to turn off.
    record.TabEnabled = true;
    record.TangKnifeEnabled = true;
    CadDialogModel model(record);
    EXPECT_TRUE(model.IsEnabled("TabDistance"));
    EXPECT_TRUE(model.IsEnabled("StartHeight"));
    EXPECT_FALSE(model.IsEnabled("Plane"));

    // To 3D: the exclusive row first reports "2D" turning off, then "3D" on.
    model.OptionChanged("Mode", 1, false);
    // The mode is decided by the option that turns on: option 0 gives mode 1. The tab and knife
    // flags are cleared in the record itself, not just shown as off.
    model.OptionChanged("Mode", 0, true);
    EXPECT_EQ(record.Mode, 1);
    EXPECT_FALSE(record.TabEnabled);
    EXPECT_FALSE(record.TangKnifeEnabled);
    // The list mixes the checks themselves with the number fields that depend on them; both kinds
    // must stop taking input in 3D.
    for (const char* id : {"StartHeight", "StepDown", "CutHeight", "TabEnabled", "TabDistance", "TabSize",
                           "TangKnifeEnabled"})
        EXPECT_FALSE(model.IsEnabled(id)) << id;
    EXPECT_TRUE(model.IsEnabled("Plane"));

    // A plane is chosen here so that the switch back to 2D has one to clear. It also turns the
    // safe height off, which makes the later check on that flag meaningful.
    model.OptionChanged("Plane", 1, true); // ZXY
    // Back to 2D: the plane goes, the safe height takes input again, still
    // off; the tab and knife choices are not restored.
    model.OptionChanged("Mode", 0, false);
    model.OptionChanged("Mode", 1, true);
    EXPECT_EQ(record.Mode, 0);
    EXPECT_EQ(record.Plane, 0);
    EXPECT_FALSE(record.UseUVW);
    EXPECT_TRUE(model.IsEnabled("SafeHeightEnabled"));
    EXPECT_FALSE(record.SafeHeightEnabled);
    EXPECT_FALSE(record.TabEnabled);
    EXPECT_FALSE(record.TangKnifeEnabled);
    // In 2D the tab check takes input again at once, but its distance field needs two things, 2D
    // and the check turned on.
    EXPECT_TRUE(model.IsEnabled("TabEnabled"));
    EXPECT_FALSE(model.IsEnabled("TabDistance")); // tabs are off
}

// Both buttons show the single flag UnitsMM, so they are opposites and turning one off acts as
// turning the other on. Starting from metric, "Metric" reported off stores false and lights
// "Imperial"; starting from inches, "Imperial" reported off stores true and lights "Metric".
TEST_F(ImportDialogModels, CadMetricAndImperialAlwaysShowOneOn)
{
    struct Case {
        bool startMetric;
        const char* clicked;
        bool state; // after the click
        bool metric;
    };
    const Case cases[] = {
        {true, "Metric", false, false},  // clicking the lit "Metric (mm)" turns it off
        {false, "Metric", true, true},
        {true, "Imperial", true, false},
        {false, "Imperial", false, true},
    };
    for (const Case& c : cases) {
        // A new record and model for each case keep the units left by one case from becoming the
        // start of the next.
        ImportCADOptions record = OpenCADOptions({}, "DXF");
        record.UnitsMM = c.startMetric;
        CadDialogModel model(record);
        model.OptionChanged(c.clicked, 0, c.state);
        EXPECT_EQ(record.UnitsMM, c.metric) << c.clicked;
        EXPECT_EQ(model.IsOn("Metric", 0), c.metric) << c.clicked;
        EXPECT_EQ(model.IsOn("Imperial", 0), !c.metric) << c.clicked;
    }
}

TEST_F(ImportDialogModels, CadExtentsChooserLightsOneChildAndTheLitOneReturnsToZero)
{
    ImportCADOptions record = OpenCADOptions({}, "DXF");
    record.Extents = 0;
    CadDialogModel model(record);
    model.OptionChanged("Extents", 2, true); // the centre
    // The stored value is the child's index plus one, with 0 kept for no choice: child 2 is stored
    // as 3 and child 4 as 5.
    EXPECT_EQ(record.Extents, 3);
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(model.IsOn("Extents", k), k == 2) << k;
    // Child 2 is not reported as turning off first. One number holds the whole choice, so storing
    // 5 is enough to put child 2 out.
    model.OptionChanged("Extents", 4, true);
    EXPECT_EQ(record.Extents, 5);
    EXPECT_FALSE(model.IsOn("Extents", 2));
    model.OptionChanged("Extents", 4, false);
    EXPECT_EQ(record.Extents, 0);
    for (int k = 0; k < 5; ++k)
        EXPECT_FALSE(model.IsOn("Extents", k)) << k;
}

TEST_F(ImportDialogModels, CadNumbersGoIntoTheirFieldsAndLoopsIsWhole)
{
    ImportCADOptions record = OpenCADOptions({}, "HPGL/PLT");
    CadDialogModel model(record);
    // 7.9 tells cutting off from rounding: the whole-number field must hold 7, where rounding
    // would give 8. GetNumber then returns the stored 7.0 and not the number that was entered.
    model.NumberChanged("Loops", 7.9);
    model.NumberChanged("FeedSpeed", 1234.5);
    model.NumberChanged("TopOnDelay", 2.5);
    // An id that no field has must be passed over; the values entered just before it are checked
    // afterwards and have to be unchanged.
    model.NumberChanged("NoSuchField", 1.0);
    EXPECT_EQ(record.Loops, 7);
    EXPECT_EQ(record.FeedSpeed, 1234.5);
    EXPECT_EQ(record.TopOnDelay, 2.5);
    EXPECT_EQ(model.GetNumber("Loops"), 7.0);
    model.OptionChanged("BottomOnMist", 0, true);
    EXPECT_TRUE(record.BottomOnMist);
    // The first row of the layout carries the file type as its caption, the one given when the
    // record was opened.
    EXPECT_EQ(model.Layout().rows.front().caption, "HPGL/PLT");
}

// Refusal returns an empty text while the record can be accepted, and otherwise a message that
// names the field by its caption. The model refers to the caller's record, so values written
// straight into the record are seen by the next call without going through NumberChanged.
TEST_F(ImportDialogModels, ValuesOutOfRangeAreRefusedWithTheFieldNamed)
{
    {
        ImportCADOptions record = OpenCADOptions({}, "DXF");
        CadDialogModel model(record);
        EXPECT_EQ(model.Refusal(), "");
        record.FeedSpeed = 2000000;
        EXPECT_TRUE(model.Refusal().contains("\"Feed Speed\" is out of range")) << model.Refusal();
        // Feed Speed goes back into its range first, so that the next refusal can come from the
        // delay alone.
        record.FeedSpeed = 1000;
        // NaN compares false against both limits, so a plain "below minimum or above maximum" test
        // would let it pass. It has to be caught separately, and it gets a wording of its own.
        record.BottomOffDelay = std::nan("");
        EXPECT_TRUE(model.Refusal().contains("\"Bottom - Off Delay\" holds no number")) << model.Refusal();
    }
    {
        ImportGerberOptions record = OpenGerberOptions({});
        GerberDialogModel model(record);
        EXPECT_EQ(model.Refusal(), "");
        // The range of the passes starts at 1, so 0 is the nearest whole number outside it.
        record.CutModePasses = 0;
        EXPECT_TRUE(model.Refusal().contains("\"Cutting Path Passes\"")) << model.Refusal();
    }
    {
        ImportNCDrillOptions record = OpenNCDrillOptions({});
        DrillDialogModel model(record);
        EXPECT_EQ(model.Refusal(), "");
        record.PCBSizeX = -1;
        EXPECT_TRUE(model.Refusal().contains("\"Size X\"")) << model.Refusal();
    }
}

TEST_F(ImportDialogModels, CadLayoutFollowsItsTable)
{
    // The layout is built from the file type alone, without a record or a component, which is why
    // positions can be checked with no display.
    const DialogLayout layout = CadDialogModel::MakeLayout("DXF");
    EXPECT_EQ(layout.width, 750);
    const struct {
        const char* id;
        // Bounds are x, y, width and height. "UseFlood" shows the 4 pixel gap: it runs from 100 to
        // 171 and "UseMist" starts at 175.
        Bounds bounds;
    } rows[] = {
        // Option rows end 4 pixels before the next control or divider on
        // their line; column 2 stands at 362 (its fields 130 wide), so that
        // its captions end clear of the divider.
        {"Metric", {100, 39, 110, 22}},         {"Imperial", {100, 66, 110, 22}},
        {"Scale", {100, 96, 140, 22}},          {"Extents", {100, 126, 57, 48}},
        {"Loops", {100, 185, 140, 22}},         {"InterpolateArcs", {100, 218, 110, 22}},
        {"FeedSpeed", {100, 251, 140, 22}},     {"PlungeSpeed", {100, 284, 140, 22}},
        {"UseToolChange", {100, 323, 146, 22}}, {"UseSpindle", {100, 356, 146, 22}},
        {"SpindleSpeed", {100, 383, 140, 22}},  {"UseFlood", {100, 416, 71, 22}},
        {"UseMist", {175, 416, 71, 22}},       {"Mode", {362, 39, 134, 22}},
        {"Plane", {310, 72, 165, 22}},          {"SafeHeightEnabled", {362, 138, 134, 22}},
        {"SafeHeight", {362, 168, 130, 22}},    {"StartHeight", {362, 201, 130, 22}},
        {"CutHeight", {362, 267, 130, 22}},     {"TabEnabled", {362, 333, 134, 22}},
        {"TabSize", {362, 396, 130, 22}},       {"TangKnifeEnabled", {362, 429, 134, 22}},
        {"BottomOffSpindle", {520, 64, 76, 22}}, {"BottomOffDelay", {570, 92, 90, 22}},
        {"BottomOffPause", {680, 93, 90, 22}},  {"TopOffFlood", {600, 168, 76, 22}},
        {"TopOnMist", {680, 275, 90, 22}},      {"BottomOnDelay", {570, 407, 90, 22}},
        {"ScriptEnabled", {30, 471, 150, 26}},  {"OK", {570, 471, 70, 26}},
        {"Cancel", {650, 471, 70, 26}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BoundsOf(layout, row.id), row.bounds) << row.id;
    const std::vector<Bounds> dividers = BoundsOfKind(layout, RowKind::Divider);
    // This must be an ASSERT: with fewer than two dividers the indexing below would read past the
    // end of the vector.
    ASSERT_EQ(dividers.size(), 2u);
    EXPECT_EQ(dividers[0], (Bounds{250, 39, 8, 414}));
    // The checks of column 2 start at 362 and are 134 wide, so they end at 496, 4 pixels before
    // this divider at 500.
    EXPECT_EQ(dividers[1], (Bounds{500, 39, 8, 414}));
    // The last line in the list is the one above the buttons: it covers 459 to 465, and the
    // buttons start at 471.
    EXPECT_EQ(BoundsOfKind(layout, RowKind::Line).back(), (Bounds{15, 459, 720, 6}));
    // The height is the top of the button row, 471, plus the button height of 26, the 20 passed in
    // and a fixed 11, together 528.
    EXPECT_EQ(DialogHeight(layout, 20), 471 + 26 + 20 + 11);
}

// ---- Gerber

TEST_F(ImportDialogModels, GerberHolesFollowPads)
{
    theSettings.importGerber_UsePads = 0;
    // Holes on with pads off is a pair the model must not show. As in the CAD tests, opening and
    // closing alone have to bring the stored 1 to 0.
    theSettings.importGerber_UsePadsWithHoles = 1;
    ImportGerberOptions record = OpenGerberOptions("/boards/top.gbr");
    GerberDialogModel model(record);
    EXPECT_FALSE(model.IsOn("UsePadsWithHoles", 0));
    EXPECT_FALSE(model.IsEnabled("UsePadsWithHoles"));
    EXPECT_TRUE(CloseImportOptions(2, record, true));
    EXPECT_EQ(theSettings.importGerber_UsePadsWithHoles, 0);

    // The close step leaves the record usable, so the same model goes on here. Turning pads on
    // frees the holes check but does not bring back the choice that was dropped on opening.
    model.OptionChanged("UsePads", 0, true);
    EXPECT_TRUE(model.IsEnabled("UsePadsWithHoles"));
    EXPECT_FALSE(model.IsOn("UsePadsWithHoles", 0));
    model.OptionChanged("UsePadsWithHoles", 0, true);
    EXPECT_TRUE(record.UsePadsWithHoles);
    // Turning pads off has to clear the field itself as well as disable the check; otherwise OK
    // could store holes without pads.
    model.OptionChanged("UsePads", 0, false);
    EXPECT_FALSE(record.UsePadsWithHoles);
    EXPECT_FALSE(model.IsOn("UsePadsWithHoles", 0));
    EXPECT_FALSE(model.IsEnabled("UsePadsWithHoles"));
}

TEST_F(ImportDialogModels, GerberIsolationAndCentrelineAreIndependent)
{
    ImportGerberOptions record = OpenGerberOptions({});
    GerberDialogModel model(record);
    // The four pairs rule out any link between the two checks: an exclusive choice would fail with
    // both on, and one that needs a selection would fail with both off.
    const bool states[][2] = {{true, true}, {false, false}, {true, false}, {false, true}};
    for (const auto& s : states) {
        model.OptionChanged("CutModeIsolation", 0, s[0]);
        model.OptionChanged("CutModeCenterline", 0, s[1]);
        EXPECT_EQ(record.CutModeIsolation, s[0]);
        EXPECT_EQ(record.CutModeCenterline, s[1]);
        EXPECT_EQ(model.IsOn("CutModeIsolation", 0), s[0]);
        EXPECT_EQ(model.IsOn("CutModeCenterline", 0), s[1]);
    }
    // Neither they nor Clear Copper's "Enable:" disable anything.
    model.OptionChanged("ClearCopperEnabled", 0, false);
    // Rows without an id cannot be asked for, and the holes check is left out because it follows
    // "UsePads" and may be disabled for that reason.
    for (const DialogRow& row : model.Layout().rows)
        if (row.id.isNotEmpty() && row.id != "UsePadsWithHoles")
            EXPECT_TRUE(model.IsEnabled(row.id)) << row.id;
}

TEST_F(ImportDialogModels, GerberWholeNumberFieldsAreTruncated)
{
    ImportGerberOptions record = OpenGerberOptions({});
    GerberDialogModel model(record);
    const struct {
        const char* id;
        // A pointer to member ties each id to the int it should fill, so that a number landing in
        // a neighbouring field is noticed.
        int ImportGerberOptions::*field;
    } fields[] = {{"CutModePasses", &ImportGerberOptions::CutModePasses},
                  {"MarkPadsToolNumber", &ImportGerberOptions::MarkPadsToolNumber},
                  {"DrillPadsToolNumber", &ImportGerberOptions::DrillPadsToolNumber},
                  {"CutModeToolNumber", &ImportGerberOptions::CutModeToolNumber},
                  {"ClearCopperToolNumber", &ImportGerberOptions::ClearCopperToolNumber}};
    for (const auto& f : fields) {
        // 5.99 must become 5; a conversion that rounds would store 6.
        model.NumberChanged(f.id, 5.99);
        EXPECT_EQ(record.*(f.field), 5) << f.id;
    }
    const DialogRow* passes = model.Layout().Find("CutModePasses");
    // The pointer is dereferenced below, so a missing row has to end the test here.
    ASSERT_NE(passes, nullptr);
    EXPECT_EQ(passes->range.minimum, 1);
    EXPECT_EQ(passes->range.maximum, 100);
    EXPECT_EQ(passes->range.interval, 1);
    // NaN marks a range that has no default value. It is unequal even to itself, so isnan is
    // needed in place of EXPECT_EQ.
    EXPECT_TRUE(std::isnan(passes->range.defaultValue));
}

TEST_F(ImportDialogModels, GerberLayoutFollowsItsTable)
{
    const DialogLayout layout = GerberDialogModel::MakeLayout();
    const struct {
        const char* id;
        // Two examples of the gap: "MarkPadsCircle" ends at 328 + 68 = 396 before the rectangle at
        // 400, and "CutModeIsolation" ends at 328 + 76 = 404 before the centreline check at 408.
        Bounds bounds;
    } rows[] = {
        // Option rows end 4 pixels before the next control or divider on
        // their line; the number fields of columns 2 and 3 stand 16 right of
        // the checks, so that "Cut Height:" ends clear of the divider.
        {"FeedSpeed", {100, 39, 140, 22}},          {"UseToolChange", {100, 171, 146, 22}},
        {"Mirror", {100, 198, 146, 22}},            {"PCBSizeY", {100, 264, 140, 22}},
        {"UseSpindle", {100, 303, 146, 22}},        {"UseMist", {100, 390, 146, 22}},
        {"UsePolygons", {100, 423, 146, 22}},       {"UsePads", {100, 477, 71, 22}},
        {"UsePadsWithHoles", {175, 477, 71, 22}},  {"MarkPadsCircle", {328, 66, 68, 22}},
        {"MarkPadsRectangle", {400, 66, 90, 22}},   {"MarkPadsOther", {328, 120, 90, 22}},
        {"MarkPadsCutHeight", {344, 150, 140, 22}}, {"MarkPadsToolNumber", {344, 210, 140, 22}},
        {"CutModeIsolation", {328, 288, 76, 22}},   {"CutModeCenterline", {408, 288, 88, 22}},
        {"CutModePasses", {344, 318, 140, 22}},     {"CutModePause", {328, 381, 120, 22}},
        {"CutModeToolDiameter", {344, 444, 140, 22}}, {"DrillPadsPolygon", {650, 93, 90, 22}},
        {"DrillPadsPause", {578, 180, 120, 22}},    {"ClearCopperEnabled", {578, 288, 120, 22}},
        {"ClearCopperBorder", {594, 348, 140, 22}}, {"ClearCopperToolDiameter", {594, 474, 140, 22}},
        {"ScriptEnabled", {30, 540, 150, 26}},      {"OK", {570, 540, 70, 26}},
        {"Cancel", {650, 540, 70, 26}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BoundsOf(layout, row.id), row.bounds) << row.id;
    // The wide checks of column 1 end at 100 + 146 = 246, 4 pixels before this divider.
    EXPECT_EQ(BoundsOfKind(layout, RowKind::Divider)[0], (Bounds{250, 39, 8, 483}));
}

// ---- Drill

class DrillDialogModels : public ImportDialogModels {
protected:
    // Detection reads the drill file when the record is opened, so each text has to exist on disk.
    // The counter is raised before use, giving board1.drl, then board2.drl, so that several texts
    // in one test do not overwrite each other.
    juce::String DrillFile(const std::string& text)
    {
        const juce::File file = dir.file("board" + juce::String(++files) + ".drl");
        korvtest::writeFile(file, text);
        return file.getFullPathName();
    }
    korvtest::TempDir dir;
    // GoogleTest builds a new fixture object for each test, so the numbering starts again at
    // board1.
    int files = 0;
};

TEST_F(DrillDialogModels, DetectionPreselectsUnitsFormatAndZeros)
{
    // The header names the zeros that are kept and the checks name those left out: METRIC,TZ keeps
    // trailing zeros and lights "SuppressLeading", while INCH,LZ lights "SuppressTrailing".
    struct Case {
        const char* text;
        bool mm;
        const char* formatRow; // the row with an option on, or "" for none
        int formatOption;
        bool keep, leading, trailing; // the three zero checks shown on
        int integer, decimal;
    };
    // The second and third texts have no FILE_FORMAT line and expect 4:3 for METRIC and 2:4 for
    // INCH. The fourth, 3:3, has no button of its own: the digits are stored but nothing lights.
    // The last has no header at all, and its eight-digit X comes out as 4:4.
    const Case cases[] = {
        {";FILE_FORMAT=2:4\nM48\nMETRIC,TZ\n%\nT1\nX123456Y1\n", true, "Format2", 1, false, true, false, 2, 4},
        {"M48\nMETRIC,TZ\nT1C0.8\n%\nX12345Y-678\nM30\n", true, "Format4", 1, false, true, false, 4, 3},
        {"M48\nINCH,LZ\n%\nX015Y02\n", false, "Format2", 1, false, false, true, 2, 4},
        {";FILE_FORMAT=3:3\nM48\nMETRIC,TZ\n%\nT1\nX123456Y1\n", true, "", 0, false, true, false, 3, 3},
        {"T1\nX12345678Y1\n", true, "Format4", 2, false, true, true, 4, 4}, // both zero kinds suppressed
    };
    for (const Case& c : cases) {
        ImportNCDrillOptions record = OpenNCDrillOptions(DrillFile(c.text));
        DrillDialogModel model(record);
        EXPECT_EQ(record.IntegerDigits, c.integer) << c.text;
        EXPECT_EQ(record.DecimalDigits, c.decimal) << c.text;
        // Option 0 of the units row is inches and option 1 millimetres; both are checked, so that
        // neither both nor none can be lit.
        EXPECT_EQ(model.IsOn("Units", 1), c.mm) << c.text;
        EXPECT_EQ(model.IsOn("Units", 0), !c.mm) << c.text;
        // All six buttons are compared, so a second one lit in the other row fails the case too.
        for (const char* row : {"Format2", "Format4"})
            for (int option = 0; option < 3; ++option)
                EXPECT_EQ(model.IsOn(row, option), juce::String(row) == c.formatRow && option == c.formatOption)
                    << c.text << " " << row << option;
        EXPECT_EQ(model.IsOn("KeepZeros", 0), c.keep) << c.text;
        EXPECT_EQ(model.IsOn("SuppressLeading", 0), c.leading) << c.text;
        EXPECT_EQ(model.IsOn("SuppressTrailing", 0), c.trailing) << c.text;
    }
}

// The six buttons stand in two rows but share one pair of fields, IntegerDigits and DecimalDigits.
// Lighting a button in one row therefore has to put out the one in the other row, without a
// separate report of it turning off.
TEST_F(DrillDialogModels, TheSixFormatsAreOneChoice)
{
    ImportNCDrillOptions record = OpenNCDrillOptions(DrillFile(";FILE_FORMAT=2:4\nM48\nMETRIC,TZ\n%\nT1\nX123456Y1\n"));
    DrillDialogModel model(record);
    // Detection must have lit 2:4 first; otherwise the later check that it goes out would prove
    // nothing.
    ASSERT_TRUE(model.IsOn("Format2", 1));
    model.OptionChanged("Format4", 1, true); // 4:3
    EXPECT_EQ(record.IntegerDigits, 4);
    EXPECT_EQ(record.DecimalDigits, 3);
    EXPECT_FALSE(model.IsOn("Format2", 1));
    EXPECT_TRUE(model.IsOn("Format4", 1));
    model.OptionChanged("Format2", 2, true); // 2:5
    EXPECT_EQ(record.IntegerDigits, 2);
    EXPECT_EQ(record.DecimalDigits, 5);
    EXPECT_FALSE(model.IsOn("Format4", 1));
    model.OptionChanged("Format2", 2, false); // turning off changes no field
    EXPECT_EQ(record.DecimalDigits, 5);
}

TEST_F(DrillDialogModels, ZeroChecks)
{
    ImportNCDrillOptions record = OpenNCDrillOptions(DrillFile(";FILE_FORMAT=2:4\nM48\nMETRIC,TZ\n%\nT1\nX123456Y1\n"));
    DrillDialogModel model(record);
    ASSERT_TRUE(model.IsOn("SuppressLeading", 0));
    // Clicking the lit check turns it off and changes no field: none is on.
    model.OptionChanged("SuppressLeading", 0, false);
    EXPECT_FALSE(record.LeadingZeros);
    // The fields are the same ones that lit "SuppressLeading" on opening, yet now no check is on.
    // What is shown therefore cannot be worked out from the record alone: the model has to
    // remember that the lit check was turned off.
    EXPECT_FALSE(model.IsOn("KeepZeros", 0) || model.IsOn("SuppressLeading", 0) ||
                 model.IsOn("SuppressTrailing", 0));
    model.OptionChanged("SuppressTrailing", 0, true);
    // The fields say which zeros are present, the reverse of the captions: suppressing trailing
    // zeros stores LeadingZeros true and TrailingZeros false, and keeping zeros stores both as
    // true.
    EXPECT_TRUE(record.LeadingZeros);
    EXPECT_FALSE(record.TrailingZeros);
    model.OptionChanged("KeepZeros", 0, true);
    EXPECT_TRUE(record.LeadingZeros && record.TrailingZeros);
    EXPECT_TRUE(model.IsOn("KeepZeros", 0));
    EXPECT_FALSE(model.IsOn("SuppressTrailing", 0));
}

TEST_F(DrillDialogModels, DetectionRecordsNoSourcePathAndRunsAgainOnReopening)
{
    const juce::String path = DrillFile("M48\nMETRIC,TZ\nT1C0.8\n%\nX12345Y-678\nM30\n");
    // This global holds the path of the loaded program. Detection reads a different file and must
    // leave it as it is.
    theSourceFilePath.Set("/loaded/program.nc");
    {
        ImportNCDrillOptions record = OpenNCDrillOptions(path);
        DrillDialogModel model(record);
        // Units and format are moved away from what the file says and then cancelled, so the
        // second opening passes only if it takes millimetres and 4:3 from the file again.
        model.OptionChanged("Units", 0, true);
        model.OptionChanged("Format2", 0, true);
        EXPECT_FALSE(CloseImportOptions(1, record, true)); // Cancel
    }
    EXPECT_EQ(theSourceFilePath.Get(), "/loaded/program.nc");
    ImportNCDrillOptions again = OpenNCDrillOptions(path);
    EXPECT_EQ(again.SpindleSpeed, -1.0);
    DrillDialogModel model(again);
    EXPECT_TRUE(again.UnitsMM);
    EXPECT_EQ(again.IntegerDigits, 4);
    EXPECT_EQ(again.DecimalDigits, 3);
    // The fixture restores theSettings but not this path, so the test clears it itself.
    theSourceFilePath.Clear();
}

TEST_F(DrillDialogModels, AFileThatCannotBeReadGivesInchesZerosKeptAndNoFormat)
{
    // The file is never written, so detection has nothing to read and the model shows its
    // fallback.
    ImportNCDrillOptions record = OpenNCDrillOptions(dir.file("missing.drl").getFullPathName());
    DrillDialogModel model(record);
    EXPECT_TRUE(model.IsOn("Units", 0));
    EXPECT_TRUE(model.IsOn("KeepZeros", 0));
    for (int option = 0; option < 3; ++option)
        EXPECT_FALSE(model.IsOn("Format2", option) || model.IsOn("Format4", option));
}

TEST_F(DrillDialogModels, LayoutFollowsItsTable)
{
    const DialogLayout layout = DrillDialogModel::MakeLayout();
    EXPECT_EQ(layout.width, 500);
    const struct {
        const char* id;
        Bounds bounds;
    } rows[] = {
        // The checks of column 1 end before the divider.
        {"FeedSpeed", {100, 39, 140, 22}},        {"CutHeight", {100, 171, 140, 22}},
        {"UseToolChange", {100, 204, 146, 22}},   {"Mirror", {100, 237, 146, 22}},
        {"PCBSizeY", {100, 303, 140, 22}},        {"Units", {265, 61, 220, 22}},
        {"Format2", {265, 121, 210, 22}},         {"Format4", {265, 143, 210, 22}},
        {"KeepZeros", {265, 203, 250, 22}},       {"SuppressTrailing", {265, 247, 250, 22}},
        {"ScriptEnabled", {30, 348, 150, 26}},    {"OK", {320, 348, 70, 26}},
        {"Cancel", {400, 348, 70, 26}},
    };
    for (const auto& row : rows)
        EXPECT_EQ(BoundsOf(layout, row.id), row.bounds) << row.id;
    // The divider ends at 39 + 291 = 330, above the button row at 348.
    EXPECT_EQ(BoundsOfKind(layout, RowKind::Divider)[0], (Bounds{250, 39, 8, 291}));
}

} // namespace
