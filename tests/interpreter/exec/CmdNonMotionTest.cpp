// Handlers that do not move the axes: run markers, feed and spindle, outputs,
// offsets and coordinate systems, the table writes and program end.
#include "interpreter/HandlerFixture.h"

#include "support/TestSupport.h"

using namespace handlertest;
using namespace Interpreter;

namespace {

// Each test calls handlers directly through exec() and then checks the return value, the records
// sent out and the modal, runtime or setup state left behind. In these tests 0 means done, 1 means
// the input was rejected with a text in Message(), and 2 means the record was refused. Records
// pile up in call order, so a test has to clear them or count the ones its earlier calls produced.
class NonMotion : public HandlerTest {};

} // namespace

TEST_F(NonMotion, ProgramBeginStartsTheRunAndEmitsBegin)
{
    // These values differ from the ones a fresh run starts with, so the checks below prove a real
    // reset rather than untouched defaults.
    runtime().motionCount = 7;
    runtime().outputOn = false;
    runtime().cycle.code = 810;
    modal().feedPerMinute = 1234.0;
    ASSERT_EQ(exec().Cmd_Program_Begin(), 0);
    ASSERT_EQ(records.size(), 1u);
    const MotionCmd::Data& begin = records[0];
    EXPECT_EQ(begin.type, MotionCmd::Begin);
    for (int i = 0; i < kAxisCount; ++i) {
        EXPECT_EQ(begin.begin.position[i], 0.0);
        EXPECT_EQ(begin.begin.backlashState[i], 0.0);
    }
    EXPECT_EQ(begin.begin.beginValue, 0);
    EXPECT_EQ(runtime().motionCount, 0);
    EXPECT_TRUE(runtime().outputOn);
    EXPECT_EQ(runtime().cycle.code, kCycleNone);
    // The modal feed is not reset: begin copies the modal state as it stands into the start
    // snapshot.
    EXPECT_EQ(runtime().startModalState.feedPerMinute, 1234.0);
}

TEST_F(NonMotion, NormalEndFlushesPendingLinesBeforeTheEndRecord)
{
    // The run's first move goes out at once; the second waits in the chain.
    ASSERT_EQ(exec().Cmd_MoveLine(3, 10, XY(10, 0), Nan(), Nan(), 0, Nan(), Nan()), 0);
    ASSERT_EQ(records.size(), 1u);
    ASSERT_EQ(exec().Cmd_MoveLine(4, 10, XY(10, 10), Nan(), Nan(), 0, Nan(), Nan()), 0);
    ASSERT_EQ(records.size(), 1u);
    // Cleared so that the indices below count only what program end sends.
    records.clear();
    // The argument -1 is the normal end. The waiting line must leave before the End record, or the
    // last programmed move would be lost.
    ASSERT_EQ(exec().Cmd_Program_End(-1), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, MotionCmd::MoveLine);
    EXPECT_EQ(records[1].type, MotionCmd::End);
}

TEST_F(NonMotion, EndAfterAnErrorOutputsPendingLinesThenEnds)
{
    ASSERT_EQ(exec().Cmd_MoveLine(3, 10, XY(10, 0), Nan(), Nan(), 0, Nan(), Nan()), 0);
    ASSERT_EQ(exec().Cmd_MoveLine(4, 10, XY(10, 10), Nan(), Nan(), 0, Nan(), Nan()), 0);
    records.clear();
    // Set by hand to show that an end after an error leaves the changed mark alone, whereas a
    // normal end clears it.
    interp->setup.coordinateSystemsChanged = 1;
    interp->parsedLine.errorCode = 1;
    ASSERT_EQ(exec().Cmd_Program_End(1), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, MotionCmd::MoveLine);
    EXPECT_EQ(records[0].line, 4);
    EXPECT_EQ(records[0].move.end[1], 10.0);
    EXPECT_EQ(records[1].type, MotionCmd::End);
    EXPECT_FALSE(exec().HasPending());
    EXPECT_EQ(interp->parsedLine.errorCode, 1) << "the error that ended the run stays";
    EXPECT_EQ(interp->setup.coordinateSystemsChanged, 1) << "nothing saved or cleared after an error";
    // An end reason of 0 is rejected; the tests end runs with -1, 1 and 2.
    EXPECT_NE(exec().Cmd_Program_End(0), 0);
    EXPECT_EQ(Message(), "Unexpected");
}

TEST_F(NonMotion, EndAfterARefusedRecordDropsPendingLinesButStillEnds)
{
    ASSERT_EQ(exec().Cmd_MoveLine(3, 10, XY(10, 0), Nan(), Nan(), 0, Nan(), Nan()), 0);
    ASSERT_EQ(exec().Cmd_MoveLine(4, 10, XY(10, 10), Nan(), Nan(), 0, Nan(), Nan()), 0);
    records.clear();
    // Reason 2 equals the code a handler returns when its record is refused. The waiting line is
    // dropped instead of sent, so End is the only record.
    ASSERT_EQ(exec().Cmd_Program_End(2), 0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, MotionCmd::End);
    EXPECT_FALSE(exec().HasPending());
}

TEST_F(NonMotion, NormalEndSavesChangedTablesOnlyWithTheSaveOption)
{
    korvtest::TempDir dir;
    const juce::File systems = dir.file("CoordinateSystem.txt");
    const juce::File tools = dir.file("ToolTable.txt");
    // Both tables are pointed into the temporary directory, so the saving end below writes there.
    interp->setup.coordinateSystems.SetPath(systems.getFullPathName());
    interp->setup.toolTable.SetPath(tools.getFullPathName());

    // Words() gives a vector with no axis set. Only the axes assigned afterwards count as given.
    AxisVector offsets = Words();
    offsets.X = 5;
    ASSERT_EQ(exec().Cmd_Set_CoordinateSystem(1, 2, offsets, Nan()), 0);
    ASSERT_EQ(exec().Cmd_Set_ToolTable(1, 3, offsets, 6.0, Nan(), Nan()), 0);
    interp->setup.saveOnEnd = 0;
    ASSERT_EQ(exec().Cmd_Program_End(-1), 0);
    EXPECT_FALSE(systems.exists());
    EXPECT_FALSE(tools.exists());
    // The marks are cleared even though nothing was written to disk.
    EXPECT_EQ(interp->setup.coordinateSystemsChanged, 0);
    EXPECT_EQ(interp->setup.toolTableChanged, 0);

    // The first end cleared both changed marks, so the same entries are set again to mark the
    // tables as changed before the end that saves.
    ASSERT_EQ(exec().Cmd_Set_CoordinateSystem(1, 2, offsets, Nan()), 0);
    ASSERT_EQ(exec().Cmd_Set_ToolTable(1, 3, offsets, 6.0, Nan(), Nan()), 0);
    interp->setup.saveOnEnd = 1;
    ASSERT_EQ(exec().Cmd_Program_End(-1), 0);
    // Y was never given for this entry and is written as 0.0.
    EXPECT_NE(korvtest::readFile(systems).find("N2 X5.0 Y0.0"), std::string::npos);
    EXPECT_NE(korvtest::readFile(tools).find("T3 D6.0 X5.0"), std::string::npos);
}

TEST_F(NonMotion, FeedIsStoredPerModeInMillimetres)
{
    // Units 1 means inches, so a feed of 10 per minute is stored as 10 * 25.4 = 254.
    modal().units = 1;
    ASSERT_EQ(exec().Cmd_FeedSpeed(10), 0);
    EXPECT_DOUBLE_EQ(modal().feedPerMinute, 254.0);
    modal().feedMode = 1;
    ASSERT_EQ(exec().Cmd_FeedSpeed(10), 0);
    // Inverse time is not a length, so 10 stays 10 even with inches active.
    EXPECT_DOUBLE_EQ(modal().feedInverseTime, 10.0);
    modal().feedMode = 2;
    ASSERT_EQ(exec().Cmd_FeedSpeed(0.1), 0);
    EXPECT_DOUBLE_EQ(modal().feedPerRevolution, 2.54);
    // NaN compares false with everything, so a plain "feed <= 0" check would let it through. It
    // has to be rejected like zero and negative feeds, and the stored feed must survive all three.
    for (double bad : {0.0, -5.0, Nan()}) {
        EXPECT_EQ(exec().Cmd_FeedSpeed(bad), 1);
        EXPECT_EQ(Message(), "Feed rate must be positive");
    }
    EXPECT_DOUBLE_EQ(modal().feedPerRevolution, 2.54);
    EXPECT_TRUE(records.empty());
}

TEST_F(NonMotion, SpindleSpeedTakesEffectOnlyWhileRunning)
{
    ASSERT_EQ(exec().Cmd_SpindleSpeed(1, 5000), 0);
    // With the spindle stopped the speed is only remembered; the record follows when the spindle
    // starts.
    EXPECT_TRUE(records.empty());
    EXPECT_EQ(modal().spindleSpeed, 5000.0);
    // State 2 goes out as -1 in the record, together with the 5000 stored earlier.
    ASSERT_EQ(exec().Cmd_Spindle(2, 2), 0);
    // While the spindle runs, a new speed sends its own record, repeating the direction so that
    // only the speed changes.
    ASSERT_EQ(exec().Cmd_SpindleSpeed(3, 6000), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].spindle.state, -1);
    EXPECT_EQ(records[0].spindle.rpm, 5000.0);
    EXPECT_EQ(records[1].spindle.state, -1);
    EXPECT_EQ(records[1].spindle.rpm, 6000.0);
    EXPECT_EQ(records[1].line, 3);
    EXPECT_EQ(exec().Cmd_SpindleSpeed(4, -1), 1);
    EXPECT_EQ(Message(), "Spindle speed must be positive");
    ASSERT_EQ(exec().Cmd_Spindle(5, 0), 0);
    EXPECT_EQ(records.back().spindle.state, 0);
}

TEST_F(NonMotion, SurfaceSpeedIsPerMinuteInMillimetres)
{
    // This must come before the speed words: it makes them surface speeds and stores 3000 as the
    // spindle limit.
    ASSERT_EQ(exec().Cmd_SpindleMode(1, 3000), 0);
    EXPECT_EQ(modal().maxSpindleSpeed, 3000.0);
    ASSERT_EQ(exec().Cmd_SpindleSpeed(1, 200), 0);
    // 200 metres per minute times 1000 gives 200000 mm per minute.
    EXPECT_DOUBLE_EQ(modal().surfaceSpeed, 200000.0);
    modal().units = 1;
    ASSERT_EQ(exec().Cmd_SpindleSpeed(1, 200), 0);
    // With inches active the word is in feet per minute: 200 * 12 * 25.4 = 60960 mm.
    EXPECT_DOUBLE_EQ(modal().surfaceSpeed, 60960.0);
}

TEST_F(NonMotion, CoolantRecordsAreOnOnlyForOne)
{
    ASSERT_EQ(exec().Cmd_Mist(1, 1), 0);
    // Any test for "not zero" would switch flood on here. The record says off for 2, while the
    // modal state keeps the 2 as given.
    ASSERT_EQ(exec().Cmd_Flood(1, 2), 0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].type, MotionCmd::CoolantMist);
    EXPECT_EQ(records[0].coolant.on, 1);
    EXPECT_EQ(records[1].type, MotionCmd::CoolantFlood);
    EXPECT_EQ(records[1].coolant.on, 0);
    EXPECT_EQ(modal().flood, 2);
}

TEST_F(NonMotion, AllOutputsFromTheBitsOfTheValue)
{
    // Output 5 gets a PWM setting first, to prove that writing all outputs also clears PWM.
    modal().outputPwmFrequency[4] = 100;
    modal().outputPwmDuty[4] = 30;
    // Pin 0 addresses all outputs at once, with bit 0 for output 1. The value 5 is binary 101, so
    // outputs 1 and 3 go on and the rest off.
    ASSERT_EQ(exec().Cmd_Output(1, 0, 5), 0);
    EXPECT_EQ(modal().outputs, 5u);
    for (int i = 0; i < kOutputCount; ++i) {
        EXPECT_EQ(modal().outputPinOn[i], i == 0 || i == 2) << i;
        EXPECT_EQ(modal().outputPwmFrequency[i], 0.0);
        EXPECT_EQ(modal().outputPwmDuty[i], 0.0);
    }
    ASSERT_EQ(exec().Cmd_Output(1, 2, 1), 0);
    ASSERT_EQ(exec().Cmd_Output(1, 1, 0), 0);
    // Starting from 5, output 2 on gives 7, then output 1 off gives 6.
    EXPECT_EQ(modal().outputs, 6u);
    EXPECT_EQ(exec().Cmd_Output(1, 9, 1), 1);
    EXPECT_EQ(Message(), "Value P must be beween 1 and 8");
    // Only the three accepted calls left a record; the one for pin 9 sent nothing.
    EXPECT_EQ(records.size(), 3u);
}

TEST_F(NonMotion, OutputStateChangesOnlyAfterTheRecordWasTaken)
{
    // The fixture now refuses records. Changing the state first would leave the modal outputs
    // claiming something that was never sent.
    refuse = true;
    EXPECT_EQ(exec().Cmd_Output(1, 3, 1), 2);
    EXPECT_EQ(modal().outputs, 0u);
    EXPECT_FALSE(modal().outputPinOn[2]);
}

TEST_F(NonMotion, PwmDutyZeroIsOff)
{
    ASSERT_EQ(exec().Cmd_OutputPWM(1, 2, 1000, 25), 0);
    EXPECT_TRUE(modal().outputPinOn[1]);
    EXPECT_EQ(modal().outputPwmFrequency[1], 1000.0);
    // A duty of 0 clears the stored frequency too, although 1000 was given, and still sends a
    // record.
    ASSERT_EQ(exec().Cmd_OutputPWM(1, 2, 1000, 0), 0);
    EXPECT_FALSE(modal().outputPinOn[1]);
    EXPECT_EQ(modal().outputPwmFrequency[1], 0.0);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].outputPWM.pin, 2);
    EXPECT_EQ(records[0].outputPWM.value, 1000.0);
    EXPECT_EQ(records[0].outputPWM.value2, 25.0);
    // Pin 0 stands for all outputs in Cmd_Output, but is rejected for PWM.
    EXPECT_EQ(exec().Cmd_OutputPWM(1, 0, 1000, 1), 1);
}

TEST_F(NonMotion, SpiValueBytesAreBigEndianAndRightAligned)
{
    struct Case {
        int size;
        std::vector<uint8_t> bytes;
    };
    // The value 300 is 0x012C. Size -1 uses just the bytes the value needs, here two. Larger sizes
    // pad with zeros in front, size 1 keeps only the low byte 0x2C, and size 0 sends no bytes.
    const Case cases[] = {
        {-1, {0x01, 0x2C}},
        {3, {0x00, 0x01, 0x2C}},
        {6, {0x00, 0x00, 0x00, 0x00, 0x01, 0x2C}},
        {1, {0x2C}},
        {0, {}},
    };
    for (const Case& c : cases) {
        records.clear();
        ASSERT_EQ(exec().Cmd_OutputSPI(1, 2, 300, c.size), 0);
        ASSERT_EQ(records.size(), 1u);
        const MotionCmd::DataIOPayload& io = records[0].io;
        EXPECT_EQ(io.channel, 2);
        ASSERT_EQ(io.count, int(c.bytes.size())) << "size " << c.size;
        for (size_t i = 0; i < c.bytes.size(); ++i)
            EXPECT_EQ(io.bytes[i], c.bytes[i]) << "size " << c.size << " byte " << i;
    }
    EXPECT_EQ(exec().Cmd_OutputSPI(1, 3, 300, 1), 1);
    EXPECT_EQ(Message(), "Value H must be beween 1 and 2");
    // One byte over the limit of 480, to test the boundary.
    EXPECT_EQ(exec().Cmd_OutputSPI(1, 1, 300, 481), 1);
    EXPECT_EQ(Message(), "Maximum data size is 480");
}

TEST_F(NonMotion, SpiParameterBytes)
{
    runtime().numbered[10] = 1.6;
    runtime().numbered[11] = 258;
    // Two parameters from number 10 on, in a block of 4 bytes. Each parameter gives one byte: 1.6
    // rounds to 2, and 258 keeps its low byte, 258 - 256 = 2. The block is right aligned, so two
    // zeros come first: 0, 0, 2, 2.
    ASSERT_EQ(exec().Cmd_OutputSPIparam(1, 1, 10, 2, 4), 0);
    const MotionCmd::DataIOPayload& io = records.at(0).io;
    ASSERT_EQ(io.count, 4);
    EXPECT_EQ(io.bytes[0], 0);
    EXPECT_EQ(io.bytes[1], 0);
    EXPECT_EQ(io.bytes[2], 2);
    EXPECT_EQ(io.bytes[3], 2);
    EXPECT_EQ(exec().Cmd_OutputSPIparam(1, 1, 0, 2, 2), 1);
    EXPECT_EQ(Message(), "Parameter is out of range '0'");
    EXPECT_EQ(exec().Cmd_OutputSPIparam(1, 1, 4999, 2, 2), 1);
    EXPECT_EQ(Message(), "Parameter is out of range '4999'");
    // Adding the count to this largest int would overflow, so the range check must reject it
    // without relying on that sum.
    EXPECT_EQ(exec().Cmd_OutputSPIparam(1, 1, 2147483647, 2, 2), 1);
    // Three parameters need three bytes and do not fit into a block of two.
    EXPECT_EQ(exec().Cmd_OutputSPIparam(1, 1, 10, 3, 2), 1);
    EXPECT_EQ(Message(), "Maximum data size is 480");
}

TEST_F(NonMotion, InputRecordAsksForFourReplyValues)
{
    ASSERT_EQ(exec().Cmd_Input(1, 0, 100), 0);
    EXPECT_EQ(records.at(0).type, MotionCmd::Input);
    // Unlike 9, address 0 is accepted and passed on unchanged.
    EXPECT_EQ(records[0].io.address, 0);
    EXPECT_EQ(records[0].io.param, 100);
    EXPECT_EQ(records[0].io.reply, 4);
    EXPECT_EQ(exec().Cmd_Input(1, 9, 100), 1);
}

TEST_F(NonMotion, ToolCurrentCopiesTheEntry)
{
    ToolRecord& tool = *interp->setup.toolTable.Get(7);
    tool.number = 7;
    tool.D = 3.0;
    tool.offsets.Z = -12;
    // Diameter and offsets are copied from the table into the modal state, and the only record is
    // a marker carrying the line number.
    ASSERT_EQ(exec().Cmd_ToolCurrent(2, 7), 0);
    EXPECT_EQ(modal().currentTool, 7);
    EXPECT_EQ(modal().currentToolDiameter, 3.0);
    EXPECT_EQ(modal().currentToolOffsets.Z, -12.0);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].type, MotionCmd::Marker);
    EXPECT_EQ(records[0].line, 2);
    EXPECT_EQ(exec().Cmd_ToolCurrent(2, 301), 1);
    EXPECT_EQ(Message(), "Tool number is not valid");
}

TEST_F(NonMotion, WorkOffsetMakesTheCurrentPositionReadAsGiven)
{
    // The tool stands at machine X 100. Declaring this point to be X 0 needs an offset of 100 - 0
    // = 100.
    runtime().machinePosition.X = 100;
    runtime().syncPosition.X = 100;
    AxisVector words = Words();
    words.X = 0;
    ASSERT_EQ(exec().Cmd_WorkOffset(1, words, 0, 0), 0);
    EXPECT_DOUBLE_EQ(modal().workOffsets.X, 100.0);
    EXPECT_DOUBLE_EQ(runtime().workPosition.X, 0.0) << "work position follows the offset";
    EXPECT_EQ(records.back().type, MotionCmd::Synchronize);

    // G53 G92 X40: the offset moves by the way from machine 100 to 40.
    words.X = 40;
    ASSERT_EQ(exec().Cmd_WorkOffset(1, words, 0, 1), 0);
    // The way from 40 to 100 is 60, added to the existing offset: 100 + 60 = 160.
    EXPECT_DOUBLE_EQ(modal().workOffsets.X, 160.0);

    // With the third argument set to 1 the position plays no part: axes not given become zero, and
    // given ones are taken as the offset itself.
    ASSERT_EQ(exec().Cmd_WorkOffset(1, Words(), 1, 0), 0);
    EXPECT_TRUE(modal().workOffsets.IsZero());
    words.X = 2;
    modal().units = 1;
    ASSERT_EQ(exec().Cmd_WorkOffset(1, words, 1, 0), 0);
    // The word itself is the offset, converted from inches: 2 * 25.4 = 50.8.
    EXPECT_DOUBLE_EQ(modal().workOffsets.X, 50.8);
}

TEST_F(NonMotion, IncrementalMoveAfterAnOffsetChangeStartsFromTheTool)
{
    ASSERT_EQ(exec().Cmd_MoveLine(1, 10, XY(100, 0), Nan(), Nan(), 0, Nan(), Nan()), 0);
    AxisVector words = Words();
    words.X = 0;
    // The tool is at machine X 100 and now reads as work X 0. The work position must be refreshed
    // here: a step of 10 from a stale work X 100 would end at machine 210 instead of 110.
    ASSERT_EQ(exec().Cmd_WorkOffset(2, words, 0, 0), 0);
    modal().distanceMode = 1;
    AxisVector step = Words();
    step.X = 10;
    ASSERT_EQ(exec().Cmd_MoveLine(3, 10, step, Nan(), Nan(), 0, Nan(), Nan()), 0);
    EXPECT_DOUBLE_EQ(runtime().machinePosition.X, 110.0);
    EXPECT_DOUBLE_EQ(runtime().workPosition.X, 10.0);
}

TEST_F(NonMotion, SetCoordinateSystemReselectsOnlyTheActiveOne)
{
    AxisVector values = Words();
    values.X = 10;
    values.A = 5;
    // System 1 is the active one, so the write to the table must also reach the modal copy that
    // moves use.
    ASSERT_EQ(exec().Cmd_Set_CoordinateSystem(1, 1, values, 30), 0);
    EXPECT_EQ(modal().coordinateSystemOffsets.X, 10.0);
    EXPECT_EQ(modal().coordinateSystemRotation, 30.0);
    EXPECT_EQ(interp->setup.coordinateSystemsChanged, 1);

    ASSERT_EQ(exec().Cmd_Set_CoordinateSystem(1, 2, values, Nan()), 0);
    EXPECT_EQ(modal().coordinateSystem, 1);
    EXPECT_EQ(modal().coordinateSystemOffsets.X, 10.0);

    // Linear axes are now incremental while rotary axes stay absolute. Entry 2 already holds X 10
    // and A 5, so the same words give X 10 + 10 = 20 but leave A at 5.
    modal().distanceMode = 1;
    modal().rotaryDistanceMode = 0;
    ASSERT_EQ(exec().Cmd_Set_CoordinateSystem(1, 2, values, 4), 0);
    const CoordinateSystemEntry& entry = *interp->setup.coordinateSystems.Get(2);
    EXPECT_EQ(entry.number, 2);
    EXPECT_EQ(entry.offsets.X, 20.0) << "incremental adds";
    EXPECT_EQ(entry.offsets.A, 5.0) << "rotary absolute replaces";
    EXPECT_EQ(entry.rotation, 4.0);

    // Selecting the system is what brings the entry written above into the modal state.
    ASSERT_EQ(exec().Cmd_CoordinateSystem(1, 2), 0);
    EXPECT_EQ(modal().coordinateSystemOffsets.X, 20.0);
    EXPECT_EQ(exec().Cmd_CoordinateSystem(1, 301), 1);
    EXPECT_EQ(Message(), "Coordinate system number is not valid");
    EXPECT_EQ(exec().Cmd_Set_CoordinateSystem(1, 0, values, Nan()), 1);
}

TEST_F(NonMotion, SetToolTableUpdatesTheToolsInUse)
{
    // Tool 4 is both current and selected, so both modal copies have to follow the change to the
    // table.
    modal().currentTool = 4;
    modal().selectedTool = 4;
    modal().units = 1;
    AxisVector offsets = Words();
    offsets.Z = -1;
    offsets.A = 2;
    ASSERT_EQ(exec().Cmd_Set_ToolTable(1, 4, offsets, 0.25, 1.5, Nan()), 0);
    const ToolRecord& tool = *interp->setup.toolTable.Get(4);
    EXPECT_EQ(tool.number, 4);
    EXPECT_DOUBLE_EQ(tool.offsets.Z, -25.4);
    EXPECT_DOUBLE_EQ(tool.offsets.A, 2.0);
    EXPECT_DOUBLE_EQ(tool.D, 6.35);
    EXPECT_DOUBLE_EQ(tool.I, 1.5);
    EXPECT_DOUBLE_EQ(modal().currentToolOffsets.Z, -25.4);
    EXPECT_DOUBLE_EQ(modal().selectedToolDiameter, 6.35);
    EXPECT_EQ(interp->setup.toolTableChanged, 1);
    EXPECT_EQ(exec().Cmd_Set_ToolTable(1, -1, offsets, 1, Nan(), Nan()), 1);
}

TEST_F(NonMotion, ScaleFactorZeroIsRefused)
{
    const Vec3 centre = {0, 0, 0};
    EXPECT_EQ(exec().Cmd_AxisScale(1, centre, {2, 0, 1}), 1);
    EXPECT_EQ(Message(), "Scale factor of zero is not valid");
    // The zero in Y is found before anything is stored, so the valid factor 2 for X has not been
    // applied either.
    EXPECT_TRUE(modal().scaleFactors.IsOne());
    ASSERT_EQ(exec().Cmd_AxisScale(1, {1, 2, 3}, {2, 2, 1}), 0);
    EXPECT_EQ(modal().scaleFactors.x, 2.0);
    EXPECT_EQ(modal().scaleCentre.y, 2.0);
}

TEST_F(NonMotion, RotationAndAxisOffsetsAreStoredInMillimetres)
{
    modal().units = 1;
    ASSERT_EQ(exec().Cmd_AxisRotation(1, {1, 0, 0}, 30), 0);
    EXPECT_DOUBLE_EQ(modal().rotationCentre.x, 25.4);
    // Only the centre is a length and is converted; the angle stays in degrees. The same split
    // applies to the Y and B offsets below.
    EXPECT_EQ(modal().rotationAngle, 30.0);
    AxisVector offsets = Words();
    offsets.Y = 1;
    offsets.B = 1;
    ASSERT_EQ(exec().Cmd_AxisOffset(1, offsets), 0);
    EXPECT_DOUBLE_EQ(modal().axisOffsets.Y, 25.4);
    EXPECT_DOUBLE_EQ(modal().axisOffsets.B, 1.0);
    EXPECT_EQ(records.size(), 2u);
}

TEST_F(NonMotion, CutterCompensationSidesAndDiameters)
{
    // The sign chooses the side and the size gives the diameter: -6 becomes side 2 with 6, a
    // positive value side 1, and 0 switches compensation off.
    ASSERT_EQ(exec().Cmd_CutterCompensation(1, -6), 0);
    EXPECT_EQ(modal().cutterCompensation, 2);
    EXPECT_EQ(modal().cutterCompensationDiameter, 6.0);
    ASSERT_EQ(exec().Cmd_CutterCompensation(2, 0), 0);
    EXPECT_EQ(modal().cutterCompensation, 0);
    modal().units = 1;
    ASSERT_EQ(exec().Cmd_CutterCompensation(1, 0.5), 0);
    EXPECT_EQ(modal().cutterCompensation, 1);
    EXPECT_DOUBLE_EQ(modal().cutterCompensationDiameter, 12.7);
    EXPECT_TRUE(records.empty());
}

TEST_F(NonMotion, BlendModeTolerances)
{
    // Three different defaults show which one is used: a tolerance that is not given takes entry
    // 1, here 2.0.
    theSettings.motionBlendTolerance[0] = 0.5;
    theSettings.motionBlendTolerance[1] = 2.0;
    theSettings.motionBlendTolerance[2] = 1.0;
    modal().mergeTolerance = 0.3;
    ASSERT_EQ(exec().Cmd_BlendMode(1, 0, Nan(), Nan()), 0);
    EXPECT_EQ(modal().blendTolerance, 2.0);
    // A merge tolerance that is not given keeps its old value, while the explicit 0 in the next
    // call replaces it.
    EXPECT_EQ(modal().mergeTolerance, 0.3);
    ASSERT_EQ(exec().Cmd_BlendMode(1, 0, 0.1, 0), 0);
    EXPECT_EQ(modal().blendTolerance, 0.1);
    EXPECT_EQ(modal().mergeTolerance, 0.0);
    ASSERT_EQ(exec().Cmd_BlendMode(1, 1, 0, Nan()), 0);
    EXPECT_EQ(modal().pathMode, 1);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].motionMode.blend, 1);
    EXPECT_EQ(records[0].motionMode.tolerance, 2.0);
    // The record's flag runs opposite to the mode argument: mode 0 sends blend 1, mode 1 sends
    // blend 0.
    EXPECT_EQ(records[2].motionMode.blend, 0);
    EXPECT_EQ(records[2].motionMode.tolerance, 0.0);
}

TEST_F(NonMotion, SetMachinePositionMasksTheGivenAxes)
{
    modal().units = 1;
    AxisVector position = Words();
    position.Y = 1;
    position.C = 90;
    ASSERT_EQ(exec().Cmd_Set_MachinePosition(1, position), 0);
    const MotionCmd::SetPositionPayload& p = records.at(0).setPosition;
    // Bit 1 is Y and bit 5 is C, so the mask is 2 + 32 = 34. The position of X is 0 only as
    // filler, and its clear bit tells that it was not given.
    EXPECT_EQ(p.axisMask, (1 << 1) | (1 << 5));
    EXPECT_DOUBLE_EQ(p.position[1], 25.4);
    // C is rotary, so 90 is not scaled by the inch factor that turns Y 1 into 25.4.
    EXPECT_DOUBLE_EQ(p.position[5], 90.0);
    EXPECT_EQ(p.position[0], 0.0);
    EXPECT_EQ(runtime().machinePosition.Y, 0.0) << "the interpreter's own position is left";
}

TEST_F(NonMotion, PauseAndDwellRecords)
{
    ASSERT_EQ(exec().Cmd_Pause(4, 1), 0);
    ASSERT_EQ(exec().Cmd_Dwell(5, 1.5, 0), 0);
    ASSERT_EQ(exec().Cmd_StopAndSync(6), 0);
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].type, MotionCmd::Pause);
    // The second argument of the pause arrives as its optional flag.
    EXPECT_EQ(records[0].pause.optional, 1);
    EXPECT_EQ(records[1].type, MotionCmd::Delay);
    EXPECT_EQ(records[1].delay.seconds, 1.5);
    EXPECT_EQ(records[1].line, 5);
    EXPECT_EQ(records[2].type, MotionCmd::Synchronize);
}
