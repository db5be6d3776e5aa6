// The machine dialogs as components: the target coordinates dialog writing
// its answer, the G-code dialog over a waiting worker thread (OK, Cancel,
// the close button and a worker that gives up), and the network dialog
// over a scripted board.
#include "dialogs/machine/ControllerParamsDialog.h"
#include "dialogs/machine/CoordDialog.h"
#include "dialogs/machine/GCodeDialog.h"

#include "kit/windows/MyDocumentWindow.h"
#include "dialogs/machine/rules/NetworkTestBoard.h"
#include "interpreter/Interp.h"
#include "interpreter/InterpTestSupport.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>

// A text compared as the bytes it holds.
#define EXPECT_TEXT(expected, actual) EXPECT_EQ(std::string(expected), juce::String(actual).toStdString())

class MachineDialogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before LoadSettings replaces the global, so that TearDown brings back the values
        // from before the test.
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
        // Units 0 means millimetres, so values pass through unchanged unless a test sets 1 for
        // inches.
        theSettings.units = 0;
    }
    void TearDown() override { theSettings = *saved; }

    // triggerClick only posts the click, so the message queue has to be drained before its effect
    // can be checked.
    static void Click(juce::Button& button)
    {
        button.triggerClick();
        korvtest::gui::DrainMessages();
    }

    std::unique_ptr<SettingsData> saved;
};

namespace {

// A parameter that was never set reads as NaN, which is how the tests tell "not written" from a
// written 0.
double Param(Interpreter::InterpCls& interp, const char* name)
{
    return interp.runtime.systemParams.Get(name);
}

} // namespace

// ---- Target coordinates

TEST_F(MachineDialogTest, CoordOkWritesMillimetresAndTicksCancelWritesNothing)
{
    theSettings.units = 1;
    auto interp = interptest::NewInterp();
    Form_DlgCoord dialog("Move", *interp, nullptr);
    EXPECT_TEXT("Move", dialog.getName());
    EXPECT_TEXT("Move", dialog.GetTitle().getText());
    EXPECT_EQ(270, dialog.getWidth());
    // The height depends on a setting, so the expected value adds displayMenuDlgSize rather than
    // fixing a total.
    EXPECT_EQ(396 + 26 + 11 + theSettings.displayMenuDlgSize, dialog.getHeight());
    // The values stand in axis order, so the 1.0 belongs to X and the 90.0, at index 3, to A, the
    // axis ticked next.
    dialog.SetValues({1.0, 0, 0, 90.0, 0, 0, 0, 0, 0});
    dialog.Tick(3).GetOption(0)->setToggleState(true, juce::dontSendNotification);
    Click(dialog.GetOkButton());
    EXPECT_EQ(MachineDialog::kOk, dialog.GetCloseResult());
    // One inch is written as 25.4 mm, while the angle of A is not a length and stays at 90.
    EXPECT_DOUBLE_EQ(25.4, Param(*interp, "_coord_x_dlg"));
    EXPECT_DOUBLE_EQ(90.0, Param(*interp, "_coord_a_dlg"));
    // X is written although it is not ticked; the tick travels separately as 0 or 1, and reading
    // it is left to the program.
    EXPECT_EQ(0.0, Param(*interp, "_coord_x_en_dlg"));
    EXPECT_EQ(1.0, Param(*interp, "_coord_a_en_dlg"));

    auto untouched = interptest::NewInterp();
    Form_DlgCoord cancelled("Move", *untouched, nullptr);
    // No value is left at 0 here, so a write on Cancel would be plain to see where NaN is
    // expected.
    cancelled.SetValues({5, 5, 5, 5, 5, 5, 5, 5, 5});
    Click(cancelled.GetCancelButton());
    EXPECT_EQ(MachineDialog::kCancel, cancelled.GetCloseResult());
    EXPECT_TRUE(std::isnan(Param(*untouched, "_coord_x_dlg")));
    EXPECT_TRUE(std::isnan(Param(*untouched, "_coord_w_en_dlg")));
}

TEST_F(MachineDialogTest, CoordCopyFromZeroAgainAfterAnEditAndTheChoicesOffered)
{
    auto interp = interptest::NewInterp();
    Form_DlgCoord dialog("Move", *interp, [] { return CoordAnswer::Inputs{}; });
    EXPECT_EQ(4, dialog.GetChoice().getNumItems()); // no preview: Zero .. Work Offset
    dialog.SetValues({1, 2, 3, 4, 5, 6, 7, 8, 9});
    dialog.GetChoice().setSelectedId(CoordAnswer::kZero, juce::sendNotificationSync);
    EXPECT_EQ(0.0, dialog.Field(8).GetValue());
    EXPECT_EQ(CoordAnswer::kZero, dialog.GetChoice().getSelectedId()); // stays selected until an edit
    dialog.GetChoice().SetSelectedId(CoordAnswer::kZero);
    dialog.Field(1).SetValue(7.5, MySliderBase::kNotifyNow); // an edit clears the choice
    EXPECT_EQ(0, dialog.GetChoice().getSelectedId());
    // The edit put the choice back to 0, so choosing Zero again is a change and fills the fields a
    // second time: field 1 goes from 7.5 to 0.
    dialog.GetChoice().setSelectedId(CoordAnswer::kZero, juce::sendNotificationSync);
    EXPECT_EQ(0.0, dialog.Field(1).GetValue());
    // Beyond the range the field clamps; four decimals.
    dialog.Field(0).SetValue(123456.0, MySliderBase::kNotifyNone);
    EXPECT_EQ(100000.0, dialog.Field(0).GetValue());
    dialog.Field(0).SetValue(1.23456, MySliderBase::kNotifyNone);
    // 1.23456 is rounded to 1.2346 and not cut to 1.2345, and GetValues returns the rounded
    // number.
    EXPECT_EQ(1.2346, dialog.GetValues()[0]); // what OK writes: the shown four decimals

    // With a preview the chooser has three more entries, 7 instead of 4. The lambda captures the
    // inputs by value, so it holds a copy of its own.
    CoordAnswer::Inputs loaded;
    loaded.hasPreview = true;
    loaded.line.Zero();
    Form_DlgCoord withPreview("Move", *interp, [loaded] { return loaded; });
    EXPECT_EQ(7, withPreview.GetChoice().getNumItems());
}

// ---- The G-code dialog

namespace {

// Builds a request by hand, without an interpreter, with items labelled "Item 1" onwards. The
// session is shared because the dialog and the waiting side each hold it and either may go first.
std::shared_ptr<GCodeDialogSession> Request(int items, const char* title = "Pocket")
{
    auto session = std::make_shared<GCodeDialogSession>();
    session->request = std::make_unique<GCodeDialogRequest>();
    session->request->title.Assign(title, static_cast<int>(std::strlen(title)));
    for (int i = 0; i < items; ++i) {
        GCodeDialogField& field = session->request->fields.emplace_back();
        std::snprintf(field.label, sizeof field.label, "Item %d", i + 1);
        // The label has to be filled in before this, since the parameter name is made from the
        // title and the label.
        BuildDialogParameterName(field.parameterName, title, field.label);
    }
    return session;
}

// Runs "(name,..)" and "(dlg,..)" lines and a statement on its own thread
// with the program's opener: the dialog is posted to the message thread.
class ProgramThread : public juce::Thread {
public:
    ProgramThread() : juce::Thread("program")
    {
        // Created on the test's thread before the worker starts. Tests read its parameters only
        // after waitForThreadToExit, so the two threads do not use it at the same time.
        interp = interptest::NewInterp();
        interp->setup.showDialogs = 1;
    }
    void run() override
    {
        for (const char* line : {"(name,Pocket)", "(dlg,Depth,2,5,0,50)", "(dlg,Width)"})
            interp->reader.ReadLine(line, false);
        // The statement reads the parameter made from the title and the "Depth" label, so it needs
        // the dialog's answer first. Its return code is the one kept: 0 after OK, 2 after Cancel
        // or when the worker gives up.
        result = interp->reader.ReadLine("G0 X#<_pocket-depth>", false);
        done = true;
    }
    std::unique_ptr<Interpreter::InterpCls> interp;
    // Starts at -1, which is neither outcome the tests expect, so a worker that never got through
    // its last line cannot pass for one that did.
    std::atomic<int> result{-1};
    std::atomic<bool> done{false};
};

// Installs the opener for one scope and removes it even when an ASSERT leaves the test early.
// Tests declare it before the thread object, so it is destroyed after it.
struct ProgramOpener {
    ProgramOpener() { SetGCodeDialogOpener(&PostGCodeDialog); }
    ~ProgramOpener() { SetGCodeDialogOpener(nullptr); }
};

// The dialog window the opener showed, once it is there.
Form_DlgGCode* ShownDialog()
{
    // The worker posts the dialog to the message thread, so messages must be pumped before it can
    // appear. If it never does, null is returned and the callers stop with an ASSERT.
    Form_DlgGCode* found = nullptr;
    korvtest::gui::PumpUntil([&] {
        for (int i = 0; i < juce::TopLevelWindow::getNumTopLevelWindows(); ++i)
            if (auto* window = dynamic_cast<MyDocumentWindow*>(juce::TopLevelWindow::getTopLevelWindow(i)))
                if ((found = dynamic_cast<Form_DlgGCode*>(window->GetContent())) != nullptr)
                    return true;
        return false;
    });
    return found;
}

} // namespace

TEST_F(MachineDialogTest, GCodeLayoutOfTwoAndElevenItems)
{
    Form_DlgGCode two(Request(2));
    EXPECT_TEXT("Pocket", two.getName());
    EXPECT_EQ(310, two.getWidth());
    EXPECT_TEXT("Item 1:", two.Field(0).captionLabel.getText());
    EXPECT_EQ(juce::Rectangle<int>(150, 72, 150, 22), two.Field(1).getBounds());
    EXPECT_EQ(juce::Rectangle<int>(130, 123, 70, 26), two.GetOkButton().getBounds());

    Form_DlgGCode eleven(Request(11));
    EXPECT_EQ(620, eleven.getWidth());
    // Six items fill the first column. Field 6, the seventh, starts the second column 310 pixels
    // further right, at 460, and back at the top row; the dialog is twice 310 wide.
    EXPECT_EQ(150, eleven.Field(5).getX());
    EXPECT_EQ(460, eleven.Field(6).getX());
    EXPECT_EQ(39, eleven.Field(6).getY());
    EXPECT_TRUE(eleven.GetColumnSeparator().isVisible());
    // The separator is as high as six rows of 33 pixels, 198; the step of 33 shows in the small
    // dialog, whose second field stands at 72 below a top row at 39.
    EXPECT_EQ(juce::Rectangle<int>(310, 39, 8, 198), eleven.GetColumnSeparator().getBounds());
    EXPECT_EQ(243 + 12 + 26 + 11 + theSettings.displayMenuDlgSize, eleven.getHeight());

    // The request is left null: the dialog must still open, and it says so in its title.
    auto none = std::make_shared<GCodeDialogSession>();
    Form_DlgGCode error(none);
    EXPECT_TEXT("ERROR", error.GetTitle().getText());
}

TEST_F(MachineDialogTest, GCodeFirstValuesAnEarlierAnswerAndADefaultAboveTheMaximum)
{
    auto session = Request(3);
    auto& fields = session->request->fields;
    // Each ++it below moves on to the next item, so the line after it still sets that same item.
    auto it = fields.begin();
    it->defaultValue = 5; // no entry: the default
    (++it)->defaultValue = 5;
    it->current = 12.5;   // an earlier answer
    (++it)->defaultValue = 500;
    it->maximum = 100;
    Form_DlgGCode dialog(session);
    EXPECT_EQ(5.0, dialog.Field(0).GetValue());
    // An earlier answer goes before the default, so 12.5 is shown and not 5.
    EXPECT_EQ(12.5, dialog.Field(1).GetValue());
    // The default of 500 lies above the maximum of 100 and is shown as the maximum.
    EXPECT_EQ(100.0, dialog.Field(2).GetValue());
}

TEST_F(MachineDialogTest, GCodeWorkerBlocksUntilOk)
{
    ProgramOpener opener;
    ProgramThread program;
    program.startThread();
    Form_DlgGCode* dialog = ShownDialog();
    ASSERT_NE(nullptr, dialog);
    // The dialog is open and unanswered, so the worker must still be held inside its last
    // ReadLine.
    EXPECT_FALSE(program.done.load());
    dialog->Field(0).SetValue(12.5);
    Click(dialog->GetOkButton());
    // The click has already been handled, so the worker can finish without the test pumping
    // further messages.
    ASSERT_TRUE(program.waitForThreadToExit(20000));
    EXPECT_EQ(0, program.result.load());
    EXPECT_EQ(12.5, program.interp->runtime.systemParams.Get("_pocket-depth"));
    // Width was declared without a default, and accepting it untouched writes 0 rather than
    // leaving it unset.
    EXPECT_EQ(0.0, program.interp->runtime.systemParams.Get("_pocket-width"));
}

TEST_F(MachineDialogTest, GCodeWorkerIsReleasedByCancelAndByTheCloseButton)
{
    for (const bool closeButton : {false, true}) {
        ProgramOpener opener;
        ProgramThread program;
        program.startThread();
        Form_DlgGCode* dialog = ShownDialog();
        ASSERT_NE(nullptr, dialog);
        if (closeButton)
            FindDocumentWindow(dialog)->closeButtonPressed();
        else
            Click(dialog->GetCancelButton());
        // The close button is called directly and not through Click, so what it posted is drained
        // here.
        korvtest::gui::DrainMessages();
        ASSERT_TRUE(program.waitForThreadToExit(20000)) << closeButton;
        EXPECT_EQ(2, program.result.load());
        EXPECT_TRUE(std::isnan(program.interp->runtime.systemParams.Get("_pocket-depth")));
    }
}

TEST_F(MachineDialogTest, GCodeDialogClosesItselfWhenTheWorkerGivesUp)
{
    ProgramOpener opener;
    // Held on the heap so that it can be destroyed while the dialog is still open.
    auto program = std::make_unique<ProgramThread>();
    program->startThread();
    Form_DlgGCode* dialog = ShownDialog();
    ASSERT_NE(nullptr, dialog);
    // A SafePointer turns null when the window is deleted, so it can be asked afterwards, where a
    // plain pointer would dangle.
    juce::Component::SafePointer<juce::Component> window(FindDocumentWindow(dialog));
    program->signalThreadShouldExit();
    ASSERT_TRUE(program->waitForThreadToExit(20000));
    EXPECT_EQ(2, program->result.load());
    program.reset(); // the interpreter is gone while the dialog is still open
    // No messages have been pumped since the worker left, so the window is still there; it closes
    // during the pumping below, with the interpreter already destroyed.
    ASSERT_NE(nullptr, window.getComponent());
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return window == nullptr; }));
}

TEST_F(MachineDialogTest, GCodeOkAfterTheWorkerLeftWritesOnlyIntoTheRecord)
{
    auto session = Request(1);
    {
        // The block ends the dialog's life before the checks, which read the answer from the
        // session that the test still holds.
        Form_DlgGCode dialog(session);
        session->abandoned = true; // the waiting side left; the dialog still holds the record
        dialog.Field(0).SetValue(3.0);
        Click(dialog.GetOkButton());
    }
    EXPECT_TRUE(session->accepted.load());
    EXPECT_EQ(3.0, session->request->fields.front().value);
    // wait(0) does not wait; it only asks whether the event has been signalled.
    EXPECT_TRUE(session->closed.wait(0));
}

// ---- Network parameters

TEST_F(MachineDialogTest, NetworkShowsTheReadValuesAndSendsTheEditedOnesAfterConfirming)
{
    nettest::TestBoard board;
    board.SetReply(true, 0x0A00A8C0u, 0x00FFFFFFu, 4357, {0x00, 0x11, 0x22, 0x33, 0x44, 0x55});
    juce::String question;
    std::function<void(bool)> answer;
    std::vector<juce::String> messages;
    // The question and the messages are caught by lambdas instead of being shown, and the answer
    // function is kept, so the test decides when the user confirms.
    Form_ControllerParams dialog(
        board.access, [&](const juce::String& q, std::function<void(bool)> a) { question = q; answer = std::move(a); },
        [&](const juce::String& m) { messages.push_back(m); });
    ASSERT_TRUE(dialog.WasRead());
    EXPECT_TRUE(dialog.GetDhcp().GetOption(0)->getToggleState());
    EXPECT_EQ(0x0A00A8C0u, dialog.GetAddress().GetAddress());
    EXPECT_EQ(4357.0, dialog.GetPort().GetValue());
    EXPECT_FALSE(dialog.GetPort().isEnabled());
    EXPECT_TRUE(dialog.GetOkButton().isEnabled());
    EXPECT_EQ(360, dialog.getWidth());

    dialog.GetDhcp().SetOptionState(0, false);
    dialog.GetAddress().SetAddress(0x0500000Au); // 10.0.0.5
    Click(dialog.GetOkButton());
    ASSERT_TRUE(answer);
    EXPECT_TRUE(question.contains("10.0.0.5"));
    // The one packet is the read made when the dialog opened.
    EXPECT_EQ(1u, board.link->sent.size()); // nothing sent before the answer
    answer(true);
    ASSERT_EQ(2u, board.link->sent.size());
    const auto& r = board.link->sent[1];
    EXPECT_EQ(0x02, r[1]);
    EXPECT_EQ(0, r[8]);
    // 0x0500000A holds 10 in its lowest byte, and the packet carries the parts in reading order,
    // 10 first.
    EXPECT_EQ((std::vector<int>{10, 0, 0, 5}), (std::vector<int>{r[16], r[17], r[18], r[19]}));
    // Neither the MAC address nor the port was edited, so both must go back as they were read.
    EXPECT_EQ((std::vector<int>{0x00, 0x11, 0x22, 0x33, 0x44, 0x55}),
              (std::vector<int>{r[9], r[10], r[11], r[12], r[13], r[14]}));
    EXPECT_EQ(4357, Frame::GetI32(r.data(), 24));
    EXPECT_EQ(MachineDialog::kOk, dialog.GetCloseResult());
    EXPECT_TRUE(messages.empty());
}

TEST_F(MachineDialogTest, NetworkRefusesBadValuesAndStaysOpenAfterAFailedWrite)
{
    nettest::TestBoard board;
    board.SetReply(false, 0x0A00A8C0u, 0x00FFFFFFu, 4357, {});
    std::function<void(bool)> answer;
    std::vector<juce::String> messages;
    Form_ControllerParams dialog(
        board.access, [&](const juce::String&, std::function<void(bool)> a) { answer = std::move(a); },
        [&](const juce::String& m) { messages.push_back(m); });
    dialog.GetAddress().SetAddress(0xFF00A8C0u); // 192.168.0.255, the broadcast of /24
    Click(dialog.GetOkButton());
    EXPECT_FALSE(answer);
    ASSERT_EQ(1u, messages.size());
    EXPECT_TRUE(messages[0].contains("broadcast"));
    dialog.GetMask().SetAddress(0x00FF00FFu);
    dialog.GetAddress().SetAddress(0x0A00A8C0u);
    Click(dialog.GetOkButton());
    EXPECT_EQ(2u, messages.size());

    dialog.GetMask().SetAddress(0x00FFFFFFu);
    // The values are valid now, so the dialog asks; the short reply then makes the write fail
    // after the confirmation.
    board.link->reply = nettest::Reply::Short;
    Click(dialog.GetOkButton());
    ASSERT_TRUE(answer);
    answer(true);
    ASSERT_EQ(3u, messages.size());
    EXPECT_TRUE(messages[2].startsWith("The network parameters were not written")) << messages[2];
    EXPECT_EQ(-1, dialog.GetCloseResult()); // still open
}

TEST_F(MachineDialogTest, NetworkWithoutADeviceOrAFailedReadDisablesEverythingAndCancelSendsNothing)
{
    NetworkParams::DeviceOver none(nullptr);
    Form_ControllerParams noDevice(none, nullptr, nullptr);
    EXPECT_FALSE(noDevice.WasRead());
    // The casts bring the different control types to one base type, which a braced list in a
    // range-for needs.
    for (juce::Component* c : {static_cast<juce::Component*>(&noDevice.GetDhcp()),
                               static_cast<juce::Component*>(&noDevice.GetAddress()),
                               static_cast<juce::Component*>(&noDevice.GetMask()),
                               static_cast<juce::Component*>(&noDevice.GetMac()),
                               static_cast<juce::Component*>(&noDevice.GetPort()),
                               static_cast<juce::Component*>(&noDevice.GetOkButton())})
        EXPECT_FALSE(c->isEnabled());
    EXPECT_TRUE(noDevice.GetCancelButton().isEnabled());
    EXPECT_EQ(1.0, noDevice.GetPort().GetValue());
    EXPECT_TRUE(noDevice.GetStatus().isVisible());

    nettest::TestBoard board;
    // A board is present here, but its reply is refused, and the dialog must end up as disabled as
    // it is with no device.
    board.link->reply = nettest::Reply::Forged;
    Form_ControllerParams failed(board.access, nullptr, nullptr);
    EXPECT_FALSE(failed.WasRead());
    EXPECT_FALSE(failed.GetOkButton().isEnabled());
    // Opening may already have sent a read, so Cancel is compared with the count taken here and
    // not with zero.
    const size_t sent = board.link->sent.size();
    Click(failed.GetCancelButton());
    EXPECT_EQ(MachineDialog::kCancel, failed.GetCloseResult());
    EXPECT_EQ(sent, board.link->sent.size());
}
