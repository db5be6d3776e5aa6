// The General page: its rows over the copy, what each edit writes, and the
// password field.
#include "SettingsUiFixture.h"

#include "settings/Password.h"
#include "settings_ui/pages/Form_Settings_General.h"

using namespace settingsuitest;

namespace general_page_test {

// Tests the General page over the settings copy: what its rows show, where its edits go, how it is
// laid out, and how a password travels. Ordinary edits reach the copy as soon as their messages
// are delivered, while a typed password is held by the dialog until Accept turns it into a
// verifier. Type feeds an editor one character at a time, whereas a single insertTextAtCaret
// stands for a paste, and the length limit treats the two differently. Text changes and triggered
// clicks arrive as messages, so tests drain the queue before looking at the copy.
class GeneralPage : public SettingsUiFixture {
protected:
    void SetUp() override
    {
        SettingsUiFixture::SetUp();
        SetSettingText(copy.description, "Mill one");
        SetSettingText(copy.notes, "Line 1\nLine 2");
        copy.units = 0;
        copy.machineType = 1;
    }
    void Type(juce::TextEditor& editor, const juce::String& text)
    {
        // Separate insertions let the limit accept the first characters and refuse the later ones;
        // a single insertion would be refused as a whole. The drain afterwards delivers the change
        // notifications.
        for (int i = 0; i < text.length(); ++i)
            editor.insertTextAtCaret(juce::String::charToString(text[i]));
        korvtest::gui::DrainMessages();
    }
};

} // namespace general_page_test

using namespace general_page_test;

TEST_F(GeneralPage, TheRowsShowTheCopy)
{
    KORV_REQUIRE_DISPLAY();
    copy.machineType = 1500; // no such type
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_General page(&dialog);
    EXPECT_EQ(page.GetTitleLabel().getText(), "General");
    EXPECT_EQ(page.description.captionLabel.getText(), "Description:");
    EXPECT_EQ(page.units.captionLabel.getText(), "Units:");
    EXPECT_EQ(page.machineType.captionLabel.getText(), "Machine Type:");
    EXPECT_EQ(page.notes.captionLabel.getText(), "Notes:");
    EXPECT_EQ(page.password.captionLabel.getText(), "Password:");
    EXPECT_EQ(page.description.getText(), "Mill one");
    EXPECT_EQ(page.notes.getText(), "Line 1\nLine 2");
    EXPECT_TRUE(page.units.GetOption(0)->getToggleState());
    EXPECT_EQ(page.units.GetOption(1)->getButtonText(), "Imperial (in)");
    // A combo box id of 0 means that nothing is selected, so an unknown type is shown as no
    // choice.
    EXPECT_EQ(page.machineType.getSelectedId(), 0);
    EXPECT_EQ(page.machineType.getNumItems(), 18);
    EXPECT_EQ(page.password.getText(), ""); // never the stored verifier
    // The bullet character.
    EXPECT_EQ(page.password.getPasswordCharacter(), juce::juce_wchar(0x2022));
}

TEST_F(GeneralPage, EditsGoIntoTheCopyAtOnce)
{
    KORV_REQUIRE_DISPLAY();
    const SettingsData live = theSettings;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_General page(&dialog);
    // The item ids are the stored machine type values themselves, so 2000 is both chosen and
    // stored. The notification is synchronous and needs no drain.
    page.machineType.setSelectedId(2000, juce::sendNotificationSync); // "Mill"
    EXPECT_EQ(copy.machineType, 2000);
    // triggerClick only posts the click, so the copy changes once the messages are drained.
    page.units.GetOption(1)->triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(copy.units, 1);
    page.description.setText("Router two", true);
    page.notes.setText("New notes", true);
    korvtest::gui::DrainMessages();
    EXPECT_EQ(GetSettingText(copy.description), "Router two");
    EXPECT_EQ(GetSettingText(copy.notes), "New notes");
    // The live record is the main form's to change, after OK.
    EXPECT_EQ(GetSettingText(theSettings.description), GetSettingText(live.description));
    EXPECT_EQ(theSettings.units, live.units);
    EXPECT_EQ(page.GetUnitsText(), "in");
}

TEST_F(GeneralPage, TheDefaultLayoutOfItsRows)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_General page(&dialog);
    page.setBounds(0, 0, 590, 400);
    // The width follows from the page: 590 less 150 on the left and 20 on the right leaves 420.
    EXPECT_EQ(page.GetTitleLabel().getBounds(), juce::Rectangle<int>(150, 15, 420, 22));
    // Found by its position among the children, so this depends on the separator being added
    // second.
    const juce::Rectangle<int> separator = page.getChildComponent(1)->getBounds();
    // Each row starts 11 below the one before: 15 + 22 + 11 = 48, and after the 6 high separator
    // 48 + 6 + 11 = 65.
    EXPECT_EQ(separator, juce::Rectangle<int>(150, 48, 420, 6));
    EXPECT_EQ(page.description.getBounds(), juce::Rectangle<int>(150, 65, 420, 22));
    EXPECT_EQ(page.units.getY(), 98);
    EXPECT_EQ(page.machineType.getY(), 131);
    EXPECT_EQ(page.notes.getBounds(), juce::Rectangle<int>(150, 164, 420, 160));
    // The notes end at 164 + 160 = 324, and the gap of 11 gives 335.
    EXPECT_EQ(page.passwordSeparator.getY(), 335);
    EXPECT_EQ(page.password.getY(), 352);
    EXPECT_EQ(page.getHeight(), 352 + 22 + 11); // taller than it was given: the viewport scrolls it
}

TEST_F(GeneralPage, APasswordTooLongIsRefusedWithAMessageNotCut)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_General page(&dialog);
    page.setBounds(0, 0, 590, 400);
    // Six repeats make 42 characters, cut to 40, which is 9 more than the limit of 31.
    const juce::String forty = juce::String::repeatedString("s3cret-", 6).substring(0, 40);

    page.password.insertTextAtCaret(forty); // a paste
    korvtest::gui::DrainMessages();
    EXPECT_EQ(page.password.getText(), "");
    EXPECT_EQ(page.GetMessage(), "Password takes at most 31 characters; the text was not taken.");
    // The message names the field and the limit but must not repeat any of the password.
    EXPECT_FALSE(page.GetMessage().contains("s3cret"));
    // A refused paste does not count as typing, so the dialog has no new password to store.
    EXPECT_FALSE(dialog.HasTypedPassword());

    Type(page.password, forty); // typed: the first 31 are taken
    EXPECT_EQ(page.password.getText(), forty.substring(0, 31));
    EXPECT_TRUE(dialog.HasTypedPassword());
    EXPECT_EQ(copy.passwordEntered, 0);

    // The same rule for the description's 259 characters.
    page.description.setText({}, false);
    // One character over the limit, inserted at once, so the field stays empty instead of keeping
    // the first 259.
    page.description.insertTextAtCaret(juce::String::repeatedString("d", 260));
    EXPECT_EQ(page.description.getText(), "");
    EXPECT_TRUE(page.GetMessage().startsWith("Description takes at most 259 characters"));
}

TEST_F(GeneralPage, OkStoresATypedPasswordAsItsVerifier)
{
    KORV_REQUIRE_DISPLAY();
    // Starts at 1 so that the 0 expected after Accept is a real change.
    copy.passwordEntered = 1;
    Form_Settings dialog(&copy, noPages, command.get());
    {
        // The page is destroyed before Accept, so the password has to be kept by the dialog and
        // cannot be read back from the field.
        Form_Settings_General page(&dialog);
        Type(page.password, "open sesame");
    }
    EXPECT_EQ(GetSettingText(copy.password), ""); // nothing stored while typing
    ASSERT_TRUE(dialog.Accept());
    const juce::String stored = GetSettingText(copy.password);
    EXPECT_TRUE(IsPasswordVerifier(stored));
    EXPECT_TRUE(MatchesPasswordVerifier(stored, "open sesame"));
    // One character short, to show that a mere prefix of the password does not match.
    EXPECT_FALSE(MatchesPasswordVerifier(stored, "open sesam"));
    EXPECT_EQ(copy.passwordEntered, 0); // asked for at the next opening
}

TEST_F(GeneralPage, AnEmptiedFieldRemovesThePasswordAndAnUntouchedOneKeepsIt)
{
    KORV_REQUIRE_DISPLAY();
    const juce::String verifier = MakePasswordVerifier("old");
    ASSERT_TRUE(IsPasswordVerifier(verifier));
    SetSettingText(copy.password, verifier);
    copy.passwordEntered = 1;
    {
        Form_Settings dialog(&copy, noPages, command.get());
        Form_Settings_General page(&dialog); // opened and left untouched
        // With no edit made, Accept must leave both the verifier and passwordEntered as they were,
        // although the field is empty.
        ASSERT_TRUE(dialog.Accept());
        EXPECT_EQ(GetSettingText(copy.password), verifier);
        EXPECT_EQ(copy.passwordEntered, 1);
    }
    {
        Form_Settings dialog(&copy, noPages, command.get());
        Form_Settings_General page(&dialog);
        // Typing and then clearing marks the field as edited. Its text alone could not tell
        // "remove the password" from "never touched".
        Type(page.password, "x");
        page.password.setText({}, true);
        korvtest::gui::DrainMessages();
        ASSERT_TRUE(dialog.Accept());
        EXPECT_EQ(GetSettingText(copy.password), "");
    }
}

TEST_F(GeneralPage, OutOfRangeValuesShowNoChoice)
{
    KORV_REQUIRE_DISPLAY();
    copy.units = 7;
    copy.machineType = -5;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_General page(&dialog);
    EXPECT_FALSE(page.units.GetOption(0)->getToggleState());
    EXPECT_FALSE(page.units.GetOption(1)->getToggleState());
    EXPECT_EQ(page.machineType.getSelectedId(), 0);
    // Only the text falls back to "mm" for the unknown unit 7; neither radio button is selected.
    EXPECT_EQ(page.GetUnitsText(), "mm");
}
