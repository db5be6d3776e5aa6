// The motor and motion pages over the dialog's copy: every row shown from
// the copy in both unit modes, every edit stored (converted back), the
// floors and clamps of the fields, the rotary axes never converted, and
// every page opened over the default profile, a full profile and a copy
// with every value beyond its range.
#include "MotorPagesFixture.h"

#include "settings/SettingsKeys.h"
#include "settings_ui/pages/Form_Settings_Drivers.h"
#include "settings_ui/pages/Form_Settings_Motion.h"
#include "settings_ui/pages/Form_Settings_Motors.h"
#include "settings_ui/pages/Form_Settings_MotorsAxisValues.h"
#include "settings_ui/pages/Form_Settings_MotorsBacklash.h"
#include "settings_ui/pages/Form_Settings_MotorsLimit.h"
#include "settings_ui/pages/Form_Settings_MotorsLimitSwitches.h"
#include "settings_ui/pages/rules/BoundPairRules.h"
#include "settings_ui/pages/rules/PageOkChecks.h"

#include <cmath>
#include <functional>
#include <limits>

using namespace motorpagestest;
using AxisValueRules::Quantity;

namespace motor_pages_test {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// X and W are the first and last axes, both linear. A and C are the first and last of the rotary
// axes, whose values keep their numbers in inch mode.
constexpr int kX = 0, kA = 3, kC = 5, kW = 8;

// The strings must equal what GetTreePath returns, character for character, because PageRowOf
// compares them whole.
const char* const kMyPages[] = {"Set/Motors",        "Set/Motors:StepsPerUnit", "Set/Motors:Speed",
                                "Set/Motors:Acceleration", "Set/Motors:Backlash", "Set/Motors:Limits",
                                "Set/Motors:Limit Switches", "Set/Motion",   "Set/Motion:Range",
                                "Set/Motor Drivers"};

// Returns the row that ShowPage expects, or -1 when no page has that path.
int PageRowOf(const juce::String& treePath)
{
    const SettingsPageRegistry& pages = SettingsPageList::GetPages();
    for (int i = 0; i < pages.GetCount(); ++i)
        if (pages.GetEntry(i)->GetTreePath() == treePath)
            return i;
    return -1;
}

// Gathers the numeric fields at any depth, in child order. The pointers belong to the page, so the
// tests collect them again after each ShowPage. Once a slider is found, its own children are not
// searched.
void CollectSliders(juce::Component& parent, std::vector<MySlider*>& out)
{
    for (juce::Component* child : parent.getChildren()) {
        if (auto* slider = dynamic_cast<MySlider*>(child))
            out.push_back(slider);
        else
            CollectSliders(*child, out);
    }
}

// Every double the pages write; none may hold NaN.
std::vector<double> PageDoubles(const SettingsData& s)
{
    // Four single values plus ten for each of nine axes, 94 in all. A new double written by one of
    // these pages has to be added here, or the NaN check at the end of the last test will not
    // cover it.
    std::vector<double> values{s.motionMaxSpeed, s.motionMaxAcceleration, s.motionMaxDeceleration, s.driverCurrent};
    for (int i = 0; i < 9; ++i)
        for (double v : {s.motorStepsPerUnit[i], s.motorMaxSpeed[i], s.motorMaxAcceleration[i],
                         s.motorMaxDeceleration[i], s.motorBacklash[i], s.simBacklash[i], s.motorLimitNeg[i],
                         s.motorLimitPos[i], s.motionLimitNeg[i], s.motionLimitPos[i]})
            values.push_back(v);
    return values;
}

// Near enough for a value the field snapped to its interval.
void ExpectShown(const MySlider& field, double expected)
{
    // Half an interval allows for the field's rounding, and the relative part for floating-point
    // error in large numbers, where the interval alone may be too strict.
    EXPECT_NEAR(field.GetValue(), expected, field.GetRange().interval * 0.5 + 1e-9 * std::abs(expected));
}

class MotorPages : public MotorPagesFixture {
protected:
    void SetUp() override
    {
        // The base runs first, so that millimetre mode holds whatever it leaves in the copy. Tests
        // that need inches set units themselves before building a page.
        MotorPagesFixture::SetUp();
        copy.units = 0;
    }
};

} // namespace motor_pages_test

using namespace motor_pages_test;

TEST_F(MotorPages, EveryPageOpensInTheDialogOverTheDefaultAndAFullProfile)
{
    KORV_REQUIRE_DISPLAY();
    // The defaults have to come first, because LoadFullProfile overwrites `copy` and nothing in
    // the loop restores it.
    for (bool full : {false, true}) {
        SCOPED_TRACE(full ? "full profile" : "default profile");
        if (full)
            LoadFullProfile();
        // Built inside the loop, after the profile is loaded, so that each pass opens its pages on
        // the settings it is meant to check.
        Form_Settings dialog(&copy, SettingsPageList::GetPages(), command.get());
        dialog.setSize(780, 600);
        for (const char* path : kMyPages) {
            const int row = PageRowOf(path);
            ASSERT_GE(row, 0) << path;
            dialog.ShowPage(row);
            Form_SettingsBase* page = dialog.GetCurrentPage();
            ASSERT_NE(page, nullptr) << path;
            EXPECT_EQ(page->GetTreePath(), path);
            EXPECT_EQ(page->GetMessage(), "") << path;
            EXPECT_GT(page->getHeight(), 100) << path;
            std::vector<MySlider*> sliders;
            CollectSliders(*page, sliders);
            for (MySlider* slider : sliders)
                EXPECT_TRUE(std::isfinite(slider->GetValue())) << path;
        }
        // Checked after all ten pages have been opened, so it also shows that opening them left
        // nothing in the copy that OK would refuse.
        EXPECT_EQ(PageOkChecks::FirstRefusal(copy).message, "");
    }
    // The full profile sets keys of the record, and nothing the loader does not know.
    const juce::String text = FullProfileFolder().getChildFile("Settings.settings").loadFileAsString();
    juce::StringArray lines = juce::StringArray::fromLines(text);
    int keys = 0;
    for (const juce::String& line : lines) {
        const juce::String trimmed = line.trim();
        // What remains are the lines that open a key. Text, the XML declaration, the root element
        // and lines starting with a closing tag are passed over, which relies on the profile
        // having one key per line.
        if (!trimmed.startsWith("<") || trimmed.startsWith("<?") || trimmed.startsWith("<Settings") || trimmed.startsWith("</"))
            continue;
        // Takes the name between the first "<" and ">", so a line such as <Key>5</Key> gives Key.
        const juce::String key = trimmed.substring(1).upToFirstOccurrenceOf(">", false, false);
        EXPECT_NE(FindSettingEntry(key), nullptr) << key;
        ++keys;
    }
    // Fourteen single keys and nineteen for each of the nine axes make 185. The count fails when a
    // key is dropped from the profile, which the lookup above could not notice.
    EXPECT_EQ(keys, 14 + 9 * 19);
    // The loop ended on the full profile, so the copy still holds it, inch mode included.
    EXPECT_EQ(copy.units, 1);
    EXPECT_EQ(copy.motorMaxSpeed[kW], 58);
}

TEST_F(MotorPages, MotorsPageRowsAndEdits)
{
    KORV_REQUIRE_DISPLAY();
    // A negative order means no axis and shows as "---", id 1. Axes 0 to 8 have the ids 10 to 18,
    // and 9 is no axis, so its box selects nothing and has id 0. Outputs 4 and 5 both hold 8, so a
    // shared axis is also covered.
    const int32_t orders[9] = {-1, -5, 0, 1, 8, 8, 3, 9, 2};
    const int shownIds[9] = {1, 1, 10, 11, 18, 18, 13, 0, 12};
    for (int i = 0; i < 9; ++i) {
        copy.motorOutputOrder[i] = orders[i];
        // The toggles differ per output: Reverse is on for output 3, holds a 2 on output 4, and
        // Invert is on for output 5. A toggle wired to the wrong key or row would therefore show.
        copy.motorOutputReverse[i] = i == 3 ? 1 : (i == 4 ? 2 : 0);
        copy.motorOutputInvert[i] = i == 5 ? 1 : 0;
    }
    copy.motorStepWidth = 12;
    copy.motorEnable = 1;
    copy.motorEnableInvert = 0;
    copy.motorEnableEStop = 5; // any non-zero shows on
    copy.motorEnableDynamic = 0;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_03Motors page(&dialog);
    page.setBounds(0, 0, 590, 400);
    EXPECT_EQ(page.stepWidth.captionLabel.getText(), "Step Width:");
    EXPECT_EQ(page.stepWidth.extraLabel.getText(), juce::String::fromUTF8("\xc2\xb5s"));
    EXPECT_EQ(page.stepWidth.GetValue(), 12);
    EXPECT_EQ(page.stepWidth.GetRange().defaultValue, 12);
    EXPECT_TRUE(page.enablePin.GetOption(0)->getToggleState());
    EXPECT_FALSE(page.enablePin.GetOption(1)->getToggleState());
    EXPECT_TRUE(page.enablePin.GetOption(2)->getToggleState());
    EXPECT_EQ(page.enablePin.GetOption(3)->getButtonText(), "Dynamic");
    EXPECT_EQ(page.header.GetCell(0).getText(), "Motor");
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.outputs[static_cast<size_t>(i)].captionLabel.getText(), "Axis Output " + juce::String(i + 1) + ":");
        EXPECT_EQ(page.Axis(i).getSelectedId(), shownIds[i]);
        EXPECT_EQ(page.Axis(i).getNumItems(), 10);
        EXPECT_EQ(page.Toggle(i, 0).GetOption(0)->getToggleState(), i == 3); // 2 is not "on"
        EXPECT_EQ(page.Toggle(i, 1).GetOption(0)->getToggleState(), i == 5);
        EXPECT_EQ(page.Toggle(i, 0).GetOption(0)->getButtonText(), "Reverse");
    }
    // Edits of every row.
    for (int i = 0; i < 9; ++i) {
        // The axes are handed out in reverse, so output 0 picks id 18 and stores 8. Nearly every
        // output then stores a number other than its own index, which would expose a mix-up of the
        // two.
        Choose(page.Axis(i), 10 + (8 - i));
        EXPECT_EQ(copy.motorOutputOrder[i], 8 - i);
        // Choosing "---" stores -1, whichever negative number was there before.
        Choose(page.Axis(i), 1); // "---"
        EXPECT_EQ(copy.motorOutputOrder[i], -1);
        Click(page.Toggle(i, 0), 0);
        // Each click flips what was shown. Output 3 was on and goes to 0. Output 4 held 2, which
        // shows as off, so its click stores 1.
        EXPECT_EQ(copy.motorOutputReverse[i], i == 3 ? 0 : 1);
        Click(page.Toggle(i, 1), 0);
        EXPECT_EQ(copy.motorOutputInvert[i], i == 5 ? 0 : 1);
    }
    Choose(page.Axis(0), 18);
    Choose(page.Axis(1), 18); // two outputs may share an axis
    EXPECT_EQ(copy.motorOutputOrder[0], 8);
    EXPECT_EQ(copy.motorOutputOrder[1], 8);
    // The four options are separate switches, not a choice of one: turning Dynamic on leaves the
    // others alone, and option 0 then goes from 1 to 0 by itself.
    Click(page.enablePin, 3);
    EXPECT_EQ(copy.motorEnableDynamic, 1);
    Click(page.enablePin, 0);
    EXPECT_EQ(copy.motorEnable, 0);
    struct Typed {
        const char* text;
        int32_t stored;
    };
    // The order of these cases matters, since all are typed into the same field. "12.6" rounds to
    // 13, and "abc" is no number, so 13 stays. Values outside 1 to 250 are limited: "300" gives
    // 250, and "0" and "-4" give 1.
    for (const Typed& t : {Typed{"0", 1}, Typed{"300", 250}, Typed{"12.6", 13}, Typed{"abc", 13}, Typed{"-4", 1}}) {
        Type(page.stepWidth, t.text);
        EXPECT_EQ(copy.motorStepWidth, t.stored) << t.text;
    }
}

namespace motor_pages_test {

// Describes one per-axis page. `keys` has a member pointer for each column, in the order the page
// shows them, so keys[k] belongs to Field(axis, k). `make` is a factory because a page needs its
// dialog, which the test builds anew for each case.
struct AxisPageCase {
    const char* name;
    std::function<std::unique_ptr<Form_Settings_MotorsAxisValues>(Form_Settings*)> make;
    std::vector<double (SettingsData::*)[9]> keys;
    Quantity quantity;
    const char* header0;
};

// The acceleration page is the one with two columns, acceleration and then deceleration. The other
// two have one key each.
std::vector<AxisPageCase> AxisPages()
{
    return {
        {"steps per unit", [](Form_Settings* d) { return std::make_unique<Form_Settings_MotorsSPU>(d); },
         {&SettingsData::motorStepsPerUnit}, Quantity::StepsPerUnit, "StepsPerUnit"},
        {"speed", [](Form_Settings* d) { return std::make_unique<Form_Settings_MotorsSpeed>(d); },
         {&SettingsData::motorMaxSpeed}, Quantity::Speed, "Max Speed"},
        {"acceleration", [](Form_Settings* d) { return std::make_unique<Form_Settings_MotorsAcceleration>(d); },
         {&SettingsData::motorMaxAcceleration, &SettingsData::motorMaxDeceleration}, Quantity::Acceleration,
         "Max Acceleration"},
    };
}

} // namespace motor_pages_test

TEST_F(MotorPages, PerAxisPagesShowAndStoreEveryRowInBothUnitModes)
{
    KORV_REQUIRE_DISPLAY();
    for (const AxisPageCase& c : AxisPages())
        for (int units : {0, 1}) {
            SCOPED_TRACE(testing::Message() << c.name << " units " << units);
            copy.units = units;
            // Every axis and column gets its own number, 12.5 for axis 0 of column 0 and 120.5 for
            // axis 8 of column 1, so a field bound to the wrong key cannot show the expected
            // value.
            for (size_t k = 0; k < c.keys.size(); ++k)
                for (int axis = 0; axis < 9; ++axis)
                    (copy.*c.keys[k])[axis] = 12.5 + axis + 100 * k;
            Form_Settings dialog(&copy, noPages, command.get());
            std::unique_ptr<Form_Settings_MotorsAxisValues> page = c.make(&dialog);
            page->setBounds(0, 0, 590, 400);
            EXPECT_EQ(page->header.GetCell(0).getText(), c.header0);
            for (int axis = 0; axis < 9; ++axis)
                for (size_t k = 0; k < c.keys.size(); ++k) {
                    SCOPED_TRACE(testing::Message() << "axis " << axis << " column " << k);
                    MySlider& field = page->Field(axis, static_cast<int>(k));
                    // Inch conversion needs both inch mode and a linear axis. Leaving out the
                    // second condition would expect converted degrees for A, B and C.
                    const bool inch = units == 1 && !AxisValueRules::IsRotaryAxis(axis);
                    const double stored = 12.5 + axis + 100 * k;
                    // The expected numbers come from the same rules the pages are built on, so
                    // this loop tests which field belongs to which key. The factors themselves are
                    // pinned by literal numbers in the tests that follow.
                    ExpectShown(field, AxisValueRules::ShownFromStored(c.quantity, stored, inch));
                    EXPECT_EQ(field.extraLabel.getText(), AxisValueRules::UnitText(c.quantity, axis, units));
                    EXPECT_EQ(field.GetRange().defaultValue,
                              AxisValueRules::AxisRange(c.quantity, axis, units).defaultValue);
                    Type(field, "321.5");
                    // For the speed page this is 321.5 / 60, about 5.358, in millimetre mode, and
                    // 25.4 times as much for a linear axis in inch mode.
                    const double expected = AxisValueRules::StoredFromShown(c.quantity, 321.5, inch);
                    EXPECT_NEAR((copy.*c.keys[k])[axis], expected, 1e-12 * expected);
                }
            EXPECT_EQ(page->rows[kA].captionLabel.getText(), "Motor A:");
        }
}

TEST_F(MotorPages, StepsPerUnitOf100ShowsAs2540InInchModeAndRoundTrips)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = 1;
    copy.motorStepsPerUnit[kX] = 100;
    copy.motorStepsPerUnit[kA] = 100;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotorsSPU page(&dialog);
    // Steps per unit convert the opposite way from lengths: an inch holds 25.4 times as many steps
    // as a millimetre, so the stored 100 is multiplied to 2540. The rotary axis A stays at 100.
    EXPECT_DOUBLE_EQ(page.Field(kX, 0).GetValue(), 2540);
    EXPECT_EQ(page.Field(kX, 0).extraLabel.getText(), "st/in");
    EXPECT_DOUBLE_EQ(page.Field(kA, 0).GetValue(), 100);
    EXPECT_EQ(page.Field(kA, 0).extraLabel.getText(), juce::String::fromUTF8("st/\xc2\xb0"));
    // A different value is typed first, so that entering 2540 is a real change and the 100 checked
    // below has been converted back, not merely left alone.
    Type(page.Field(kX, 0), "2541");
    Type(page.Field(kX, 0), "2540");
    EXPECT_DOUBLE_EQ(copy.motorStepsPerUnit[kX], 100);
    // Zero steps per unit is not accepted. The smallest value is 0.00001, and the box needs five
    // decimals to show it.
    Type(page.Field(kA, 0), "0"); // raised to the field's floor
    EXPECT_DOUBLE_EQ(copy.motorStepsPerUnit[kA], 1e-5);
    EXPECT_EQ(page.Field(kA, 0).GetValueBox()->getText(), "0.00001");
}

TEST_F(MotorPages, SpeedIsEnteredPerMinuteAndStoredPerSecond)
{
    KORV_REQUIRE_DISPLAY();
    {
        // The inner scope closes the millimetre page before units changes, and a new page is built
        // for inch mode.
        Form_Settings dialog(&copy, noPages, command.get());
        Form_Settings_MotorsSpeed page(&dialog);
        // The field is per minute and the record per second, so 6000 / 60 is stored as 100.
        Type(page.Field(kX, 0), "6000");
        EXPECT_DOUBLE_EQ(copy.motorMaxSpeed[kX], 100);
        EXPECT_EQ(page.Field(kX, 0).extraLabel.getText(), "mm/min");
        // The default offered is the record's 40 per second, per minute.
        EXPECT_DOUBLE_EQ(page.Field(kX, 0).GetRange().defaultValue, 2400);
    }
    copy.units = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotorsSpeed page(&dialog);
    // 60 in/min is 1 in/s, stored as 25.4 mm/s. The same entry on axis A is divided by 60 only and
    // stored as 1.
    Type(page.Field(kX, 0), "60");
    EXPECT_DOUBLE_EQ(copy.motorMaxSpeed[kX], 25.4);
    Type(page.Field(kA, 0), "60");
    EXPECT_DOUBLE_EQ(copy.motorMaxSpeed[kA], 1);
    // The default is converted like any other value: 2400 mm/min / 25.4 is about 94.488 in/min.
    EXPECT_NEAR(page.Field(kX, 0).GetRange().defaultValue, 94.488, 1e-3);
}

TEST_F(MotorPages, DecelerationOfAxisCIsNeverConverted)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = 1;
    copy.motorMaxAcceleration[kC] = 7;
    // Taken before the edit, so that the loop at the end can prove the deceleration of the other
    // eight axes is unchanged.
    const SettingsData before = copy;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotorsAcceleration page(&dialog);
    EXPECT_EQ(page.header.GetCell(1).getText(), "Max Deceleration");
    // Column 1 is the deceleration. In inch mode a linear axis would store 30 * 25.4 = 762, but C
    // must keep 30, and its acceleration of 7 must not follow.
    Type(page.Field(kC, 1), "30");
    EXPECT_EQ(copy.motorMaxDeceleration[kC], 30);
    EXPECT_EQ(copy.motorMaxAcceleration[kC], 7);
    for (int i = 0; i < 9; ++i) {
        if (i != kC) {
            EXPECT_EQ(copy.motorMaxDeceleration[i], before.motorMaxDeceleration[i]);
        }
    }
}

TEST_F(MotorPages, BacklashOpenedWithoutBacklashForcesModeOff)
{
    KORV_REQUIRE_DISPLAY();
    // All nine have to be 0. A single backlash would keep the mode enabled, and the stored 2 would
    // not be reset.
    for (double& b : copy.motorBacklash)
        b = 0;
    copy.motorBacklashType = 2;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotorsBacklash page(&dialog);
    // The page's constructor already writes to the copy, so nothing has been clicked or typed when
    // this holds.
    EXPECT_EQ(copy.motorBacklashType, 0); // merely by opening
    EXPECT_TRUE(page.mode.GetOption(0)->getToggleState());
    EXPECT_FALSE(page.mode.GetOption(2)->getToggleState());
    EXPECT_FALSE(page.mode.isEnabled());
    EXPECT_EQ(page.mode.GetOption(1)->getButtonText(), "External");
    EXPECT_EQ(page.heading.getText(), "Backlash");
    // A backlash entered enables the choice but leaves "Disable" selected.
    Type(page.Field(kW), "0.5");
    // Entering a value makes the mode available again but does not bring back the earlier 2. The
    // user has to choose a mode.
    EXPECT_TRUE(page.mode.isEnabled());
    EXPECT_EQ(copy.motorBacklashType, 0);
    EXPECT_TRUE(page.mode.GetOption(0)->getToggleState());
}

TEST_F(MotorPages, BacklashIsKeptWithin32000StepsInBothUnitModes)
{
    KORV_REQUIRE_DISPLAY();
    for (int units : {0, 1}) {
        SCOPED_TRACE(units);
        copy.units = units;
        // The limit is 32000 steps, so the largest backlash depends on the steps per unit: 32000 /
        // 5000 is 6.4 mm for X and 32000 / 1000 is 32 for A.
        copy.motorStepsPerUnit[kX] = 5000;
        copy.motorStepsPerUnit[kA] = 1000;
        // A backlash that is not 0 has to be there before the page opens, or the page would reset
        // the mode set on the next line.
        copy.motorBacklash[kX] = 0.1;
        copy.motorBacklashType = 1;
        Form_Settings dialog(&copy, noPages, command.get());
        Form_Settings_MotorsBacklash page(&dialog);
        EXPECT_EQ(page.Field(kX).extraLabel.getText(), units == 1 ? "in" : "mm");
        // 10 mm in millimetre mode; in inch mode 10 in is beyond the limit too.
        Type(page.Field(kX), "10");
        // Both modes end at the same stored 6.4. As typed, 10 mm would be 50000 steps and 10 in
        // even 1270000. The box shows the limited value in its own unit, and 6.4 / 25.4 is
        // 0.25197.
        EXPECT_DOUBLE_EQ(copy.motorBacklash[kX], 6.4);
        EXPECT_EQ(page.Field(kX).GetValueBox()->getText(), units == 1 ? "0.25197" : "6.40000");
        Type(page.Field(kA), "10");
        // A is rotary, so its 10 means degrees in both modes, 10000 steps, and is stored as typed.
        EXPECT_DOUBLE_EQ(copy.motorBacklash[kA], 10);
        EXPECT_EQ(copy.motorBacklashType, 1);
    }
}

TEST_F(MotorPages, BacklashModesAndSimulatorOffsets)
{
    KORV_REQUIRE_DISPLAY();
    for (double& b : copy.motorBacklash)
        b = 0;
    copy.motorBacklash[kX] = 0.1;
    copy.motorBacklashType = 1;
    copy.simBacklashEnabled = 0;
    // X's offset starts out equal to X's backlash, 0.1. When 0.2 is typed for the backlash, the
    // offset has to move along with it.
    for (double& o : copy.simBacklash)
        o = 0.1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotorsBacklash page(&dialog);
    EXPECT_TRUE(page.mode.isEnabled());
    EXPECT_TRUE(page.mode.GetOption(1)->getToggleState());
    EXPECT_TRUE(page.simulation.GetOption(0)->getToggleState());
    Type(page.Field(kX), "0.2"); // the engaged offset follows
    EXPECT_DOUBLE_EQ(copy.simBacklash[kX], 0.2);
    // Changing the mode clears the simulator offsets of all nine axes, not just that of X.
    Click(page.mode, 2);
    EXPECT_EQ(copy.motorBacklashType, 2);
    for (double o : copy.simBacklash)
        EXPECT_EQ(o, 0);
    // Written straight into the copy, because the mode change has just cleared every offset and
    // the simulation switch would otherwise have nothing to clear.
    copy.simBacklash[kW] = 0.3;
    Click(page.simulation, 1);
    EXPECT_EQ(copy.simBacklashEnabled, 1);
    EXPECT_EQ(copy.simBacklash[kW], 0);
    // The last backlash back to 0: "Disable", mode 0, greyed.
    Type(page.Field(kX), "0");
    EXPECT_EQ(copy.motorBacklashType, 0);
    EXPECT_TRUE(page.mode.GetOption(0)->getToggleState());
    EXPECT_FALSE(page.mode.GetOption(2)->getToggleState());
    EXPECT_FALSE(page.mode.isEnabled());
}

namespace motor_pages_test {

// Runs the same checks on either page of lower and upper bounds. `keys` are the ones the page
// should edit, and `other` are those of its twin, which must come through unchanged. The dialog
// has to be built over the same `copy` that is passed in, since results are read from there.
template <typename Page>
void CheckBoundsPage(MotorPagesFixture& fixture, SettingsData& copy, Form_Settings& dialog,
                     const BoundPairRules::BoundKeys& keys, const BoundPairRules::BoundKeys& other,
                     const juce::String& header, const juce::String& caption)
{
    // Each axis gets its own bounds, -10 and 200 for X up to -18 and 208 for W. The lower switches
    // alternate, and axis 4 has a 7 in its upper switch to show that any non-zero value counts as
    // on.
    for (int i = 0; i < 9; ++i) {
        (copy.*keys.lower)[i] = -10 - i;
        (copy.*keys.upper)[i] = 200 + i;
        (copy.*keys.lowerOn)[i] = i % 2;
        (copy.*keys.upperOn)[i] = i == 4 ? 7 : 1;
    }
    // Taken after the fill and before the page exists, so the comparison at the end also covers
    // anything written while the page opens.
    const SettingsData before = copy;
    Page page(&dialog);
    page.setBounds(0, 0, 590, 400);
    EXPECT_EQ(page.header.GetCell(0).getText(), header + " -");
    EXPECT_EQ(page.header.GetCell(1).getText(), header + " +");
    for (int axis = 0; axis < 9; ++axis) {
        SCOPED_TRACE(axis);
        const bool inch = copy.units == 1 && !AxisValueRules::IsRotaryAxis(axis);
        EXPECT_EQ(page.rows[static_cast<size_t>(axis)].captionLabel.getText(),
                  AxisValueRules::AxisRowCaption(caption, axis));
        ExpectShown(page.Bound(axis, 0), AxisValueRules::ShownFromStored(Quantity::Bound, -10 - axis, inch));
        ExpectShown(page.Bound(axis, 1), AxisValueRules::ShownFromStored(Quantity::Bound, 200 + axis, inch));
        EXPECT_EQ(page.Bound(axis, 0).extraLabel.getText(), AxisValueRules::UnitText(Quantity::Bound, axis, copy.units));
        EXPECT_EQ(page.Flag(axis, 0).GetOption(0)->getToggleState(), axis % 2 == 1);
        EXPECT_TRUE(page.Flag(axis, 1).GetOption(0)->getToggleState());
        fixture.Type(page.Bound(axis, 1), "10");
        // Typed in inches, 10 is stored as 254 mm, but the rotary axes keep 10 in both modes.
        EXPECT_DOUBLE_EQ((copy.*keys.upper)[axis], inch ? 254 : 10);
        fixture.Type(page.Bound(axis, 0), "-5.25");
        EXPECT_DOUBLE_EQ((copy.*keys.lower)[axis], inch ? -5.25 * 25.4 : -5.25);
        fixture.Click(page.Flag(axis, 0), 0);
        // The click flips the alternating start value: odd axes go from 1 to 0 and even ones from
        // 0 to 1. X, axis 0, therefore leaves the loop with its lower switch on, which the
        // inverted pair below relies on.
        EXPECT_EQ((copy.*keys.lowerOn)[axis], axis % 2 == 1 ? 0 : 1);
        EXPECT_DOUBLE_EQ((copy.*keys.lower)[axis], inch ? -5.25 * 25.4 : -5.25); // the bound stays
        fixture.Click(page.Flag(axis, 1), 0);
        EXPECT_EQ((copy.*keys.upperOn)[axis], 0);
        // Switching a bound off leaves its field open for editing, so a value can be prepared
        // before it is switched on.
        EXPECT_TRUE(page.Bound(axis, 1).isEnabled());
    }
    // The other page's keys are untouched.
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ((copy.*other.lower)[i], (before.*other.lower)[i]);
        EXPECT_EQ((copy.*other.upper)[i], (before.*other.upper)[i]);
        EXPECT_EQ((copy.*other.lowerOn)[i], (before.*other.lowerOn)[i]);
    }
    // A lower bound above the upper one is taken while editing, refused on OK while both are on.
    fixture.Click(page.Flag(kX, 1), 0); // the lower one is on since the loop
    fixture.Type(page.Bound(kX, 0), "50");
    fixture.Type(page.Bound(kX, 1), "40");
    // Both values are stored as typed, 50 above 40. The page must not swap or limit them, because
    // a user may be halfway through changing the pair.
    EXPECT_GT((copy.*keys.lower)[kX], (copy.*keys.upper)[kX]);
    EXPECT_EQ(page.GetMessage(), BoundPairRules::InvertedBoundsText(copy, keys));
    // The message opens with the part of the page's path after the colon, then the row and the
    // column, so the user can find the pair even from another page.
    EXPECT_TRUE(page.GetMessage().startsWith(TranslateWithDefault(keys.treePath).fromFirstOccurrenceOf(":", false, false)
                                             + ", " + caption + " X: " + header + " - "));
    // The row caption ends in a colon, as in "Motor A:", which is dropped because the wording
    // after the name may differ in the OK message.
    EXPECT_TRUE(PageOkChecks::FirstRefusal(copy).message.contains(AxisValueRules::AxisRowCaption(caption, kX).dropLastCharacters(1)));
    // Turning one switch off is enough to settle it. The values are still crossed, but the pair no
    // longer counts as inverted and the message goes away.
    fixture.Click(page.Flag(kX, 1), 0);
    EXPECT_EQ(BoundPairRules::FirstInvertedAxis(copy, keys), -1);
    EXPECT_EQ(page.GetMessage(), "");
}

} // namespace motor_pages_test

TEST_F(MotorPages, MotorLimitsAndMotionRangeInBothUnitModes)
{
    KORV_REQUIRE_DISPLAY();
    for (int units : {0, 1}) {
        SCOPED_TRACE(units);
        copy.units = units;
        Form_Settings dialog(&copy, noPages, command.get());
        // The two calls share one copy and swap `keys` and `other`. The first leaves X's motor
        // limits crossed but with the upper switch off, so the OK check in the second call finds
        // the motion range and not the motor limits.
        CheckBoundsPage<Form_Settings_MotorsLimit>(*this, copy, dialog, BoundPairRules::MotorLimits(),
                                                   BoundPairRules::MotionRange(), "Limit", "Motor");
        CheckBoundsPage<Form_Settings_MotionRange>(*this, copy, dialog, BoundPairRules::MotionRange(),
                                                   BoundPairRules::MotorLimits(), "Range", "Axis");
    }
    // 200 mm in inch mode shows 7.8740 in.
    copy.units = 1;
    copy.motorLimitPos[kX] = 200;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_MotorsLimit page(&dialog);
    EXPECT_EQ(page.Bound(kX, 1).GetValueBox()->getText(), "7.8740");
    EXPECT_EQ(page.Bound(kX, 1).extraLabel.getText(), "in");
}

TEST_F(MotorPages, LimitSwitchInputsOfEveryRow)
{
    KORV_REQUIRE_DISPLAY();
    // A stored 0 or less means no input and shows as "---", id 1. Inputs 1 to 9 have the ids 1001
    // to 1009. A stored 10 matches no entry, so nothing is selected and the id is 0.
    const int32_t stored[9] = {0, -2, 1, 9, 10, 5, 3, 0, 7};
    const int shown[9] = {1, 1, 1001, 1009, 0, 1005, 1003, 1, 1007};
    for (int i = 0; i < 9; ++i) {
        copy.refLimitNegPin[i] = stored[i];
        // The positive end gets the same numbers in reverse order, so swapped columns would show
        // on every row but the middle one.
        copy.refLimitPosPin[i] = stored[8 - i];
    }
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_31LimitLimitSwitches page(&dialog);
    EXPECT_EQ(page.header.GetCellCount(), 5);
    EXPECT_EQ(page.header.GetCell(0).getText(), "Limit -");
    EXPECT_EQ(page.header.GetCell(1).getText(), "Limit +");
    for (int i = 0; i < 9; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(page.Input(i, 0).getSelectedId(), shown[i]);
        EXPECT_EQ(page.Input(i, 1).getSelectedId(), shown[8 - i]);
        Choose(page.Input(i, 0), 1009);
        EXPECT_EQ(copy.refLimitNegPin[i], 9);
        Choose(page.Input(i, 1), 1009); // one input for both ends
        EXPECT_EQ(copy.refLimitPosPin[i], 9);
        // "---" stores 0, so a stored -2 is not kept once the user has chosen.
        Choose(page.Input(i, 0), 1);
        EXPECT_EQ(copy.refLimitNegPin[i], 0);
    }
}

TEST_F(MotorPages, MotionPageInBothUnitModes)
{
    KORV_REQUIRE_DISPLAY();
    // The speed is stored per second and shown per minute, so 40 appears as 2400. Accelerations
    // are per second squared on both sides and change only with the length unit.
    copy.motionMaxSpeed = 40;
    copy.motionMaxAcceleration = 25.4;
    copy.motionMaxDeceleration = 50.8;
    {
        Form_Settings dialog(&copy, noPages, command.get());
        Form_Settings_Motion page(&dialog);
        EXPECT_EQ(page.speed.captionLabel.getText(), "Maximum Speed:");
        EXPECT_DOUBLE_EQ(page.speed.GetValue(), 2400);
        EXPECT_EQ(page.speed.extraLabel.getText(), "mm/min");
        EXPECT_DOUBLE_EQ(page.speed.GetRange().defaultValue, 2400);
        EXPECT_DOUBLE_EQ(page.acceleration.GetValue(), 25.4);
        Type(page.speed, "1200");
        // 1200 / 60 is 20. The next edit stores 99 as typed, since deceleration has no factor of
        // 60.
        EXPECT_DOUBLE_EQ(copy.motionMaxSpeed, 20);
        Type(page.deceleration, "99");
        EXPECT_DOUBLE_EQ(copy.motionMaxDeceleration, 99);
    }
    copy.units = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_Motion page(&dialog);
    // The stored 25.4 mm/s² is 1 in/s². Going back, a typed 2 is stored as 50.8, and a speed of 60
    // in/min as 25.4 mm/s.
    EXPECT_DOUBLE_EQ(page.acceleration.GetValue(), 1);
    EXPECT_EQ(page.acceleration.extraLabel.getText(), juce::String::fromUTF8("in/s\xc2\xb2"));
    EXPECT_EQ(page.deceleration.extraLabel.getText(), juce::String::fromUTF8("in/s\xc2\xb2"));
    Type(page.acceleration, "2");
    EXPECT_DOUBLE_EQ(copy.motionMaxAcceleration, 50.8);
    Type(page.speed, "60");
    EXPECT_DOUBLE_EQ(copy.motionMaxSpeed, 25.4);
    Type(page.speed, "-3"); // the floor
    EXPECT_DOUBLE_EQ(copy.motionMaxSpeed, 0);
}

TEST_F(MotorPages, DriversPageIsDisabledUnlessModel52)
{
    KORV_REQUIRE_DISPLAY();
    struct Case {
        int32_t device;
        bool enabled;
    };
    // Only the low 16 bits of the device number decide. 65536 + 50 leaves 50 and keeps the fields
    // disabled, while 3 * 65536 + 52 leaves 52 and enables them just as a plain 52 does.
    for (const Case& c : {Case{0, false}, Case{65536 + 50, false}, Case{52, true}, Case{3 * 65536 + 52, true}}) {
        SCOPED_TRACE(c.device);
        copy.connectionPrimaryDevice = c.device;
        copy.driverMicrostepping = 5;
        copy.driverCurrent = 1.2;
        Form_Settings dialog(&copy, noPages, command.get());
        Form_Settings_Drivers page(&dialog);
        EXPECT_EQ(page.microstepping.isEnabled(), c.enabled);
        EXPECT_EQ(page.current.isEnabled(), c.enabled);
        // The stored values are shown even when the fields are disabled, so these two checks do
        // not depend on the device.
        EXPECT_EQ(page.microstepping.getSelectedId(), 5);
        EXPECT_DOUBLE_EQ(page.current.GetValue(), 1.2);
        EXPECT_EQ(page.microstepping.captionLabel.getText(), "Microstepping:");
    }
    // The loop ended with model 52, so the fields of the page built next are enabled. No entry has
    // the id 9, and the box stays empty instead of picking a neighbour.
    copy.driverMicrostepping = 9;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_Drivers page(&dialog);
    EXPECT_EQ(page.microstepping.getSelectedId(), 0); // nothing shown
    // The entry's id is itself the stored value, so id 4 stores 4.
    Choose(page.microstepping, 4);                    // "1/8"
    EXPECT_EQ(copy.driverMicrostepping, 4);
    Type(page.current, "3");
    // The current is limited to 2.5, so a typed 3 does not reach the record.
    EXPECT_DOUBLE_EQ(copy.driverCurrent, 2.5);
}

TEST_F(MotorPages, ACopyBeyondEveryRangeAndAnyTextGiveClampedValuesNeverNaN)
{
    KORV_REQUIRE_DISPLAY();
    // NaN fails every ordinary comparison, so limiting code built on "less than" alone can let it
    // through. The infinities and the two huge finite values test the ends of the ranges.
    const double beyond[] = {kNaN, kInf, -kInf, 1e300, -1e300};
    for (int units : {0, 1}) {
        SCOPED_TRACE(units);
        copy.units = units;
        int n = 0;
        for (int i = 0; i < 9; ++i) {
            for (double* v : {&copy.motorStepsPerUnit[i], &copy.motorMaxSpeed[i], &copy.motorMaxAcceleration[i],
                              &copy.motorMaxDeceleration[i], &copy.motorBacklash[i], &copy.simBacklash[i],
                              &copy.motorLimitNeg[i], &copy.motorLimitPos[i], &copy.motionLimitNeg[i],
                              &copy.motionLimitPos[i]})
                *v = beyond[n++ % 5];
            copy.motorOutputOrder[i] = i % 2 ? 1000 : -1000;
            copy.refLimitNegPin[i] = 99;
            copy.refLimitPosPin[i] = -99;
            copy.motorLimitNegAct[i] = 5;
            copy.motorLimitPosAct[i] = -5;
        }
        copy.motionMaxSpeed = kNaN;
        copy.motionMaxAcceleration = kInf;
        copy.motionMaxDeceleration = -kInf;
        copy.driverCurrent = kNaN;
        copy.driverMicrostepping = -1;
        copy.motorStepWidth = 100000;
        copy.motorBacklashType = 77;
        // Model 52 enables the driver fields. With another model they would be disabled and
        // skipped by the typing loop below.
        copy.connectionPrimaryDevice = 52;

        Form_Settings dialog(&copy, SettingsPageList::GetPages(), command.get());
        dialog.setSize(780, 600);
        for (const char* path : kMyPages) {
            SCOPED_TRACE(path);
            dialog.ShowPage(PageRowOf(path));
            Form_SettingsBase* page = dialog.GetCurrentPage();
            ASSERT_NE(page, nullptr);
            std::vector<MySlider*> sliders;
            CollectSliders(*page, sliders);
            // The limit switch page has only combo boxes. Comparing the two conditions also
            // catches a page that should have sliders but yields none, which would otherwise pass
            // the loops below without a check.
            EXPECT_EQ(sliders.empty(), juce::String(path) == "Set/Motors:Limit Switches");
            for (MySlider* slider : sliders) {
                // Checked before anything is typed, so the fields have to turn the NaN, infinite
                // and huge stored values into numbers within their range on opening.
                ASSERT_TRUE(std::isfinite(slider->GetValue()));
                EXPECT_GE(slider->GetValue(), slider->GetRange().min);
                EXPECT_LE(slider->GetValue(), slider->GetRange().max);
            }
            for (const char* text : {"abc", "", "-", "nan", "inf", "1e999", "--5", "99999999999999999", "-1e20", "0,5"})
                for (MySlider* slider : sliders) {
                    // A user cannot type into a disabled field, so it is left out. Its displayed
                    // value was already checked above.
                    if (!slider->isEnabled())
                        continue;
                    Type(*slider, text);
                    // Each text is typed over the result of the one before, and the assertion
                    // stops the test at the first value that is not finite, naming the text.
                    ASSERT_TRUE(std::isfinite(slider->GetValue())) << text;
                    EXPECT_GE(slider->GetValue(), slider->GetRange().min) << text;
                    EXPECT_LE(slider->GetValue(), slider->GetRange().max) << text;
                }
        }
        // Every field took a number: nothing the pages store is NaN any more.
        for (double v : PageDoubles(copy))
            EXPECT_FALSE(std::isnan(v));
        // The step width began at 100000. After the typing it must lie within the field's range of
        // 1 to 250 in the record too, not just on the page.
        EXPECT_GE(copy.motorStepWidth, 1);
        EXPECT_LE(copy.motorStepWidth, 250);
    }
}
