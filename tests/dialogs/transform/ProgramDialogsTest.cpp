// The opener the shell shows the program dialogs through: one at a time,
// the window spec of each kind, and closing through the window's function.
#include "DialogFixture.h"

#include "dialogs/transform/ProgramDialogs.h"
#include "dialogs/transform/StepDialogs.h"

namespace {

using namespace dialogtest;

// Stands in for the window: it owns the dialog the opener hands over and keeps the spec and each
// close result for the test to look at.
struct Shown {
    std::unique_ptr<ProgramDialog> dialog;
    ProgramDialogWindowSpec spec;
    std::vector<int> results;
};

class ProgramDialogsTest : public DialogTest {
protected:
    // Declared before opener, so it exists before the callback that fills it can run, and it is
    // destroyed after the opener.
    Shown shown;
    ProgramDialogOpener opener{host, [this](std::unique_ptr<ProgramDialog> dialog, const ProgramDialogWindowSpec& spec) {
                                   shown.spec = spec;
                                   shown.dialog = std::move(dialog);
                                   // What a window's CloseWithResult does: the window and the dialog go.
                                   shown.dialog->SetCloser([this](int result) {
                                       // The closer runs inside the dialog's own click handling.
                                       // Deleting the dialog right here would destroy an object
                                       // whose method is still on the stack, so only the result is
                                       // stored now and the deletion is posted to the message
                                       // loop.
                                       shown.results.push_back(result);
                                       juce::MessageManager::callAsync([this] { shown.dialog.reset(); });
                                   });
                               }};
};

TEST_F(ProgramDialogsTest, OneDialogAtATimeUntilItsWindowIsGone)
{
    KORV_REQUIRE_DISPLAY();
    ASSERT_TRUE(opener.Show(kDialogRotate));
    EXPECT_TRUE(opener.IsOpen());
    EXPECT_EQ(host.programChanges, 1);
    // A second dialog is refused even though it is of another kind.
    EXPECT_FALSE(opener.Show(kDialogMirror));
    auto* rotate = dynamic_cast<Form_DlgRotate*>(opener.Current());
    ASSERT_NE(rotate, nullptr);
    Click(rotate->closeButton);
    // Lets the posted deletion run before IsOpen is asked. The rotate pointer is dangling from
    // here on and must not be used again.
    korvtest::gui::DrainMessages();
    EXPECT_EQ(shown.results, std::vector<int>{ProgramDialog::kCancel});
    EXPECT_FALSE(opener.IsOpen());
    EXPECT_TRUE(opener.Show(kDialogMirror));
    // No dialog is made for kind 8, so Show answers false without needing the null function.
    EXPECT_FALSE(ProgramDialogOpener(host, nullptr).Show(8));
}

// Most kinds are modal only when the option is set. Points is not modal with either setting, while
// Warp and ToolTable are modal with both.
TEST_F(ProgramDialogsTest, EachKindHasItsTitleModalityAndSize)
{
    KORV_REQUIRE_DISPLAY();
    const struct {
        int kind;
        const char* title;
        bool modalWithOption, modalWithout, onTop;
        int width;
    } kinds[] = {
        {kDialogTransformation, "Korvander Trans", true, false, false, 270},
        {kDialogShift, "Korvander Shift", true, false, false, 260},
        {kDialogScale, "Korvander Scale", true, false, false, 220},
        {kDialogRotate, "Korvander Rotate", true, false, false, 260},
        {kDialogMirror, "Korvander Mirror", true, false, false, 220},
        {kDialogPoints, "Korvander Points", false, false, false, 460},
        {kDialogWarp, "Korvander Warp", true, true, false, 360},
        {kDialogToolTable, "Korvander ToolTable", true, true, true, 590},
    };
    for (const auto& k : kinds) {
        for (const int option : {1, 0}) {
            // Set before the dialog and its spec are made, so that both are built under the option
            // being tested.
            theSettings.displayDialogOptionModal = option;
            std::unique_ptr<ProgramDialog> dialog = MakeProgramDialog(k.kind, host);
            ASSERT_NE(dialog, nullptr);
            const ProgramDialogWindowSpec spec = WindowSpecFor(k.kind, *dialog);
            EXPECT_EQ(spec.title, k.title);
            EXPECT_EQ(spec.modal, option == 1 ? k.modalWithOption : k.modalWithout) << k.title;
            EXPECT_EQ(spec.alwaysOnTop, k.onTop);
            EXPECT_EQ(spec.width, k.width);
            // The height comes from the dialog and is no fixed number, because it also depends on
            // a setting.
            EXPECT_EQ(spec.height, dialog->getHeight());
        }
    }
}

} // namespace
