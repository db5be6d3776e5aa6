/*
 * Builds a real MainForm over a Command, a profile folder and two Placeholder components, drives
 * it through its public methods and checks the bounds, visibility, settings and log lines that
 * result. A fresh form is made for each test, and theMainForm points to it while the test runs.
 * PostLog and PostStatusText are static and can be called off the message thread, so their effects
 * are checked only after DrainMessages has run the queue. theSettings is global and outlives a
 * test: SetUp assigns displayToolbarButtons alone, and a value one test writes is still there for
 * the next in the same process.
 */
#include "app/mainform/MainForm.h"

#include "kit/look/MyLookAndFeel.h"
#include "kit/windows/Placeholder.h"
#include "commands/dispatch/Command.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <thread>
#include <vector>

namespace {

class MainFormFixture : public ::testing::Test {
protected:
    // The Command comes before the form, because the form takes a raw pointer to it. The toolbar
    // settings are assigned before either exists, so both are built with the same values.
    void SetUp() override
    {
        theToolbarExpressions.clear();
        theSettings.displayToolbarButtons = 1;
        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        form = std::make_unique<MainForm>(nullptr, command.get(), profile.Folder(), &view, &listing);
        theMainForm = form.get();
    }
    void TearDown() override
    {
        // The global is cleared first, so that nothing can reach the form through it while the
        // form is being destroyed. The form then goes before the Command it points to.
        theMainForm = nullptr;
        form.reset();
        command.reset();
        // Runs what is still queued, so that messages left by this test are not delivered during
        // the next one.
        korvtest::gui::DrainMessages();
    }

    // Members are destroyed in reverse order, so the profile and both placeholders, whose
    // addresses the form is given, outlive the form and the Command.
    korvtest::ShellProfile profile;
    Placeholder view{"3D view"};
    Placeholder listing{"Program listing"};
    std::unique_ptr<Command> command;
    std::unique_ptr<MainForm> form;
};

} // namespace

TEST_F(MainFormFixture, TheStatusRowSitsInTheTabStrip)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::gui::TestWindow window(*form, 1000, 700);
    // The strip is 26 deep and so starts at y = 674. The row is laid out from the right: the lamp
    // ends at 979 + 19 = 998, two pixels from the edge, the buffer bar at 949 + 28 = 977, and the
    // progress bar at 847 + 90 = 937. The status label takes what is left, from 100 to 847, which
    // is 747 wide.
    EXPECT_EQ(form->GetLamp().getBounds(), juce::Rectangle<int>(979, 679, 19, 19));
    EXPECT_EQ(form->GetBufferBar().getBounds(), juce::Rectangle<int>(949, 679, 28, 19));
    EXPECT_EQ(form->GetProgressBar().getBounds(), juce::Rectangle<int>(847, 679, 90, 19));
    EXPECT_EQ(form->GetStatusLabel().getBounds(), juce::Rectangle<int>(100, 679, 747, 19));
    EXPECT_EQ(form->getTabBarDepth(), 26);
    EXPECT_EQ(form->getTabbedButtonBar().getOrientation(), juce::TabbedButtonBar::TabsAtBottom);
    EXPECT_EQ(form->getNumTabs(), 1);
    EXPECT_EQ(form->getTabNames()[0], " ");
    // As the main window sets the form up: no outline, the page one pixel
    // beyond the edges.
    form->setOutline(0);
    form->setIndent(-1);
    // An indent of -1 moves the page out by one pixel on each side: the width is 1000 + 2, and the
    // height is 700 less the 26 of the tab strip, plus 2.
    EXPECT_EQ(form->GetLayout().getBounds(), juce::Rectangle<int>(-1, -1, 1002, 700 - 26 + 2));
}

TEST_F(MainFormFixture, TheBusyOverlayCoversTheFormOnce)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::gui::TestWindow window(*form, 800, 600);
    form->SetBusy(true);
    // A repeated call must not add the overlay again; the loop below counts how often it is among
    // the children.
    form->SetBusy(true);
    int overlays = 0;
    for (juce::Component* child : form->getChildren())
        overlays += child == &form->GetBusyOverlay() ? 1 : 0;
    EXPECT_EQ(overlays, 1);
    // JUCE paints the last child on top, so being last is what puts the overlay over the rest of
    // the form.
    EXPECT_EQ(form->getChildren().getLast(), &form->GetBusyOverlay());
    EXPECT_EQ(form->GetBusyOverlay().getBounds(), form->getLocalBounds());
    form->SetBusy(false);
    form->SetBusy(false);
    EXPECT_EQ(form->GetBusyOverlay().getParentComponent(), nullptr);
    // A progress other than 0 makes the form busy; NaN counts as busy.
    form->SetProgress(100.0, {});
    EXPECT_TRUE(form->IsBusy());
    form->SetProgress(0.0, {});
    EXPECT_FALSE(form->IsBusy());
    // NaN compares unequal to every number, 0 included, so a form that tests for "not 0" turns
    // busy here.
    form->SetProgress(std::nan(""), {});
    EXPECT_TRUE(form->IsBusy());
}

TEST_F(MainFormFixture, LinesPostedFromAnyThreadArriveInOrder)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                MainForm::PostLog("thread " + juce::String(t) + " line " + juce::String(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    // Posted after the joins, so it must come last: 3 threads of 200 lines fill indexes 0 to 599,
    // and this one is 600.
    MainForm::PostLog("");
    korvtest::gui::DrainMessages();
    korvtest::gui::DrainMessages();
    const LogLines& lines = form->GetLogLines();
    ASSERT_EQ(lines.Size(), 601);
    EXPECT_EQ(lines[600], ""); // an empty text is a blank line
    // How the threads interleave is not fixed, only the order within a thread. next[t] is the line
    // number expected next from thread t, so a lost, doubled or swapped line shows as a mismatch.
    int next[3] = {0, 0, 0};
    for (int i = 0; i < 600; ++i) {
        const juce::String& line = lines[i];
        const int t = line.fromFirstOccurrenceOf("thread ", false, false).getIntValue();
        EXPECT_EQ(line, "thread " + juce::String(t) + " line " + juce::String(next[t]));
        ++next[t];
    }

    MainForm::PostStatusText("first");
    MainForm::PostStatusText("second");
    korvtest::gui::DrainMessages();
    // Status texts replace each other, unlike log lines: of two posted before the queue runs, the
    // later one stands.
    EXPECT_EQ(form->GetStatusText(), "second");
}

TEST_F(MainFormFixture, TheLogKeepsTenThousandLines)
{
    for (int i = 0; i < 10050; ++i)
        form->AppendLog(juce::String(i));
    // Of 10050 lines the oldest 50, "0" to "49", have been dropped, which leaves "50" at index 0.
    EXPECT_EQ(form->GetLogLines().Size(), LogLines::kMaxLines);
    EXPECT_EQ(form->GetLogLines()[0], "50");
    form->ClearLog();
    EXPECT_EQ(form->GetLogLines().Size(), 0);
}

TEST_F(MainFormFixture, HidingTheViewAndTheListingGivesThePositionColumnEverything)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::gui::TestWindow window(*form, 1000, 700);
    Layout_Main& layout = form->GetLayout();
    form->SetGCodePanelVisible(false);
    EXPECT_FALSE(listing.isVisible());
    // The right side holds both the view and the listing, so it stays while one of them is shown,
    // and the view widens to fill it.
    EXPECT_TRUE(layout.Right().isVisible());
    EXPECT_EQ(view.getWidth(), layout.Right().getWidth());
    form->Set3DPanelVisible(false);
    EXPECT_FALSE(layout.Right().isVisible());
    // The split bar goes with the right side, since there is nothing left to divide; 42 pixels of
    // the layout's width stay outside the remaining column.
    EXPECT_FALSE(layout.MainSplit().bar->isVisible());
    EXPECT_EQ(layout.Left().getWidth(), layout.getWidth() - 42);
    form->Set3DPanelVisible(true);
    EXPECT_TRUE(layout.Right().isVisible());
    EXPECT_TRUE(layout.MainSplit().bar->isVisible());
    form->SetPositionPanelVisible(false);
    EXPECT_FALSE(layout.Left().isVisible());
    // The listing is still hidden from above, so the right side holds the view alone and gets the
    // same width the left column had.
    EXPECT_EQ(layout.Right().getWidth(), layout.getWidth() - 42);
}

TEST_F(MainFormFixture, ClosedToolWindowsLeaveTheirSizeAndCentre)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayEditX = -1;
    theSettings.displayEditY = -1;
    form->ShowEditor();
    MyDocumentWindow* editor = form->GetEditorWindow();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->getName(), "Korvander G-Code Editor");
    form->ShowEditor(); // open already: the same window
    EXPECT_EQ(form->GetEditorWindow(), editor);
    editor->setBounds(100, 50, 600, 400);
    korvtest::gui::DrainMessages();
    editor->closeButtonPressed();
    EXPECT_EQ(form->GetEditorWindow(), nullptr);
    // Closing stores the centre, not the corner: x = 100 + 600 / 2 = 400 and y = 50 + 400 / 2 =
    // 250. Reopening takes half the size off again and arrives back at (100, 50).
    EXPECT_EQ(theSettings.displayEditX, 400);
    EXPECT_EQ(theSettings.displayEditY, 250);
    EXPECT_EQ(theSettings.displayEditW, 600);
    EXPECT_EQ(theSettings.displayEditH, 400);

    // Reopened centred where it was left.
    form->ShowEditor();
    EXPECT_EQ(form->GetEditorWindow()->getBounds(), juce::Rectangle<int>(100, 50, 600, 400));

    // The camera window's size is kept within its limits.
    theSettings.displayCamW = 2000;
    form->ShowCamera();
    ASSERT_NE(form->GetCameraWindow(), nullptr);
    // The limited width is written back to the settings as well as used for the window, so 2000
    // does not survive there.
    EXPECT_EQ(theSettings.displayCamW, 1032);
    EXPECT_EQ(form->GetCameraWindow()->getWidth(), 1032);
}

TEST_F(MainFormFixture, ShowingTheLogTwiceAddsABlankLine)
{
    KORV_REQUIRE_DISPLAY();
    form->AppendLog("one");
    form->ShowLog();
    ASSERT_NE(form->GetLogWindow(), nullptr);
    EXPECT_EQ(form->GetLogWindow()->getName(), "Korvander Log");
    // The window is open already, so this call only appends an empty line to the log.
    form->ShowLog();
    korvtest::gui::DrainMessages();
    ASSERT_EQ(form->GetLogLines().Size(), 2);
    EXPECT_EQ(form->GetLogLines()[1], "");
    auto* text = dynamic_cast<juce::TextEditor*>(form->GetLogWindow()->GetContent());
    ASSERT_NE(text, nullptr);
    // Each line is followed by a newline in the editor: "one" and its newline, then the blank
    // line's newline alone.
    EXPECT_EQ(text->getText(), "one\n\n");
}

TEST_F(MainFormFixture, OneProgramDialogAtATime)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayDialogOptionModal = 0;
    form->ShowProgramDialog(8); // no such kind
    EXPECT_FALSE(form->IsProgramDialogOpen());
    form->ShowProgramDialog(1);
    ASSERT_TRUE(form->IsProgramDialogOpen());
    MyDocumentWindow* first = form->GetProgramDialogWindow();
    EXPECT_TRUE(first->getName().startsWith("Korvander "));
    form->ShowProgramDialog(2);
    // A request for another kind while a dialog is open neither replaces it nor opens a second
    // one.
    EXPECT_EQ(form->GetProgramDialogWindow(), first);
    first->CloseWithResult(MyDocumentWindow::kCancel);
    EXPECT_FALSE(form->IsProgramDialogOpen());
}

TEST_F(MainFormFixture, OnlyASingleFileIsTaken)
{
    // The number of files decides between these cases: one is taken, while two or an empty list
    // are refused.
    EXPECT_TRUE(form->isInterestedInFileDrag({"/a.gcode"}));
    EXPECT_FALSE(form->isInterestedInFileDrag({"/a.gcode", "/b.gcode"}));
    EXPECT_FALSE(form->isInterestedInFileDrag({}));
}

TEST_F(MainFormFixture, ToolbarButtonsFollowTheirCommands)
{
    KORV_REQUIRE_DISPLAY();
    korvtest::gui::TestWindow window(*form, 1000, 700);
    // The order matters: UpdateStates works out the commands' enabled flags, and
    // RefreshToolbarButtons then carries them over to the buttons.
    command->UpdateStates(0, 0);
    form->RefreshToolbarButtons();
    // Without this flag the test would pass with nothing checked if no toolbar item had id 230.
    bool sawStart = false;
    for (const MainForm::ToolbarItem& item : form->GetToolbarItems()) {
        if (item.itemId != 230)
            continue;
        sawStart = true;
        juce::Toolbar& toolbar = form->GetLayout().GetToolbar(Layout_Main::ToolbarPosition::Top);
        EXPECT_EQ(toolbar.getItemComponent(item.index)->isEnabled(), command->GetEntry(230)->enabled.load());
    }
    EXPECT_TRUE(sawStart);
}

// The toolbar's hover hint is readable in every colour set: its text stands
// out from the bubble as normal text must (a contrast of at least 4.5).
TEST_F(MainFormFixture, TheHintsTextReadsOnItsBubbleInEveryColourSet)
{
    KORV_REQUIRE_DISPLAY();
    // The program's look-and-feel, as the main window installs it.
    MyLookAndFeel look;
    // JUCE keeps only a pointer to the default look-and-feel, so look has to stay alive until the
    // default is set back to null at the end of the test.
    juce::LookAndFeel::setDefaultLookAndFeel(&look);
    korvtest::gui::TestWindow window(*form, 800, 600);
    const int savedSet = theSettings.displayColorSet;
    for (int set = 0; set < 4; ++set) {
        theSettings.displayColorSet = set;
        // Shown anew for each set, after displayColorSet has changed, so that the snapshot is
        // taken of a bubble made under that set.
        form->ShowHint("Machine/Start", 100, 100, 8);
        juce::BubbleMessageComponent& bubble = form->GetHint();
        ASSERT_TRUE(bubble.isVisible());
        const juce::Image image = korvtest::gui::Snapshot(bubble);
        // The middle of the bubble: its text on its face.
        const juce::Image middle =
            image.getClippedImage(image.getBounds().withSizeKeepingCentre(image.getWidth() / 2, 12));
        EXPECT_GE(korvtest::gui::MeasureInk(middle, PaletteColour(paletteBackground), 0).contrast, 4.5) << "set " << set;
    }
    theSettings.displayColorSet = savedSet;
    form->GetHint().setVisible(false);
    juce::LookAndFeel::setDefaultLookAndFeel(nullptr);
}
