// The Motion Advanced, Blend, Program Options, Home and Measure pages through
// their real widgets: one table per page over every numeric row (a stored
// value shown in millimetre and inch mode, a typed one stored, floors and
// clamps), any text typed into any field, the choices and toggles, and
// every one of the seven pages opened over the defaults, a full profile and
// a copy with every value beyond its range.
#include "MotionProgramPagesFixture.h"

#include "settings_ui/pages/Form_Settings_MotionAdvanced.h"
#include "settings_ui/pages/Form_Settings_MotionBlend.h"
#include "settings_ui/pages/Form_Settings_ProgramOptions.h"
#include "settings_ui/pages/Form_Settings_ProgramOptionsHome.h"
#include "settings_ui/pages/Form_Settings_ProgramOptionsMeasure.h"

using namespace settingsuitest;
using namespace motionprogramtest;
using MotionProgramRows::SliderRow;

namespace motion_program_pages_test {

// These are the two values of SettingsData::units the tables use. Any other literal 1 or 0
// assigned to units in the tests means the same mode.
constexpr int kMm = 0;
constexpr int kInch = 1;

// One run of RunTable. `stored` goes into the record before the page opens, `shown` is what the
// field must then display, `typed` is entered, and `storedAfter` is what the record must hold
// afterwards. `stored` and `storedAfter` are in the record's own unit, while `shown` and `typed`
// are in the unit displayed. The inch row for the feed reads 254, 10, "20", 508, because 254 /
// 25.4 is 10 and 20 * 25.4 is 508.
struct PageCase {
    const char* name;
    const SliderRow* row;
    int field; // the page's field index (see the Field functions below)
    int units;
    double stored;
    double shown;
    const char* typed;
    double storedAfter;
};

MySlider& AdvancedField(Form_Settings_MotionAdvanced& page, int i)
{
    return page.Field(i);
}
// BlendField and BlendRow have to map an index the same way, since the tests pair the widget from
// one with the rule from the other. Index 5, for example, is the join angle of groups[1] here and
// JoinAngle(1) there.
MySlider& BlendField(Form_Settings_MotionBlend& page, int i)
{
    // 0 CAM tolerance; 1..3 blend tolerances; 4..6 join angles; 7..9 break angles.
    if (i == 0)
        return page.camTolerance;
    if (i <= 3)
        return page.groups[i - 1].blendTolerance;
    if (i <= 6)
        return page.groups[i - 4].angles.joinAngle;
    return page.groups[i - 7].angles.breakAngle;
}
// Returns addresses that PageCase keeps for the whole table, so each rule function has to hand out
// a reference to an object that outlives the call.
const SliderRow* BlendRow(int i)
{
    using namespace MotionBlendPageRules;
    if (i == 0)
        return &CamTolerance();
    if (i <= 3)
        return &BlendTolerance(i - 1);
    if (i <= 6)
        return &JoinAngle(i - 4);
    return &BreakAngle(i - 7);
}
MySlider& OptionsField(Form_Settings_ProgramOptions& page, int i)
{
    return page.Field(i);
}
MySlider& HomeField(Form_Settings_ProgramOptionsHome& page, int i)
{
    // Indexes 0 to 8 are the axis positions and 9 is the hysteresis. HomeRow splits at the same
    // place, and both callers rely on a total of 10.
    return i < 9 ? page.PositionField(i) : page.hysteresis;
}
const SliderRow* HomeRow(int i)
{
    return i < 9 ? &HomeOptionsPageRules::Position(i) : &HomeOptionsPageRules::Hysteresis();
}
MySlider& MeasureField(Form_Settings_ProgramOptionsMeasure& page, int i)
{
    return page.Field(i);
}

// A row reaches its key through one of two accessors, and a null `real` marks a whole-number key.
// The cast drops any fraction, so the tables give such rows whole stored values, such as 131072
// for the engine buffer.
void PutStored(const SliderRow& row, SettingsData& s, double value)
{
    if (row.real != nullptr)
        row.real(s) = value;
    else
        row.integer(s) = static_cast<int32_t>(value);
}

class MotionProgramPages : public SettingsUiFixture {
protected:
    // Runs each case on its own copy of the settings with its own dialog and page. No case sees
    // what an earlier one typed, and the fixture's `copy` stays unchanged for the checks that
    // follow a table. The field function is a parameter so that one body serves all five page
    // types.
    template <typename Page>
    void RunTable(const std::vector<PageCase>& table, MySlider& (*field)(Page&, int))
    {
        for (const PageCase& c : table) {
            SettingsData s = copy;
            s.units = c.units;
            // The value has to be in the record before the page is built, because nothing here
            // asks the page to read it again.
            PutStored(*c.row, s, c.stored);
            Form_Settings dialog(&s, noPages, command.get());
            Page page(&dialog);
            MySlider& slider = field(page, c.field);
            // A field rounds to its interval, so the displayed number may be off by half of it. A
            // safe Z of 3 mm is 0.11811 in, and the table expects 0.1181. The extra 1e-9 absorbs
            // floating-point error when the interval is tiny.
            const double tolerance = c.row->range.interval / 2 + 1e-9;
            EXPECT_NEAR(slider.GetValue(), c.shown, tolerance) << c.name;
            // The literal in the table and the row rule's own conversion must both agree with the
            // widget, so a wrong factor in the rule cannot hide behind a widget that uses the same
            // rule.
            EXPECT_NEAR(slider.GetValue(), MotionProgramRows::ShownValue(*c.row, s), tolerance) << c.name;
            Type(slider, c.typed);
            // The typed value is read back from the record, not from the widget. The tolerance is
            // relative above 1 and absolute below it: 1000000 may be off by 0.001, and 0.0001 by
            // no more than 1e-9.
            EXPECT_NEAR(MotionProgramRows::StoredValue(*c.row, s), c.storedAfter,
                        1e-9 * std::max(1.0, std::fabs(c.storedAfter)))
                << c.name;
        }
    }

    // Every text of StrangeTexts in every field, in both unit modes: the
    // stored value stays a number within the row's range.
    template <typename Page>
    void TypeStrangeTexts(int fieldCount, MySlider& (*field)(Page&, int), const SliderRow* (*rowOf)(int))
    {
        // One page per unit mode stays open for all fields and texts, so each text is typed over
        // whatever the one before it left behind.
        for (int units : {kMm, kInch}) {
            SettingsData s = copy;
            s.units = units;
            Form_Settings dialog(&s, noPages, command.get());
            Page page(&dialog);
            for (int i = 0; i < fieldCount; ++i) {
                const SliderRow& row = *rowOf(i);
                for (const juce::String& text : StrangeTexts()) {
                    Type(field(page, i), text);
                    const double stored = MotionProgramRows::StoredValue(row, s);
                    // A NaN would make both range comparisons below fail without saying why, so a
                    // value that is not finite ends this helper at once, with the row and the text
                    // in the message.
                    ASSERT_TRUE(std::isfinite(stored)) << row.caption << " '" << text << "'";
                    // The row's range is checked in the unit displayed, so the stored number is
                    // converted first. Comparing the stored millimetres directly would use the
                    // wrong limits in inch mode.
                    const double shown = MotionProgramRows::ToShown(row, stored, units == kInch);
                    EXPECT_GE(shown, row.range.min - 1e-9) << row.caption << " '" << text << "'";
                    EXPECT_LE(shown, row.range.max + 1e-9) << row.caption << " '" << text << "'";
                    // The record may be in order while the widget is not, so the field's own value
                    // is checked as well.
                    EXPECT_TRUE(std::isfinite(field(page, i).GetValue()));
                }
            }
        }
    }
};

// RowRule is wrapped here, and in OptionsRow and MeasureRow, to give the plain `const SliderRow*
// (*)(int)` that TypeStrangeTexts takes.
const SliderRow* AdvancedRow(int i)
{
    return &MotionAdvancedPageRules::RowRule(i);
}
const SliderRow* OptionsRow(int i)
{
    return &ProgramOptionsPageRules::RowRule(i);
}
const SliderRow* MeasureRow(int i)
{
    return &MeasureOptionsPageRules::RowRule(i);
}

} // namespace motion_program_pages_test

using namespace motion_program_pages_test;

TEST_F(MotionProgramPages, MotionAdvancedEveryRow)
{
    KORV_REQUIRE_DISPLAY();
    using namespace MotionAdvancedPageRules;
    // The rows cover both ends of a range and both directions of conversion. A stored cycle time
    // of 7 is displayed as the maximum, 0.5, and a typed 0.0001 is raised to 0.001. Buffers,
    // packets and read-ahead keep their numbers in inch mode, whereas the curve tolerance is
    // converted: 0.0254 mm shows as 0.001 in, and 0.002 in is stored as 0.0508 mm.
    RunTable<Form_Settings_MotionAdvanced>(
        {
            {"cycle time", AdvancedRow(kCycleTime), kCycleTime, kMm, 0.004, 0.004, "0.01", 0.01},
            {"cycle time floor", AdvancedRow(kCycleTime), kCycleTime, kInch, 0.004, 0.004, "0.0001", 0.001},
            {"cycle time beyond its range shows the most", AdvancedRow(kCycleTime), kCycleTime, kMm, 7, 0.5, "0.25", 0.25},
            {"cycle time clamp", AdvancedRow(kCycleTime), kCycleTime, kMm, 0.1, 0.1, "3", 0.5},
            {"engine buffer", AdvancedRow(kMotionEngineBuffer), kMotionEngineBuffer, kInch, 131072, 131072, "4096.4",
             4096},
            {"engine buffer: the field rounds to its interval", AdvancedRow(kMotionEngineBuffer), kMotionEngineBuffer,
             kMm, 131072, 131072, "4096.6", 4097},
            {"engine buffer clamp", AdvancedRow(kMotionEngineBuffer), kMotionEngineBuffer, kMm, 3, 32, "2000000",
             1048576},
            {"device buffer", AdvancedRow(kDeviceBuffer), kDeviceBuffer, kInch, 64, 64, "2", 4},
            {"max packet", AdvancedRow(kDeviceMaxPacket), kDeviceMaxPacket, kMm, 5, 5, "25", 20},
            {"read ahead 500 in inch mode", AdvancedRow(kReadAhead), kReadAhead, kInch, 500, 500, "750", 750},
            {"curve tolerance", AdvancedRow(kCurveTolerance), kCurveTolerance, kMm, 0.05, 0.05, "0", 0.0001},
            {"curve tolerance, inch", AdvancedRow(kCurveTolerance), kCurveTolerance, kInch, 0.0254, 0.001, "0.002",
             0.0508},
        },
        &AdvancedField);
    // The table ran on copies, so `copy` still has the units it started with, and the "mm" label
    // below depends on that.
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotionAdvanced page(&dialog);
    EXPECT_EQ(page.cycleTime.captionLabel.getText(), "Cycle Time:");
    EXPECT_EQ(page.cycleTime.extraLabel.getText(), "sec");
    EXPECT_EQ(page.curveTolerance.extraLabel.getText(), "mm");
    EXPECT_EQ(page.cycleTime.width, 150);
    EXPECT_EQ(page.motionEngineBuffer.GetRange().defaultValue, 131072);
    EXPECT_EQ(page.motionEngineBuffer.GetRange().max, 1048576);
}

TEST_F(MotionProgramPages, BlendEveryRow)
{
    KORV_REQUIRE_DISPLAY();
    // Tolerances of XYZ and UVW are lengths and are converted in inch mode, but the ABC tolerance
    // is in degrees and is not. Join and break angles are stored in radians and shown in degrees
    // in both modes: 3 * pi / 4 shows as 135. Clamping happens in degrees, so a typed 200 becomes
    // 180 and is stored as pi, and -20 is stored as 0.
    RunTable<Form_Settings_MotionBlend>(
        {
            {"CAM tolerance", BlendRow(0), 0, kMm, 0.001, 0.001, "0.25", 0.25},
            {"CAM tolerance, inch", BlendRow(0), 0, kInch, 25.4, 1, "0.5", 12.7},
            {"XYZ tolerance, inch", BlendRow(1), 1, kInch, 25.4, 1, "2", 50.8},
            {"ABC tolerance, inch: degrees", BlendRow(2), 2, kInch, 25.4, 25.4, "3", 3},
            {"UVW tolerance, inch", BlendRow(3), 3, kInch, 25.4, 1, "0.1", 2.54},
            {"UVW tolerance clamp", BlendRow(3), 3, kMm, 1.5, 1.5, "500", 100},
            {"XYZ join pi/2 shows 90", BlendRow(4), 4, kMm, kPi / 2, 90, "45", kPi / 4},
            {"ABC join, inch", BlendRow(5), 5, kInch, kPi / 4, 45, "90", kPi / 2},
            {"UVW join clamp", BlendRow(6), 6, kMm, 0, 0, "-20", 0},
            {"XYZ break", BlendRow(7), 7, kMm, 3 * kPi / 4, 135, "180", kPi},
            {"ABC break, inch", BlendRow(8), 8, kInch, kPi, 180, "60", kPi / 3},
            {"UVW break", BlendRow(9), 9, kMm, kPi / 2, 90, "200", kPi},
        },
        &BlendField);
}

TEST_F(MotionProgramPages, BlendLabelsAngleRowAndBacklash)
{
    KORV_REQUIRE_DISPLAY();
    // In inch mode the linear groups must be labelled "in" while the ABC group keeps its degree
    // sign.
    copy.units = 1;
    copy.motionBlendBacklash = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotionBlend page(&dialog);
    EXPECT_EQ(page.camTolerance.extraLabel.getText(), "in");
    EXPECT_EQ(page.groups[0].blendTolerance.extraLabel.getText(), "in");
    EXPECT_EQ(page.groups[1].blendTolerance.extraLabel.getText(), juce::String::fromUTF8("\xc2\xb0"));
    EXPECT_EQ(page.groups[2].heading.getText(), "UVW");
    EXPECT_EQ(page.groups[0].angles.captionLabel.getText(), "Join Angle:");
    EXPECT_EQ(page.groups[0].angles.breakAngle.captionLabel.getText(), "Break Angle:");
    EXPECT_EQ(page.groups[0].angles.joinAngle.getBounds(), juce::Rectangle<int>(0, 0, 150, 22));
    EXPECT_EQ(page.groups[0].angles.breakAngle.getBounds(), juce::Rectangle<int>(240, 0, 150, 22));
    EXPECT_EQ(page.groups[0].angles.breakAngle.extraLabel.getBounds(), juce::Rectangle<int>(386, 0, 50, 22));
    ASSERT_EQ(page.blendBacklash.GetOptionCount(), 3);
    // The option index is the stored value, so a backlash of 1 selects option 1 and the three
    // options cover 0 to 2.
    EXPECT_TRUE(page.blendBacklash.GetOption(1)->getToggleState());
    EXPECT_EQ(page.blendBacklash.GetOption(2)->getButtonText(), "Loose");

    // Clicking the selected option must neither clear it nor change the record. The direction
    // pairs of the Home page differ: there a second click stores 0.
    page.blendBacklash.GetOption(1)->triggerClick(); // already selected
    // triggerClick only posts the click to the message queue. Without draining it, the record
    // would be read before the handler has run.
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.motionBlendBacklash, 1);
    page.blendBacklash.GetOption(2)->triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.motionBlendBacklash, 2);
    page.blendBacklash.GetOption(0)->triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.motionBlendBacklash, 0);
}

TEST_F(MotionProgramPages, ProgramOptionsEveryRow)
{
    KORV_REQUIRE_DISPLAY();
    using namespace ProgramOptionsPageRules;
    // These speeds are stored per minute, so inch mode only divides by 25.4: 2540 shows as 100.
    // The ABC traverse and the spindle speed keep their numbers in both modes. A traverse typed as
    // 0 is raised to the smallest value, 0.001, whereas the spindle accepts 0.
    RunTable<Form_Settings_ProgramOptions>(
        {
            {"traverse", OptionsRow(kTraverse), kTraverse, kMm, 2400, 2400, "6000", 6000},
            {"traverse, inch 2540 shows 100", OptionsRow(kTraverse), kTraverse, kInch, 2540, 100, "100", 2540},
            {"traverse 0.001", OptionsRow(kTraverse), kTraverse, kMm, 2400, 2400, "0.001", 0.001},
            {"traverse least", OptionsRow(kTraverse), kTraverse, kMm, 2400, 2400, "0", 0.001},
            {"traverse ABC, inch: degrees", OptionsRow(kTraverseABC), kTraverseABC, kInch, 2540, 2540, "100", 100},
            {"feed, inch", OptionsRow(kFeed), kFeed, kInch, 254, 10, "20", 508},
            {"home", OptionsRow(kHome), kHome, kMm, 100, 100, "2000000", 1000000},
            {"probe, inch", OptionsRow(kProbe), kProbe, kInch, 127, 5, "1", 25.4},
            {"spindle 24000 in inch mode", OptionsRow(kSpindle), kSpindle, kInch, 24000, 24000, "0", 0},
            {"spindle", OptionsRow(kSpindle), kSpindle, kMm, 24000, 24000, "12000", 12000},
        },
        &OptionsField);
}

TEST_F(MotionProgramPages, ProgramOptionsTextsAndUnits)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = 1;
    // Set before the page is built, so that the folder field can be checked for showing the stored
    // text with its line break.
    SetSettingText(copy.gcodeSubprocedureFolders, "/a\n/b");
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_ProgramOptions page(&dialog);
    EXPECT_EQ(page.traverseSpeed.extraLabel.getText(), "in/min");
    EXPECT_EQ(page.traverseSpeedABC.extraLabel.getText(), juce::String::fromUTF8("\xc2\xb0/min"));
    EXPECT_EQ(page.spindleSpeed.extraLabel.getText(), "RPM");
    // Defaults in the unit shown: 2400 mm/min is 94.49 in/min.
    auto defaultText = [](const MySlider& field) {
        juce::PopupMenu menu;
        // No default menu gives an empty string, and so does a menu without items. Either one
        // fails the comparisons below instead of reading an item that is not there.
        if (!field.BuildDefaultMenu(menu))
            return juce::String();
        juce::PopupMenu::MenuItemIterator item(menu);
        return item.next() ? item.getItem().text : juce::String();
    };
    // The range holds the default in the displayed unit and unrounded, about 94.488, while the
    // menu text has two decimals. The ABC default stays at 2400 because degrees are not converted.
    EXPECT_NEAR(page.traverseSpeed.GetRange().defaultValue, 2400 / 25.4, 1e-9);
    EXPECT_EQ(defaultText(page.traverseSpeed), "Default: 94.49");
    EXPECT_EQ(defaultText(page.traverseSpeedABC), "Default: 2400.00");
    EXPECT_EQ(defaultText(page.spindleSpeed), "Default: 24000.00");
    EXPECT_EQ(page.gcodeFolders.getText(), "/a\n/b");
    EXPECT_EQ(page.gcodeFolders.height, 80);

    // The whitelist is read one program a line: it is a multi-line field and
    // says what an entry is.
    EXPECT_TRUE(page.execWhitelist.isMultiLine());
    EXPECT_TRUE(page.execWhitelist.getReturnKeyStartsNewLine());
    EXPECT_EQ(page.execWhitelistHint.getText(), "One program per line: a full path, or a bare name found on PATH");
    // The flag asks the editor to announce the change, and that notice is delivered as a message,
    // so the queue is drained before the stored text is read.
    page.execWhitelist.setText("/usr/bin/true\nnotify-send", true);
    korvtest::gui::DrainMessages();
    EXPECT_EQ(GetSettingText(copy.gcodeExecWhitelist), "/usr/bin/true\nnotify-send");

    // Emptying the field must store an empty text and not leave the old folders in place.
    page.gcodeFolders.setText({}, true);
    korvtest::gui::DrainMessages();
    EXPECT_EQ(GetSettingText(copy.gcodeSubprocedureFolders), "");

    // Longer than the record's field: refused with the field named.
    page.execWhitelist.setText({}, true);
    // The text is one character over the limit of 1039. The field was emptied first, so the length
    // counted is that of the insertion alone. The insertion is refused as a whole, not cut to fit,
    // which is why the field stays empty.
    page.execWhitelist.insertTextAtCaret(juce::String::repeatedString("x", 1040));
    EXPECT_EQ(page.execWhitelist.getText(), "");
    EXPECT_TRUE(page.GetMessage().startsWith("G-Code Exec Whitelist takes at most 1039 characters"));
}

TEST_F(MotionProgramPages, HomeEveryRow)
{
    KORV_REQUIRE_DISPLAY();
    std::vector<PageCase> table;
    static const char* const kNames[9] = {"X", "Y", "Z", "A", "B", "C", "U", "V", "W"};
    for (int axis = 0; axis < 9; ++axis) {
        // Axes 3 to 5 are A, B and C. Their degrees are not converted, so in inch mode 90 shows as
        // 90 and a typed 2 is stored as 2, while a linear axis shows 25.4 as 1 and stores 50.8.
        const bool rotary = axis >= 3 && axis <= 5;
        table.push_back({kNames[axis], HomeRow(axis), axis, kInch, rotary ? 90.0 : 25.4, rotary ? 90.0 : 1.0, "2",
                         rotary ? 2.0 : 50.8});
        // In millimetre mode linear and rotary axes share the same lower limit, so one expectation
        // fits all nine.
        table.push_back({kNames[axis], HomeRow(axis), axis, kMm, 25.4, 25.4, "-2000000", -1000000});
    }
    table.push_back({"hysteresis", HomeRow(9), 9, kMm, 2, 2, "0.5", 0.5});
    table.push_back({"hysteresis, inch", HomeRow(9), 9, kInch, 2.54, 0.1, "1", 25.4});
    // Positions may be negative but the hysteresis may not, so -1 is raised to 0.
    table.push_back({"hysteresis least", HomeRow(9), 9, kMm, 2, 2, "-1", 0});
    RunTable<Form_Settings_ProgramOptionsHome>(table, &HomeField);
}

TEST_F(MotionProgramPages, HomeOrderTakenPlacesGoBackToNone)
{
    KORV_REQUIRE_DISPLAY();
    for (int& place : copy.homeOrder)
        place = 0;
    // The array index is the axis and the value is its place, counted from 1. The box for a place
    // has the id 10 + place, so 1 is id 11 and 7 is id 17. A stored 0 selects id 1, the "---"
    // entry, which with nine places makes ten items.
    copy.homeOrder[0] = 1;
    copy.homeOrder[4] = 7;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_ProgramOptionsHome page(&dialog);
    EXPECT_EQ(page.OrderBox(0).getSelectedId(), 11);
    EXPECT_EQ(page.OrderBox(4).getSelectedId(), 17);
    EXPECT_EQ(page.OrderBox(1).getSelectedId(), 1);
    EXPECT_EQ(page.OrderBox(1).getItemText(0), "---");
    EXPECT_EQ(page.OrderBox(1).getNumItems(), 10);
    EXPECT_EQ(page.OrderBox(2).captionLabel.getText(), "Z:");
    EXPECT_EQ(page.OrderBox(8).captionLabel.getText(), "W:");
    EXPECT_EQ(page.OrderBox(1).getBounds(), juce::Rectangle<int>(158, 0, 110, 22));
    EXPECT_EQ(page.DirectionPair(5).getBounds(), juce::Rectangle<int>(292, 0, 110, 22));
    // The order boxes span several rows, and only the first row has the caption.
    EXPECT_EQ(page.order[0].captionLabel.getText(), "Order:");
    EXPECT_EQ(page.order[1].captionLabel.getText(), "");

    // Place 1 belongs to X, so Y's box returns to "---" and Y keeps 0, while X keeps its place.
    // The synchronous notification runs the page's handler before setSelectedId returns, so no
    // messages need draining here.
    page.OrderBox(1).setSelectedId(11, juce::sendNotificationSync); // Y asks for X's place
    EXPECT_EQ(page.OrderBox(1).getSelectedId(), 1);
    EXPECT_EQ(copy.homeOrder[1], 0);
    EXPECT_EQ(copy.homeOrder[0], 1);
    // Place 2 is free and is accepted as 10 + 2. Choosing "---" afterwards releases it by storing
    // 0.
    page.OrderBox(1).setSelectedId(12, juce::sendNotificationSync);
    EXPECT_EQ(copy.homeOrder[1], 2);
    page.OrderBox(1).setSelectedId(1, juce::sendNotificationSync);
    EXPECT_EQ(copy.homeOrder[1], 0);
}

TEST_F(MotionProgramPages, HomeDirectionPairs)
{
    KORV_REQUIRE_DISPLAY();
    // A direction is stored as -1, 0 or 1. Option 0 is "-", option 1 is "+", and 0 leaves both
    // buttons off. All axes are cleared first so that just the four set below have a direction.
    for (int& direction : copy.homeDir)
        direction = 0;
    copy.homeDir[2] = -1; // Z
    copy.homeDir[5] = -1; // C
    copy.homeDir[8] = -1; // W
    copy.homeDir[0] = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_ProgramOptionsHome page(&dialog);
    for (int axis : {2, 5, 8}) {
        EXPECT_TRUE(page.DirectionPair(axis).GetOption(0)->getToggleState()) << axis;
        EXPECT_FALSE(page.DirectionPair(axis).GetOption(1)->getToggleState()) << axis;
    }
    EXPECT_TRUE(page.DirectionPair(0).GetOption(1)->getToggleState());
    EXPECT_EQ(page.DirectionPair(0).GetOption(0)->getButtonText(), "-");

    MyRadioButton& z = page.DirectionPair(2);
    z.GetOption(1)->triggerClick(); // "+"
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.homeDir[2], 1);
    EXPECT_TRUE(z.GetOption(1)->getToggleState());
    EXPECT_FALSE(z.GetOption(0)->getToggleState());
    // Clicking the lit button switches it off and stores 0. This is how a user gets back to no
    // direction, since the pair has no third button.
    z.GetOption(1)->triggerClick(); // "+" off again
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.homeDir[2], 0);
    EXPECT_FALSE(z.GetOption(0)->getToggleState());
    EXPECT_FALSE(z.GetOption(1)->getToggleState());
}

TEST_F(MotionProgramPages, MeasureEveryRowAndThePins)
{
    KORV_REQUIRE_DISPLAY();
    using namespace MeasureOptionsPageRules;
    // Probe size and safe distances stop at 0, so -4 and -1 are stored as 0. Sensor positions and
    // sizes may be negative, down to -1000000. Inch mode converts with the sign kept: -25.4 shows
    // as -1, and -2 is stored as -50.8.
    RunTable<Form_Settings_ProgramOptionsMeasure>(
        {
            {"probe size", MeasureRow(kProbeSizeXY), kProbeSizeXY, kMm, 2, 2, "-4", 0},
            {"safe Z, inch 3 shows 0.1181", MeasureRow(kSafeZ), kSafeZ, kInch, 3, 0.1181, "1", 25.4},
            {"safe XY", MeasureRow(kSafeXY), kSafeXY, kMm, 10, 10, "-1", 0},
            {"sensor X, inch", MeasureRow(kSensorX), kSensorX, kInch, -25.4, -1, "-2", -50.8},
            {"sensor Y", MeasureRow(kSensorY), kSensorY, kMm, 7.5, 7.5, "-3", -3},
            {"sensor Z, inch", MeasureRow(kSensorZ), kSensorZ, kInch, 254, 10, "0.5", 12.7},
            {"size Z negative", MeasureRow(kSizeZ), kSizeZ, kMm, 1.6, 1.6, "-1000000", -1000000},
            {"size Z beyond", MeasureRow(kSizeZ), kSizeZ, kMm, 1.6, 1.6, "-5000000", -1000000},
        },
        &MeasureField);

    copy.refSensorPin[0] = 3;
    // The list has "---" and inputs 1 to 8, nine items in all. A stored 9 matches none of them, so
    // the box has the id 0, which a JUCE combo box reports when nothing is selected.
    copy.refSensorPin[1] = 9; // no such input
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_ProgramOptionsMeasure page(&dialog);
    EXPECT_EQ(page.sensor1Pin.getText(), "3");
    EXPECT_EQ(page.sensor2Pin.getSelectedId(), 0);
    EXPECT_EQ(page.sensor1Pin.getNumItems(), 9);
    EXPECT_EQ(page.sensor1Heading.getText(), "Sensor 1");
    EXPECT_EQ(page.sensorPosition.Field(1).captionLabel.getText(), "Y:");
    EXPECT_EQ(page.sensorPosition.captionLabel.getText(), "Sensor Position:");
    EXPECT_EQ(page.sensorPosition.Field(0).extraLabel.getText(), "");
    EXPECT_EQ(page.safeZ.extraLabel.getText(), "mm");
    page.sensor1Pin.setSelectedId(1, juce::sendNotificationSync); // "---"
    EXPECT_EQ(copy.refSensorPin[0], 0);
    // Inputs have the ids 1000 + number, so 1008 stores 8, while id 1, the "---" entry, stores 0.
    page.sensor2Pin.setSelectedId(1008, juce::sendNotificationSync);
    EXPECT_EQ(copy.refSensorPin[1], 8);
}

TEST_F(MotionProgramPages, AnyTextInAnyFieldStoresANumberInRange)
{
    KORV_REQUIRE_DISPLAY();
    TypeStrangeTexts<Form_Settings_MotionAdvanced>(MotionAdvancedPageRules::kRowCount, &AdvancedField, &AdvancedRow);
    // Ten is one CAM tolerance plus three blend tolerances, three join angles and three break
    // angles. A field added to that page needs a new index in BlendField and BlendRow, and a
    // higher count here.
    TypeStrangeTexts<Form_Settings_MotionBlend>(10, &BlendField, &BlendRow);
    TypeStrangeTexts<Form_Settings_ProgramOptions>(ProgramOptionsPageRules::kRowCount, &OptionsField, &OptionsRow);
    TypeStrangeTexts<Form_Settings_ProgramOptionsHome>(10, &HomeField, &HomeRow);
    TypeStrangeTexts<Form_Settings_ProgramOptionsMeasure>(MeasureOptionsPageRules::kRowCount, &MeasureField,
                                                          &MeasureRow);
}

TEST_F(MotionProgramPages, OpeningAPageStoresNothing)
{
    KORV_REQUIRE_DISPLAY();
    // Values beyond their range make the test sharp: a page that wrote its clamped value back
    // while opening would change the record, whereas in-range values could be rewritten unnoticed.
    FillBeyondRange(copy);
    const SettingsData before = copy;
    Form_Settings dialog(&copy, noPages, command.get());
    for (int pass = 0; pass < 1; ++pass) {
        { Form_Settings_MotionAdvanced page(&dialog); }
        { Form_Settings_MotionBlend page(&dialog); }
        { Form_Settings_ProgramOptions page(&dialog); }
        { Form_Settings_ProgramOptionsHome page(&dialog); }
        { Form_Settings_ProgramOptionsMeasure page(&dialog); }
    }
    // Each page above is destroyed at its closing brace, so the byte comparison covers closing as
    // well as opening. The motor backlash page is not in this list, and its own test expects it to
    // store a mode of 0 on opening.
    EXPECT_EQ(std::memcmp(&before, &copy, sizeof copy), 0);
}

TEST_F(MotionProgramPages, TheSevenPagesOpenOverEveryProfile)
{
    KORV_REQUIRE_DISPLAY();
    const char* const paths[] = {"Set/Motion:Blend",         "Set/Motion:Kinematic",        "Set/Motion:Advanced",
                                 "Set/Program Options",      "Set/Program Options:Home",    "Set/Program Options:Measure",
                                 "Set/Program Options:Scripts"};
    // The defaults; a full profile and one with every value beyond its range,
    // each read through the settings file; and the record beyond its range as
    // it is, never loaded.
    const SettingsData full = LoadedProfile(profile.Folder(), &FillFullProfile);
    // These checks prove that the profile was really loaded. Without them the page checks below
    // could pass on plain defaults.
    EXPECT_EQ(full.readAhead, 800);
    EXPECT_EQ(full.homeOrder[0], 2);
    EXPECT_EQ(GetSettingText(full.gcodeExecWhitelist), "/usr/bin/true\nnotify-send");
    const SettingsData loadedBeyond = LoadedProfile(profile.Folder(), &FillBeyondRange);
    // The loader has already limited this value to 20, the same maximum the Advanced page applies
    // to a typed 25. That is why the unloaded record is needed as a fourth case.
    EXPECT_EQ(loadedBeyond.deviceMaxPacket, 20);
    for (int profileKind = 0; profileKind < 4; ++profileKind) {
        SettingsData s = copy;
        if (profileKind == 1)
            s = full;
        if (profileKind == 2)
            s = loadedBeyond;
        if (profileKind == 3)
            FillBeyondRange(s);
        // The real page list is used here, not `noPages`, because ShowPage takes a row of that
        // list.
        Form_Settings dialog(&s, SettingsPageList::GetPages(), command.get());
        dialog.setSize(780, 600);
        for (const char* path : paths) {
            const int row = SettingsPageList::GetPages().IndexOf(path);
            ASSERT_GE(row, 0) << path;
            dialog.ShowPage(row);
            Form_SettingsBase* page = dialog.GetCurrentPage();
            ASSERT_NE(page, nullptr) << path;
            EXPECT_EQ(page->GetTreePath(), path);
            EXPECT_EQ(page->GetMessage(), "") << path;
            EXPECT_GT(page->getHeight(), 65) << path;
            // Every row lies in the value column, one under the other.
            int lastBottom = 0;
            // Only visible kit widgets directly on the page take part in the layout check. Widgets
            // nested in a group are placed relative to that group, so their coordinates would not
            // compare.
            for (juce::Component* child : page->getChildren()) {
                auto* kit = dynamic_cast<MyBaseComp*>(child);
                if (kit == nullptr || !child->isVisible())
                    continue;
                EXPECT_GE(child->getX(), 150) << path;
                EXPECT_LE(child->getRight(), page->getWidth() - 20) << path;
                // A negative spaceAbove exempts a widget from the stacking check and leaves
                // lastBottom as it was.
                if (kit->spaceAbove >= 0) {
                    EXPECT_GE(child->getY(), lastBottom) << path << " " << kit->captionLabel.getText();
                    lastBottom = child->getBottom();
                }
            }
            // The lambda is called on the spot and gathers the numeric fields at every depth,
            // since many sit inside groups. `walk` is a std::function because it has to call
            // itself. The vector it returns lives until the loop ends.
            for (MySliderBase* slider : [&] {
                     std::vector<MySliderBase*> all;
                     std::function<void(juce::Component*)> walk = [&](juce::Component* c) {
                         if (auto* field = dynamic_cast<MySliderBase*>(c))
                             all.push_back(field);
                         for (juce::Component* child : c->getChildren())
                             walk(child);
                     };
                     walk(page);
                     return all;
                 }()) {
                EXPECT_TRUE(std::isfinite(slider->GetValue())) << path;
                // For the record that was never loaded, this shows that the fields limit what they
                // display, even though the stored value is still beyond the range.
                EXPECT_GE(slider->GetValue(), slider->GetRange().min) << path;
                EXPECT_LE(slider->GetValue(), slider->GetRange().max) << path;
            }
        }
        // Changes the page once more, so that the last of the seven is also left through the
        // dialog.
        dialog.ShowPage(0);
    }
}
