// The program dialogs as the running program opens them: the Program-menu
// command through the command object, the main form's window around the
// dialog the installed part makes, the real preview loader behind the
// command's preview port. Each applied dialog changes the published preview
// and "Program/Undo" restores it; a busy machine disables the change.
#include "dialogs/transform/host/ShellDialogHost.h"

#include "app/mainform/MainForm.h"
#include "kit/windows/Placeholder.h"
#include "parts/ShellParts.h"
#include "commands/dispatch/Command.h"
#include "commands/dispatch/CommandFakes.h"
#include "dialogs/tooltable/ToolTableDialog.h"
#include "dialogs/transform/MatrixDialog.h"
#include "dialogs/transform/PointsDialog.h"
#include "dialogs/transform/StepDialogs.h"
#include "dialogs/transform/WarpDialog.h"
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/loader/PreviewPortAdapter.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// An upper bound for waiting on the loader. PumpUntil ends as soon as its condition holds, so a
// passing test does not spend the full minute.
constexpr int kSafetyWaitMs = 60000;

// A square of feed moves X 0..10, Y 0..20 at Z -1.
const std::string kSquare = "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10\nG1 Y20\nG1 X0\nG1 Y0\nG0 Z5\nM2\n";

// The window port of the shell as far as the program dialogs use it.
class FormWindow : public commandtest::FakeWindow {
public:
    // Takes a reference to the fixture's pointer and not its value: the window is built as a
    // member while the pointer is still null, and SetUp fills it in later.
    FormWindow(commandtest::CallLog& log, MainForm*& mainForm) : FakeWindow(log), form(mainForm) {}
    // An open program dialog counts as busy, besides the form's own work.
    bool IsBusy() override { return form->IsBusy() || form->IsProgramDialogOpen(); }
    void ShowProgramDialog(int kind) override { form->ShowProgramDialog(kind); }

private:
    MainForm*& form;
};

// The XY extents of the feed moves. Z is left out; the warp test reads it from the figures itself.
struct Box {
    double minX, minY, maxX, maxY;
};

// Joins a real command object, main form and preview loader to a fake machine and window port. The
// parts find each other through globals, which SetUp fills and TearDown empties again. A test
// starts with the square published and its extents kept in original.
class ShellDialogHostTest : public ::testing::Test {
protected:
    // The order matters. The command comes before the form, which takes a pointer to it, and the
    // ports come after the form, because the window port forwards to it. The program is written
    // last, when the whole path from the command to the loader is in place.
    void SetUp() override
    {
        Interpreter::LoadRunSettings(juce::File());
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        // Points the tool table at the temporary folder, so that the dialog's OK writes there and
        // the test can read the file back.
        theInterp.setup.toolTable.SetPath(folder.dir().getChildFile("ToolTable.txt").getFullPathName());
        theSettings.displayAutoReload1 = 1;
        theSettings.displayDialogOptionApply = 0;
        theSettings.displayDialogOptionModal = 0;
        theSettings.units = 0;
        theInterp.transformation.Reset();
        theInterp.runtime.modal.transformationEnabled = 1;
        theInterp.runtime.modal.warpEnabled = 1;

        CommandSetup setup;
        setup.profileFolder = folder.dir();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        form = new MainForm(nullptr, command.get(), folder.dir(), &view, &listing);
        theMainForm = form;
        CommandPorts ports;
        ports.window = &window;
        ports.preview = &previewPort;
        ports.machine = &machine;
        command->SetPorts(ports);
        theCommand = command.get();
        SetTheGCodeLoader(&loader);
        // Fills the hook through which the form makes its dialogs; TearDown sets it back to null.
        InstallProgramDialogs(ShellParts::Get());

        Write(kSquare);
        // Without a published preview the extents on the next line could not be read, so the test
        // stops here.
        ASSERT_TRUE(PreviewLoaded());
        original = Extents();
    }

    // Takes things down from the user's side inwards: the dialog first, then the program and the
    // loader's work, then the globals, and last the form and the command.
    void TearDown() override
    {
        // A test that stopped half way can leave its dialog open. It has to go while the form and
        // the command it works with still exist.
        if (MyDocumentWindow* open = form->GetProgramDialogWindow())
            open->CloseWithResult(MyDocumentWindow::kClosed);
        korvtest::gui::DrainMessages();
        ShellParts::Get().makeProgramDialog = nullptr;
        Write("");
        // Waits for the loader before the pointers to it and to the command are cleared, so no
        // load is still under way when they go.
        loader.WaitUntilIdle(kSafetyWaitMs);
        SetTheGCodeLoader(nullptr);
        theCommand = nullptr;
        theMainForm = nullptr;
        // The form holds a raw pointer to the command, so it is deleted first.
        delete form;
        command.reset();
        // The interpreter is global. A matrix or undo step left here would carry over into the
        // next test.
        theInterp.transformation.Reset();
        korvtest::gui::DrainMessages();
    }

    static void Write(const std::string& text)
    {
        // The scope holds the right to change the program until the end of the function, so the
        // text and its line index change together. It also says what follows: an empty text clears
        // the preview, other text asks for a new one. A failed check on the next line leaves this
        // function but not its caller.
        ProgramWriteScope write(text.empty() ? ProgramWriteScope::Then::ClearPreview : ProgramWriteScope::Then::Preview);
        ASSERT_TRUE(write.Granted());
        theProgram.Clear();
        if (!text.empty())
            theProgram.SetText(text.data(), text.size());
        theProgram.BuildLineIndex();
    }

    // Pumps messages until the newest requested preview is published.
    bool PreviewLoaded()
    {
        // Both conditions are needed. A loaded preview alone could still be the previous one while
        // a new one is being made, and an idle loader alone may have nothing loaded.
        return korvtest::gui::PumpUntil([this] { return !loader.IsBusy() && loader.IsLoaded(); }, kSafetyWaitMs);
    }

    // Reads the published snapshot, so call it after PreviewLoaded() has answered true. For the
    // square it gives 0, 0, 10, 20.
    Box Extents() const
    {
        const ToolpathFigures& f = loader.Snapshot()->Figures();
        return {f.minFeed.X, f.minFeed.Y, f.maxFeed.X, f.maxFeed.Y};
    }

    // The tolerance allows for rounding in the transformed points; a rotation by 90 degrees does
    // not give exact zeros.
    static void ExpectBox(const Box& got, const Box& want)
    {
        EXPECT_NEAR(got.minX, want.minX, 1e-9);
        EXPECT_NEAR(got.minY, want.minY, 1e-9);
        EXPECT_NEAR(got.maxX, want.maxX, 1e-9);
        EXPECT_NEAR(got.maxY, want.maxY, 1e-9);
    }

    // The dialog the command opened, in the main form's window.
    template <typename Dialog>
    Dialog* Open(int commandId, const char* title)
    {
        // The ASSERT macros need a function that returns void, so failures here are reported with
        // EXPECT and a null return. Callers must check the pointer before they use it.
        EXPECT_TRUE(command->ExecuteIfEnabled(commandId));
        MyDocumentWindow* open = form->GetProgramDialogWindow();
        if (open == nullptr) {
            ADD_FAILURE() << "no window for " << title;
            return nullptr;
        }
        EXPECT_EQ(open->getName(), title);
        // Gives null when the window holds another type of dialog, so the type is checked as well
        // as the title.
        auto* dialog = dynamic_cast<Dialog*>(open->GetContent());
        EXPECT_NE(dialog, nullptr) << title;
        return dialog;
    }

    static void Click(juce::Button& button)
    {
        // triggerClick() only posts the click. The messages must be pumped before the caller looks
        // at the result, or it would see the state before the click.
        button.triggerClick();
        korvtest::gui::DrainMessages();
    }

    // The dialog's OK closed its window, the new preview is published and
    // shows want; "Program/Undo" then brings the original back.
    void ExpectAppliedThenUndone(const Box& want)
    {
        EXPECT_FALSE(form->IsProgramDialogOpen());
        // The first wait is for the preview of the change, the one after the undo for the preview
        // of the restored matrix. Without them the extents could be those of the preview before.
        ASSERT_TRUE(PreviewLoaded());
        ExpectBox(Extents(), want);
        ASSERT_TRUE(command->ExecuteIfEnabled(219));
        ASSERT_TRUE(PreviewLoaded());
        ExpectBox(Extents(), original);
        // The dialog made exactly one undo step: one undo restored the extents and left the list
        // empty.
        EXPECT_TRUE(theInterp.transformation.undoList.empty());
    }

    // The order of the members matters: the window and the machine take the call log, the window
    // also takes the form pointer, and the preview port takes the loader. The members taken are
    // declared first and so outlive their users.
    korvtest::TempDir folder;
    commandtest::CallLog calls;
    // Owned by the fixture, but deleted by hand in TearDown so that it goes before the command.
    MainForm* form = nullptr;
    FormWindow window{calls, form};
    commandtest::FakeMachine machine{calls};
    GCode_Loader loader;
    PreviewPortAdapter previewPort{loader};
    Placeholder view{"3D view"};
    Placeholder listing{"Program listing"};
    std::unique_ptr<Command> command;
    Interpreter::SettingsRestorer restorer;
    Box original{};
};

TEST_F(ShellDialogHostTest, EachCommandOpensItsDialogWithItsTitleSizeAndModality)
{
    KORV_REQUIRE_DISPLAY();
    // buttonRowY is the top of the button row. The expected height adds 26 and 11 and the title
    // bar to it, so the warp dialog is 379 + 26 + 11 = 416 high plus the title bar. The last two
    // columns are the modality with the option on and off: it decides for five dialogs, while
    // Points is never modal and Warp and ToolTable are in both cases.
    const struct {
        int command;
        const char* title;
        int width, buttonRowY;
        bool modalWithOption, modalWithout;
    } kinds[] = {
        {213, "Korvander Trans", 270, 302, true, false},   {214, "Korvander Shift", 260, 198, true, false},
        {215, "Korvander Scale", 220, 150, true, false},   {216, "Korvander Rotate", 260, 84, true, false},
        {217, "Korvander Mirror", 220, 141, true, false},  {218, "Korvander Points", 460, 384, false, false},
        {221, "Korvander Warp", 360, 379, true, true},     {880, "Korvander ToolTable", 590, 370, true, true},
    };
    for (const auto& k : kinds) {
        for (const int option : {1, 0}) {
            theSettings.displayDialogOptionModal = option;
            // The common base type is enough here, as the title tells the dialogs apart.
            ProgramDialog* dialog = Open<ProgramDialog>(k.command, k.title);
            ASSERT_NE(dialog, nullptr);
            MyDocumentWindow* open = form->GetProgramDialogWindow();
            // The window takes the dialog's own size, title bar included.
            EXPECT_EQ(open->getWidth(), k.width) << k.title;
            EXPECT_EQ(open->getHeight(), k.buttonRowY + 26 + 11 + theSettings.displayMenuDlgSize) << k.title;
            EXPECT_EQ(open->isCurrentlyModal(), option == 1 ? k.modalWithOption : k.modalWithout) << k.title;
            // Closed before the next round, because an open program dialog would make the next
            // command refuse.
            open->closeButtonPressed();
            EXPECT_FALSE(form->IsProgramDialogOpen());
        }
    }
}

TEST_F(ShellDialogHostTest, MirrorFromTheMenuChangesThePreviewAndUndoRestoresIt)
{
    KORV_REQUIRE_DISPLAY();
    ExpectBox(original, {0, 0, 10, 20});
    auto* mirror = Open<Form_DlgMirror>(217, "Korvander Mirror");
    ASSERT_NE(mirror, nullptr);
    // One program dialog at a time: the other Program-menu dialogs are refused.
    EXPECT_FALSE(command->ExecuteIfEnabled(216));
    // The same dialog object is still shown, so the refused command neither replaced nor closed
    // it.
    EXPECT_EQ(form->GetProgramDialogWindow()->GetContent(), mirror);
    // Mirrors X and then Y. The square from 0 to 10 and 0 to 20 becomes -10 to 0 and -20 to 0.
    Click(*mirror->axes[0].GetOption(0));
    Click(*mirror->axes[1].GetOption(0));
    Click(mirror->applyButton);
    ExpectAppliedThenUndone({-10, -20, 0, 0});
}

TEST_F(ShellDialogHostTest, RotateScaleAndShiftEachChangeThePreviewAndUndoRestoresIt)
{
    KORV_REQUIRE_DISPLAY();
    auto* rotate = Open<Form_DlgRotate>(216, "Korvander Rotate");
    ASSERT_NE(rotate, nullptr);
    rotate->angleField.SetValue(90.0, MySliderBase::kNotifyNow);
    Click(rotate->applyButton);
    // A turn by 90 degrees takes (x, y) to (-y, x). Y 0..20 becomes X -20..0, and X 0..10 becomes
    // Y 0..10.
    ExpectAppliedThenUndone({-20, 0, 0, 10});

    auto* scale = Open<Form_DlgScale>(215, "Korvander Scale");
    ASSERT_NE(scale, nullptr);
    // X doubles from 10 to 20 and Y halves from 20 to 10. The rotation has been undone by now, so
    // the scale starts from the plain square.
    scale->factorFields[0].SetValue(2.0, MySliderBase::kNotifyNow);
    scale->factorFields[1].SetValue(0.5, MySliderBase::kNotifyNow);
    Click(scale->applyButton);
    ExpectAppliedThenUndone({0, 0, 20, 10});

    // "Center To Zero" reads the published preview's feed extents.
    auto* shift = Open<Form_DlgShift>(214, "Korvander Shift");
    ASSERT_NE(shift, nullptr);
    // The synchronous notification fills the shift before the next line reads it. The centre of
    // the square is (5, 10), so the shift is its negative, -5 and -10.
    shift->copyFrom.setSelectedId(5, juce::sendNotificationSync);
    EXPECT_DOUBLE_EQ(shift->shift[0], -5.0);
    EXPECT_DOUBLE_EQ(shift->shift[1], -10.0);
    Click(shift->applyButton);
    ExpectAppliedThenUndone({-5, -10, 5, 10});
}

TEST_F(ShellDialogHostTest, PointPairFitChangesThePreviewAndUndoRestoresIt)
{
    KORV_REQUIRE_DISPLAY();
    auto* points = Open<Form_DlgPoints>(218, "Korvander Points");
    ASSERT_NE(points, nullptr);
    // Never modal: the machine can be jogged while it is open.
    EXPECT_FALSE(form->GetProgramDialogWindow()->isCurrentlyModal());
    // Three pairs that do not lie on a line are the fewest that fix the six values. All three move
    // by +10 in X and +5 in Y, so the fit is a plain shift and the box becomes 10..20 by 5..25.
    points->pairs = {{0, 0, 10, 5}, {1, 0, 11, 5}, {0, 1, 10, 6}};
    Click(points->okButton);
    ExpectAppliedThenUndone({10, 5, 20, 25});
}

TEST_F(ShellDialogHostTest, MatrixApplyReplacesTheMatrixAndEmptiesTheUndoList)
{
    KORV_REQUIRE_DISPLAY();
    auto* matrix = Open<Form_DlgTrans>(213, "Korvander Trans");
    ASSERT_NE(matrix, nullptr);
    // Fields 2 and 5 are the offsets of the X and the Y row. They appear as F and K in the copied
    // line and move the box by 3 and -4, so Y 0..20 becomes -4..16.
    matrix->fields[2].SetValue(3.0, MySliderBase::kNotifyNow);  // C0
    matrix->fields[5].SetValue(-4.0, MySliderBase::kNotifyNow); // C1
    Click(matrix->copyButton);
    // The copied text leaves through the window port, so the fake window holds it and the system
    // clipboard is not needed.
    EXPECT_EQ(window.clipboard, "G10 L3 D1.0000 E0.0000 F3.0000 I0.0000 J1.0000 K-4.0000");
    Click(matrix->applyButton);
    EXPECT_FALSE(form->IsProgramDialogOpen());
    ASSERT_TRUE(PreviewLoaded());
    ExpectBox(Extents(), {3, -4, 13, 16});
    // No undo step: "Program/Undo" is disabled, "Program/Reset" restores.
    EXPECT_FALSE(command->ExecuteIfEnabled(219));
    ASSERT_TRUE(command->ExecuteIfEnabled(220));
    ASSERT_TRUE(PreviewLoaded());
    ExpectBox(Extents(), original);
}

TEST_F(ShellDialogHostTest, WarpLoadChangesThePreviewAndCancelPutsTheOpeningSetBack)
{
    KORV_REQUIRE_DISPLAY();
    const juce::File file = folder.dir().getChildFile("raised.pts");
    // Three points at Z 1 make a level plane one unit up. Their triangle covers the square: at Y
    // 20 it still reaches from X -40 to X 40.
    ASSERT_TRUE(file.replaceWithText("; one millimetre up\nX-100 Y-100 Z1\nX100 Y-100 Z1\nX0 Y100 Z1\n"));
    auto* warp = Open<Form_DlgWarp>(221, "Korvander Warp");
    ASSERT_NE(warp, nullptr);
    EXPECT_TRUE(form->GetProgramDialogWindow()->isCurrentlyModal());
    // Taken before the load, because the later checks compare against it: the lowest feed move
    // must rise by exactly 1 and then return.
    const double lowest = loader.Snapshot()->Figures().minFeed.Z;
    // Loads directly, without the file chooser. The preview must change while the dialog is still
    // open, before any OK.
    warp->LoadFile(file);
    EXPECT_EQ(warp->countLabel.getText(), "Count: 3");
    ASSERT_TRUE(PreviewLoaded());
    EXPECT_NEAR(loader.Snapshot()->Figures().minFeed.Z, lowest + 1.0, 1e-9);
    Click(warp->cancelButton);
    EXPECT_FALSE(form->IsProgramDialogOpen());
    // The set was empty when the dialog opened, so putting it back means no points. The preview
    // has to be made anew as well, which the next wait is for.
    EXPECT_EQ(theInterp.transformation.warpPoints.Count(), 0);
    ASSERT_TRUE(PreviewLoaded());
    EXPECT_NEAR(loader.Snapshot()->Figures().minFeed.Z, lowest, 1e-9);
}

TEST_F(ShellDialogHostTest, ToolTableOkSavesTheTableAndClosesItsWindow)
{
    KORV_REQUIRE_DISPLAY();
    auto* tools = Open<Form_ToolTable>(880, "Korvander ToolTable");
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(form->GetProgramDialogWindow()->isCurrentlyModal());
    tools->numberField.SetValue(4.0, MySliderBase::kNotifyNow);
    tools->diameterField.SetValue(6.0, MySliderBase::kNotifyNow);
    Click(tools->addButton);
    Click(tools->okButton);
    EXPECT_FALSE(form->IsProgramDialogOpen());
    ASSERT_NE(theInterp.setup.toolTable.Get(4), nullptr);
    EXPECT_EQ(theInterp.setup.toolTable.Get(4)->number, 4);
    EXPECT_DOUBLE_EQ(theInterp.setup.toolTable.Get(4)->D, 6.0);
    // A second table read from the file shows that OK saved the tool and did not just change the
    // table in memory.
    Interpreter::ToolTable reread;
    ASSERT_GE(reread.Load(theInterp.setup.toolTable.GetPath()), 1);
    EXPECT_EQ(reread.Get(4)->number, 4);
}

TEST_F(ShellDialogHostTest, ARunningMachineDisablesTheChangeAndRefusesIt)
{
    KORV_REQUIRE_DISPLAY();
    auto* rotate = Open<Form_DlgRotate>(216, "Korvander Rotate");
    ASSERT_NE(rotate, nullptr);
    EXPECT_TRUE(rotate->applyButton.isEnabled());
    machine.MakeReady();
    machine.engineIdle = false;
    // The dialog does not notice the machine's new state by itself here; it asks again when it is
    // refreshed, both for disabling and for enabling.
    rotate->RefreshBusyState();
    EXPECT_FALSE(rotate->applyButton.isEnabled());
    // A jog or a script keeps the engine busy with the controller gone too.
    machine.connected = false;
    // A host of the test's own on the same command, so that its answer can be asked for directly,
    // apart from the button.
    ShellDialogHost host(command.get(), &loader);
    EXPECT_TRUE(host.IsInterpreterBusy());
    // The controller is still disconnected here, so the idle engine alone ends the busy state.
    machine.engineIdle = true;
    EXPECT_FALSE(host.IsInterpreterBusy());
    rotate->RefreshBusyState();
    EXPECT_TRUE(rotate->applyButton.isEnabled());
}

TEST_F(ShellDialogHostTest, TheHostReadsTheMachineAndThePreview)
{
    ShellDialogHost host(command.get(), &loader);
    // A different value on each axis, so an axis mixed up with another would show.
    machine.position = AxisVector{1, 2, 3, 4, 5, 6, 7, 8, 9};
    EXPECT_EQ(host.GetMachinePosition().Y, 2.0);
    EXPECT_FALSE(host.GetSelectedLinePosition().AllSet()); // no listing
    AxisVector low{}, high{};
    ASSERT_TRUE(host.GetFeedExtents(low, high));
    EXPECT_DOUBLE_EQ(high.Y, 20.0);
    EXPECT_TRUE(host.IsPreviewLoaded());
    Write("");
    // PreviewLoaded() would wait in vain here: an empty program leaves the loader idle with
    // nothing loaded.
    ASSERT_TRUE(korvtest::gui::PumpUntil([this] { return !loader.IsBusy(); }, kSafetyWaitMs));
    EXPECT_FALSE(host.GetFeedExtents(low, high));
    EXPECT_FALSE(host.IsPreviewLoaded());
    // Without a command object nothing is there and nothing is busy.
    ShellDialogHost alone(nullptr, nullptr);
    // The globals are cleared too, so the host made from null pointers cannot get its answers
    // through them.
    theCommand = nullptr;
    SetTheGCodeLoader(nullptr);
    EXPECT_FALSE(alone.IsInterpreterBusy());
    EXPECT_FALSE(alone.GetMachinePosition().AllSet());
    EXPECT_FALSE(alone.GetFeedExtents(low, high));
    bool ran = false;
    // With nobody to ask for permission the change is run at once and reported as done.
    EXPECT_TRUE(alone.RunProgramChange([&ran] { ran = true; }));
    EXPECT_TRUE(ran);
}

} // namespace

namespace {

TEST_F(ShellDialogHostTest, APointFileChooserThatIsCancelledAnswersNoFileAndIsLetGo)
{
    KORV_REQUIRE_DISPLAY();
    // With the native chooser off, the question is a JUCE component in this process, which the
    // test can find and dismiss.
    theSettings.displayDialogNative = 0;
    ShellDialogHost host(command.get(), &loader);
    int answers = 0;
    // Starts with a path that is not empty, so that the empty file of a cancelled chooser can be
    // told from no answer.
    juce::File answered("/not/answered");
    for (const bool save : {false, true}) {
        host.ChoosePointFile(save, [&](const juce::File& file) {
            ++answers;
            answered = file;
        });
        juce::Component* chooser = juce::Component::getCurrentlyModalComponent();
        ASSERT_NE(chooser, nullptr);
        EXPECT_NE(dynamic_cast<juce::FileChooserDialogBox*>(chooser), nullptr);
        // A second question while one is open is not asked.
        host.ChoosePointFile(save, [&](const juce::File&) { ADD_FAILURE() << "asked twice"; });
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), chooser);
        // A modal result of 0 means cancelled. The answer arrives with the pumped messages, so it
        // is checked after them.
        chooser->exitModalState(0);
        korvtest::gui::DrainMessages();
        // The counter runs over both rounds: 1 after the load question, 2 after the save question.
        EXPECT_EQ(answers, save ? 2 : 1);
        EXPECT_EQ(answered, juce::File());
        // The first chooser must be gone, or the save round would be turned down as a second
        // question.
        EXPECT_EQ(juce::Component::getCurrentlyModalComponent(), nullptr);
    }
}

} // namespace
