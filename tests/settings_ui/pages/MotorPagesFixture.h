#pragma once
// What the tests of the motor and motion pages share: the dialog over the
// fixture's copy, typing into a numeric field as the user does, and a copy
// loaded from a full profile of the test data.
#include "SettingsUiFixture.h"

#include "kit/widgets/MySlider.h"
#include "kit/widgets/MyWidgets.h"
#include "interpreter/run/HeadlessRun.h"
#include "support/TestSupport.h"

namespace motorpagestest {

class MotorPagesFixture : public settingsuitest::SettingsUiFixture {
public:
    // Text typed into the field's value box (Return pressed).
    static void Type(MySlider& field, const juce::String& text)
    {
        field.GetValueBox()->setText(text, juce::sendNotificationSync);
        korvtest::gui::DrainMessages();
    }
    static void Choose(juce::ComboBox& box, int id)
    {
        box.setSelectedId(id, juce::sendNotificationSync);
        korvtest::gui::DrainMessages();
    }
    static void Click(MyRadioButton& row, int option)
    {
        row.GetOption(option)->triggerClick();
        korvtest::gui::DrainMessages();
    }
    static juce::File FullProfileFolder()
    {
        return korvtest::dataDir().getChildFile("settings_ui/motor_pages_profile");
    }
protected:
    // The copy from a profile whose settings file holds every key (the
    // live record is put back by the fixture's profile).
    void LoadFullProfile()
    {
        const juce::String error =
            Interpreter::LoadRunSettings(FullProfileFolder());
        ASSERT_TRUE(error.isEmpty()) << error;
        copy = theSettings;
    }
};

} // namespace motorpagestest
