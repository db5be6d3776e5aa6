// The command dispatcher: counting, the plain modal switches, the inline
// handlers with their records and messages, the cycle word store and the
// refusal of unknown types.
#include "interpreter/ExecTestSupport.h"

#include "settings/SettingsData.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

using namespace Interpreter;
using exectest::RecordSink;

namespace {

// Stands for a word that was not written: the cycle and transformation arguments below use it for
// a missing value.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Builds a bare command. The arguments are filled in afterwards by tests that need them, so a test
// that passes the result straight on relies on the type alone.
CmdData Cmd(int32_t type, int line = 4)
{
    return CmdData(type, line);
}

} // namespace

// The counter rises for type zero as well, although that command does nothing visible here:
// kCmdNone and then kCmdUnits give 2.
TEST(Dispatch, CountsEveryCommandAndAcceptsTypeZero)
{
    auto interp = exectest::MakeInterp();
    EXPECT_EQ(interp->exec.ExecCmd(Cmd(kCmdNone)), 0);
    CmdData units = Cmd(kCmdUnits);
    units.args.intValue = 1;
    EXPECT_EQ(interp->exec.ExecCmd(units), 0);
    EXPECT_EQ(interp->parsedLine.commandCount, 2);
}

TEST(Dispatch, UnknownTypeIsUnexpected)
{
    // Covers a negative type as well as types above the known ones. Each gets a new interpreter,
    // so the message and the trace come from that one call.
    for (const int32_t type : {-1, 74, 1000}) {
        auto interp = exectest::MakeInterp();
        EXPECT_EQ(interp->exec.ExecCmd(Cmd(type)), 1);
        EXPECT_STREQ(interp->error.message, "Unexpected");
        // The first trace entry names the dispatcher itself, so the refusal has to be raised there
        // and not in some handler.
        EXPECT_STREQ(interp->error.GetTrace().front().functionName, "Interpreter::LineExecCls::ExecCmd");
    }
}

// Pairs a command type with the modal field it must write. The pointer to member lets one loop
// check fields of different meaning.
TEST(Dispatch, ModalSwitchesStoreTheirValue)
{
    struct SwitchCase {
        int32_t type;
        int value;
        int32_t ModalState::*field;
    };
    // kCmdDistanceMode appears twice because one command has to set both the linear and the rotary
    // distance mode, while kCmdRotaryDistanceMode is checked for the rotary one. A cancel with the
    // non-negative code 800 is stored as the motion mode.
    const SwitchCase cases[] = {
        {kCmdUnits, 1, &ModalState::units},
        {kCmdPlane, 2, &ModalState::plane},
        {kCmdDistanceMode, 1, &ModalState::distanceMode},
        {kCmdDistanceMode, 1, &ModalState::rotaryDistanceMode},
        {kCmdArcDistanceMode, 1, &ModalState::arcDistanceMode},
        {kCmdRotaryDistanceMode, 1, &ModalState::rotaryDistanceMode},
        {kCmdPolarMode, 1, &ModalState::polarMode},
        {kCmdCycleReturnMode, 0, &ModalState::cycleReturnMode},
        {kCmdFeedMode, 2, &ModalState::feedMode},
        {kCmdFeedOverrideEnable, 0, &ModalState::feedOverrideEnabled},
        {kCmdSpindleOverrideEnable, 0, &ModalState::spindleOverrideEnabled},
        {kCmdPauseEnable, 0, &ModalState::pauseEnabled},
        {kCmdTHCEnable, 1, &ModalState::thcEnabled},
        {kCmdTransformationEnable, 0, &ModalState::transformationEnabled},
        {kCmdWarpEnable, 1, &ModalState::warpEnabled},
        {kCmdCustomScriptsEnable, 0, &ModalState::customScriptsEnabled},
        {kCmdLatheDiameterMode, 1, &ModalState::latheDiameterMode},
        {kCmdCycleCancel, 800, &ModalState::motionMode},
    };
    for (const SwitchCase& c : cases) {
        auto interp = exectest::MakeInterp();
        // Presets a value that no case expects. Without it, a handler that writes nothing could
        // pass wherever the expected value equals the initial one, for example a switch expected
        // to be 0.
        interp->runtime.modal.*c.field = 77;
        CmdData cmd = Cmd(c.type);
        cmd.args.intValue = c.value;
        ASSERT_EQ(interp->exec.ExecCmd(cmd), 0) << c.type;
        EXPECT_EQ(interp->runtime.modal.*c.field, c.value) << c.type;
    }
}

// Cancelling has two separate effects. The stored cycle is reset for any code tried here, but the
// motion mode is replaced only by a non-negative one: with -1 it stays 810 while the cycle code
// still becomes 800 and Z is forgotten.
TEST(Dispatch, CycleCancelKeepsMotionModeForNegativeCodesAndResetsTheCycle)
{
    auto interp = exectest::MakeInterp();
    interp->runtime.modal.motionMode = 810;
    interp->runtime.cycle.code = 810;
    interp->runtime.cycle.Z = -5.0;
    CmdData cmd = Cmd(kCmdCycleCancel);
    cmd.args.intValue = -1;
    ASSERT_EQ(interp->exec.ExecCmd(cmd), 0);
    EXPECT_EQ(interp->runtime.modal.motionMode, 810);
    EXPECT_EQ(interp->runtime.cycle.code, 800);
    EXPECT_TRUE(std::isnan(interp->runtime.cycle.Z));
}

// Selecting and setting are two steps. Both look up the same table entry, but the first fills the
// selected-tool fields and the second the current-tool fields.
TEST(Dispatch, ToolSelectAndSetCopyTheToolEntry)
{
    auto interp = exectest::MakeInterp();
    ToolRecord* tool = interp->setup.toolTable.Get(7);
    tool->number = 7;
    tool->D = 6.0;
    // Clears the whole vector first, so that Z is the only offset that differs from zero.
    tool->offsets.Zero();
    tool->offsets.Z = -25.5;

    CmdData select = Cmd(kCmdToolSelect);
    select.args.intValue = 7;
    ASSERT_EQ(interp->exec.ExecCmd(select), 0);
    EXPECT_EQ(interp->runtime.modal.selectedTool, 7);
    EXPECT_EQ(interp->runtime.modal.selectedToolDiameter, 6.0);
    EXPECT_EQ(interp->runtime.modal.selectedToolOffsets.Z, -25.5);
    // Selecting alone must not make the tool current; that waits for kCmdToolSet below.
    EXPECT_NE(interp->runtime.modal.currentTool, 7);

    CmdData set = Cmd(kCmdToolSet);
    set.args.intValue = 7;
    ASSERT_EQ(interp->exec.ExecCmd(set), 0);
    EXPECT_EQ(interp->runtime.modal.currentTool, 7);
    EXPECT_EQ(interp->runtime.modal.currentToolOffsets.Z, -25.5);

    // One number below and one above the accepted range. Both commands must refuse them with the
    // same message, so neither may index the tool table before checking.
    for (const int bad : {-1, 301}) {
        for (const int32_t type : {kCmdToolSelect, kCmdToolSet}) {
            CmdData cmd = Cmd(type);
            cmd.args.intValue = bad;
            EXPECT_EQ(interp->exec.ExecCmd(cmd), 1);
            EXPECT_STREQ(interp->error.message, "Tool number is not valid");
        }
    }
}

// With units at 1 the linear axes arrive in inches and are stored in millimetres, so Z 1.0 becomes
// 25.4. A is an angle and stays 2.0 in either unit.
TEST(Dispatch, ToolOffsetConvertsLinearAxesFromInches)
{
    auto interp = exectest::MakeInterp();
    interp->runtime.modal.units = 1;
    interp->runtime.modal.toolOffsets.Zero();
    interp->runtime.modal.toolOffsets.Y = 3.0;
    CmdData cmd = Cmd(kCmdToolOffset);
    // Marks every axis as not written before two are filled in. An axis left at zero instead would
    // count as a written offset and overwrite the Y of 3.0.
    cmd.args.axes.axes.SetUnset();
    cmd.args.axes.axes.Z = 1.0;
    cmd.args.axes.axes.A = 2.0;
    ASSERT_EQ(interp->exec.ExecCmd(cmd), 0);
    EXPECT_DOUBLE_EQ(interp->runtime.modal.toolOffsets.Z, 25.4);
    EXPECT_DOUBLE_EQ(interp->runtime.modal.toolOffsets.A, 2.0);
    EXPECT_DOUBLE_EQ(interp->runtime.modal.toolOffsets.Y, 3.0) << "unset components stay";
}

TEST(Dispatch, InlineDataRecords)
{
    struct RecordCase {
        const char* name;
        CmdData cmd;
        const char* expected;
    };
    auto make = [](int32_t type, auto fill) {
        CmdData cmd(type, 2);
        fill(cmd.args);
        return cmd;
    };
    using A = CmdData::Args;
    // Values are split into bytes with the lowest first, using as many as they need: 300 is 1 *
    // 256 + 44, giving [44,1], and 70000 is 1 * 65536 + 17 * 256 + 112, giving [112,17,1]. The
    // parameter forms take one byte per parameter instead. Starting at 4999 with a count of 3,
    // they read #4999, #5000 and then one past the end, which gives 0.
    const RecordCase cases[] = {
        {"wait for input 3", make(kCmdInputWait, [](A& a) { a.intValue = 3; }),
         "WaitInput@3 {\"channel\":0,\"address\":3,\"count\":0,\"bytes\":[],\"param\":0,\"reply\":0}"},
        {"SPI pin", make(kCmdOutputSPIpin, [](A& a) { a.outputSPIpin = {2, 5, 1, 0}; }),
         "ExtOut@3 {\"channel\":2,\"address\":5,\"count\":1,\"bytes\":[1],\"param\":0,\"reply\":0}"},
        {"SPI pin with size", make(kCmdOutputSPIpin, [](A& a) { a.outputSPIpin = {1, 0, 0, 3}; }),
         "ExtOut@3 {\"channel\":1,\"address\":0,\"count\":3,\"bytes\":[0,0,0],\"param\":0,\"reply\":0}"},
        {"TX of 300 takes two bytes", make(kCmdOutputTX, [](A& a) { a.intValue = 300; }),
         "TXOut@3 {\"channel\":0,\"address\":0,\"count\":2,\"bytes\":[44,1],\"param\":0,\"reply\":0}"},
        {"I2C of 70000 takes three bytes", make(kCmdOutputI2C, [](A& a) { a.outputI2C = {0x50, 70000}; }),
         "I2C@3 {\"channel\":0,\"address\":80,\"count\":3,\"bytes\":[112,17,1],\"param\":0,\"reply\":0}"},
        {"I2C from parameters", make(kCmdOutputI2Cparam, [](A& a) { a.outputI2Cparam = {9, 4999, 3, 20, 2}; }),
         "I2C@3 {\"channel\":0,\"address\":9,\"count\":3,\"bytes\":[255,2,0],\"param\":20,\"reply\":2}"},
        {"TX from parameters", make(kCmdOutputTXparam, [](A& a) { a.outputTXparam = {4999, 2}; }),
         "TXOut@3 {\"channel\":0,\"address\":0,\"count\":2,\"bytes\":[255,2],\"param\":0,\"reply\":0}"},
        {"SPI input", make(kCmdInputSPI, [](A& a) { a.inputSPI = {1, 100, 4}; }),
         "ExtIn@3 {\"channel\":1,\"address\":0,\"count\":0,\"bytes\":[],\"param\":100,\"reply\":4}"},
        {"SPI pin input", make(kCmdInputSPIpin, [](A& a) { a.inputSPIpin = {2, 7, 101}; }),
         "ExtIn@3 {\"channel\":2,\"address\":7,\"count\":0,\"bytes\":[],\"param\":101,\"reply\":1}"},
        {"aux input", make(kCmdInputAux, [](A& a) { a.input = {4, 102}; }),
         "Aux@3 {\"channel\":0,\"address\":4,\"count\":0,\"bytes\":[],\"param\":102,\"reply\":2}"},
    };
    for (const RecordCase& c : cases) {
        auto interp = exectest::MakeInterp();
        interp->runtime.numbered[4999] = -1.4; // rounds to -1: low byte 255
        // This is the last numbered parameter, so the three-byte case runs one step beyond it.
        interp->runtime.numbered[5000] = 2.0;
        RecordSink sink;
        // The sink has to be attached before the command runs, or the record would be missed.
        sink.Attach(*interp);
        ASSERT_EQ(interp->exec.ExecCmd(c.cmd), 0) << c.name;
        ASSERT_EQ(sink.records.size(), 1u) << c.name;
        EXPECT_EQ(exectest::Brief(sink.records[0]), c.expected) << c.name;
    }
}

// Each command here must fail with its own message and leave nothing in the sink.
TEST(Dispatch, InlineRangeChecks)
{
    struct RangeCase {
        CmdData cmd;
        const char* message;
    };
    auto make = [](int32_t type, auto fill) {
        CmdData cmd(type, 0);
        fill(cmd.args);
        return cmd;
    };
    using A = CmdData::Args;
    // The input wait is tried on both sides of its range 1 to 8, with 0 and 9. The size case uses
    // 481, the first value above the limit of 480, together with a valid channel so that the size
    // check is the one that answers.
    const RangeCase cases[] = {
        {make(kCmdInputWait, [](A& a) { a.intValue = 9; }), "Value P must be beween 1 and 8"},
        {make(kCmdInputWait, [](A& a) { a.intValue = 0; }), "Value P must be beween 1 and 8"},
        {make(kCmdOutputSPIpin, [](A& a) { a.outputSPIpin = {3, 0, 0, 1}; }), "Value H must be beween 1 and 2"},
        {make(kCmdOutputSPIpin, [](A& a) { a.outputSPIpin = {1, 0, 0, 481}; }), "Maximum data size is 480"},
        {make(kCmdInputSPI, [](A& a) { a.inputSPI = {0, 1, 1}; }), "Value H must be beween 1 and 2"},
        {make(kCmdInputSPIpin, [](A& a) { a.inputSPIpin = {3, 1, 1}; }), "Value H must be beween 1 and 2"},
        {make(kCmdInputAux, [](A& a) { a.input = {5, 1}; }), "Value P must be beween 1 and 4"},
        {make(kCmdCycle, [](A& a) { a.cycle.code = 760; }), "Not implemented in this version"},
        {make(kCmdMoveNURBSSpline, [](A&) {}), "Cannot use G5.3 without G5.2 first"},
    };
    for (const RangeCase& c : cases) {
        auto interp = exectest::MakeInterp();
        RecordSink sink;
        sink.Attach(*interp);
        EXPECT_EQ(interp->exec.ExecCmd(c.cmd), 1) << c.message;
        EXPECT_STREQ(interp->error.message, c.message);
        // The check has to come before the output: a refused command may not leave a half-valid
        // record behind.
        EXPECT_TRUE(sink.records.empty());
    }
}

// Neither a start before the first parameter nor an excessive count is an error. The command
// succeeds, with the count cut to what a record can hold.
TEST(Dispatch, ParameterBytesBeyondTheLastParameterAreZeroAndCountIsCapped)
{
    auto interp = exectest::MakeInterp();
    RecordSink sink;
    sink.Attach(*interp);
    CmdData cmd = Cmd(kCmdOutputTXparam);
    // The first number is the starting parameter and the second the count. Starting at -5, the
    // first five bytes stand for parameters -5 to -1.
    cmd.args.outputTXparam = {-5, 100000};
    ASSERT_EQ(interp->exec.ExecCmd(cmd), 0);
    ASSERT_EQ(sink.records.size(), 1u);
    EXPECT_EQ(sink.records[0].io.count, MotionCmd::kMaxDataBytes);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(sink.records[0].io.bytes[i], 0) << "parameters below #0 read as 0";
}

TEST(Dispatch, TransformationMatrixAndIdentityFallback)
{
    auto interp = exectest::MakeInterp();
    CmdData cmd = Cmd(kCmdSetTransformation);
    // Two rows of three: X' = 2 * X + 0 * Y + 5 and Y' = 0 * X + 2 * Y - 1. The point (1, 1)
    // therefore maps to (7, 1).
    const double values[6] = {2.0, 0.0, 5.0, 0.0, 2.0, -1.0};
    for (int i = 0; i < 6; ++i)
        cmd.args.transformation.values[i] = values[i];
    ASSERT_EQ(interp->exec.ExecCmd(cmd), 0);
    AxisVector p;
    p.Zero();
    p.X = 1.0;
    p.Y = 1.0;
    AxisVector mapped = TransformPoint(interp->transformation.matrix, p);
    EXPECT_DOUBLE_EQ(mapped.X, 7.0);
    EXPECT_DOUBLE_EQ(mapped.Y, 1.0);

    cmd.args.transformation.values[3] = kNaN; // any missing value gives the identity
    ASSERT_EQ(interp->exec.ExecCmd(cmd), 0);
    mapped = TransformPoint(interp->transformation.matrix, p);
    EXPECT_DOUBLE_EQ(mapped.X, 1.0);

    // Overwrites the NaN too, so this tries the matrix check and not the identity fallback. An
    // all-zero matrix maps every point to one place and cannot be inverted, and it is refused.
    for (double& v : cmd.args.transformation.values)
        v = 0.0;
    EXPECT_EQ(interp->exec.ExecCmd(cmd), 1);
    EXPECT_STREQ(interp->error.message, "Transformation is not valid");
}

// A word left out of a drilling line takes the value stored by an earlier line of the same kind,
// so the second command needs to bring only X.
TEST(Dispatch, CycleWordsCarryOverBetweenDrillingLines)
{
    auto interp = exectest::MakeInterp();
    CmdData cmd = Cmd(kCmdCycle);
    // A reference into the command, so each assignment to it below changes what the next ExecCmd
    // receives.
    CmdCycleArgs& c = cmd.args.cycle;
    c = {810, 1.0, 2.0, -5.0, 2.0, kNaN, kNaN, 1.0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0};
    interp->exec.ExecCmd(cmd); // the drilling itself is not part of this test
    c = {810, 11.0, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0};
    interp->exec.ExecCmd(cmd);
    // Refers to the live state and is not a copy; the checks after the third command rely on that
    // to see the new values.
    const CycleState& stored = interp->runtime.cycle;
    EXPECT_EQ(stored.code, 810);
    EXPECT_EQ(stored.X, 11.0);
    EXPECT_EQ(stored.Y, 2.0);
    EXPECT_EQ(stored.Z, -5.0);
    EXPECT_EQ(stored.R, 2.0);

    // A pocket code that differs from the stored one starts afresh.
    c = {121, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, kNaN, 0};
    // 121 replaces 810, and the X of 11 must not leak into it: it reads as NaN because the new
    // command did not write one.
    interp->exec.ExecCmd(cmd);
    EXPECT_EQ(stored.code, 121);
    EXPECT_TRUE(std::isnan(stored.X));
}

// A plain motion ends a running cycle: the stored code goes from 830 to 800 without a separate
// cancel command.
TEST(Dispatch, MotionTypesResetTheCycleFirst)
{
    auto interp = exectest::MakeInterp();
    interp->runtime.cycle.code = 830;
    ASSERT_EQ(interp->exec.ExecCmd(Cmd(kCmdMoveRapid)), 0);
    EXPECT_EQ(interp->runtime.cycle.code, 800);
}

// The position in percent picks a pulse between the low and high settings, and the record carries
// that pulse as a percentage of the 20 ms period. At 50 the pulse is 1000 + 0.5 * 1000 = 1500
// microseconds, and 1500 / 20000 is 7.5 percent.
TEST(Dispatch, RcServoPositionBecomesThePulseShareOfA50HzPeriod)
{
    // The settings are global and shared with other tests in the process, so the old pulse limits
    // are kept here and put back at the end.
    const int savedLo = theSettings.ioOutputRCServoLo;
    const int savedHi = theSettings.ioOutputRCServoHi;
    theSettings.ioOutputRCServoLo = 1000;
    theSettings.ioOutputRCServoHi = 2000;
    const struct {
        double position;
        double duty;
    } cases[] = {{0.0, 5.0}, {100.0, 10.0}, {50.0, 7.5}};
    for (const auto& c : cases) {
        auto interp = exectest::MakeInterp();
        RecordSink sink;
        sink.Attach(*interp);
        CmdData cmd = Cmd(kCmdOutputRCServo);
        cmd.args.rcServo = {3, c.position};
        ASSERT_EQ(interp->exec.ExecCmd(cmd), 0);
        ASSERT_EQ(sink.records.size(), 1u);
        EXPECT_EQ(sink.records[0].type, MotionCmd::OutputPWM);
        EXPECT_EQ(sink.records[0].outputPWM.pin, 3);
        // The first value is the PWM frequency in hertz, fixed at 50 for a servo; the second is
        // the duty that depends on the position.
        EXPECT_DOUBLE_EQ(sink.records[0].outputPWM.value, 50.0);
        EXPECT_DOUBLE_EQ(sink.records[0].outputPWM.value2, c.duty) << c.position;
    }
    theSettings.ioOutputRCServoLo = savedLo;
    theSettings.ioOutputRCServoHi = savedHi;
}
