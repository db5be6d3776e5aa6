// The machine interpreter prepared again by the settings apply: the work
// set-up a program made (G92 offsets, home positions, the active coordinate
// system, tables changed since their save) stays as a restart keeps it;
// what a restart starts afresh starts afresh.
#include "settings_ui/apply/rules/reinit/InterpreterReinit.h"

#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using Interpreter::InterpCls;

// Runs lines on the interpreter as an MDI line runs: its state and
// parameters kept, no program end (which would save the tables).
int RunLines(InterpCls& interp, const std::string& lines)
{
    Interpreter::LineListCls text;
    text.SetText(lines.data(), lines.size());
    text.BuildLineIndex();
    interp.Init(&text, nullptr, &interp.runtime);
    int result = 0;
    while (result == 0)
        result = interp.ScanLine();
    interp.Reset();
    result = 0;
    for (int i = 0; result == 0 && i < 1000; ++i)
        result = interp.ProcessLine();
    interp.programText = nullptr;
    interp.runtime.frames[0].text = nullptr;
    return result;
}

class Reinit : public ::testing::Test {
protected:
    void SetUp() override
    {
        korvtest::writeFile(profile.file("Parameters.txt"), "_workoff_z 1.5\r\n_home1_z 50\r\n_home2_x -7\r\n_mine 7\r\n");
        korvtest::writeFile(profile.file("CoordinateSystem.txt"), "N1 X0 Y0\r\nN2 X10 Y20 R0\r\n");
        korvtest::writeFile(profile.file("ToolTable.txt"), "T1 D6 Z-25\r\n");
        ASSERT_EQ(Interpreter::PrepareInterpreter(*interp, profile.dir()), "");
    }

    korvtest::TempDir profile;
    std::unique_ptr<InterpCls> interp = std::make_unique<InterpCls>();
};

} // namespace

TEST_F(Reinit, TheWorkZeroStaysWhereItWas)
{
    // X and Y zeroed where the machine stands (as the position panel does),
    // G55 chosen, G30's position set: all of it a program's work set-up.
    ASSERT_EQ(RunLines(*interp, "G92 X-3 Y-4\nG55\n#<_home2_y> = 8\n#100 = 5\n"), -1) << interp->GetErrorText();
    ASSERT_DOUBLE_EQ(interp->runtime.modal.workOffsets.X, 3.0);
    ASSERT_EQ(interp->runtime.modal.coordinateSystem, 2);
    const std::string saved = interp->ParametersText();
    const AxisVector work = interp->runtime.workPosition;
    // "Parameters.txt" changed on disk meanwhile is not read again.
    korvtest::writeFile(profile.file("Parameters.txt"), "_workoff_x 99\r\n");

    EXPECT_EQ(SettingsApply::ReinitialiseInterpreter(*interp, profile.dir()), "");

    const Interpreter::ModalState& modal = interp->runtime.modal;
    EXPECT_DOUBLE_EQ(modal.workOffsets.X, 3.0);
    EXPECT_DOUBLE_EQ(modal.workOffsets.Y, 4.0);
    EXPECT_DOUBLE_EQ(modal.workOffsets.Z, 1.5);
    EXPECT_DOUBLE_EQ(modal.home1.Z, 50.0);
    EXPECT_DOUBLE_EQ(modal.home2.X, -7.0);
    EXPECT_DOUBLE_EQ(modal.home2.Y, 8.0);
    EXPECT_EQ(modal.coordinateSystem, 2);
    EXPECT_DOUBLE_EQ(modal.coordinateSystemOffsets.X, 10.0);
    EXPECT_DOUBLE_EQ(modal.coordinateSystemOffsets.Y, 20.0);
    // What the parameters read and what a save would write: as before.
    EXPECT_DOUBLE_EQ(interp->runtime.systemParams.Get("_workoff_x"), 3.0);
    EXPECT_DOUBLE_EQ(interp->runtime.systemParams.Get("_coord_system_num"), 2.0);
    EXPECT_DOUBLE_EQ(interp->runtime.systemParams.Get("_mine"), 7.0);
    EXPECT_EQ(interp->ParametersText(), saved);
    EXPECT_TRUE(interp->runtime.workPosition.IsEqual(work, 1e-12))
        << interp->runtime.workPosition.X << " " << interp->runtime.workPosition.Y << " was " << work.X << " " << work.Y;
    // The rest starts afresh, as at a start.
    EXPECT_EQ(interp->runtime.numbered[100], 0.0);
    EXPECT_EQ(interp->runtime.systemParams.Get("_start_firstline"), 0.0);

    // Prepared twice, nothing drifts.
    EXPECT_EQ(SettingsApply::ReinitialiseInterpreter(*interp, profile.dir()), "");
    EXPECT_EQ(interp->ParametersText(), saved);
}

TEST_F(Reinit, TablesChangedSinceTheirSaveAreKeptOthersAreReadAgain)
{
    struct Case {
        const char* name;
        const char* lines; // run before the apply
        double systemX;    // G55's X offset after it
        double toolZ;      // tool 1's Z offset after it
        bool systemsChanged, toolsChanged;
    };
    const Case cases[] = {
        // Nothing changed: both files are read again (edited outside meanwhile).
        {"unchanged", "G54\n", 11.0, -30.0, false, false},
        {"a system set", "G10 L2 P2 X4\n", 4.0, -30.0, true, false},
        {"a tool set", "G10 L1 P1 Z-12\n", 11.0, -12.0, false, true},
        {"both set", "G10 L2 P2 X4\nG10 L1 P1 Z-12\n", 4.0, -12.0, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        ASSERT_EQ(RunLines(*interp, c.lines), -1) << interp->GetErrorText();
        korvtest::writeFile(profile.file("CoordinateSystem.txt"), "N2 X11 Y20\r\n");
        korvtest::writeFile(profile.file("ToolTable.txt"), "T1 D6 Z-30\r\n");

        EXPECT_EQ(SettingsApply::ReinitialiseInterpreter(*interp, profile.dir()), "");

        EXPECT_DOUBLE_EQ(interp->setup.coordinateSystems.Get(2)->offsets.X, c.systemX);
        EXPECT_DOUBLE_EQ(interp->setup.toolTable.Get(1)->offsets.Z, c.toolZ);
        // A kept table is still saved at the next program end.
        EXPECT_EQ(interp->setup.coordinateSystemsChanged != 0, c.systemsChanged);
        EXPECT_EQ(interp->setup.toolTableChanged != 0, c.toolsChanged);
        // The machine's run options, as at a start.
        EXPECT_EQ(interp->setup.saveOnEnd, 1);
        EXPECT_EQ(interp->setup.machinePositions, 1);
    }
}
