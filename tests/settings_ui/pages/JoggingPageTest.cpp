// The Control and Jogging pages: every row over the copy in both unit modes,
// what each edit stores, the floors and clamps, the potentiometer constants,
// the step modes' captions and the layout.
#include "IOPagesFixture.h"

#include "settings_ui/pages/Form_Settings_Control.h"
#include "settings_ui/pages/Form_Settings_Jogging.h"

#include <cmath>

using namespace iopagestest;

namespace jogging_page_test {

using Jog = Form_Settings_Jogging;
// Adds nothing to IOPagesFixture. The Control tests at the end use this class too, so a change to
// its set-up reaches both pages.
class JoggingPage : public IOPagesFixture {};

} // namespace jogging_page_test

using namespace jogging_page_test;

TEST_F(JoggingPage, TheFieldsThatNeverConvert)
{
    KORV_REQUIRE_DISPLAY();
    // A stored value outside the range is expected on screen at the nearest limit: PotCenter 2000
    // shows as 1023, PPR -5 as 0 and a Mode 6 value of 30 as 25. Whole-number fields drop the
    // fraction, so 1234.4 typed as the timeout is stored as 1234.
    std::vector<FieldCase<Jog>> cases{
        {"Timeout", [](Jog& p) -> MySlider& { return p.timeout; }, "Timeout:", {1000, 30000, 1, 1000, 30000, 5000},
         "ms", KORV_INT_KEY(jogTimeout), 5000, 5000, "1234.4", 1234, 1000, 30000},
        {"PotCenter", [](Jog& p) -> MySlider& { return p.potCenter; }, "PotCenter:", {1, 1023, 1, 1, 1023, 167}, "",
         KORV_INT_KEY(jogPotCenter), 2000, 1023, "167", 167, 1, 1023},
        {"PPR", [](Jog& p) -> MySlider& { return p.ppr; }, "PPR:", {0, 6000, 1, 1, 6000, 100}, "",
         KORV_INT_KEY(ioMPGPPR), -5, 0, "400", 400, 0, 6000},
        {"Mode 0", [](Jog& p) -> MySlider& { return p.modes[0].value; }, "Speed Factor:",
         {0, 25, 0.001, 0.001, 25, 0}, "", KORV_REAL_KEY(ioMPGModeValue[0]), 2.54, 2.54, "0.5", 0.5, 0, 25},
        {"Mode 6", [](Jog& p) -> MySlider& { return p.modes[6].value; }, "Speed Factor:",
         {0, 25, 0.001, 0.001, 25, 0}, "", KORV_REAL_KEY(ioMPGModeValue[6]), 30, 25, "1.25", 1.25, 0, 25},
    };
    // The mode decides each row's caption. A non-zero ioMPGMode turns "Speed Factor:" into "Step
    // Distance:", so the modes are cleared first or the two mode cases would fail on the caption.
    for (int i = 0; i < 7; ++i)
        copy.ioMPGMode[i] = 0;
    CheckFields(cases);
}

TEST_F(JoggingPage, TheStepIsALengthInchesInInchMode)
{
    KORV_REQUIRE_DISPLAY();
    struct Case {
        int units;
        double stored, shown;
        const char* unit;
        const char* typed;
        double storedAfter;
    } const cases[] = {
        {1, 2.54, 0.1, "in", "0.5", 12.7},
        {0, 2.54, 2.54, "mm", "0.5", 0.5},
        {1, 0.1, 0.0039, "in", "0.01", 0.254},
        {5, 3.0, 3.0, "mm", "0.001", 0.001}, // any units but 1 is millimetres
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.units);
        // Each case edits its own record, filled before the dialog and page are built over it.
        // Typing writes straight into that record, with no Accept needed, and the fixture's copy
        // stays as it was for the next case.
        SettingsData edited = copy;
        edited.units = c.units;
        edited.jogStep = c.stored;
        Form_Settings dialog(&edited, noPages, command.get());
        Jog page(&dialog);
        EXPECT_EQ(page.stepDistance.captionLabel.getText(), "Step Distance:");
        EXPECT_EQ(page.stepDistance.extraLabel.getText(), c.unit);
        // The inch value is rounded to four decimals: 0.1 mm is 0.003937 in and must show as
        // 0.0039. The tolerance is far too small to let the unrounded number pass.
        EXPECT_NEAR(page.stepDistance.GetValue(), c.shown, 1e-12);
        const bool inch = c.units == 1;
        EXPECT_EQ(page.stepDistance.getTooltip(), inch ? "Default: 0.0039 in" : "Default: 0.100 mm");
        // The limit is 25 mm in both modes. In inches it is the plain quotient, about 0.984, and
        // is not rounded as the shown value is.
        EXPECT_DOUBLE_EQ(page.stepDistance.GetRange().max, inch ? 25 / 25.4 : 25);
        Type(page.stepDistance, c.typed);
        EXPECT_NEAR(edited.jogStep, c.storedAfter, 1e-12);
        // Floor and ceiling in millimetres, whatever was typed.
        Type(page.stepDistance, "-3");
        // The inch floor is the smallest four-decimal step, 0.0001 in, which is 0.00254 mm and so
        // lies above the millimetre floor of 0.001. The next check holds for both.
        EXPECT_EQ(edited.jogStep, inch ? 0.0001 * 25.4 : 0.001);
        EXPECT_GE(edited.jogStep, 0.001);
        Type(page.stepDistance, "99999999999");
        EXPECT_NEAR(edited.jogStep, 25, 1e-12);
        // Converting 25 mm to inches and back could land a hair above 25. The check before this
        // one would accept that, so this one insists that the ceiling is not passed.
        EXPECT_LE(edited.jogStep, 25);
        // Text without a number leaves the stored step alone, here at the 25 from the previous
        // entry.
        Type(page.stepDistance, "x");
        EXPECT_NEAR(edited.jogStep, 25, 1e-12);
    }
}

// The expected constants follow from q, the whole part of 1023 / centre: R1 is 2 * ln(q - 1) and
// R0 is centre / (q - 2). For 167, q is 6, which gives 2 * ln 5 and 167 / 4 = 41.75; for 341, q is
// 3, which gives 2 * ln 2 and 341.
TEST_F(JoggingPage, PotCentreStoresTheCurveConstants)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Jog page(&dialog);
    struct Case {
        const char* typed;
        int centre;
        double r1, r0;
    } const cases[] = {
        {"167", 167, 2 * std::log(5.0), 41.75},
        {"100", 100, 2 * std::log(9.0), 12.5},
        {"341", 341, 2 * std::log(2.0), 341.0},
    };
    for (const Case& c : cases) {
        Type(page.potCenter, c.typed);
        EXPECT_EQ(copy.jogPotCenter, c.centre);
        EXPECT_DOUBLE_EQ(copy.jogPotCenterR1, c.r1) << c.typed;
        EXPECT_DOUBLE_EQ(copy.jogPotCenterR0, c.r0) << c.typed;
    }
    // Centres whose whole quotient is 2 or 1 still give finite constants.
    for (const char* typed : {"342", "511", "512", "1000", "1023", "99999"}) {
        // From 342 upwards q falls to 2 and then 1, where the plain formulas would divide by zero
        // or take the logarithm of zero. The test asks just for finite results here, not for
        // particular values.
        Type(page.potCenter, typed);
        EXPECT_TRUE(std::isfinite(copy.jogPotCenterR0)) << typed;
        EXPECT_TRUE(std::isfinite(copy.jogPotCenterR1)) << typed;
    }
    // The last text typed was 99999, so this also shows that the centre is limited to 1023 before
    // it is stored.
    EXPECT_EQ(copy.jogPotCenter, 1023);
}

TEST_F(JoggingPage, TogglesAndStepModes)
{
    KORV_REQUIRE_DISPLAY();
    std::vector<ToggleCase<Jog>> cases{
        {"Enable", [](Jog& p) -> MyRadioButton& { return p.handwheelEnable; }, 0, "", "Enable",
         [](SettingsData& s) { return &s.ioMPGEnabled; }, IOPageRules::OnWhen::NotZero},
        {"Reverse", [](Jog& p) -> MyRadioButton& { return p.reverse; }, 0, "", "Reverse",
         [](SettingsData& s) { return &s.ioMPGReverse; }, IOPageRules::OnWhen::NotZero},
        {"Mode 0", [](Jog& p) -> MyRadioButton& { return p.modes[0].mode; }, 0, "", "",
         [](SettingsData& s) { return &s.ioMPGMode[0]; }, IOPageRules::OnWhen::NotZero},
        {"Mode 6", [](Jog& p) -> MyRadioButton& { return p.modes[6].mode; }, 0, "", "",
         [](SettingsData& s) { return &s.ioMPGMode[6]; }, IOPageRules::OnWhen::NotZero},
    };
    CheckToggles(cases);

    copy.ioMPGMode[2] = 0;
    // The row starts with a known mode and value, so that one click can be followed through the
    // caption, the field and the record.
    copy.ioMPGModeValue[2] = 1.5;
    Form_Settings dialog(&copy, noPages, command.get());
    Jog page(&dialog);
    EXPECT_EQ(page.modes[2].captionLabel.getText(), "Step Mode 2:");
    EXPECT_EQ(page.modes[2].value.captionLabel.getText(), "Speed Factor:");
    page.modes[2].mode.GetOption(0)->triggerClick();
    // triggerClick posts the click as a message rather than running it at once, so the queue must
    // be drained before the stored mode is read.
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.ioMPGMode[2], 1);
    EXPECT_EQ(page.modes[2].value.captionLabel.getText(), "Step Distance:"); // at once
    // Changing the mode changes what the number means but not the number: 1.5 stays in the field
    // and in the record, with no conversion.
    EXPECT_EQ(page.modes[2].value.GetValue(), 1.5);
    EXPECT_EQ(copy.ioMPGModeValue[2], 1.5);
}

// Rows are 22 high and 33 apart. A separator takes another 17 and a heading 28 before its first
// row, so the timeout at 98 puts the next heading at 98 + 33 + 17 = 148 and its row at 176.
TEST_F(JoggingPage, TheLayoutPutsReverseOnThePprLine)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Jog page(&dialog);
    page.setBounds(0, 0, 590, 400);
    EXPECT_EQ(page.stepDistance.getBounds(), juce::Rectangle<int>(150, 65, 150, 22));
    EXPECT_EQ(page.timeout.getY(), 98);
    EXPECT_EQ(page.keyboardHeading.getY(), 148);
    EXPECT_EQ(page.potCenter.getY(), 176);
    EXPECT_EQ(page.handwheelHeading.getY(), 226);
    EXPECT_EQ(page.handwheelEnable.getBounds(), juce::Rectangle<int>(150, 254, 420, 22));
    EXPECT_EQ(page.ppr.getBounds(), juce::Rectangle<int>(150, 287, 150, 22));
    // Reverse shares PPR's y and starts 20 past its right edge: 150 + 150 + 20 = 320.
    EXPECT_EQ(page.reverse.getBounds(), juce::Rectangle<int>(320, 287, 120, 22));
    EXPECT_EQ(page.handwheelSeparator.getY(), 320);
    EXPECT_EQ(page.modes[0].getBounds(), juce::Rectangle<int>(150, 337, 420, 22));
    EXPECT_EQ(page.modes[6].getY(), 337 + 6 * 33);
    // The parts of a mode row are placed relative to the row, so their y is 0. The unit label of
    // the step field, checked below, is placed in page coordinates instead.
    EXPECT_EQ(page.modes[0].mode.getBounds(), juce::Rectangle<int>(0, 0, 90, 22));
    EXPECT_EQ(page.modes[0].value.getBounds(), juce::Rectangle<int>(150, 0, 120, 22));
    EXPECT_EQ(page.stepDistance.extraLabel.getBounds(), juce::Rectangle<int>(296, 65, 100, 22));
    // The page sets its own height from its rows, 535 + 33 = 568, and does not keep the 400 given
    // to setBounds.
    EXPECT_EQ(page.getHeight(), 337 + 6 * 33 + 33);
}

// ---- Control ----

namespace jogging_page_test {
using Control = Form_Settings_Control;
} // namespace jogging_page_test

TEST_F(JoggingPage, ControlEnableAndInvertAreIndependent)
{
    KORV_REQUIRE_DISPLAY();
    // Both options of a pin sit in one widget, at index 0 and 1, but each has its own field in the
    // record.
    std::vector<ToggleCase<Control>> cases{
        {"E-Stop Enable", [](Control& p) -> MyRadioButton& { return p.eStop; }, 0, "E-Stop Pin:", "Enable",
         [](SettingsData& s) { return &s.ioEStopEnabled; }, IOPageRules::OnWhen::NotZero},
        {"E-Stop Invert", [](Control& p) -> MyRadioButton& { return p.eStop; }, 1, "E-Stop Pin:", "Invert",
         [](SettingsData& s) { return &s.ioEStopInvert; }, IOPageRules::OnWhen::NotZero},
        {"Error Enable", [](Control& p) -> MyRadioButton& { return p.error; }, 0, "Error Pin:", "Enable",
         [](SettingsData& s) { return &s.ioErrorEnabled; }, IOPageRules::OnWhen::NotZero},
        {"Error Invert", [](Control& p) -> MyRadioButton& { return p.error; }, 1, "Error Pin:", "Invert",
         [](SettingsData& s) { return &s.ioErrorInvert; }, IOPageRules::OnWhen::NotZero},
    };
    CheckToggles(cases);

    // Both flags start on, so switching Enable off would show up any coupling that also cleared
    // Invert.
    copy.ioEStopEnabled = 1;
    copy.ioEStopInvert = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    Control page(&dialog);
    EXPECT_EQ(page.eStop.GetOption(0)->getRadioGroupId(), 0); // check boxes, not a radio group
    page.eStop.GetOption(0)->triggerClick(); // Enable off, Invert stays on
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.ioEStopEnabled, 0);
    EXPECT_EQ(copy.ioEStopInvert, 1);
    EXPECT_TRUE(page.eStop.GetOption(1)->getToggleState());
    page.setBounds(0, 0, 590, 400);
    EXPECT_EQ(page.eStop.getY(), 65);
    EXPECT_EQ(page.eStopSeparator.getY(), 98);
    EXPECT_EQ(page.error.getY(), 115);
    EXPECT_EQ(page.errorSeparator.getY(), 148);
    EXPECT_EQ(page.eStop.GetOption(1)->getX(), 90);
}
