// Command::Execute: which ids act, what each one reaches, and the small
// operations the dispatcher performs itself.
#include "interpreter/ProgramWrite.h"
#include "CommandFixture.h"

#include <cmath>
#include <set>

using namespace commandtest;

namespace {

// The ids from 0 to 1203 that Execute must refuse. The full sweep and the count of machine scripts
// both rest on this set, so an id that gains an action has to leave it.
std::set<int> NoActionIds()
{
    std::set<int> ids = {0,   1,   120, 155, 156, 167, 180, 185, 186, 189, 200,  204,  210,  227,  228,  237,
                         238, 239, 243, 244, 249, 250, 257, 267, 276, 277, 278,  881,  904,  925,  945,  961,
                         979, 980, 981, 1007, 1012, 1014, 1021, 1123, 1127, 1134, 1135, 1138, 1139, 1140, 1144,
                         1145, 1201, 1202};
    // The tool change ids start at 279 for tool 1 and end at 279 + 255 = 534 for tool 256, so
    // these have no tool.
    for (int id = 535; id <= 579; ++id)
        ids.insert(id);
    // The same gap after the tool selection ids, which end at 580 + 255 = 835; 880 acts again.
    for (int id = 836; id <= 879; ++id)
        ids.insert(id);
    return ids;
}

// An id with the complete list of calls it must cause, in order. An empty list means that the id
// causes no logged call, not that it is refused.
struct Reach {
    int id;
    CallLog calls;
};

class Dispatch : public CommandFixture {};

} // namespace

TEST_F(Dispatch, FalseExactlyForIdsWithoutAnActionAndTheHookAlwaysHears)
{
    rig.machine.MakeReady();
    const std::set<int> none = NoActionIds();
    // The sweep starts below 0 and runs past 1203, so both ends of the valid range are crossed.
    for (int id = -3; id <= 1210; ++id) {
        hookCalls().clear();
        const bool result = command->Execute(id, nullptr, 0);
        const bool expected = id >= 0 && id <= 1203 && none.count(id) == 0 && id != 1204;
        EXPECT_EQ(result, expected) << id;
        // The hook hears each id exactly once, refused and out of range ones included.
        ASSERT_EQ(hookCalls(), std::vector<int>{id}) << id;
    }
}

TEST_F(Dispatch, HookOnlyIdsAndTheExamples)
{
    // Execute accepts these ids but calls no port; the hook is their only effect.
    for (int id : {5, 222, 223, 224, 233, 255, 1019, 1131, 1132, 1133, 1203}) {
        EXPECT_TRUE(Run(id).empty()) << id;
    }
    hookCalls().clear();
    EXPECT_FALSE(command->Execute(120, nullptr, 0));
    EXPECT_EQ(hookCalls(), std::vector<int>{120});
    EXPECT_TRUE(command->Execute(5, nullptr, 0));
    // Without a hook an accepted id must still return true, so the result does not depend on
    // anyone listening.
    command->SetHook(nullptr);
    EXPECT_TRUE(command->Execute(5, nullptr, 0));
}

TEST_F(Dispatch, EachIdReachesItsTarget)
{
    rig.machine.MakeReady();
    // Type 1 would make 1129 send nothing, so the table needs a controller that is a real board.
    rig.machine.controllerType = 258;
    // One setting packs two numbers: the upper half gives the 1 and the lower half the 50 seen in
    // the Connect row.
    theSettings.connectionPrimaryDevice = (1 << 16) | 50;
    theSettings.connectionPrimarySerial = 1234;
    theSettings.connectionPrimaryIP = 0x0100007F;
    theSettings.connectionPrimaryPort = 1111;
    // Ranges of ids turn into an index by subtracting their first id, and the rows check both
    // ends: 6 and 105 give recent files 0 and 99, 121 and 152 give languages 0 and 31. Tools count
    // from 1, so 279 gives tool 1. The program dialogs are not one range: 221 gives 6 and 880
    // gives 7.
    const std::vector<Reach> table = {
        {2, {"CloseProgram()"}},
        {3, {"OpenFile()"}},
        {4, {"OpenLastFile()"}},
        {6, {"OpenRecentFile(0)"}},
        {105, {"OpenRecentFile(99)"}},
        {106, {"Import(106)"}},
        {111, {"Import(111)"}},
        {112, {"Export(112)"}},
        {115, {"Export(115)"}},
        {116, {"ShowSettings()"}},
        {118, {"ExportSettings()"}},
        {119, {"BackupProfile()"}},
        {121, {"SelectLanguage(0)"}},
        {152, {"SelectLanguage(31)"}},
        {154, {"RequestQuit()"}},
        {163, {"ZoomView()"}},
        {164, {"ZoomPart()"}},
        {165, {"ToggleFollowPosition()"}},
        {166, {"CenterZero()"}},
        {184, {"ResetWindows()"}},
        {188, {"ShowEditor()"}},
        {213, {"ShowProgramDialog(0)"}},
        {214, {"ShowProgramDialog(1)"}},
        {215, {"ShowProgramDialog(2)"}},
        {216, {"ShowProgramDialog(3)"}},
        {217, {"ShowProgramDialog(4)"}},
        {218, {"ShowProgramDialog(5)"}},
        {221, {"ShowProgramDialog(6)"}},
        {226, {"PasteProgram()"}},
        {880, {"ShowProgramDialog(7)"}},
        {1013, {"ShowCamera()"}},
        {230, {"Start()"}},
        {256, {"StartLoop()"}},
        {258, {"StartFromSelectedLine()"}},
        {259, {"StartFromBookmarkToBookmark()"}},
        {260, {"StartFromBeginningToBookmark()"}},
        {261, {"StartFromBookmarkToEnd()"}},
        {262, {"ToggleMist()"}},
        {263, {"ToggleFlood()"}},
        {264, {"ToggleSpindle()"}},
        {265, {"SetSpindleDirection(265)"}},
        {266, {"SetSpindleDirection(266)"}},
        {268, {"ToggleOutput(0)"}},
        {275, {"ToggleOutput(7)"}},
        {279, {"ChangeTool(1)"}},
        {534, {"ChangeTool(256)"}},
        {580, {"SelectTool(1)"}},
        {835, {"SelectTool(256)"}},
        {1018, {"ShowCameraOffsetDialog()"}},
        {1022, {"RunUserDefined(0)"}},
        {1121, {"RunUserDefined(99)"}},
        {1122, {"ReloadUserDefined()"}},
        {1124, {"Connect(1,50,1234,16777343,1111)"}},
        {1126, {"StartFirmwareUpdate()"}},
        {1129, {"CheckBoardMemory()"}},
        {1136, {"ShowUserManual()"}},
        {1137, {"ShowGCodeManual()"}},
        {1141, {"CheckForUpdates()"}},
        {1142, {"ShowLog()"}},
        {1143, {"ShowAbout()"}},
        {196, {"FindNextComment()"}},
        {201, {"FocusMdi()"}},
        {202, {"FocusMdi()", "ShowMdiHistory()"}},
        {203, {"ClearMdiHistory()"}},
        {208, {"ToggleBookmarks()"}},
        {209, {"ClearBookmarks()"}},
        {248, {"SetOverrideControlsVisible(0,true)"}},
        {254, {"SetOverrideControlsVisible(1,true)"}},
        {252, {"QueueSpindleSpeedUpdate()"}},
        {246, {}},
    };
    for (const Reach& reach : table)
        EXPECT_EQ(Run(reach.id), reach.calls) << reach.id;
}

TEST_F(Dispatch, MachineScriptsRunUnderTheirIds)
{
    rig.machine.MakeReady();
    const std::set<int> submenus = {885, 908, 929, 949, 965, 994};
    // Each of these ids is one below a submenu id. They need a value and have their own test.
    const std::set<int> toValue = {884, 907, 928, 948, 964, 993};
    const std::set<int> noAction = NoActionIds();
    int scripts = 0;
    for (int id = 882; id <= 1011; ++id) {
        if (submenus.count(id) || toValue.count(id) || noAction.count(id))
            continue;
        EXPECT_EQ(Run(id), CallLog{Call("RunMachineScript", id)}) << id;
        ++scripts;
    }
    // The range 882 to 1011 holds 130 ids: 6 are submenus, 6 go to a value and 8 have no action.
    // The count fails if an id slips into one of the skipped sets unnoticed.
    EXPECT_EQ(scripts, 130 - 6 - 6 - 8);

    // The Axis To Zero submenus run the axis of the value's index.
    for (const int submenu : submenus) {
        EXPECT_TRUE(Run(submenu).empty()) << submenu;
        const CommandValue z{2, 0.0};
        // The script id is submenu + 1 + index, so index 2 under 885 runs 888 and index 8 runs
        // 894.
        EXPECT_EQ(Run(submenu, &z), CallLog{Call("RunMachineScript", submenu + 3)}) << submenu;
        const CommandValue w{8, 0.0};
        EXPECT_EQ(Run(submenu, &w), CallLog{Call("RunMachineScript", submenu + 9)}) << submenu;
        // Just outside the nine axes. Unchecked, 9 under 885 would run 895, which is another
        // script, and -1 would lead back to the submenu itself.
        for (const int index : {9, -1}) {
            const CommandValue bad{index, 0.0};
            EXPECT_TRUE(Run(submenu, &bad).empty()) << submenu << " " << index;
        }
    }
}

TEST_F(Dispatch, ToValueSetsTheDialogValuesThenMoves)
{
    for (const int id : {884, 907, 928, 948, 964, 993}) {
        // Without a value there is no target, so nothing moves.
        EXPECT_TRUE(Run(id).empty()) << id;
        const CommandValue value{2, 5.0};
        // The dialog values are stored before the move starts; the log would show the two calls
        // swapped.
        EXPECT_EQ(Run(id, &value), (CallLog{"SetCoordDialogValues(2)", Call("RunToCoords", id)})) << id;
        EXPECT_EQ(rig.operations.lastValue.value, 5.0);
        // The value is checked before the first call, so the dialog values stay untouched as well.
        const CommandValue notANumber{2, std::nan("")};
        EXPECT_TRUE(Run(id, &notANumber).empty()) << id;
    }
}

TEST_F(Dispatch, StopAndPauseFollowTheControlWord)
{
    rig.machine.MakeReady();
    EXPECT_TRUE(Run(231).empty()); // idle
    EXPECT_TRUE(Run(232).empty());
    // From here on ctrl is set by hand, which makes each step independent of what the calls before
    // it would have done to the machine.
    rig.machine.engineIdle = false;
    EXPECT_EQ(Run(231), CallLog{"SetCtrlStopSoftBegin()"});
    // With 6 in the control word the stop is not sent again, while 5 still lets it through.
    rig.machine.ctrl = 6;
    EXPECT_TRUE(Run(231).empty());
    rig.machine.ctrl = 5;
    EXPECT_EQ(Run(231), CallLog{"SetCtrlStopSoftBegin()"});
    rig.machine.ctrl = 0;
    EXPECT_EQ(Run(232), CallLog{"SetCtrlPauseBegin()"});
    rig.machine.ctrl = 1;
    EXPECT_TRUE(Run(232).empty());
    // One id serves both ways: 0 begins the pause, 1 sends nothing and 2 ends it.
    rig.machine.ctrl = 2;
    EXPECT_EQ(Run(232), CallLog{"SetCtrlPauseEnd()"});
}

TEST_F(Dispatch, OverridesStepWithinTheirLimits)
{
    // A step is 0.1, so 2.45 would become 2.55 and is held at 2.5. At the lower end 0.05 would
    // become -0.05 and is held at 0.01, so the override never reaches zero.
    theSettings.speedFeedOverride = 2.45;
    Run(246);
    EXPECT_DOUBLE_EQ(theSettings.speedFeedOverride, 2.5);
    Run(246);
    EXPECT_DOUBLE_EQ(theSettings.speedFeedOverride, 2.5);
    theSettings.speedFeedOverride = 0.05;
    Run(247);
    EXPECT_DOUBLE_EQ(theSettings.speedFeedOverride, 0.01);
    Run(247);
    EXPECT_DOUBLE_EQ(theSettings.speedFeedOverride, 0.01);
    Run(245);
    EXPECT_DOUBLE_EQ(theSettings.speedFeedOverride, 1.0);

    theSettings.speedTraverseOverride = 1.0;
    Run(241);
    EXPECT_NEAR(theSettings.speedTraverseOverride, 1.1, 1e-12);
    Run(242);
    Run(242);
    // Compared with a tolerance because 0.1 has no exact binary form and the steps add up its
    // error.
    EXPECT_NEAR(theSettings.speedTraverseOverride, 0.9, 1e-12);

    theSettings.speedSpindleOverride = 1.0;
    // A new spindle override has to be sent on, unlike the feed override, whose step logs no call
    // in the table above.
    EXPECT_EQ(Run(253), CallLog{"QueueSpindleSpeedUpdate()"});
    EXPECT_NEAR(theSettings.speedSpindleOverride, 0.9, 1e-12);
    EXPECT_EQ(Run(251), CallLog{"QueueSpindleSpeedUpdate()"});
    EXPECT_DOUBLE_EQ(theSettings.speedSpindleOverride, 1.0);

    // A value that is not a number starts again from 100 %.
    theSettings.speedFeedOverride = std::nan("");
    // NaN fails every ordered comparison, so limits written as plain comparisons would not catch
    // it. It counts as 1.0 before the step, which gives 1.1.
    Run(246);
    EXPECT_NEAR(theSettings.speedFeedOverride, 1.1, 1e-12);
}

TEST_F(Dispatch, JogSpeedAndJogCommands)
{
    // The top limit of the jog speed comes from this setting, the bottom one is fixed at 0.01: a
    // request for 500 gives 40 and one for 0 gives 0.01.
    theSettings.motionMaxSpeed = 40.0;
    const CommandValue zero{0, 0.0};
    Run(1198, &zero);
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 0.01);
    const CommandValue fast{0, 500.0};
    Run(1198, &fast);
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 40.0);
    // Neither NaN nor a call without a value may change the speed.
    const CommandValue notANumber{0, std::nan("")};
    Run(1198, &notANumber);
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 40.0);
    Run(1198);
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 40.0);
    // These two steps multiply and divide by 1.1 instead of adding. From 40 the step up would give
    // 44 and is held at 40, the step down gives about 36.36.
    Run(1199);
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 40.0);
    Run(1200);
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 40.0 / 1.1);
    theSettings.jogSpeed = 0.01;
    Run(1200);
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 0.01);
    Run(1199);
    EXPECT_DOUBLE_EQ(theSettings.jogSpeed, 0.01 * 1.1);

    theSettings.jogSpeed = 25.0;
    EXPECT_EQ(Run(1146, nullptr, 1), CallLog{"StartJog(1,25)"});
    EXPECT_EQ(Run(1147, nullptr, 1), CallLog{"StartJog(2,25)"});
    // A last argument of 0 turns the same id into a call with direction 0 and speed 0.
    EXPECT_EQ(Run(1146, nullptr, 0), CallLog{"StartJog(0,0)"});
    // Not every id in this range has a direction; such an id passes 0 and 0 even with a last
    // argument of 1.
    EXPECT_EQ(Run(1150, nullptr, 1), CallLog{"StartJog(0,0)"});
    EXPECT_EQ(Run(1197, nullptr, 1), CallLog{"StartJog(0,0)"});
    // A stored speed below the limit is raised for the jog, so the machine gets 0.01 and not 0.
    theSettings.jogSpeed = 0.0;
    EXPECT_EQ(Run(1146, nullptr, 1), CallLog{"StartJog(1,0.01)"});
}

TEST_F(Dispatch, ShowTogglesFlipTheirSettingAndTick)
{
    theSettings.displayGrid = 0;
    EXPECT_EQ(Run(168), CallLog{"Redraw()"});
    EXPECT_EQ(theSettings.displayGrid, 1);
    EXPECT_TRUE(command->GetEntry(168)->ticked);
    Run(168);
    EXPECT_EQ(theSettings.displayGrid, 0);
    EXPECT_FALSE(command->GetEntry(168)->ticked);

    // The sign holds on and off and the size holds the chosen value: 2 becomes -2 when hidden and
    // comes back as 2. A plain 0 would lose it.
    theSettings.displayGauges = 2;
    Run(174);
    EXPECT_EQ(theSettings.displayGauges, -2);
    EXPECT_FALSE(command->GetEntry(174)->ticked);
    Run(174);
    EXPECT_EQ(theSettings.displayGauges, 2);
    EXPECT_TRUE(command->GetEntry(174)->ticked);

    theSettings.displayToolpathHistory = 1;
    // Switching the history off empties it before the redraw; switching it on only redraws.
    EXPECT_EQ(Run(173), (CallLog{"ResetToolpathHistory()", "Redraw()"}));
    EXPECT_EQ(Run(173), CallLog{"Redraw()"});

    theSettings.displayPanelPos = 1;
    // The panel toggles pass the new state to the window instead of asking for a redraw.
    EXPECT_EQ(Run(181), CallLog{"SetPositionPanelVisible(false)"});
    theSettings.displayPanel3D = 0;
    EXPECT_EQ(Run(182), CallLog{"Set3DPanelVisible(true)"});
    EXPECT_EQ(command->GetEntry(182)->ticked, theSettings.displayPanel3D != 0);

    theSettings.ignoreLimits = 0;
    Run(236);
    // On is stored as 3 here, so code that reads this setting must test for nonzero and not for 1.
    EXPECT_EQ(theSettings.ignoreLimits, 3);
    EXPECT_TRUE(command->GetEntry(236)->ticked);
    Run(236);
    EXPECT_EQ(theSettings.ignoreLimits, 0);
    EXPECT_FALSE(command->GetEntry(236)->ticked);

    theSettings.singleStepEnabled = 0;
    Run(234);
    EXPECT_EQ(theSettings.singleStepEnabled, 1);
    EXPECT_TRUE(command->GetEntry(234)->ticked);
}

TEST_F(Dispatch, OptionalBlockReachesTheInterpreterAndThePreview)
{
    theSettings.gcodeOptionalBlock = 0;
    EXPECT_TRUE(Run(199).empty());
    EXPECT_EQ(theSettings.gcodeOptionalBlock, 1);
    // The interpreter keeps its own copy of the setting, and both must change together.
    EXPECT_EQ(theInterp.setup.optionalBlock, 1);
    EXPECT_TRUE(command->GetEntry(199)->ticked);
    // The first run had no program shown and so logged nothing. With one loaded, the old preview
    // is cleared before the new one loads, as the option changes which blocks run.
    rig.preview.loaded = true;
    EXPECT_EQ(Run(199), (CallLog{"ClearPreview()", "StartLoading()"}));
    EXPECT_EQ(theInterp.setup.optionalBlock, 0);
    EXPECT_FALSE(command->GetEntry(199)->ticked);
}

TEST_F(Dispatch, ViewPresetsAndZoom)
{
    // Angles that match none of the presets, so each preset has to write what is checked below.
    rig.view.camera = {0.3f, 0.2f, 0.1f, 0.8f};
    EXPECT_EQ(Run(158), CallLog{"Redraw()"});
    EXPECT_EQ(rig.view.camera.angleX, -1.5707964f);
    EXPECT_EQ(rig.view.camera.angleY, -1.5707964f);
    EXPECT_EQ(rig.view.camera.angleZ, 0.0f);
    // This is the float -1.5707964f widened to double, not the double nearest to minus half pi.
    // The settings take the camera's rounded value, so both agree exactly.
    EXPECT_EQ(theSettings.displayCameraAngleX, -1.5707963705062866);
    EXPECT_EQ(theSettings.displayCameraAngleY, -1.5707963705062866);
    Run(159);
    EXPECT_EQ(theSettings.displayCameraAngleY, 0.0);
    EXPECT_EQ(rig.view.camera.angleX, -1.5707964f);
    Run(157);
    EXPECT_EQ(rig.view.camera.angleX, 0.0f);
    // The perspective preset reads its angles from the settings. The -0.9 passes through a float,
    // and the stored camera angle keeps that rounding.
    theSettings.displayCameraPerspectiveX = -0.9;
    theSettings.displayCameraPerspectiveY = 0.4;
    Run(160);
    EXPECT_EQ(rig.view.camera.angleX, -0.9f);
    EXPECT_EQ(theSettings.displayCameraAngleX, static_cast<double>(-0.9f)) << juce::String(theSettings.displayCameraAngleX, 17) << " " << juce::String(static_cast<double>(-0.9f), 17);

    const float fieldOfView = rig.view.camera.fieldOfView;
    Run(161);
    // Zooming in divides the field of view by 1.15 and zooming out multiplies by it. Two steps
    // each way return to the start only within float rounding.
    EXPECT_EQ(rig.view.camera.fieldOfView, fieldOfView / 1.15f);
    EXPECT_EQ(theSettings.displayCameraFieldOfView, static_cast<double>(fieldOfView / 1.15f));
    Run(161);
    Run(162);
    Run(162);
    EXPECT_NEAR(rig.view.camera.fieldOfView, fieldOfView, 1e-6);
}

TEST_F(Dispatch, ListingNavigation)
{
    FakeListing& listing = rig.listing;
    // With nothing selected (-1) the next line is the first one.
    const std::pair<int, int> next[] = {{-1, 0}, {0, 1}, {1, 2}, {5, 6}};
    for (const auto& [from, to] : next) {
        listing.selected = from;
        EXPECT_EQ(Run(190), CallLog{Call("SelectLine", to)}) << from;
    }
    for (const int from : {-1, 0, 1}) {
        listing.selected = from;
        EXPECT_EQ(Run(192), CallLog{"SelectLine(0)"}) << from;
    }
    listing.selected = 5; // a page is 200 / 20 = 10 rows
    EXPECT_EQ(Run(191), CallLog{"SelectLine(15)"});
    listing.selected = 20;
    EXPECT_EQ(Run(193), CallLog{"SelectLine(10)"});
    // A row height of 0 must not be divided by. The page then has no rows, and the selection stays
    // at 20.
    listing.rowHeight = 0;
    EXPECT_EQ(Run(191), CallLog{"SelectLine(20)"});
    listing.rowHeight = 20;

    listing.selected = 4;
    // A result of 0 means that nothing was found, so no line is selected. The fake keeps its
    // selection after SelectLine, which is why the searches below still start from 4.
    listing.nextToolChange = 0;
    EXPECT_EQ(Run(197), CallLog{"FindNextToolChange(4)"});
    listing.nextToolChange = 12;
    EXPECT_EQ(Run(197), (CallLog{"FindNextToolChange(4)", "SelectLine(12)"}));
    listing.nextSpindleChange = 30;
    EXPECT_EQ(Run(198), (CallLog{"FindNextSpindleChange(4)", "SelectLine(30)"}));

    listing.bookmarks = {3, 8, 15};
    // Both searches leave out the selected line: from 8 they reach 15 and 3. At the last and the
    // first bookmark they stop and do not wrap round.
    listing.selected = 8;
    EXPECT_EQ(Run(205), CallLog{"SelectLine(15)"});
    EXPECT_EQ(Run(206), CallLog{"SelectLine(3)"});
    listing.selected = 15;
    EXPECT_TRUE(Run(205).empty());
    listing.selected = 3;
    EXPECT_TRUE(Run(206).empty());
    // The scroll to the first bookmark comes last, so that row is in view at the end.
    EXPECT_EQ(Run(207), (CallLog{"DeselectAll()", "AddRowToSelection(3)", "AddRowToSelection(8)",
                                 "AddRowToSelection(15)", "ScrollToShowRow(8)", "ScrollToShowRow(3)"}));
    // Without bookmarks the old selection still goes, but there is no row to scroll to.
    listing.bookmarks.clear();
    EXPECT_EQ(Run(207), CallLog{"DeselectAll()"});

    listing.selected = 7;
    listing.toolBlockStart = 4;
    listing.nextToolChange = -1;
    // The first mark sits one line before the block start, so 4 gives 3. With no further tool
    // change (-1) the second mark goes to 100.
    EXPECT_EQ(Run(211), (CallLog{"ClearBookmarks()", "FindToolBlockStart(7)", "FindNextToolChange(7)",
                                 "SetBookmarks(3,100)"}));
    // A block that starts at 0 has no line before it, so the mark stays at 0 instead of becoming
    // -1.
    listing.spindleBlockStart = 0;
    listing.nextSpindleChange = 40;
    EXPECT_EQ(Run(212), (CallLog{"ClearBookmarks()", "FindSpindleBlockStart(7)", "FindNextSpindleChange(7)",
                                 "SetBookmarks(0,40)"}));

    command->SetPorts({});
    EXPECT_TRUE(command->Execute(190, nullptr, 0)); // no listing: nothing, still true
}

TEST_F(Dispatch, SimulationSliderSteps)
{
    FakeListing& listing = rig.listing;
    listing.slider = 0.5;
    // The step is one part of the path length, so a length of 0 has to be caught before the
    // division.
    EXPECT_TRUE(Run(194).empty()); // no path length
    rig.preview.totalLength = 4.0;
    rig.preview.loopsCut = 1;
    EXPECT_TRUE(Run(194).empty());
    rig.preview.loopsCut = 0;
    // With a length of 4 one step is 1 / 4, from 0.5 to 0.75. Had the two refused runs moved the
    // slider, this would be higher. The third step is held at 1.0.
    Run(194);
    EXPECT_DOUBLE_EQ(listing.slider, 0.75);
    Run(194);
    Run(194);
    EXPECT_DOUBLE_EQ(listing.slider, 1.0);
    Run(195);
    EXPECT_DOUBLE_EQ(listing.slider, 0.75);
}

TEST_F(Dispatch, ProgramCommandsWaitForTheMachine)
{
    rig.machine.MakeReady();
    rig.machine.engineIdle = false; // running
    for (int id : {116, 117, 187, 188, 213, 214, 219, 220, 221})
        EXPECT_TRUE(Run(id).empty()) << id;
    rig.machine.engineIdle = true;

    // Undo and Reset change the transformation while the preview thread is
    // held off, and preview a shown program again.
    struct HeldOff {
        CallLog* calls;
        static bool Begin(void* user, int)
        {
            static_cast<HeldOff*>(user)->calls->push_back("reader stopped");
            return true;
        }
        static void End(void* user, int)
        {
            // The matrix is looked at in the moment the reader resumes, so the log proves that the
            // change was finished inside the hold and not after it.
            const Matrix4& matrix = theInterp.transformation.matrix;
            static_cast<HeldOff*>(user)->calls->push_back(MatrixIsNotIdentity(matrix) ? "reader resumed, shifted"
                                                                                       : "reader resumed, identity");
        }
    } reader{&rig.calls};
    // The hooks hold the address of a local, so Remove has to run before this test ends.
    ProgramWriteHooks::Install(&HeldOff::Begin, &HeldOff::End, &reader);
    // Any matrix other than the identity would do; composing it adds one entry to the undo list.
    Matrix4 shift = IdentityMatrix4();
    shift[3] = 5.0;
    ASSERT_TRUE(theInterp.transformation.ComposeStep(shift));
    EXPECT_EQ(theInterp.transformation.undoList.size(), 1u);
    rig.preview.loaded = true;
    // The preview is rebuilt only after the hold ends, since loading needs the reader again.
    EXPECT_EQ(Run(219), (CallLog{"reader stopped", "reader resumed, identity", "ClearPreview()", "StartLoading()"}));
    EXPECT_TRUE(theInterp.transformation.undoList.empty());
    EXPECT_FALSE(MatrixIsNotIdentity(theInterp.transformation.matrix));
    rig.preview.loaded = false;
    EXPECT_EQ(Run(219), (CallLog{"reader stopped", "reader resumed, identity"})); // nothing to undo, nothing shown
    ASSERT_TRUE(theInterp.transformation.ComposeStep(shift));
    // Reset clears the undo list as well, so it cannot be undone itself.
    EXPECT_EQ(Run(220), (CallLog{"reader stopped", "reader resumed, identity"}));
    EXPECT_TRUE(theInterp.transformation.undoList.empty());
    ProgramWriteHooks::Remove(&reader);

    rig.preview.loaded = true;
    EXPECT_EQ(Run(187), (CallLog{"ClearPreview()", "StartLoading()"}));
    rig.preview.loaded = false;
    EXPECT_TRUE(Run(187).empty());
}

TEST_F(Dispatch, SettingsImportChoosesAFileFirst)
{
    // Until a file is chosen the import is not called; the dialog alone changes nothing.
    EXPECT_EQ(Run(117), CallLog{"ChooseFile(1001)"});
    rig.operations.chosenFile = "/tmp/machine.settings";
    EXPECT_EQ(Run(117), (CallLog{"ChooseFile(1001)", "ImportSettings(/tmp/machine.settings,0)"}));
}

TEST_F(Dispatch, CopyToClipboardTakesTheProgramText)
{
    const std::string program = "G0 X1\nG1 Y2\n";
    theProgram.SetText(program.data(), program.size());
    // The line index describes the text just set, so it is built after SetText.
    theProgram.BuildLineIndex();
    EXPECT_EQ(Run(225), CallLog{"CopyTextToClipboard()"});
    EXPECT_EQ(rig.window.clipboard, juce::String(program));
}

TEST_F(Dispatch, ControllerMaintenance)
{
    rig.machine.MakeReady();
    rig.machine.controllerType = 1; // the simulator: no board requests
    EXPECT_TRUE(Run(1129).empty());
    EXPECT_TRUE(Run(1130).empty());
    rig.machine.controllerType = 258;
    theSettings.connectionPrimaryDevice = 0;
    EXPECT_EQ(Run(1130), CallLog{"RevertBoardToV1()"});
    // The reconnect is not made at once but queued with its delay in milliseconds. The test runs
    // the queued function by hand instead of waiting.
    ASSERT_EQ(rig.delayed.size(), 1u);
    EXPECT_EQ(rig.delayed[0].first, 1000);
    rig.delayed[0].second();
    EXPECT_EQ(rig.Take(), CallLog{"Connect(0,0,0,0,0)"});
    rig.delayed.clear();

    EXPECT_EQ(Run(1125), CallLog{"RestartBoard()"});
    ASSERT_EQ(rig.delayed.size(), 1u);
    EXPECT_EQ(rig.delayed[0].first, 1000);
    rig.machine.boardAnswers = false;
    EXPECT_EQ(Run(1125), CallLog{"RestartBoard()"});
    ASSERT_EQ(rig.delayed.size(), 2u);
    EXPECT_EQ(rig.delayed[1].first, 0); // nothing restarted: reconnect at once
    // The command object is gone before the pause ends: nothing is called.
    theCommand = nullptr;
    rig.delayed[0].second();
    EXPECT_TRUE(rig.Take().empty());
    theCommand = command.get();

    // The machine stays busy while the dialog is open, and only its close callback releases it.
    EXPECT_EQ(Run(1128), (CallLog{"SetBusy(true)", "ShowControllerParameters()"}));
    ASSERT_TRUE(rig.window.controllerParametersClosed);
    rig.window.controllerParametersClosed();
    EXPECT_EQ(rig.Take(), CallLog{"SetBusy(false)"});
}

TEST_F(Dispatch, CameraOffsetNeedsAMarkFirst)
{
    rig.machine.MakeReady();
    rig.machine.position = AxisVector{10, 20, 30, 0, 0, 0, 0, 0, 0};
    // Values that a subtraction from an unset mark would not give, so an unwanted write shows.
    theSettings.cameraOffset1[0] = 7.0;
    theSettings.cameraOffset1[1] = 8.0;
    theSettings.cameraOffset1[2] = 9.0;
    Run(1016);
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(theSettings.cameraOffset1[0], 7.0); // not overwritten from a zero mark
    EXPECT_EQ(theSettings.cameraOffset1[2], 9.0);
    Run(1017);
    EXPECT_EQ(messages().size(), 2u);
    EXPECT_FALSE(command->HasCameraMark());

    Run(1015);
    EXPECT_TRUE(command->HasCameraMark());
    // X and Y become mark minus position, 10 - 4 = 6 and 20 - 25 = -5. Z is the position itself,
    // -3, and not the difference, which would be 33.
    rig.machine.position = AxisVector{4, 25, -3, 0, 0, 0, 0, 0, 0};
    Run(1016);
    EXPECT_EQ(theSettings.cameraOffset1[0], 6.0);
    EXPECT_EQ(theSettings.cameraOffset1[1], -5.0);
    EXPECT_EQ(theSettings.cameraOffset1[2], -3.0);
    Run(1017);
    EXPECT_EQ(theSettings.cameraOffset2[0], 6.0);
    EXPECT_EQ(messages().size(), 2u);

    // A position that is not known neither marks nor reads.
    rig.machine.position.Z = std::nan("");
    Run(1016);
    EXPECT_EQ(messages().size(), 3u);
    EXPECT_EQ(theSettings.cameraOffset1[0], 6.0);
    Run(1015);
    EXPECT_EQ(messages().size(), 4u);

    // The scale is a tenth of the slider value, so 250 gives 25.
    theSettings.displayCamSld = 250;
    Run(1020);
    EXPECT_DOUBLE_EQ(theSettings.displayCamScale, 25.0);
}

TEST_F(Dispatch, ToolSlotsStopAtTool256)
{
    EXPECT_EQ(Run(534), CallLog{"ChangeTool(256)"});
    // Counting on from 534 would ask for tool 257. The id makes no call, and Execute also reports
    // it as refused.
    EXPECT_TRUE(Run(535).empty());
    EXPECT_FALSE(command->Execute(535, nullptr, 0));
    EXPECT_TRUE(Run(578).empty());
    EXPECT_TRUE(Run(579).empty());
    EXPECT_EQ(Run(835), CallLog{"SelectTool(256)"});
    EXPECT_TRUE(Run(836).empty());
}
