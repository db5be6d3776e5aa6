// The script commands on the simulated machine: the engine's thread, the
// built-in interpolator and the simulated controller, in real time, driven
// through the dispatcher as the menus drive them.
#include "MachineScriptsRig.h"

namespace scripttest {
namespace {

using enginetest::Shown;
using enginetest::WaitFor;

using SimScripts = MachineScriptsRig;

TEST_F(SimScripts, ZeroingAndToScriptsEndWhereTheyShould)
{
    // Work zero at X10 Y5, and away from it.
    ASSERT_TRUE(Code("G0 X10 Y5 Z2\nG92 X0 Y0 Z0\nG0 X20 Y20 Z7\n"));
    EXPECT_NEAR(Machine(0), 30.0, 1e-6);
    ASSERT_TRUE(Execute(882)); // Move/To Zero
    EXPECT_NEAR(Machine(0), 10.0, 1e-6);
    EXPECT_NEAR(Machine(1), 5.0, 1e-6);
    EXPECT_NEAR(Machine(2), 2.0, 1e-6);
    EXPECT_TRUE(Shown::Get().Alerts().empty());

    // "To ..." with only X enabled: X to work 3, the others stay.
    ASSERT_TRUE(Code("G0 Y4 Z1\n"));
    ASSERT_TRUE(command->ExecuteIfEnabled(883));
    ASSERT_EQ(dialog.opened.size(), 1u);
    EXPECT_NEAR(dialog.opened[0].values[1], 4.0, 1e-6); // the work position
    std::array<double, 9> values{};
    values[0] = 3;
    values[1] = 99;
    std::array<bool, 9> enabled{};
    enabled[0] = true;
    const int before = runsDone.load();
    dialog.Close(2, values, enabled);
    ASSERT_TRUE(WaitForRun(before));
    EXPECT_NEAR(Machine(0), 13.0, 1e-6);
    EXPECT_NEAR(Machine(1), 9.0, 1e-6);
    EXPECT_NEAR(Machine(2), 3.0, 1e-6);

    // "To Value ..." Z 5.
    CommandValue value{2, 5.0};
    ASSERT_TRUE(Execute(884, &value));
    EXPECT_NEAR(Machine(2), 7.0, 1e-6);
    EXPECT_NEAR(Machine(0), 13.0, 1e-6);

    // "Axis To Zero/XY": X and Y to the work zero.
    ASSERT_TRUE(Execute(895));
    EXPECT_NEAR(Machine(0), 10.0, 1e-6);
    EXPECT_NEAR(Machine(1), 5.0, 1e-6);
    EXPECT_NEAR(Machine(2), 7.0, 1e-6);
    EXPECT_TRUE(Shown::Get().Alerts().empty());
}

TEST_F(SimScripts, PositionAndOffsetScriptsSetTheirZeros)
{
    ASSERT_TRUE(Code("G0 X12 Y-4 Z3\n"));
    ASSERT_TRUE(Execute(926)); // Work Position/To Zero
    AxisVector work = Work();
    EXPECT_NEAR(work.X, 0.0, 1e-6);
    EXPECT_NEAR(work.Y, 0.0, 1e-6);
    EXPECT_NEAR(work.Z, 0.0, 1e-6);
    ASSERT_TRUE(Execute(946)); // Work Offset/To Zero
    work = Work();
    EXPECT_NEAR(work.X, 12.0, 1e-6);
    // Work Position/To Value X 2: the work X reads 2 here.
    CommandValue value{0, 2.0};
    ASSERT_TRUE(Execute(928, &value));
    EXPECT_NEAR(Work().X, 2.0, 1e-6);
    EXPECT_NEAR(Work().Y, -4.0, 1e-6);
    ASSERT_TRUE(Execute(946));
    // Absolute Position/Axis To Zero/X: the machine X reads 0 where it stands.
    ASSERT_TRUE(Execute(909));
    ASSERT_TRUE(WaitFor([&] { return std::abs(machine->machine[0] - 0.0) < 1e-6; }));
    EXPECT_NEAR(machine->machine[1], -4.0, 1e-6);
    // Coordinate System/Axis To Zero/Y clears the active system's Y offset.
    ASSERT_TRUE(Code("G10 L2 P1 X1 Y7\n"));
    EXPECT_NEAR(Work().Y, -11.0, 1e-6);
    ASSERT_TRUE(Execute(996));
    EXPECT_NEAR(Work().Y, -4.0, 1e-6);
    EXPECT_NEAR(Work().X, -1.0, 1e-6);
    const Interpreter::CoordinateSystemEntry* system = theInterp.setup.coordinateSystems.Get(1);
    ASSERT_NE(system, nullptr);
    EXPECT_NEAR(system->offsets.Y, 0.0, 1e-9);
    EXPECT_NEAR(system->offsets.X, 1.0, 1e-9);
    ASSERT_TRUE(Execute(991)); // To Zero: every offset
    EXPECT_NEAR(system->offsets.X, 0.0, 1e-9);
    EXPECT_TRUE(Shown::Get().Alerts().empty());
}

TEST_F(SimScripts, ToolChangeRunsThroughTheDefaultM6ScriptToItsEnd)
{
    for (int n = 2; n <= 6; ++n)
        scripts->WriteDefaultMScript(n, false);
    Interpreter::PrepareInterpreter(theInterp, profile.dir()); // the M-code scripts on its include paths
    const int before = runsDone.load();
    ASSERT_TRUE(command->ExecuteIfEnabled(290)); // change to tool 12
    EXPECT_EQ(Param("_toolnumber_dlg"), 12.0);
    // The M6 script asks the operator to change the tool.
    ASSERT_TRUE(WaitFor([] { return !Shown::Get().Alerts().empty(); }));
    EXPECT_EQ(Shown::Get().Alerts()[0].text, "Change tool 0 to 12");
    Shown::Get().Answer(0, 1);
    ASSERT_TRUE(WaitForRun(before));
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);
    EXPECT_EQ(theInterp.runtime.modal.currentTool, 12);
    EXPECT_EQ(Shown::Get().Alerts().size(), 1u);
    // Tool select.
    ASSERT_TRUE(Execute(580 + 6));
    EXPECT_EQ(theInterp.runtime.modal.selectedTool, 7);
    EXPECT_EQ(Shown::Get().Alerts().size(), 1u);
}

TEST_F(SimScripts, TheUserDefinedExamplesRunToTheirEnd)
{
    scripts->ReloadUserDefined();
    AnswerDialogs({{"_square-size", 4}});
    ASSERT_TRUE(Execute(1022)); // "Square" runs at once
    EXPECT_NEAR(Machine(0), -4.0, 1e-6);
    EXPECT_NEAR(Machine(1), -4.0, 1e-6);
    EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished);

    // The others load as the program; they run to their end from there.
    AnswerDialogs({{"_rounded_square-speed", 50000}, {"_rounded_square-loop", 2},
                   {"_pocket_1-plunge_speed", 10000}, {"_pocket_2-plunge_speed", 10000},
                   {"_pocket_rect-plunge_speed", 10000}, {"_pocket_1-depth", 1}, {"_pocket_2-depth", 1},
                   {"_pocket_rect-depth", 1}, {"_pocket_1-tool_diameter", 12}, {"_pocket_rect-tool_diameter", 10}});
    double startX = 0, startY = 0;
    for (int number = 2; number <= 5; ++number) {
        startX = Machine(0);
        startY = Machine(1);
        ASSERT_TRUE(command->ExecuteIfEnabled(1021 + number)) << number;
        ASSERT_EQ(loaded.size(), static_cast<size_t>(number - 1));
        const int before = enginetest::completions.load();
        ASSERT_TRUE(engine->StartProgram(&enginetest::CountCompletion, 0, 0, 1, ""));
        ASSERT_TRUE(WaitFor([&] { return enginetest::completions.load() > before; }, 60000)) << number;
        ASSERT_TRUE(WaitIdle() && Drained());
        EXPECT_EQ(engine->GetEndOutcome(), MotionEngine::InterpFinished) << number;
        command->UpdateStates(0, 0);
    }
    EXPECT_TRUE(Shown::Get().Alerts().empty());
    // Pocket Rect returns to where it started.
    EXPECT_NEAR(Machine(0), startX, 1e-6);
    EXPECT_NEAR(Machine(1), startY, 1e-6);
}

TEST_F(SimScripts, AScriptThatFailsInTheInterpreterEndsWithTheReason)
{
    ASSERT_TRUE(Scripts().createDirectory());
    korvtest::writeFile(scripts->GetScriptFile(command->GetEntry(882)), "G0 X5\nG0 X[1 +]\n");
    ASSERT_TRUE(Execute(882));
    ASSERT_EQ(Shown::Get().Alerts().size(), 1u);
    EXPECT_TRUE(Shown::Get().Alerts()[0].text.contains("Line (2):\nG0 X[1 +]")) << Shown::Get().Alerts()[0].text;
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
    EXPECT_EQ(Machine(0), 0.0); // the error was found before the move of line 1 went out
}

} // namespace
} // namespace scripttest
