// The Spindle and Coolant pages: every row over the copy (never converted),
// what each edit stores, the pin choices, the PWM / RC-servo choice and the
// layout of the shared lines.
#include "IOPagesFixture.h"

#include "settings_ui/pages/Form_Settings_IOCoolant.h"
#include "settings_ui/pages/Form_Settings_IOSpindle.h"

using namespace iopagestest;

namespace spindle_page_test {

using Spindle = Form_Settings_IOSpindle;
using Coolant = Form_Settings_IOCoolant;
// Tests the Spindle and Coolant pages over the fixture's settings copy. Tables of cases name a
// widget, its caption and the settings field behind it, and the shared Check functions run through
// them; what the tables cannot express, such as two pins being equal or one option switching
// another off, is tested by hand on a page built for it. Pages read the copy when they are built
// and write to it on each edit, so values are set first and checked in the copy afterwards.
class SpindlePage : public IOPagesFixture {};

} // namespace spindle_page_test

using namespace spindle_page_test;

TEST_F(SpindlePage, EveryFieldShowsAndStoresUnconverted)
{
    KORV_REQUIRE_DISPLAY();
    // After the key come the stored value, the value shown for it, the text typed and the value
    // stored then, followed by the limits. Max stored as 2e6 shows 1000000, Freq 5 shows 10 and
    // Stop Time -1 shows 0, each pulled to the nearer limit. Typed text is rounded to the field's
    // step: "2540.25" with step 0.1 gives 2540.3, and "4.44" gives 4.4.
    std::vector<FieldCase<Spindle>> cases{
        {"Min", [](Spindle& p) -> MySlider& { return p.speedMin; }, "Min:", {0, 1000000, 0.1, 100, 10000, 1200}, "",
         KORV_REAL_KEY(ioOutputSpindleSpeedMin), 6000, 6000, "2540.25", 2540.3, 0, 1000000},
        {"Max", [](Spindle& p) -> MySlider& { return p.speedMax; }, "Max:", {0, 1000000, 0.1, 100, 10000, 24000}, "",
         KORV_REAL_KEY(ioOutputSpindleSpeedMax), 2e6, 1000000, "24000", 24000, 0, 1000000},
        {"Freq", [](Spindle& p) -> MySlider& { return p.pwmFreq; }, "Freq:", {10, 500000, 1, 1000, 10000, 12000}, "",
         KORV_INT_KEY(ioOutputSpindleUsePWMFreq), 5, 10, "20000", 20000, 10, 500000},
        {"Start Time", [](Spindle& p) -> MySlider& { return p.timeStart; }, "Start Time:", {0, 30, 0.1, 1, 30, 0}, "s",
         KORV_REAL_KEY(ioOutputSpindleTimeStart), 2.5, 2.5, "4.44", 4.4, 0, 30},
        {"Stop Time", [](Spindle& p) -> MySlider& { return p.timeStop; }, "Stop Time:", {0, 30, 0.1, 1, 30, 0}, "s",
         KORV_REAL_KEY(ioOutputSpindleTimeStop), -1, 0, "3", 3, 0, 30},
        {"PPR", [](Spindle& p) -> MySlider& { return p.ppr; }, "PPR:", {0, 6000, 1, 1, 6000, 100}, "",
         KORV_INT_KEY(ioSpindlePPR), 100, 100, "1024", 1024, 0, 6000},
        {"Index PPR", [](Spindle& p) -> MySlider& { return p.indexPpr; }, "Index PPR:", {0, 6000, 1, 1, 6000, 1}, "",
         KORV_INT_KEY(ioSpindleIdxPPR), 1, 1, "2", 2, 0, 6000},
        {"Debounce", [](Spindle& p) -> MySlider& { return p.debounce; }, "Debounce:", {0, 50000, 1, 100, 10000, 1000},
         "\xc2\xb5s", KORV_INT_KEY(ioSpindleIdxDebounce), 1000, 1000, "250", 250, 0, 50000},
    };
    CheckFields(cases);
}

TEST_F(SpindlePage, PinChoices)
{
    KORV_REQUIRE_DISPLAY();
    // Each case pairs a combo box with the address of the settings field it edits, so one routine
    // can check different pins. The lambdas take the page or the settings as a parameter because
    // the case is written before either is at hand.
    std::vector<PinCase<Spindle>> spindle{
        {"On/Off", [](Spindle& p) -> MyComboBox& { return p.onOffPin; }, "Output Pin - On/Off:", false,
         [](SettingsData& s) { return &s.ioOutputSpindlePin; }},
        {"Direction", [](Spindle& p) -> MyComboBox& { return p.directionPin; }, "Output Pin - Direction:", false,
         [](SettingsData& s) { return &s.ioOutputSpindleDirPin; }},
        {"Speed", [](Spindle& p) -> MyComboBox& { return p.speedPin; }, "Output Pin - Speed:", true,
         [](SettingsData& s) { return &s.ioOutputSpindleSpeedPin; }},
    };
    CheckPins(spindle);
    std::vector<PinCase<Coolant>> coolant{
        {"Mist", [](Coolant& p) -> MyComboBox& { return p.mistPin; }, "Output Pin - Mist:", false,
         [](SettingsData& s) { return &s.ioOutputMistPin; }},
        {"Flood", [](Coolant& p) -> MyComboBox& { return p.floodPin; }, "Output Pin - Flood:", false,
         [](SettingsData& s) { return &s.ioOutputFloodPin; }},
    };
    CheckPins(coolant);

    // Mist and flood may name the same pin.
    Form_Settings dialog(&copy, noPages, command.get());
    Coolant page(&dialog);
    // The item id is not the pin itself: id 13 is stored as 3. The second choice must leave the
    // first alone, unlike the axis rows of the Position page, where an axis belongs to one row.
    page.mistPin.setSelectedId(13, juce::sendNotificationSync);
    page.floodPin.setSelectedId(13, juce::sendNotificationSync);
    EXPECT_EQ(copy.ioOutputMistPin, 3);
    EXPECT_EQ(copy.ioOutputFloodPin, 3);
    EXPECT_EQ(page.mistHeading.getText(), "Mist");
    EXPECT_EQ(page.floodHeading.getText(), "Flood");
    // Giving the page bounds runs its layout. Each heading has its pin 28 below it, 65 to 93 and
    // 126 to 154, so the two blocks lie 61 apart.
    page.setBounds(0, 0, 590, 400);
    EXPECT_EQ(page.mistHeading.getY(), 65);
    EXPECT_EQ(page.mistPin.getBounds(), juce::Rectangle<int>(150, 93, 80, 22));
    EXPECT_EQ(page.floodHeading.getY(), 126);
    EXPECT_EQ(page.floodPin.getY(), 154);
}

TEST_F(SpindlePage, TogglesAndOneSpeedSignalAtATime)
{
    KORV_REQUIRE_DISPLAY();
    copy.ioOutputSpindleUsePWM = 0;
    copy.ioOutputSpindleUseRC = 0;
    std::vector<ToggleCase<Spindle>> cases{
        {"Reverse", [](Spindle& p) -> MyRadioButton& { return p.reverse; }, 0, "", "Reverse",
         [](SettingsData& s) { return &s.ioSpindleReverse; }, IOPageRules::OnWhen::NotZero},
        {"Invert", [](Spindle& p) -> MyRadioButton& { return p.indexInvert; }, 0, "", "Invert",
         [](SettingsData& s) { return &s.ioSpindleIdxInvert; }, IOPageRules::OnWhen::NotZero},
    };
    // Reverse and Invert are plain switches over one field each, so the table covers them; PWM and
    // RC act on each other and are clicked one by one below.
    CheckToggles(cases);

    // Set before the page is built, since the page takes its first state from the copy. Both being
    // on is a state that clicking cannot produce here, only loading.
    copy.ioOutputSpindleUsePWM = 1;
    copy.ioOutputSpindleUseRC = 1; // loaded so: both shown on until one is clicked
    Form_Settings dialog(&copy, noPages, command.get());
    Spindle page(&dialog);
    EXPECT_EQ(page.usePwm.captionLabel.getText(), "Use PWM:");
    EXPECT_EQ(page.useRc.captionLabel.getText(), "Use RC Servo:");
    juce::ToggleButton& pwm = *page.usePwm.GetOption(0);
    juce::ToggleButton& rc = *page.useRc.GetOption(0);
    EXPECT_TRUE(pwm.getToggleState());
    EXPECT_TRUE(rc.getToggleState());
    // The clicks take the pair PWM/RC from 1/1 to 0/1, then 1/0, then 0/1. Switching one off
    // leaves the other as it is; only switching one on clears its partner, and it does so in the
    // copy as well as on the page.
    pwm.triggerClick(); // off: nothing else changes
    // Without draining the messages the posted click would not have happened yet, and the checks
    // would read the old state.
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.ioOutputSpindleUsePWM, 0);
    EXPECT_EQ(copy.ioOutputSpindleUseRC, 1);
    EXPECT_TRUE(rc.getToggleState());
    pwm.triggerClick(); // on: RC goes off on the page and in the copy
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.ioOutputSpindleUsePWM, 1);
    EXPECT_EQ(copy.ioOutputSpindleUseRC, 0);
    EXPECT_FALSE(rc.getToggleState());
    // The same rule from the other side: RC going on takes PWM off.
    rc.triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.ioOutputSpindleUseRC, 1);
    EXPECT_EQ(copy.ioOutputSpindleUsePWM, 0);
    EXPECT_FALSE(pwm.getToggleState());
}

TEST_F(SpindlePage, SharedLines)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Spindle page(&dialog);
    // The height passed in is not kept: the page makes itself as tall as its lines need, 440 at
    // the end.
    page.setBounds(0, 0, 590, 400);
    EXPECT_EQ(page.onOffPin.getBounds(), juce::Rectangle<int>(150, 65, 80, 22));
    EXPECT_EQ(page.directionPin.getY(), 98);
    // Three widgets share this line: the pin from 150 to 230, Min from 270 to 390 and Max from 430
    // to 550, with the 40 between them leaving room for the captions. Lines follow every 33: 65,
    // 98, 131, up to the separator at 296.
    EXPECT_EQ(page.speedPin.getBounds(), juce::Rectangle<int>(150, 131, 80, 22));
    EXPECT_EQ(page.speedMin.getBounds(), juce::Rectangle<int>(270, 131, 120, 22));
    EXPECT_EQ(page.speedMax.getBounds(), juce::Rectangle<int>(430, 131, 120, 22));
    EXPECT_EQ(page.usePwm.getBounds(), juce::Rectangle<int>(150, 164, 420, 22));
    EXPECT_EQ(page.pwmFreq.getBounds(), juce::Rectangle<int>(270, 164, 120, 22));
    EXPECT_EQ(page.useRc.getY(), 197);
    EXPECT_EQ(page.timeStart.getY(), 230);
    EXPECT_EQ(page.timeStop.getY(), 263);
    EXPECT_EQ(page.encoderSeparator.getY(), 296);
    EXPECT_EQ(page.encoderHeading.getY(), 313);
    // The encoder block restarts the spacing: separator 296, heading 17 lower at 313, first field
    // 28 below that at 341, then steps of 33 again to 374 and 407. One more step gives the page
    // height of 440.
    EXPECT_EQ(page.ppr.getBounds(), juce::Rectangle<int>(150, 341, 150, 22));
    EXPECT_EQ(page.reverse.getBounds(), juce::Rectangle<int>(320, 341, 120, 22));
    EXPECT_EQ(page.indexPpr.getY(), 374);
    EXPECT_EQ(page.indexInvert.getBounds(), juce::Rectangle<int>(320, 374, 120, 22));
    EXPECT_EQ(page.debounce.getY(), 407);
    EXPECT_EQ(page.getHeight(), 440);
    EXPECT_EQ(page.encoderHeading.getText(), "Encoder");
}
