// The I2C, TX, Enc, RC page: every field (whole numbers only) and toggle
// over the copy, and the Reverse toggle on the PPR line.
#include "IOPagesFixture.h"

#include "settings_ui/pages/Form_Settings_IOExt.h"

using namespace iopagestest;

namespace ioext_page_test {

using Ext = Form_Settings_IOExt;
class ExtendedIOPage : public IOPagesFixture {};

} // namespace ioext_page_test

using namespace ioext_page_test;

// For each case and both unit modes, CheckFields builds a new dialog and page. It types the case's
// text, then a number far below the range, one far above it, and a text that is no number, which
// must leave the upper end in the record.
TEST_F(ExtendedIOPage, EveryFieldIsAWholeNumberInItsRange)
{
    KORV_REQUIRE_DISPLAY();
    // Each row ends with the stored value, what the field shows for it, the typed text, what that
    // stores, and what is stored from below and above the range. KORV_INT_KEY expands to two
    // lambdas, so it fills both put and get. A stored PPR of 7000 must show as 6000 and a stored
    // Hi of 100 as 200, while a typed 12.3 must store 12.
    std::vector<FieldCase<Ext>> cases{
        {"I2C", [](Ext& p) -> MySlider& { return p.i2cFreq; }, "Frequency:", {1000, 3400000, 1, 10000, 1000000, 400000},
         "", KORV_INT_KEY(ioI2CFreq), 400000, 400000, "100000.4", 100000, 1000, 3400000},
        {"Baud", [](Ext& p) -> MySlider& { return p.baudRate; }, "Baudrate:", {1200, 2000000, 1, 1, 2000000, 115200},
         "", KORV_INT_KEY(ioTXBaudRate), 9600, 9600, "57600", 57600, 1200, 2000000},
        {"PPR", [](Ext& p) -> MySlider& { return p.encPpr; }, "PPR:", {0, 6000, 1, 1, 6000, 100}, "",
         KORV_INT_KEY(ioEncPPR), 7000, 6000, "12.3", 12, 0, 6000},
        {"Lo", [](Ext& p) -> MySlider& { return p.servoLo; }, "RC Servo Lo:", {200, 3000, 1, 10, 1000, 800}, "",
         KORV_INT_KEY(ioOutputRCServoLo), 800, 800, "1000", 1000, 200, 3000},
        {"Hi", [](Ext& p) -> MySlider& { return p.servoHi; }, "RC Servo Hi:", {200, 3000, 1, 10, 1000, 2400}, "",
         KORV_INT_KEY(ioOutputRCServoHi), 100, 200, "2000", 2000, 200, 3000},
        {"Ext", [](Ext& p) -> MySlider& { return p.extFreq; }, "Frequency:",
         {1000, 10000000, 1, 10000, 1000000, 100000}, "", KORV_INT_KEY(ioExtFreq), 100000, 100000, "5000000",
         5000000, 1000, 10000000},
    };
    CheckFields(cases);
}

TEST_F(ExtendedIOPage, Toggles)
{
    KORV_REQUIRE_DISPLAY();
    // The number after the accessor is the option's index in its row. The rule decides what a
    // stored 2 shows: if it shows as on, the first click must store 0, otherwise 1.
    std::vector<ToggleCase<Ext>> cases{
        {"Reverse", [](Ext& p) -> MyRadioButton& { return p.encReverse; }, 0, "", "Reverse",
         [](SettingsData& s) { return &s.ioEncReverse; }, IOPageRules::OnWhen::NotZero},
        {"SEL1", [](Ext& p) -> MyRadioButton& { return p.sel1Invert; }, 0, "SEL1 Pin:", "Invert",
         [](SettingsData& s) { return &s.ioExtSEL1Invert; }, IOPageRules::OnWhen::One},
        {"SEL2", [](Ext& p) -> MyRadioButton& { return p.sel2Invert; }, 0, "SEL2 Pin:", "Invert",
         [](SettingsData& s) { return &s.ioExtSEL2Invert; }, IOPageRules::OnWhen::One},
    };
    CheckToggles(cases);
}

TEST_F(ExtendedIOPage, HeadingsAndLayout)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Ext page(&dialog);
    EXPECT_EQ(page.GetTitleLabel().getText(), "I2C, TX, Enc, RC");
    EXPECT_EQ(page.i2cHeading.getText(), "I2C");
    EXPECT_EQ(page.txHeading.getText(), "TX");
    EXPECT_EQ(page.encoderHeading.getText(), "Encoder");
    EXPECT_EQ(page.servoHeading.getText(), "RCServo");
    EXPECT_EQ(page.extHeading.getText(), "Ext");
    EXPECT_EQ(page.i2cHeading.captionLabel.getText(), "");
    // Giving the page a size runs its layout at once, so positions are read only after this call.
    page.setBounds(0, 0, 590, 400);
    EXPECT_EQ(page.i2cHeading.getY(), 65);
    EXPECT_EQ(page.i2cFreq.getBounds(), juce::Rectangle<int>(150, 93, 150, 22));
    EXPECT_EQ(page.encPpr.getY(), page.encReverse.getY());
    // The y is zeroed here because the line above already compares it with the PPR field's.
    EXPECT_EQ(page.encReverse.getBounds().withY(0), juce::Rectangle<int>(320, 0, 120, 22));
    EXPECT_EQ(page.encReverse.GetOption(0)->getWidth(), 120);
    // One row further down is 33: the height of 22 and a gap of 11.
    EXPECT_EQ(page.servoHi.getY(), page.servoLo.getY() + 33);
    EXPECT_EQ(page.sel1Invert.GetOption(0)->getWidth(), 110);
    EXPECT_EQ(page.sel2Invert.getY(), page.sel1Invert.getY() + 33);
}
