// The script commands through the dispatcher (the scripts object answering
// the command operations), the coordinate dialogs and the "To Value ..."
// values, over fakes.
#include "ScriptsFixture.h"

#include "commands/scripts/BuiltInScripts.h"
#include "commands/scripts/MachineScriptOperations.h"

namespace scripttest {
namespace {

// Runs commands through the dispatcher with the scripts object behind its operations port, so a
// menu id ends as text and a completion recorded by the fake machine, or as a dialog recorded by
// the fake dialog. The tests act by id, then look at those records, at the interpreter's dialog
// parameters and at the script files. Records pile up within a test, so later checks look at the
// last entry or at the count.
class ScriptCommands : public ScriptsFixture {
protected:
    void SetUp() override
    {
        // The base comes first: the scripts and the command used below must already exist.
        ScriptsFixture::SetUp();
        operations = std::make_unique<ScriptOnlyOperations>(*scripts);
        // The other ports stay those of the rig; only the operations are replaced.
        CommandPorts ports = rig.Ports();
        ports.operations = operations.get();
        command->SetPorts(ports);
    }
    void TearDown() override
    {
        // The command gets the rig's ports back before the operations are destroyed, so it is not
        // left holding a pointer to a deleted object.
        command->SetPorts(rig.Ports());
        operations.reset();
        ScriptsFixture::TearDown();
    }

    // Enables just the id that is executed. Where another member's state decides, as with the
    // submenus and "To Value ...", the test must enable that member itself.
    void Execute(int id, const CommandValue* value = nullptr)
    {
        Enable(id);
        command->Execute(id, value);
    }

    // Reads the global interpreter's parameters, through which a script receives the values of its
    // dialog.
    double Param(const char* name) { return theInterp.runtime.systemParams.Get(name); }

    std::unique_ptr<ScriptOnlyOperations> operations;
};

TEST_F(ScriptCommands, EachCommandRunsItsOwnScriptWithItsGroupsCompletion)
{
    // With reload the run must end in DoneReload, without it in Done.
    struct Case {
        int id;
        bool reload;
    };
    // An axis to home, so that Home runs its text.
    theSettings.homeOrder[0] = 1;
    // A place in the order is not enough: without a direction as well, Home (1006) would show an
    // alert and run nothing.
    theSettings.homeDir[0] = 1;
    for (const Case c : {Case{882, false}, Case{890, false}, Case{903, false}, Case{905, true}, Case{921, true},
                         Case{922, false}, Case{923, false}, Case{924, false}, Case{926, true}, Case{941, true},
                         Case{944, true}, Case{946, true}, Case{977, true}, Case{978, true}, Case{982, true},
                         Case{1005, true}, Case{1006, true}, Case{1008, true}, Case{1011, true}}) {
        Execute(c.id);
        ASSERT_FALSE(machine.ran.empty()) << c.id;
        EXPECT_EQ(machine.ran.back(), BuiltInScripts::CommandText(c.id).toStdString()) << c.id;
        EXPECT_EQ(machine.completions.back(), c.reload ? &DoneReload : &Done) << c.id;
    }
}

TEST_F(ScriptCommands, AxisToZeroSubmenusRunTheMemberOfTheAxis)
{
    // Index 1 is Y, so the member that runs is 931.
    CommandValue value{1, 0.0};
    Enable(931); // the member's own state decides
    Execute(929, &value); // "Work Position/Axis To Zero" with Y
    ASSERT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(machine.ran[0], "G92 Y0");
    // The indexes just outside the nine axes 0 .. 8: neither may add a run.
    for (const int index : {-1, 9}) {
        value.index = index;
        Execute(929, &value);
    }
    Execute(929); // without a value
    EXPECT_EQ(machine.ran.size(), 1u);
}

TEST_F(ScriptCommands, ToValueSetsTheDialogParametersOfOneAxis)
{
    // Index 2 is Z. The value goes to _coord_z_dlg and the matching _en_dlg parameter becomes 1,
    // which marks the axis as given.
    CommandValue value{2, 5.0};
    Enable(883);
    Execute(884, &value); // "Move/To Value ..."
    EXPECT_EQ(Param("_coord_z_dlg"), 5.0);
    EXPECT_EQ(Param("_coord_z_en_dlg"), 1.0);
    // The other eight axes must read 0 in both parameters, or the script could move an axis nobody
    // asked for.
    for (const char* axis : {"x", "y", "a", "b", "c", "u", "v", "w"}) {
        EXPECT_EQ(Param(("_coord_" + std::string(axis) + "_dlg").c_str()), 0.0) << axis;
        EXPECT_EQ(Param(("_coord_" + std::string(axis) + "_en_dlg").c_str()), 0.0) << axis;
    }
    ASSERT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(machine.ran[0], BuiltInScripts::CommandText(883).toStdString());
    EXPECT_EQ(machine.completions[0], &Done);
    // The script file of the group's "To ..." is the one stored.
    EXPECT_TRUE(ScriptFile(883).existsAsFile());
    EXPECT_FALSE(Scripts().getChildFile("_Move.To_Value_....gcode").exists());

    // The same command with another axis sees only that axis.
    value = {0, -3.5};
    Enable(883);
    Execute(884, &value);
    EXPECT_EQ(Param("_coord_x_dlg"), -3.5);
    EXPECT_EQ(Param("_coord_x_en_dlg"), 1.0);
    EXPECT_EQ(Param("_coord_z_dlg"), 0.0);
    EXPECT_EQ(Param("_coord_z_en_dlg"), 0.0);

    // An index outside 0 .. 8: every parameter 0, the script runs.
    value = {9, 7.0};
    Enable(947);
    Execute(948, &value); // "Work Offset/To Value ..."
    for (const char* axis : {"x", "y", "z", "a", "b", "c", "u", "v", "w"}) {
        EXPECT_EQ(Param(("_coord_" + std::string(axis) + "_dlg").c_str()), 0.0) << axis;
        EXPECT_EQ(Param(("_coord_" + std::string(axis) + "_en_dlg").c_str()), 0.0) << axis;
    }
    EXPECT_EQ(machine.ran.back(), BuiltInScripts::CommandText(947).toStdString());
    EXPECT_EQ(machine.completions.back(), &DoneReload);
    // Without a value nothing runs and nothing is set.
    const size_t runs = machine.ran.size();
    Execute(928);
    EXPECT_EQ(machine.ran.size(), runs);
}

// A "To ..." command works in two steps: Execute only opens the dialog and marks the window busy,
// and the script runs from the dialog's close.
TEST_F(ScriptCommands, TheDialogOpensWithTheGroupsValuesAndRunsOnOk)
{
    // With units 1 the linear axes are shown in inches, so X 25.4 appears as 25.4 / 25.4 = 1. The
    // rotary axis A keeps its 90 degrees.
    theSettings.units = 1;
    machine.position = AxisVector{};
    machine.position.X = 25.4;
    machine.position.A = 90;
    Execute(906); // "Absolute Position/To ..."
    ASSERT_EQ(dialog.opened.size(), 1u);
    EXPECT_EQ(dialog.opened[0].name, "Absolute Position");
    EXPECT_EQ(dialog.opened[0].title, "Korvander Absolute Position");
    EXPECT_DOUBLE_EQ(dialog.opened[0].values[0], 1.0); // inches shown
    EXPECT_DOUBLE_EQ(dialog.opened[0].values[3], 90.0);
    EXPECT_TRUE(rig.window.busy);
    EXPECT_TRUE(machine.ran.empty()); // not before the dialog is closed
    EXPECT_EQ(machine.canRunCodeAsked, 0);

    std::array<double, 9> values{};
    values[1] = 12.5;
    std::array<bool, 9> enabled{};
    enabled[1] = true;
    Enable(906);
    // Result 2 is OK; 1 and 0, used further down, are Cancel and the close button.
    dialog.Close(2, values, enabled);
    EXPECT_FALSE(rig.window.busy);
    ASSERT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(machine.ran[0], BuiltInScripts::CommandText(906).toStdString());
    EXPECT_EQ(machine.completions[0], &DoneReload);
    EXPECT_EQ(Param("_coord_y_dlg"), 12.5);

    // Cancel and the close button run nothing and end the busy state.
    for (const int result : {1, 0}) {
        Execute(992);
        EXPECT_TRUE(rig.window.busy);
        dialog.Close(result);
        EXPECT_FALSE(rig.window.busy);
    }
    EXPECT_EQ(machine.ran.size(), 1u);
}

TEST_F(ScriptCommands, TheCoordinateSystemDialogShowsTheActiveSystemOrZero)
{
    // System 0 stands for no active system, so all nine fields show 0.
    theInterp.runtime.modal.coordinateSystem = 0;
    Execute(992);
    ASSERT_EQ(dialog.opened.size(), 1u);
    for (const double v : dialog.opened[0].values)
        EXPECT_EQ(v, 0.0);
    dialog.Close(1);
    theInterp.runtime.modal.coordinateSystem = 2;
    // Points into the interpreter's own table, so the offset written here is the one the dialog
    // shows.
    Interpreter::CoordinateSystemEntry* system = theInterp.setup.coordinateSystems.Get(2);
    ASSERT_NE(system, nullptr);
    system->offsets.Zero();
    system->offsets.Y = -7;
    Execute(992);
    EXPECT_EQ(dialog.opened[1].values[1], -7.0);
    EXPECT_EQ(dialog.opened[1].name, "Coordinate System");
    dialog.Close(1);
    // The Work Offset dialog (947) takes its values from the modal work offsets, not from the
    // coordinate system: Z 4 arrives at index 2.
    theInterp.runtime.modal.workOffsets.Zero();
    theInterp.runtime.modal.workOffsets.Z = 4;
    Execute(947);
    EXPECT_EQ(dialog.opened[2].values[2], 4.0);
    dialog.Close(1);
    // The interpreter is global, so the system and offsets changed here are put back for the tests
    // that follow.
    theInterp.runtime.modal.coordinateSystem = 1;
    system->offsets.Zero();
    theInterp.runtime.modal.workOffsets.Zero();
}

TEST_F(ScriptCommands, CtrlAltOnAToCommandOpensAnExistingFileInsteadOfTheDialog)
{
    keys = ScriptKeys::kCtrl | ScriptKeys::kAlt;
    Execute(963); // no file yet: the dialog opens
    EXPECT_EQ(dialog.opened.size(), 1u);
    EXPECT_TRUE(opened.empty());
    dialog.Close(1);
    ASSERT_TRUE(Scripts().createDirectory());
    korvtest::writeFile(ScriptFile(963), "G43.1 Z1\n");
    Execute(963);
    EXPECT_EQ(dialog.opened.size(), 1u);
    EXPECT_EQ(opened, std::vector<std::string>{"_Tool_Offset.To_....gcode"});
    EXPECT_FALSE(rig.window.busy);
    // A disabled "To ..." opens nothing.
    keys = 0;
    Enable(963, false);
    // Called directly because Execute would enable the command first.
    scripts->OpenCoordDialog(5);
    EXPECT_EQ(dialog.opened.size(), 1u);
}

TEST_F(ScriptCommands, ToolChangeAndSelectRunTheirSubmenusScriptWithTheToolNumber)
{
    Enable(278);
    // The ids of the change submenu start at 279 with tool 1, so 290 is tool 290 - 279 + 1 = 12.
    Execute(290); // change to tool 12
    EXPECT_EQ(Param("_toolnumber_dlg"), 12.0);
    ASSERT_EQ(machine.ran.size(), 1u);
    // The text is the same for each tool; the number reaches it only through the parameter.
    EXPECT_EQ(machine.ran[0], "T#<_toolnumber_dlg> M6");
    EXPECT_EQ(machine.completions[0], &Done);
    EXPECT_TRUE(Scripts().getChildFile("_Tools.Change.gcode").existsAsFile());
    Enable(579);
    // Here tool 1 is 580, so 580 + 4 selects tool 5.
    Execute(580 + 4); // select tool 5
    EXPECT_EQ(Param("_toolnumber_dlg"), 5.0);
    EXPECT_EQ(machine.ran.back(), "M61 Q#<_toolnumber_dlg>");
    EXPECT_TRUE(Scripts().getChildFile("_Tools.Select.gcode").existsAsFile());
    // With the engine busy nothing is set and nothing runs.
    machine.canRunCode = false;
    Enable(278);
    // This would be tool 30; the parameter keeps the 5 of the earlier selection.
    Execute(279 + 29);
    EXPECT_EQ(Param("_toolnumber_dlg"), 5.0);
    EXPECT_EQ(machine.ran.size(), 2u);
}

} // namespace
} // namespace scripttest
