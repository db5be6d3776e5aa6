// The camera offset dialog: its rows, the values it shows, typed values
// clamped and rounded, written on OK only; its modal window and the busy mark.
#include "dialogs/camera/CameraParts.h"
#include "dialogs/camera/Form_DlgWebCamOffset.h"

#include "kit/windows/MyDocumentWindow.h"
#include "hooks/MainFormHooks.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Runs each test on freshly loaded settings with two known camera points. The dialog reads and
// writes the global theSettings, so the fixture copies it first and puts it back afterwards.
class CameraOffsetTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
        // The two points differ in every coordinate, so a mixed-up field or point shows. All six
        // values are exact in binary, which lets the tests compare doubles with EXPECT_EQ.
        const double one[3] = {12.5, -3.25, -40};
        const double two[3] = {12.75, -3.5, -10};
        for (int i = 0; i < 3; ++i) {
            theSettings.cameraOffset1[i] = one[i];
            theSettings.cameraOffset2[i] = two[i];
        }
    }
    void TearDown() override { theSettings = *saved; }

    // Typed into the field's box as the user does.
    static void Type(MySlider& field, const juce::String& text)
    {
        // The synchronous notification runs the box's listeners before setText returns; draining
        // then handles whatever they posted.
        field.GetValueBox()->setText(text, juce::sendNotificationSync);
        korvtest::gui::DrainMessages();
    }

    std::unique_ptr<SettingsData> saved;
};

TEST_F(CameraOffsetTest, RowsAndValuesFromTheSettings)
{
    KORV_REQUIRE_DISPLAY();
    // Set before the dialog is built, because its size is checked right after construction. The
    // buttons end at 326 + 26 = 352, and 11 + 20 more give a height of 383.
    theSettings.displayMenuDlgSize = 20;
    Form_DlgWebCamOffset dialog;
    EXPECT_EQ(dialog.getName(), "Camera Offset");
    EXPECT_EQ(dialog.getWidth(), 260);
    EXPECT_EQ(dialog.getHeight(), 326 + 26 + 11 + 20);
    EXPECT_EQ(dialog.title.getText(), "Camera Offset");
    EXPECT_EQ(dialog.title.getBounds(), juce::Rectangle<int>(80, 0, 180, 22));
    EXPECT_EQ(dialog.separator1.getBounds(), juce::Rectangle<int>(80, 33, 150, 6));
    EXPECT_EQ(dialog.point1Label.getText(), "Point 1:");
    EXPECT_EQ(dialog.point1Label.getBounds(), juce::Rectangle<int>(80, 39, 180, 22));
    EXPECT_EQ(dialog.point2Label.getBounds(), juce::Rectangle<int>(80, 171, 180, 22));
    // Rows are 33 apart. The second point's fields lie four rows lower, 132 pixels, so its X field
    // is at 72 + 132 = 204.
    const int ys[3] = {72, 105, 138};
    const char* captions[3] = {"X:", "Y:", "Z:"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(dialog.point1[i].getBounds(), juce::Rectangle<int>(80, ys[i], 150, 22));
        EXPECT_EQ(dialog.point2[i].getBounds(), juce::Rectangle<int>(80, ys[i] + 132, 150, 22));
        EXPECT_EQ(dialog.point1[i].captionLabel.getText(), captions[i]);
        EXPECT_EQ(dialog.point2[i].GetRange().decimals, 4);
        EXPECT_EQ(dialog.point1[i].GetValue(), theSettings.cameraOffset1[i]);
        EXPECT_EQ(dialog.point2[i].GetValue(), theSettings.cameraOffset2[i]);
    }
    EXPECT_EQ(dialog.separator2.getBounds(), juce::Rectangle<int>(80, 314, 150, 6));
    EXPECT_EQ(dialog.okButton.getBounds(), juce::Rectangle<int>(80, 326, 70, 26));
    EXPECT_EQ(dialog.cancelButton.getBounds(), juce::Rectangle<int>(160, 326, 70, 26));
    EXPECT_EQ(dialog.okButton.getButtonText(), "OK");
}

TEST_F(CameraOffsetTest, TypedValuesAreClampedAndRoundedAndWrittenOnOkOnly)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgWebCamOffset dialog;
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    // One value above the range, one with too many decimals and one below the range; the other
    // three fields stay untouched and must keep their values.
    Type(dialog.point1[0], "200000");
    Type(dialog.point1[1], "1.234567");
    Type(dialog.point2[2], "-123456.5");
    EXPECT_EQ(dialog.point1[0].GetValueBox()->getText(), "100000.0000");
    EXPECT_EQ(theSettings.cameraOffset1[0], 12.5); // nothing written yet
    // triggerClick only posts the click, so the result and the settings are valid only after the
    // messages are drained.
    dialog.okButton.triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(dialog.GetCloseResult(), MyDocumentWindow::kOk);
    EXPECT_EQ(theSettings.cameraOffset1[0], 100000.0);
    // Rounded to four decimals, the stored value must equal the double nearest to 1.2346 exactly.
    EXPECT_EQ(theSettings.cameraOffset1[1], 1.2346);
    EXPECT_EQ(theSettings.cameraOffset1[2], -40.0);
    EXPECT_EQ(theSettings.cameraOffset2[0], 12.75);
    EXPECT_EQ(theSettings.cameraOffset2[1], -3.5);
    EXPECT_EQ(theSettings.cameraOffset2[2], -100000.0);
}

TEST_F(CameraOffsetTest, CancelAfterEditingLeavesBothPoints)
{
    KORV_REQUIRE_DISPLAY();
    Form_DlgWebCamOffset dialog;
    korvtest::gui::TestWindow window(dialog, dialog.getWidth(), dialog.getHeight());
    // 7 and 8 occur in neither starting point, so any field written despite the cancel would show.
    for (int i = 0; i < 3; ++i) {
        Type(dialog.point1[i], "7");
        Type(dialog.point2[i], "8");
    }
    dialog.cancelButton.triggerClick();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(dialog.GetCloseResult(), MyDocumentWindow::kCancel);
    EXPECT_EQ(theSettings.cameraOffset1[0], 12.5);
    EXPECT_EQ(theSettings.cameraOffset1[2], -40.0);
    EXPECT_EQ(theSettings.cameraOffset2[1], -3.5);
}

// Records the busy calls in order for the hook's lambda, which captures nothing. The vector
// outlives a test, so it has to be cleared before use.
std::vector<bool>& BusyCalls()
{
    static std::vector<bool> calls;
    return calls;
}

TEST_F(CameraOffsetTest, TheCommandsDialogIsModalMarksTheFormBusyAndEndsWithItsResult)
{
    KORV_REQUIRE_DISPLAY();
    BusyCalls().clear();
    MainFormHooks::SetSetBusy([](bool busy) { BusyCalls().push_back(busy); });
    std::vector<int> results;
    // Returns while the dialog is still open; the result arrives later through the callback. The
    // callback refers to results, which therefore has to outlive the dialog.
    CameraParts::ShowCameraOffsetDialog([&](int result) { results.push_back(result); });
    // This call must neither open a second dialog nor keep its callback, which would otherwise add
    // another entry to results.
    CameraParts::ShowCameraOffsetDialog([&](int result) { results.push_back(-result); }); // open already
    auto* window = dynamic_cast<MyDocumentWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(window->getName(), "Korvander Camera Offset");
    EXPECT_TRUE(window->IsDialog());
    auto* dialog = dynamic_cast<Form_DlgWebCamOffset*>(window->GetContent());
    ASSERT_NE(dialog, nullptr);
    // Exactly one call so far: the refused second request must not mark the form busy again. The
    // matching false comes only when the dialog closes.
    EXPECT_EQ(BusyCalls(), std::vector<bool>{true});
    Type(dialog->point2[0], "-0.5");
    dialog->okButton.triggerClick(); // deletes the window and the dialog
    korvtest::gui::DrainMessages();
    EXPECT_EQ(results, std::vector<int>{MyDocumentWindow::kOk});
    EXPECT_EQ((BusyCalls()), (std::vector<bool>{true, false}));
    EXPECT_EQ(theSettings.cameraOffset2[0], -0.5);
    EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);

    // The title bar's close button writes nothing.
    CameraParts::ShowCameraOffsetDialog([&](int result) { results.push_back(result); });
    // The earlier window is gone, so its pointer has to be fetched again before use.
    window = dynamic_cast<MyDocumentWindow*>(juce::Component::getCurrentlyModalComponent());
    ASSERT_NE(window, nullptr);
    // Typed but never confirmed: the setting must still read 12.5 after the close, and the
    // callback gets kClosed.
    Type(dynamic_cast<Form_DlgWebCamOffset*>(window->GetContent())->point1[0], "5");
    window->closeButtonPressed();
    korvtest::gui::DrainMessages();
    EXPECT_EQ(results.back(), MyDocumentWindow::kClosed);
    EXPECT_EQ(theSettings.cameraOffset1[0], 12.5);
    // The hook is global, so it is removed before later tests run.
    MainFormHooks::SetSetBusy(nullptr);
}

} // namespace
