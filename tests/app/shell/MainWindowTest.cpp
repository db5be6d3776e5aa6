// The main window built in this process, as the program builds it: the
// machine side on the simulated controller, the placeholders of the parts
// not built yet.
#include "app/shell/MainWindow.h"

#include "app/mainform/MainForm.h"
#include "app/shell/QuitDriver.h"
#include "app/shell/rules/UiExpressions.h"
#include "kit/snapshot/SnapshotPage.h"
#include "commands/dispatch/Command.h"
#include "commands/machine/MachineSide.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/LineList.h"
#include "interpreter/run/HeadlessRun.h"
#include "motion/engine/MotionEngine.h"
#include "support/LogCapture.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/loader/Toolpath.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

namespace {

// The parts as they were, put back after the test.
class PartsGuard {
public:
    // Get hands out the live parts by reference, so a copy is taken here and assigned back at the
    // end. A test may then replace a maker without the next test seeing it.
    PartsGuard() : saved(ShellParts::Get()) {}
    ~PartsGuard() { ShellParts::Get() = saved; }

private:
    ShellParts::Parts saved;
};

// Keeps the text between the prefix and the next colon, in the order logged: "Teardown: program
// closed: x" gives "program closed". A line without a second colon is kept to its end, and lines
// without the prefix are dropped.
std::vector<juce::String> TeardownLines(const std::vector<juce::String>& lines)
{
    std::vector<juce::String> steps;
    for (const juce::String& line : lines)
        if (line.startsWith("Teardown: "))
            steps.push_back(line.fromFirstOccurrenceOf("Teardown: ", false, false).upToFirstOccurrenceOf(":", false, false));
    return steps;
}

class MainWindowFixture : public ::testing::Test {
protected:
    // The settings are global, and closing a window writes its placement into them. Zeroing them
    // here gives each test the default placement instead of the one that an earlier test left.
    void SetUp() override
    {
        theSettings.displayX = theSettings.displayY = theSettings.displayW = theSettings.displayH = 0;
        theSettings.displayState = 0;
        theSettings.connectionPrimaryDevice = 0; // the simulator
    }
    // The window goes first, while the profile, the parts and the log still exist. Messages it has
    // left in the queue are then worked off here and not in the middle of the next test.
    void TearDown() override
    {
        window.reset();
        korvtest::gui::DrainMessages();
    }

    korvtest::ShellProfile profile;
    PartsGuard parts;
    korvtest::LogCapture log;
    // Declared last and so destroyed first, should it still exist when the members go.
    std::unique_ptr<MainWindow> window;
};

// The user area leaves out task bars and the like. The primary display is dereferenced, so callers
// ask for a display first.
juce::Rectangle<int> PrimaryArea()
{
    return juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea;
}

} // namespace

TEST_F(MainWindowFixture, BuildsEverythingAndPlacesItsChildren)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    EXPECT_TRUE(window->IsReady());
    EXPECT_EQ(GetMainWindow(), window.get());
    EXPECT_EQ(theMainForm.load(), window->GetForm());
    // These are assertions because the globals are needed from here on: the next check already
    // reads through the machine state.
    ASSERT_NE(theCommand.load(), nullptr);
    ASSERT_NE(theMotionEngine.load(), nullptr);
    ASSERT_NE(theMachineState.load(), nullptr);
    EXPECT_TRUE(theMachineState.load()->isinit); // the simulator is connected
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(window->getName(), "Korvander");

    // 0.6 of the work area, centred.
    const juce::Rectangle<int> area = PrimaryArea();
    // Integer arithmetic, rounding down: a work area 1920 wide gives a window of 1152.
    EXPECT_EQ(window->getWidth(), area.getWidth() * 3 / 5);
    EXPECT_EQ(window->getBounds().getCentre(), area.getCentre());

    // The menu bar on the title bar, from x = 40, its five menus.
    const int titleBar = window->getTitleBarHeight();
    EXPECT_EQ(titleBar, theSettings.displayMenuSize);
    const juce::MenuBarComponent& menuBar = window->GetMenuBar();
    EXPECT_TRUE(menuBar.isVisible());
    EXPECT_EQ(menuBar.getParentComponent(), window.get());
    EXPECT_EQ(menuBar.getX(), 40);
    EXPECT_GT(menuBar.getWidth(), 100);
    EXPECT_GE(menuBar.getY(), 0);
    // One pixel of overlap with the lower edge of the title bar is allowed.
    EXPECT_LE(menuBar.getBottom(), titleBar + 1);
    EXPECT_EQ(window->getMenuBarNames().size(), 5);
    EXPECT_EQ(window->GetTitleBarMenuRight(), menuBar.getRight());

    // The main form below the title bar, filling the window.
    MainForm* form = window->GetForm();
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(window->getContentComponent(), form);
    EXPECT_GE(form->getY(), titleBar);
    EXPECT_LE(form->getRight(), window->getWidth());
    // The window has a border of 4 pixels on each side, so the form may be up to 8 narrower than
    // the window, and its lower edge up to 4 above the window's.
    EXPECT_GE(form->getWidth(), window->getWidth() - 8);
    EXPECT_GE(form->getBottom(), window->getHeight() - 4);

    // The layout: top and left toolbars, the split with the placeholders.
    Layout_Main& layout = form->GetLayout();
    const juce::Toolbar& top = layout.GetToolbar(Layout_Main::ToolbarPosition::Top);
    const juce::Toolbar& left = layout.GetToolbar(Layout_Main::ToolbarPosition::Left);
    EXPECT_TRUE(top.isVisible());
    EXPECT_TRUE(left.isVisible());
    EXPECT_EQ(top.getHeight(), theSettings.displayToolbarSize);
    EXPECT_EQ(left.getWidth(), theSettings.displayToolbarSize);
    // The pieces are checked as a chain from left to right: toolbar, left pane of 260, a gap of 3
    // for the divider, then the right pane up to the layout's edge. A change of one width shifts
    // those after it.
    EXPECT_EQ(layout.Left().getX(), left.getRight());
    EXPECT_EQ(layout.Left().getWidth(), 260);
    EXPECT_EQ(layout.Right().getX(), layout.Left().getRight() + 3);
    EXPECT_EQ(layout.Right().getRight(), layout.getWidth());
    // isShowing is stricter than isVisible: the parents have to be visible as well, so this also
    // proves that both components were put into the window.
    EXPECT_TRUE(window->GetViewComponent().isShowing());
    EXPECT_TRUE(window->GetListingComponent().isShowing());
    EXPECT_EQ(window->GetListingComponent().getWidth(), 260);
    // The status row at the bottom of the form.
    EXPECT_EQ(form->GetLamp().getBottom(), form->getHeight() - 2);
    EXPECT_EQ(form->GetLamp().getRight(), form->getWidth() - 2);
}

namespace UiSnapshot {
// Declared here so that the tests below call the snapshot's own maker; the declaration has to
// match the definition it is linked with.
std::unique_ptr<juce::Component> MakeMainWindow(const Context& context);
}

// What tools/ui-snapshot --show main draws: the window at the asked size
// with its children in place.
TEST_F(MainWindowFixture, TheSnapshotWindowAtItsSize)
{
    KORV_REQUIRE_DISPLAY();
    UiSnapshot::Context context;
    context.width = 1000;
    context.height = 700;
    std::unique_ptr<juce::Component> shown = UiSnapshot::MakeMainWindow(context);
    // The maker returns a plain component; the cast proves that it is the real main window and
    // gives access to its parts. It stays owned by shown.
    auto* main = dynamic_cast<MainWindow*>(shown.get());
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(main->getWidth(), 1000);
    EXPECT_EQ(main->getHeight(), 700);
    // Messages posted while the window was built are handled before any bounds are read.
    korvtest::gui::DrainMessages();
    MainForm* form = main->GetForm();
    ASSERT_NE(form, nullptr);
    const int titleBar = main->getTitleBarHeight();
    // Inside the 4-pixel border: the title bar, then the form to the edges.
    EXPECT_EQ(form->getBounds(), juce::Rectangle<int>(4, 4 + titleBar, 1000 - 8, 700 - 8 - titleBar));
    EXPECT_EQ(main->GetMenuBar().getX(), 40);
    Layout_Main& layout = form->GetLayout();
    // The layout reaches one pixel beyond the form at the left, the top and the right, and leaves
    // 26 pixels for the status row. With the form 992 wide it runs from -1 to 993.
    EXPECT_EQ(layout.getBounds(), juce::Rectangle<int>(-1, -1, form->getWidth() + 2, form->getHeight() - 26 + 2));
    const juce::Toolbar& top = layout.GetToolbar(Layout_Main::ToolbarPosition::Top);
    EXPECT_EQ(top.getBounds(), juce::Rectangle<int>(0, 0, layout.getWidth(), 42));
    EXPECT_EQ(layout.GetToolbar(Layout_Main::ToolbarPosition::Left).getBounds(),
              juce::Rectangle<int>(0, 42, 42, layout.getHeight() + 1 - 42));
    // The left pane starts behind the 42 pixels of the left toolbar and below the 42 of the top
    // one. Its 260 and the divider's 3 make the 263 in the next check, so the right pane starts at
    // 305.
    EXPECT_EQ(layout.Left().getBounds(), juce::Rectangle<int>(42, 42, 260, layout.getHeight() + 1 - 42));
    EXPECT_EQ(layout.Right().getBounds().getX(), 42 + 263);
    EXPECT_EQ(main->GetListingComponent().getWidth(), 260);
    EXPECT_EQ(main->GetViewComponent().getRight() + 3, main->GetListingComponent().getX());
    // Destroyed by hand so that the next line can check that the global pointer to the form was
    // cleared with it.
    shown.reset();
    EXPECT_EQ(theMainForm.load(), nullptr);
}

// With --program the snapshot opens the file as the program does: the
// listing and the title show it and its preview is drawn.
TEST_F(MainWindowFixture, TheSnapshotWindowOpensAndPreviewsTheProgramFile)
{
    KORV_REQUIRE_DISPLAY();
    // Deletes the file when it goes out of scope, which is after the window has been closed below.
    juce::TemporaryFile file(".gcode");
    ASSERT_TRUE(file.getFile().replaceWithText("G1 X10 F600\nG1 Y10\nM30\n"));
    UiSnapshot::Context context;
    context.programFile = file.getFile();
    std::unique_ptr<juce::Component> shown = UiSnapshot::MakeMainWindow(context);
    ASSERT_NE(dynamic_cast<MainWindow*>(shown.get()), nullptr);
    // Work that opening the file has put into the message queue runs here, before the program and
    // its preview are checked.
    korvtest::gui::DrainMessages();
    EXPECT_EQ(theProgram.GetPath(), file.getFile().getFullPathName());
    GCode_Loader* loader = theGCodeLoader.load();
    ASSERT_NE(loader, nullptr);
    EXPECT_TRUE(loader->IsLoaded());
    ASSERT_NE(loader->Snapshot(), nullptr);
    EXPECT_EQ(loader->Snapshot()->PointCount(), 2); // the two feed moves' ends
    // The window has to go before the temporary file does; the drain then clears what it left in
    // the queue.
    shown.reset();
    korvtest::gui::DrainMessages();
}

TEST_F(MainWindowFixture, TearsDownInItsOrderAndKeepsThePlacement)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    // A placement unlike the default one, so that the settings checked at the end can only match
    // if closing stored it.
    window->setBounds(200, 150, 900, 700);
    korvtest::gui::DrainMessages();
    log.Take();
    window.reset();
    // The globals must be null again, since other code takes null to mean that there is no such
    // object.
    EXPECT_EQ(theMainForm.load(), nullptr);
    EXPECT_EQ(theCommand.load(), nullptr);
    EXPECT_EQ(theMotionEngine.load(), nullptr);
    EXPECT_EQ(theMachineState.load(), nullptr);
    EXPECT_EQ(GetMainWindow(), nullptr);
    const std::vector<juce::String> expected = {"timers stopped",      "program closed",
                                                "3D view deleted",     "listing deleted",
                                                "main form deleted",   "preview loader deleted",
                                                "command layer deleted", "machine side deleted"};
    std::vector<juce::String> steps = TeardownLines(log.Take());
    // Saving the parameters is logged as a step too, but its presence and place are not part of
    // this check. The other steps are compared in order, so a swapped pair fails.
    steps.erase(std::remove(steps.begin(), steps.end(), "parameters saved"), steps.end());
    EXPECT_EQ(steps, expected);
    EXPECT_EQ(theSettings.displayX, 200);
    EXPECT_EQ(theSettings.displayY, 150);
    EXPECT_EQ(theSettings.displayW, 900);
    EXPECT_EQ(theSettings.displayH, 700);
    EXPECT_EQ(theSettings.displayState, 0);
}

TEST_F(MainWindowFixture, AHiddenWindowLeavesThePlacementAlone)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    window->setVisible(false);
    // Set after the window was built, so only its closing could change them. The window has
    // neither this x by default nor a width of 0, so a stored placement would show up.
    theSettings.displayX = 11;
    theSettings.displayW = 0;
    window.reset();
    EXPECT_EQ(theSettings.displayX, 11);
    EXPECT_EQ(theSettings.displayW, 0);
}

TEST_F(MainWindowFixture, AStoredPlacementOffTheDisplaysComesBackOnScreen)
{
    KORV_REQUIRE_DISPLAY();
    const juce::Rectangle<int> area = PrimaryArea();
    // Only x lies outside the display. The window must move back without losing its stored width
    // or y, which takes a work area at least 800 wide that reaches down to y = 700.
    theSettings.displayX = area.getRight() + 500; // a display that is gone
    theSettings.displayY = 100;
    theSettings.displayW = 800;
    theSettings.displayH = 600;
    window = std::make_unique<MainWindow>();
    EXPECT_TRUE(area.contains(window->getBounds())) << window->getBounds().toString();
    EXPECT_EQ(window->getWidth(), 800);
    EXPECT_EQ(window->getY(), 100);
}

TEST_F(MainWindowFixture, TheProfileFilesAreRead)
{
    KORV_REQUIRE_DISPLAY();
    // The files must be there before the window is built, as it reads them while it is being made.
    // Of these lines only the third counts: the comment and the blank line are dropped and the
    // blanks around the expression are cut off.
    profile.File("Expressions.txt").replaceWithText("  ; comment\n\n  paramset(4001, 5)  \n");
    profile.File("Kinematics.txt").replaceWithText("this is not JavaScript (\n");
    // No file for the toolbar expressions is written, so a value from before must be emptied and
    // not kept.
    theToolbarExpressions = {"left over"};
    window = std::make_unique<MainWindow>();
    EXPECT_EQ(theUIExpressions, juce::StringArray({"paramset(4001, 5)"}));
    EXPECT_TRUE(theToolbarExpressions.isEmpty());
    // A script that cannot be read must not keep the window from being built; the failure is only
    // written to the log.
    bool reported = false;
    for (const juce::String& line : log.Collected())
        reported = reported || line.contains("ERROR: Kinematics failed to initialize");
    EXPECT_TRUE(reported);
}

namespace {

// A text channel that notes what it finds when it is started and stopped.
struct ChannelNotes {
    bool started = false;
    bool windowReadyAtStart = false;
    bool stopped = false;
    bool formThereAtStop = false;
};

// Holds the notes by reference, because the window owns the channel and destroys it. The notes
// belong to the test and have to outlive the window.
class NotingChannel : public CommandTextChannel {
public:
    explicit NotingChannel(ChannelNotes& notes) : notes(notes) {}
    void Start() override
    {
        notes.started = true;
        // The window is looked up through the global accessor, as other code would do it, so this
        // also shows that it is registered before the channel starts.
        notes.windowReadyAtStart = GetMainWindow() != nullptr && GetMainWindow()->IsReady();
    }
    void Stop(int) override
    {
        notes.stopped = true;
        // Still true only if the channel is stopped before the main form is deleted.
        notes.formThereAtStop = theMainForm.load() != nullptr;
    }

private:
    ChannelNotes& notes;
};

} // namespace

TEST_F(MainWindowFixture, TheTextChannelRunsOnlyWhileTheWindowIsComplete)
{
    KORV_REQUIRE_DISPLAY();
    ChannelNotes notes;
    // The maker has to be replaced before the window is built. PartsGuard puts the old one back,
    // so the reference to the local notes does not stay behind in the shell's parts.
    ShellParts::Get().makeTextChannel = [&notes] { return std::make_unique<NotingChannel>(notes); };
    window = std::make_unique<MainWindow>();
    EXPECT_TRUE(notes.started);
    EXPECT_TRUE(notes.windowReadyAtStart);
    EXPECT_FALSE(notes.stopped);
    window.reset();
    EXPECT_TRUE(notes.stopped);
    EXPECT_TRUE(notes.formThereAtStop);
}

TEST_F(MainWindowFixture, TheCloseButtonAsksForTheQuit)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    int requests = 0;
    // The request only counts here, so the window stays open and the second way to quit can be
    // tried on it.
    window->SetQuitRequest([&requests] { ++requests; });
    window->closeButtonPressed();
    EXPECT_EQ(requests, 1);
    // The command layer's quit command takes the same way.
    theCommand.load()->GetPorts().window->RequestQuit();
    EXPECT_EQ(requests, 2);
}

namespace {

// A program long enough to be running when the quit comes.
juce::String LongProgram()
{
    // Millimetres, absolute, 600 mm/min. Each leg between (0, 0) and (50, 30) is about 58.3 mm, or
    // 5.8 seconds at 10 mm/s, so forty legs take nearly four minutes. That is far more than the
    // waits of 20 and 30 seconds, so the run cannot end by itself during a test.
    juce::String text = "G21 G90 F600\n";
    for (int i = 0; i < 40; ++i)
        text << "G1 X" << (i % 2 == 0 ? 50 : 0) << " Y" << (i % 2 == 0 ? 30 : 0) << "\n";
    return text;
}

// Returns false without an engine, when the engine cannot run code within 20 seconds, or when it
// refuses the program. The callers assert on the result, so a failed start is not mistaken for a
// failed quit.
bool StartLongRun()
{
    MotionEngine* engine = theMotionEngine.load();
    if (engine == nullptr)
        return false;
    // The engine adopts the simulator's connection first.
    if (!korvtest::gui::PumpUntil([] { return theMotionEngine.load()->CanRunCode(); }, 20000))
        return false;
    return engine->StartProgram(nullptr, 0, 0, 1, LongProgram());
}

} // namespace

TEST_F(MainWindowFixture, QuittingWhileTheMachineRunsAsksAndStopsItFirst)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    ASSERT_TRUE(StartLongRun());
    // A program that was accepted need not be moving yet. Without this wait the quit could meet a
    // machine at rest, and there would be nothing to ask.
    ASSERT_TRUE(korvtest::gui::PumpUntil([] { return IsMachineRunning(); }, 20000));

    // The driver works on this object, so it is declared first and destroyed after the driver.
    ProgramQuitMachine machine;
    int quits = 0;
    bool runningAtQuit = true;
    bool connectedAtQuit = false;
    // The state is recorded inside the callback because it matters at the very moment of the quit.
    // Read after the wait, it could have changed already.
    QuitDriver driver(machine, [&](bool clean) {
        ++quits;
        runningAtQuit = IsMachineRunning();
        const MachineState* state = theMachineState.load();
        connectedAtQuit = state != nullptr && state->isinit;
        EXPECT_TRUE(clean);
    });

    // Asked first; declining keeps the run going.
    driver.Request(QuitSequence::Origin::User);
    EXPECT_EQ(driver.GetStep(), QuitSequence::Step::Asking);
    ASSERT_NE(driver.GetQuestion(), nullptr);
    // The result 0 means no. The answer arrives through the message loop, so the step has to be
    // waited for before it is checked.
    driver.GetQuestion()->exitModalState(0);
    ASSERT_TRUE(korvtest::gui::PumpUntil([&driver] { return driver.GetStep() == QuitSequence::Step::Idle; }));
    EXPECT_TRUE(IsMachineRunning());
    EXPECT_EQ(quits, 0);

    // Confirmed: the run is stopped softly, and the quit comes only once the
    // machine stands, with the controller still connected.
    driver.Request(QuitSequence::Origin::User);
    ASSERT_NE(driver.GetQuestion(), nullptr);
    // The result 1 means yes. The quit still does not come at once, as the machine has to stop
    // first.
    driver.GetQuestion()->exitModalState(1);
    ASSERT_TRUE(korvtest::gui::PumpUntil([&quits] { return quits > 0; }, 30000));
    // The wait ends at the first quit; this makes sure that there was exactly one, with none from
    // the declined request.
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(runningAtQuit);
    EXPECT_TRUE(connectedAtQuit);
    EXPECT_EQ(theMotionEngine.load()->GetState(), MotionEngine::Idle);
}

TEST_F(MainWindowFixture, ASignalStopsTheMachineWithoutAsking)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    ASSERT_TRUE(StartLongRun());
    ASSERT_TRUE(korvtest::gui::PumpUntil([] { return IsMachineRunning(); }, 20000));
    ProgramQuitMachine machine;
    bool quit = false;
    QuitDriver driver(machine, [&quit](bool) { quit = true; });
    driver.Request(QuitSequence::Origin::Signal);
    // Checked right after the request: a signal may come when nobody is there to answer, so no
    // question may be opened.
    EXPECT_EQ(driver.GetQuestion(), nullptr);
    ASSERT_TRUE(korvtest::gui::PumpUntil([&quit] { return quit; }, 30000));
    EXPECT_FALSE(IsMachineRunning());
}

namespace {

// A mouse event on the border at a point of its own, as the framework makes
// them (the drag's start is where the press was).
juce::MouseEvent BorderEvent(juce::Component& border, juce::Point<int> at, juce::Point<int> pressedAt)
{
    // Both points are in the border's own coordinates. The last argument says whether the mouse
    // was dragged: false for a press, where the points are equal, and true once they differ.
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at.toFloat(),
                            juce::ModifierKeys::leftButtonModifier, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, &border, &border,
                            juce::Time::getCurrentTime(), pressedAt.toFloat(), juce::Time::getCurrentTime(), 1,
                            at != pressedAt);
}

// The press comes first, since it fixes the edge and the bounds that the drag starts from. The
// handlers are called directly, and the drag and the release keep the same starting point, so the
// whole offset counts from there.
void DragBorder(MyResizableBorder& border, juce::Point<int> from, juce::Point<int> offset)
{
    border.mouseDown(BorderEvent(border, from, from));
    border.mouseDrag(BorderEvent(border, from + offset, from));
    border.mouseUp(BorderEvent(border, from + offset, from));
}

} // namespace

// The window's own border takes the mouse at its edges and resizes the
// window from where the drag began, within the window's limits.
TEST_F(MainWindowFixture, TheBorderResizesTheWindowWithinItsLimits)
{
    KORV_REQUIRE_DISPLAY();
    window = std::make_unique<MainWindow>();
    MyResizableBorder& border = window->GetBorder();
    EXPECT_EQ(border.getParentComponent(), window.get());
    EXPECT_TRUE(border.isVisible());
    EXPECT_EQ(border.getBounds(), window->getLocalBounds());
    EXPECT_EQ(border.getBorderThickness(), window->getBorderThickness());
    const int h = window->getHeight();
    // The right edge is the border's, not the framework's own border's.
    const juce::Point<int> rightEdge(window->getWidth() - 1, h / 2);
    // The window is asked which component lies at this point, so a border hidden under another
    // child would fail here, although the direct calls below would still work.
    EXPECT_EQ(window->getComponentAt(rightEdge), &border);

    const juce::Rectangle<int> before = window->getBounds();
    // The right edge takes only the horizontal part: 37 is added to the width, and the 5 downwards
    // changes nothing.
    DragBorder(border, rightEdge, {37, 5});
    EXPECT_EQ(window->getBounds(), before.withWidth(before.getWidth() + 37));
    // The top-left corner moves the top and left edges.
    const juce::Rectangle<int> wider = window->getBounds();
    // At the top-left corner a move of (-10, -20) shifts the position by as much and adds 10 to
    // the width and 20 to the height, so the opposite corner stays in place.
    DragBorder(border, {1, 1}, {-10, -20});
    EXPECT_EQ(window->getBounds(), juce::Rectangle<int>(wider.getX() - 10, wider.getY() - 20, wider.getWidth() + 10,
                                                        wider.getHeight() + 20));
    // Never below 640 x 480.
    DragBorder(border, {window->getWidth() - 1, window->getHeight() - 1}, {-5000, -5000});
    // The drag would have made both sizes negative; they stop at the lower limits instead.
    EXPECT_EQ(window->getWidth(), 640);
    EXPECT_EQ(window->getHeight(), 480);
}
