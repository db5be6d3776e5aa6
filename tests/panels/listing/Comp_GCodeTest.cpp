/*
 * Tests the program listing together with a real loader: program text goes into the global
 * theProgram, the loader builds a preview from it, and the listing makes its rows from that
 * preview once it is told. Selecting a row or moving the slider then sets the simulated tool
 * position, which the position panels read through Panels::GetSimPosition(). Rows count from 0,
 * while the loader's selected lines count from 1. The order of write, preview, wait and notify
 * matters, because a listing told too early has no rows. Later tests reach the same listing
 * through its port, the command layer and the interface tick.
 */
#include "panels/listing/Comp_GCode.h"
#include "panels/listing/ListingPanel.h"

#include "app/refresh/MainFormStatus.h"
#include "commands/dispatch/CommandFakes.h"
#include "interpreter/Interp.h"
#include "interpreter/ProgramWrite.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/Preparation.h"
#include "settings/SettingsData.h"
#include "panels/position/PositionPanels.h"
#include "panels/position/rules/PositionRules.h"
#include "support/TestSupport.h"
#include "support/gui/GuiTestSupport.h"
#include "view3d/loader/GCodeLoader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

// Answers as a machine that is not connected and can run nothing. The listing needs a port to be
// built, but these tests expect nothing from it.
class NoMachine final : public MdiRules::Port {
public:
    bool IsConnected() override { return false; }
    bool IsFirmwareAccepted() override { return false; }
    bool CanRunCode() override { return false; }
    juce::String CheckGCode(const juce::String&) override { return {}; }
    bool RunCode(const juce::String&) override { return false; }
    int FindAliasCommand(const juce::String&) override { return 0; }
    bool HasCommand(int) override { return false; }
    bool RefreshAndIsEnabled(int) override { return false; }
    void ExecuteCommand(int) override {}
    void Alert(const juce::String&, const juce::String&) override {}
};

// Upper limit for a preview, long enough for the program of a million lines; the wait ends sooner
// when the loader is idle.
constexpr int kWaitMs = 60000;

class ListingFixture : public ::testing::Test {
protected:
    ListingFixture()
    {
        Interpreter::LoadRunSettings(juce::File());
        theSettings.displayRunTimeCorrection = 1.0;
        Interpreter::PrepareInterpreter(theInterp, juce::File());
        // The members are already built when this body runs, so the fixture's listing is
        // constructed before the global pointer leads to this loader.
        theGCodeLoader.store(&loader);
        listing.setBounds(0, 0, 500, 400);
    }
    ~ListingFixture() override
    {
        {
            // The write scope has a block of its own, so the write access is given back before the
            // rest of the teardown.
            ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
            theProgram.Clear();
        }
        // The pointer has to be cleared here, because the loader member is destroyed right after
        // this body and other code would be left with a dangling address.
        theGCodeLoader.store(nullptr);
    }

    // Replaces the program, previews it and tells the listing.
    void Load(const std::string& text)
    {
        {
            // The scope closes before StartLoading(), so this thread no longer holds the program
            // for writing while the preview is made from it.
            ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
            // A failed ASSERT leaves only Load(). The calling test carries on with the failure
            // recorded, so later checks may fail as a consequence.
            ASSERT_TRUE(write.Granted());
            theProgram.Clear();
            theProgram.SetText(text.data(), text.size());
            theProgram.BuildLineIndex();
        }
        loader.StartLoading();
        // The listing is told only after the loader is idle, since its rows come from the finished
        // preview.
        ASSERT_TRUE(loader.WaitUntilIdle(kWaitMs));
        listing.OnProgramLoaded();
    }

    juce::ScopedJuceInitialiser_GUI gui;
    Interpreter::SettingsRestorer restorer;
    GCode_Loader loader;
    NoMachine port;
    Comp_GCode listing{port};
};

TEST_F(ListingFixture, NoPreviewGivesNoRowsAndSearchesAnswerNothing)
{
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        // The text holds a tool change, a spindle word and a comment, so the -1 answers below come
        // from the absent preview and not from a lack of matches.
        const std::string text = "T1 M6\nM3\nG1 X1\n(c)\n";
        theProgram.SetText(text.data(), text.size());
        theProgram.BuildLineIndex();
    }
    listing.OnProgramLoaded();
    EXPECT_EQ(listing.GetList().getModel()->getNumRows(), 0);
    EXPECT_EQ(listing.FindNextToolChange(-1), -1);
    EXPECT_EQ(listing.FindToolBlockStart(3), -1);
    EXPECT_EQ(listing.FindNextSpindleChange(-1), -1);
    EXPECT_EQ(listing.FindSpindleBlockStart(3), -1);
    listing.SelectLine(1);
    EXPECT_EQ(listing.GetSelectedLine(), -1);
}

TEST_F(ListingFixture, RowsFollowTheLoadedProgramAndSelectLineIgnoresRowsOutside)
{
    Load("G21 G90\nG1 X10 F600\n(comment)\nG1 Y10\nM30\n");
    ASSERT_EQ(listing.GetList().getModel()->getNumRows(), 5);
    // -1 and 5 lie just outside the five rows 0 to 4. Neither may select anything or be moved to
    // the nearest row.
    listing.SelectLine(-1);
    EXPECT_EQ(listing.GetSelectedLine(), -1);
    listing.SelectLine(5);
    EXPECT_EQ(listing.GetSelectedLine(), -1);
    listing.SelectLine(3);
    EXPECT_EQ(listing.GetSelectedLine(), 3);
    const auto selected = loader.GetSelectedLines();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(*selected, std::vector<int32_t>{4});
}

TEST_F(ListingFixture, CommentLineMovesTheSimulatedToolToTheMoveBefore)
{
    Load("G21 G90\nG0 X0 Y0\nG1 X10 Y5 F600\n(comment)\n\nG1 Y10\nM30\n");
    // Row 4 is the blank line below the comment. Neither row has a move, so the position comes
    // from row 2, which ends at X10 Y5.
    listing.SelectLine(4);
    const AxisVector& position = listing.GetSimPosition();
    ASSERT_TRUE(AxisVector::IsSet(position.X));
    EXPECT_NEAR(position.X, 10.0, 1e-4);
    EXPECT_NEAR(position.Y, 5.0, 1e-4);
    EXPECT_GT(listing.GetSimSlider().getValue(), 0.0);
    // ShowLine leaves the simulated position where it is.
    listing.ShowLine(5);
    EXPECT_NEAR(listing.GetSimPosition().Y, 5.0, 1e-4);
}

TEST_F(ListingFixture, GutterGrowsWithTheLineCount)
{
    std::string text;
    // Exactly 10000 rows are used because that is the first count with five digits.
    for (int i = 0; i < 10000; ++i)
        text += "G1 X" + std::to_string(i % 100) + " F600\n";
    Load(text);
    ASSERT_EQ(listing.GetList().getModel()->getNumRows(), 10000);
    // Five digits and two more places make 7 widths, so a seventh is one digit. One row then needs
    // 1 + 2 = 3 of them, which checks that the gutter also shrinks again.
    const float digit = listing.GetGutterWidth() / 7.0f;
    EXPECT_GT(digit, 0.0f);
    Load("G0 X1\n");
    EXPECT_NEAR(listing.GetGutterWidth(), digit * 3.0f, 1e-3);
}

TEST_F(ListingFixture, BookmarksToggleAndGoWithTheProgram)
{
    Load("G0 X0\nG0 X1\nG0 X2\nG0 X3\n");
    // The end row is not included: 1 to 3 marks rows 1 and 2.
    listing.SetBookmarks(1, 3);
    EXPECT_EQ(listing.GetBookmarks(), (std::vector<int>{1, 2}));
    // The toggle works on the selected rows. Row 2 is already marked, so its bookmark goes and row
    // 1 keeps its own.
    listing.GetList().selectRow(2);
    listing.ToggleBookmarks();
    EXPECT_EQ(listing.GetBookmarks(), (std::vector<int>{1}));
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        theProgram.Clear();
    }
    // Emptying theProgram alone is not enough, as the old preview would still supply rows. It is
    // cleared too, and the listing is told afterwards.
    loader.ClearPreview();
    ASSERT_TRUE(loader.WaitUntilIdle(kWaitMs));
    listing.OnProgramLoaded();
    EXPECT_TRUE(listing.GetBookmarks().empty());
}

TEST_F(ListingFixture, RowsPaintWithoutAProgramCopyForAMillionLines)
{
    // One preview line per row: a comment program previews fast.
    std::string text;
    // The longest line, such as "(c 999)" with its line feed, has 8 characters, so 9 for each line
    // avoids growing the string.
    text.reserve(9 * 1000000);
    for (int i = 0; i < 1000000; ++i)
        text += "(c " + std::to_string(i % 1000) + ")\n";
    Load(text);
    ASSERT_EQ(listing.GetList().getModel()->getNumRows(), 1000000);
    // Jumps straight to the last row, so the first painting takes place at the far end of the
    // list.
    listing.SelectLine(999999);
    EXPECT_EQ(listing.GetSelectedLine(), 999999);
    // Painting the visible rows after the jump reads only those lines.
    juce::Image image(juce::Image::RGB, 500, 400, true);
    juce::Graphics g(image);
    listing.paintEntireComponent(g, false);
    // Scrolling back to the top changes only the view; the selection has to stay on the last row.
    listing.GetList().scrollToEnsureRowIsOnscreen(0);
    listing.paintEntireComponent(g, false);
    EXPECT_EQ(listing.GetSelectedLine(), 999999);
}

TEST_F(ListingFixture, ShellPanelServesTheListingPort)
{
    Load("T1 M6\nM3 S100\nG1 X1 F600\nM30\nM4\nT2\n");
    // This panel holds a listing of its own. Load() tells only the fixture's listing, so the
    // panel's one has to be told separately.
    ListingPanel panel(port);
    panel.Listing().OnProgramLoaded();
    ListingPort* listingPort = panel.GetPort();
    ASSERT_NE(listingPort, nullptr);
    EXPECT_EQ(listingPort->GetRowCount(), 6);
    // The search starts after row 1 and must pass M30 in row 3, which is not a spindle word,
    // before it finds M4 in row 4.
    EXPECT_EQ(listingPort->FindNextSpindleChange(1), 4);
    EXPECT_EQ(listingPort->FindNextToolChange(0), 5);
    listingPort->SelectLine(2);
    EXPECT_EQ(listingPort->GetSelectedLine(), 2);

    // The dialogs' "G-Code Line" position: where the selected line's move
    // ends; unknown again once a program is loaded.
    Load("G21 G90\nG0 X0 Y0\nG1 X10 Y5 F600\nM30\n");
    panel.Listing().OnProgramLoaded();
    // The selection made in the former program must not give a position in the new one.
    EXPECT_FALSE(listingPort->GetSelectedLinePosition().AllSet());
    listingPort->SelectLine(2);
    const AxisVector line = listingPort->GetSelectedLinePosition();
    ASSERT_TRUE(line.AllSet());
    EXPECT_NEAR(line.X, 10.0, 1e-4);
    EXPECT_NEAR(line.Y, 5.0, 1e-4);
}

// A mouse event on component at x (its own coordinates), half way down.
juce::MouseEvent MouseAt(juce::Component& component, float x)
{
    // The point is both the current and the mouse-down position, in the component's own
    // coordinates.
    const juce::Point<float> at(x, component.getHeight() / 2.0f);
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
                            &component, &component, juce::Time::getCurrentTime(), at, juce::Time::getCurrentTime(), 1,
                            false);
}

// Sets the display origin of the first two axes for the length of a scope. The setting is global,
// so the whole array of nine is saved and put back, also when an ASSERT leaves the test early.
struct OriginScope {
    OriginScope(double x, double y)
    {
        std::copy(std::begin(theSettings.displayAxisOrigin), std::end(theSettings.displayAxisOrigin), saved);
        theSettings.displayAxisOrigin[0] = x;
        theSettings.displayAxisOrigin[1] = y;
    }
    ~OriginScope() { std::copy(std::begin(saved), std::end(saved), theSettings.displayAxisOrigin); }
    double saved[9];
};

TEST_F(ListingFixture, DraggingTheSliderMovesTheSimulatedPositionAndTheListingLine)
{
    // The preview carries the display origin; the simulated position does not.
    OriginScope origin(50.0, -20.0);
    Load("G21 G90\nG0 X0 Y0\nG1 X100 F600\nG1 Y100\nM30\n");
    juce::Slider& slider = listing.GetSimSlider();
    ASSERT_EQ(&slider, &listing.GetSim().slider);
    // The slider runs from 0 to 1 as a share of the path length, not in millimetres or lines.
    ASSERT_EQ(slider.getMaximum(), 1.0);
    // The value is compared to within 0.01 below, and a mouse can only hit whole steps that fine
    // on a slider wider than 100 pixels.
    ASSERT_GT(slider.getWidth(), 100);
    Panels::RefreshList tabs;
    Comp_PositionPanel gcodeX(0, PanelRules::kPositionGCode, tabs), gcodeY(1, PanelRules::kPositionGCode, tabs);
    tabs.RefreshAll();
    // Dashes stand for a position that is not known, as nothing has been simulated yet.
    EXPECT_EQ(gcodeX.GetValueText(), "---");

    // Three quarters of the path: half way up the last move.
    const float from = static_cast<float>(slider.getPositionOfValue(0.1)) - slider.getX();
    const float to = static_cast<float>(slider.getPositionOfValue(0.75)) - slider.getX();
    slider.mouseDown(MouseAt(slider, from));
    slider.mouseDrag(MouseAt(slider, to));
    slider.mouseUp(MouseAt(slider, to));
    korvtest::gui::DrainMessages();
    ASSERT_NEAR(slider.getValue(), 0.75, 0.01);
    // The path is 200 long: 100 along X, then 100 along Y. At 0.75 the tool has gone 150, so Y is
    // 50. The slider's real value is used because the drag may land slightly beside 0.75.
    const double along = 200.0 * slider.getValue() - 100.0;
    const AxisVector simulated = Panels::GetSimPosition();
    ASSERT_TRUE(AxisVector::IsSet(simulated.X));
    // X has to be 100 and not 150, which shows that the origin of 50 is left out.
    EXPECT_NEAR(simulated.X, 100.0, 1e-3);
    EXPECT_NEAR(simulated.Y, along, 1e-3);
    EXPECT_NEAR(listing.GetSimPosition().Y, along, 1e-3);
    EXPECT_EQ(listing.GetSelectedLine(), 3);
    tabs.RefreshAll();
    EXPECT_EQ(gcodeX.GetValueText(), "100.000");
    EXPECT_EQ(gcodeY.GetValueText(), juce::String(along, 3));
    EXPECT_TRUE(gcodeY.markerShown);

    // The command layer's slider call moves it the same way.
    ListingPanel panel(port);
    // A quarter of 200 is 50, still on the X move in row 2. The fixture's and the panel's listings
    // are separate, but both set the position that Panels::GetSimPosition() returns.
    panel.GetPort()->SetSliderValue(0.25);
    EXPECT_EQ(panel.Listing().GetSelectedLine(), 2);
    EXPECT_NEAR(Panels::GetSimPosition().X, 50.0, 1e-3);
    EXPECT_NEAR(Panels::GetSimPosition().Y, 0.0, 1e-3);

    // Selecting a row puts the simulated tool at its move's end, also
    // without the origin.
    listing.SelectLine(2);
    EXPECT_NEAR(Panels::GetSimPosition().X, 100.0, 1e-3);
    EXPECT_NEAR(Panels::GetSimPosition().Y, 0.0, 1e-3);
    // Row 2 ends after 100 of 200, so selecting it also moves the slider, to 0.5.
    EXPECT_NEAR(slider.getValue(), 0.5, 1e-6);

    // A new program hides it.
    Load("G0 X1\n");
    EXPECT_FALSE(AxisVector::IsSet(Panels::GetSimPosition().X));
}

TEST_F(ListingFixture, TheListingFollowsTheRunningLineAndKeepsTheSimulatedPosition)
{
    Load("G21 G90\nG0 X0 Y0\nG1 X10 F600\nG1 Y10\nG1 X0\nM30\n");
    ListingPanel panel(port);
    panel.GetComponent().setBounds(0, 0, 500, 400);
    korvtest::TempDir profile;
    commandtest::CommandRig rig;
    Command command(rig.Setup(profile.dir()));
    CommandPorts ports = rig.Ports();
    ports.listing = panel.GetPort();
    command.SetPorts(ports);
    // Code under test finds the command layer through this global pointer, so it is set only after
    // the ports are in place.
    theCommand = &command;

    panel.Listing().SelectLine(2);
    // Kept as a value to confirm the starting point: row 2 ends at X10 Y0, which differs from row
    // 4, where the move ends at X0 Y10.
    const AxisVector simulated = panel.Listing().GetSimPosition();
    ASSERT_NEAR(simulated.X, 10.0, 1e-3);
    // The status refresh posts the line of the record the controller runs,
    // numbered from 0 as the interpreter numbers its records: "G1 X0" is 4.
    MainFormStatus::ProgramSources().showLine(4);
    // The line is posted and not set at once, so the queue must be emptied before the selection is
    // read.
    korvtest::gui::DrainMessages();
    EXPECT_EQ(panel.Listing().GetSelectedLine(), 4);
    // Had the running line moved the simulated tool, X would now be 0 and Y 10.
    EXPECT_NEAR(panel.Listing().GetSimPosition().X, 10.0, 1e-3);
    EXPECT_NEAR(panel.Listing().GetSimPosition().Y, 0.0, 1e-3);
    const auto selected = loader.GetSelectedLines();
    ASSERT_NE(selected, nullptr);
    EXPECT_EQ(*selected, std::vector<int32_t>{5});

    // The pointer is reset and the ports are taken away while the command still exists; it is a
    // local and dies at the end of the test.
    theCommand = nullptr;
    command.SetPorts({});
}

TEST_F(ListingFixture, ThePortsProgramLoadedRebuildsTheRowsAtOnce)
{
    Load("G0 X1\nG0 X2\n");
    ListingPanel panel(port);
    ListingPort& listingPort = *panel.GetPort();
    ASSERT_EQ(listingPort.GetRowCount(), 2);
    panel.Listing().SetBookmarks(0, 2);
    Load("G0 X1\nG0 X2\nG0 X3\nG0 X4\n");
    // No message loop in between: the rows come from the call itself.
    listingPort.OnProgramLoaded();
    EXPECT_EQ(listingPort.GetRowCount(), 4);
    EXPECT_EQ(listingPort.GetSliderMaximum(), 1.0);
    // Going from two to four lines keeps the bookmarks, as rows 0 and 1 still exist. Only the
    // emptied program below drops them.
    EXPECT_EQ(listingPort.GetBookmarks(), (std::vector<int>{0, 1}));
    {
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        theProgram.Clear();
    }
    loader.StartLoading();
    ASSERT_TRUE(loader.WaitUntilIdle(kWaitMs));
    listingPort.OnProgramLoaded();
    EXPECT_EQ(listingPort.GetRowCount(), 0);
    EXPECT_TRUE(listingPort.GetBookmarks().empty());
    // With no path the maximum is only required to be tiny, not exactly 0.
    EXPECT_LT(listingPort.GetSliderMaximum(), 0.001);
}

TEST_F(ListingFixture, TheShellsListingAsksTheViewForAFrameWhenTheSliderMoves)
{
    Load("G21 G90\nG0 X0 Y0\nG1 X10 F600\nM30\n");
    korvtest::TempDir profile;
    commandtest::CommandRig rig;
    Command command(rig.Setup(profile.dir()));
    command.SetPorts(rig.Ports());
    theCommand = &command;
    {
        // The block destroys the panel before theCommand is reset, so the panel does not outlive
        // the command layer it calls.
        std::unique_ptr<ShellParts::ListingPanel> panel = MakeShellListing();
        ListingPort& listingPort = *panel->GetPort();
        // Takes away the calls logged while the panel was built, so that the count below covers
        // the slider alone.
        rig.Take();
        listingPort.SetSliderValue(0.5);
        const commandtest::CallLog calls = rig.Take();
        // One slider change must give exactly one redraw: none would leave the view stale, and two
        // would draw the same frame twice.
        EXPECT_EQ(std::count(calls.begin(), calls.end(), "Redraw()"), 1);
        EXPECT_NEAR(Panels::GetSimPosition().X, 5.0, 1e-3);
    }
    theCommand = nullptr;
    command.SetPorts({});
}

} // namespace

namespace {

// An interface tick that only keeps its list: the test runs its refresh.
class ListedTick final : public ShellParts::UiRefresh {
public:
    // Makes itself the running tick for its lifetime, so a listing built in that time finds it and
    // one built later does not.
    ListedTick() { ShellParts::SetRunningUiRefresh(this); }
    ~ListedTick() override { ShellParts::SetRunningUiRefresh(nullptr); }
    void Start(int) override {}
    void Stop() override {}
    void Clear() override { states.clear(); }
    void MarkDirty() override {}
    void Register(UIState* state) override { states.push_back(state); }
    void Unregister(UIState* state) override { states.erase(std::remove(states.begin(), states.end(), state), states.end()); }
    void Tick()
    {
        // Refreshing walks the list directly, so a refresh must not register or unregister a state
        // here, as that would invalidate the loop.
        for (UIState* state : states)
            state->refresh();
    }
    std::vector<UIState*> states;
};

} // namespace

TEST_F(ListingFixture, TheLookAtTheLoaderRidesOnTheInterfaceTickWhereOneRuns)
{
    // Without a tick (this fixture's listing) the listing keeps its own timer.
    EXPECT_TRUE(listing.LooksOnItsOwnTimer());
    {
        // The tick is declared before the listing and so is destroyed after it, which leaves it
        // there for the listing to unregister from.
        ListedTick tick;
        Comp_GCode ticked(port);
        EXPECT_FALSE(ticked.LooksOnItsOwnTimer());
        // Only the new listing is registered. The fixture's one was built before the tick and
        // stays on its timer.
        ASSERT_EQ(tick.states.size(), 1u);
        // A preview made by another path, without the program-loaded call:
        // the next tick brings the rows.
        {
            ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
            ASSERT_TRUE(write.Granted());
            theProgram.Clear();
            const std::string text = "G0 X1\nG0 X2\nG0 X3\n";
            theProgram.SetText(text.data(), text.size());
            theProgram.BuildLineIndex();
        }
        const float emptyGutter = ticked.GetGutterWidth();
        loader.StartLoading();
        ASSERT_TRUE(loader.WaitUntilIdle(kWaitMs));
        // The finished preview alone changes nothing in the listing; the rows wait for the next
        // tick.
        EXPECT_EQ(ticked.GetGutterWidth(), emptyGutter);
        tick.Tick();
        // The rows were built again: the gutter holds the line numbers.
        EXPECT_GT(ticked.GetGutterWidth(), emptyGutter);
    }
    // A listing made after the tick went keeps its own timer again.
    Comp_GCode untick(port);
    // The choice between tick and timer is made for each listing when it is built, so this one
    // needs no tick to have existed.
    EXPECT_TRUE(untick.LooksOnItsOwnTimer());
}
