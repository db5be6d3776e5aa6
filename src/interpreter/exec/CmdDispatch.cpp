// The command dispatcher and the handlers it holds inline: modal switches,
// tool selection, the data I/O commands built from words, the tool offset,
// the transformation matrix, the end of a NURBS block and the cycle words.
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "settings/SettingsData.h"

#include <cmath>
#include <cstring>
#include <utility>

namespace Interpreter {

using Cmd::kMmPerInch;
using Cmd::NewRecord;
using Cmd::PassError;

namespace {

constexpr const char* kExecCmdName = "Interpreter::LineExecCls::ExecCmd";
// The %s takes the letter of the offending word and the two %d the limits, so a call passes for
// example "P", 1, 8.
constexpr const char* kRangeMessage = "Value %s must be beween %d and %d";
constexpr const char* kToolMessage = "Tool number is not valid";
// The limit is spelled out in the text while the checks compare with MotionCmd::kMaxDataBytes, so
// a change of that constant must be repeated here.
constexpr const char* kDataSizeMessage = "Maximum data size is 480";

// The rounded value cut to its low byte (two's complement); 0 for a value
// that is not a number or too large to round into 64 bits.
uint8_t LowByteOfRounded(double value)
{
    // std::round takes halves away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    const double rounded = std::round(value);
    // Written as a negated "less than" so that NaN, which fails every comparison, also lands here.
    // The bound lies just under 2^63 (about 9.223e18), because converting a larger double to
    // int64_t is undefined.
    if (!(std::fabs(rounded) < 9.2e18))
        return 0;
    // Going through int64_t and then uint64_t gives negative values their two's complement bits.
    // 300 (0x12C) gives 44, -1 gives 255 and -3 gives 253.
    return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(rounded)) & 0xFFu);
}

// Bytes an unsigned value needs: 1 below 256, 2 below 65536, 3 below 2^24, else 4.
int ByteSizeOf(int value)
{
    // The unsigned view makes a negative value huge, so it takes all four bytes: -1 is 0xFFFFFFFF
    // and returns 4, while 255 returns 1, 256 returns 2 and 65536 returns 3.
    const uint32_t u = static_cast<uint32_t>(value);
    if (u < 0x100u)
        return 1;
    if (u < 0x10000u)
        return 2;
    if (u < 0x1000000u)
        return 3;
    return 4;
}

// The data bytes of numbered parameters #first .. #first + count - 1, at
// most 480; a parameter number above 5000 gives 0.
int FillParamBytes(const double* numbered, int first, int count, uint8_t* bytes)
{
    // Compared as unsigned, so a single test caps the count. A negative count wraps to a huge
    // number and is cut to kMaxDataBytes like one that is too large; a count of 0 gives no bytes.
    const uint32_t wanted = static_cast<uint32_t>(count);
    const int size = wanted > static_cast<uint32_t>(MotionCmd::kMaxDataBytes) ? MotionCmd::kMaxDataBytes
                                                                               : static_cast<int>(wanted);
    for (int i = 0; i < size; ++i) {
        // The sum is formed in unsigned arithmetic, where wrapping is defined, and a negative
        // number turns into a huge one. The one comparison below therefore guards both ends of the
        // array.
        const uint32_t number = static_cast<uint32_t>(first) + static_cast<uint32_t>(i);
        // Number kMaxNumberedParam itself is still read, so the array needs that many entries plus
        // one. With first 4999 and count 3 the bytes come from #4999 and #5000, and the third is
        // 0.
        bytes[i] = number > static_cast<uint32_t>(kMaxNumberedParam) ? 0 : LowByteOfRounded(numbered[number]);
    }
    return size;
}

// Puts the value at the start of the byte buffer and sets how many of its bytes count. The caller
// chooses the size, normally with ByteSizeOf.
void StoreIntValue(MotionCmd::DataIOPayload& io, int value, int size)
{
    // All four bytes are copied whatever the size; count alone says how many belong to the data.
    // On a little-endian machine the low byte comes first, so 300 is stored as 2C 01 00 00 with a
    // count of 2.
    std::memcpy(io.bytes, &value, sizeof value);
    io.count = size;
}

} // namespace

// ---------------------------------------------------------------------------
// Dispatch

int LineExecCls::ExecCmd(const CmdData& cmd)
{
    // Counted before the type is looked at, so kCmdNone, failing commands and unknown types are
    // included.
    ++interp->parsedLine.commandCount;
    // Relies on the enum order: everything from kCmdHomeSet (60) to kCmdMoveProbe (72), with G80
    // in between, ends a running cycle and drops its remembered words. kCmdCycle (73) must stay
    // outside this range, or a following cycle line could no longer reuse the words of the one
    // before. A new command type placed inside the range would clear the cycle as well.
    if (cmd.type >= kCmdHomeSet && cmd.type <= kCmdMoveProbe)
        interp->runtime.cycle.Reset();

    const int line = cmd.line;
    // The arguments are a union, so each case may read only the member that the enum lists for its
    // type.
    const CmdData::Args& a = cmd.args;
    int result = 0;
    switch (cmd.type) {
    case kCmdNone: return 0;
    case kCmdDummy: result = Cmd_Dummy(line); break;
    case kCmdProgramBegin: result = Cmd_Program_Begin(); break;
    case kCmdProgramEnd: result = Cmd_Program_End(a.intValue); break;
    case kCmdStopAndSync: result = Cmd_StopAndSync(line); break;
    case kCmdPause: result = Cmd_Pause(line, a.pause.optional); break;
    // These types carry only intValue and differ in the modal field they set, so the whole command
    // goes to SetModalSwitch, which switches on the type again. A type added to this group needs a
    // case there too, because the default there accepts it silently.
    case kCmdUnits:
    case kCmdPlane:
    case kCmdDistanceMode:
    case kCmdArcDistanceMode:
    case kCmdRotaryDistanceMode:
    case kCmdPolarMode:
    case kCmdCycleReturnMode:
    case kCmdFeedMode:
    case kCmdFeedOverrideEnable:
    case kCmdSpindleOverrideEnable:
    case kCmdPauseEnable:
    case kCmdTHCEnable:
    case kCmdTransformationEnable:
    case kCmdWarpEnable:
    case kCmdCustomScriptsEnable:
    case kCmdLatheDiameterMode:
    case kCmdCycleCancel: result = SetModalSwitch(cmd); break;
    case kCmdFeedSpeed: result = Cmd_FeedSpeed(a.doubleValue); break;
    case kCmdSpindleMode: result = Cmd_SpindleMode(a.spindleMode.mode, a.spindleMode.D); break;
    case kCmdSpindleSpeed: result = Cmd_SpindleSpeed(line, a.doubleValue); break;
    case kCmdToolSelect: result = Cmd_ToolSelect(line, a.intValue); break;
    case kCmdToolCurrent: result = Cmd_ToolCurrent(line, a.intValue); break;
    case kCmdToolChange: result = Cmd_ToolChange(line); break;
    case kCmdToolSet: result = Cmd_ToolSet(line, a.intValue); break;
    case kCmdSpindle: result = Cmd_Spindle(line, a.intValue); break;
    case kCmdMist: result = Cmd_Mist(line, a.intValue); break;
    case kCmdFlood: result = Cmd_Flood(line, a.intValue); break;
    case kCmdInputWait: result = Cmd_InputWait(line, a.intValue); break;
    case kCmdOutput: result = Cmd_Output(line, a.output.output, a.output.value); break;
    case kCmdOutputPWM:
        result = Cmd_OutputPWM(line, a.outputPWM.output, a.outputPWM.frequency, a.outputPWM.duty);
        break;
    case kCmdOutputRCServo: result = Cmd_OutputRCServo(line, a.rcServo.output, a.rcServo.position); break;
    case kCmdOutputSPI:
        result = Cmd_OutputSPI(line, a.outputSPI.channel, a.outputSPI.value, a.outputSPI.size);
        break;
    case kCmdOutputSPIpin:
        result = Cmd_OutputSPIpin(line, a.outputSPIpin.channel, a.outputSPIpin.pin, a.outputSPIpin.state,
                                  a.outputSPIpin.size);
        break;
    case kCmdOutputSPIparam:
        result = Cmd_OutputSPIparam(line, a.outputSPIparam.channel, a.outputSPIparam.first,
                                    a.outputSPIparam.count, a.outputSPIparam.size);
        break;
    case kCmdOutputTX: result = Cmd_OutputTX(line, a.intValue); break;
    case kCmdOutputTXparam: result = Cmd_OutputTXparam(line, a.outputTXparam.first, a.outputTXparam.count); break;
    case kCmdOutputI2C: result = Cmd_OutputI2C(line, a.outputI2C.address, a.outputI2C.value); break;
    case kCmdOutputI2Cparam:
        result = Cmd_OutputI2Cparam(line, a.outputI2Cparam.address, a.outputI2Cparam.first,
                                    a.outputI2Cparam.count, a.outputI2Cparam.replyParam,
                                    a.outputI2Cparam.replyCount);
        break;
    case kCmdInput: result = Cmd_Input(line, a.input.input, a.input.target); break;
    case kCmdInputSPI:
        result = Cmd_InputSPI(line, a.inputSPI.channel, a.inputSPI.target, a.inputSPI.count);
        break;
    case kCmdInputSPIpin:
        result = Cmd_InputSPIpin(line, a.inputSPIpin.channel, a.inputSPIpin.pin, a.inputSPIpin.target);
        break;
    // Shares the input member with kCmdInput, but here the number is an auxiliary input from 1 to
    // 4 and is checked by the handler.
    case kCmdInputAux: result = Cmd_InputAux(line, a.input.input, a.input.target); break;
    case kCmdSetMachinePosition: result = Cmd_Set_MachinePosition(line, a.axes.axes); break;
    case kCmdSetToolTable:
        result = Cmd_Set_ToolTable(line, a.setToolTable.tool, a.setToolTable.offsets, a.setToolTable.diameter,
                                   a.setToolTable.I, a.setToolTable.J);
        break;
    case kCmdSetCoordinateSystem:
        result = Cmd_Set_CoordinateSystem(line, a.setCoordinateSystem.system, a.setCoordinateSystem.offsets,
                                          a.setCoordinateSystem.rotation);
        break;
    // No line number is passed, since the handler only replaces the matrix and builds no motion
    // record.
    case kCmdSetTransformation: result = Cmd_Set_Transformation(a.transformation); break;
    case kCmdCoordinateSystem: result = Cmd_CoordinateSystem(line, a.intValue); break;
    case kCmdWorkOffset:
        result = Cmd_WorkOffset(line, a.workOffset.axes, a.workOffset.cancelForm, a.workOffset.machineCoordinates);
        break;
    case kCmdToolOffset: result = Cmd_ToolOffset(line, a.axes.axes); break;
    case kCmdAxisOffset: result = Cmd_AxisOffset(line, a.axes.axes); break;
    case kCmdAxisScale: result = Cmd_AxisScale(line, a.axisScale.centre, a.axisScale.factors); break;
    case kCmdAxisRotation: result = Cmd_AxisRotation(line, a.axisRotation.centre, a.axisRotation.angle); break;
    case kCmdCutterCompensation:
        result = Cmd_CutterCompensation(a.cutterCompensation.side, a.cutterCompensation.diameter);
        break;
    case kCmdBlendMode: result = Cmd_BlendMode(line, a.blendMode.mode, a.blendMode.P, a.blendMode.Q); break;
    case kCmdDwell: result = Cmd_Dwell(line, a.dwell.seconds, a.dwell.flag); break;
    case kCmdHomeSet: result = Cmd_Home_Set(a.home.home, a.home.axes); break;
    case kCmdHomeGoTo: result = Cmd_Home_GoTo(line, a.home.home, a.home.axes, a.home.machineCoordinates); break;
    // Rapid and straight moves share the move arguments. Speed and F are not handed on here; only
    // kCmdMoveLine uses them.
    case kCmdMoveRapid:
        result = Cmd_MoveRapid(line, a.move.code, a.move.axes, a.move.polarDistance, a.move.polarAngle,
                               a.move.machineCoordinates);
        break;
    case kCmdMoveLine:
        result = Cmd_MoveLine(line, a.move.code, a.move.axes, a.move.polarDistance, a.move.polarAngle,
                              a.move.machineCoordinates, a.move.speed, a.move.F);
        break;
    case kCmdMoveArc:
        result = Cmd_MoveArc(line, a.arc.code, a.arc.clockwise, a.arc.axes, a.arc.polarDistance, a.arc.polarAngle,
                             a.arc.ijk, a.arc.R, a.arc.turns, a.arc.machineCoordinates, a.arc.F);
        break;
    case kCmdMoveCubicSpline:
        result = Cmd_MoveCubicSpline(line, a.cubicSpline.axes, a.cubicSpline.ijk, a.cubicSpline.pqr,
                                     a.cubicSpline.machineCoordinates);
        break;
    case kCmdMoveQuadraticSpline:
        result = Cmd_MoveQuadraticSpline(line, a.quadraticSpline.axes, a.quadraticSpline.ijk,
                                         a.quadraticSpline.machineCoordinates);
        break;
    // Passes no line number. The line for the finished curve comes from the closing
    // kCmdMoveNURBSSpline.
    case kCmdMoveNURBSSplineAdd:
        result = Cmd_MoveNURBSSplineAdd(a.nurbsAdd.axes, a.nurbsAdd.P, a.nurbsAdd.L, a.nurbsAdd.machineCoordinates);
        break;
    case kCmdMoveNURBSSpline: result = Cmd_MoveNURBSSpline(line, a.nurbsEnd.machineCoordinates); break;
    case kCmdMoveCircle:
        result = Cmd_MoveCircle(line, a.circle.clockwise, a.circle.I, a.circle.J, a.circle.P, a.circle.Q,
                                a.circle.arcLead, a.circle.machineCoordinates);
        break;
    case kCmdMoveSynch:
        result = Cmd_MoveSynch(line, a.synch.code, a.synch.axes, a.synch.pitch, a.synch.rigidTapping,
                               a.synch.machineCoordinates);
        break;
    case kCmdMoveProbe:
        result = Cmd_MoveProbe(line, a.probe.code, a.probe.axes, a.probe.kind, a.probe.value,
                               a.probe.machineCoordinates, a.probe.F);
        break;
    case kCmdCycle: result = Cmd_Cycle(line, a.cycle); break;
    // A type outside the enum ends here as an error that starts in the dispatcher, hence the
    // message text. Failures of the handlers take the path below the switch.
    default: return interp->error.LogError(1, kExecCmdName, true, "Unexpected");
    }
    // Passes the handler's code on under the dispatcher's name, without a text of its own, as the
    // message belongs to the place where the error arose.
    if (result != 0)
        return interp->error.LogError(result, kExecCmdName, false, nullptr);
    return 0;
}

// Writes one modal field and builds no motion record, so the new state matters only to commands
// executed after it. The value is stored as given; code that depends on its range checks it where
// it is used, as Cmd_MoveNURBSSpline does with the plane.
int LineExecCls::SetModalSwitch(const CmdData& cmd)
{
    ModalState& modal = interp->runtime.modal;
    const int32_t value = cmd.args.intValue;
    switch (cmd.type) {
    case kCmdUnits: modal.units = value; break;
    case kCmdPlane: modal.plane = value; break;
    // Sets the rotary axes' mode along with the linear one. To give the rotary axes a different
    // mode, kCmdRotaryDistanceMode has to come after this command, otherwise it is overwritten
    // here.
    case kCmdDistanceMode:
        modal.distanceMode = value;
        modal.rotaryDistanceMode = value;
        break;
    case kCmdArcDistanceMode: modal.arcDistanceMode = value; break;
    case kCmdRotaryDistanceMode: modal.rotaryDistanceMode = value; break;
    case kCmdPolarMode: modal.polarMode = value; break;
    case kCmdCycleReturnMode: modal.cycleReturnMode = value; break;
    case kCmdFeedMode: modal.feedMode = value; break;
    case kCmdFeedOverrideEnable: modal.feedOverrideEnabled = value; break;
    case kCmdSpindleOverrideEnable: modal.spindleOverrideEnabled = value; break;
    case kCmdPauseEnable: modal.pauseEnabled = value; break;
    case kCmdTHCEnable: modal.thcEnabled = value; break;
    case kCmdTransformationEnable: modal.transformationEnabled = value; break;
    case kCmdWarpEnable: modal.warpEnabled = value; break;
    case kCmdCustomScriptsEnable: modal.customScriptsEnabled = value; break;
    case kCmdLatheDiameterMode: modal.latheDiameterMode = value; break;
    case kCmdCycleCancel:
        // A negative code leaves the motion mode as it is. The remembered cycle words are gone in
        // either case, because ExecCmd reset them before calling this.
        if (value >= 0)
            modal.motionMode = value;
        break;
    default: break;
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Tools

int LineExecCls::Cmd_ToolSelect(int line, int tool)
{
    const ToolRecord* const entry = interp->setup.toolTable.Get(tool);
    // Checked before anything is written, so an unknown tool leaves the earlier selection intact.
    if (entry == nullptr)
        return interp->error.LogError(1, "Interpreter::LineExecCls::Cmd_ToolSelect", true, kToolMessage);
    ModalState& modal = interp->runtime.modal;
    // Number, diameter and offsets change together, as copies of the table entry. The current tool
    // stays untouched until a tool change makes the selected one current.
    modal.selectedTool = tool;
    modal.selectedToolDiameter = entry->D;
    modal.selectedToolOffsets = entry->offsets;
    // Selecting a tool has no action of its own, so a marker record is issued to carry the line.
    const int result = Cmd_Dummy(line);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_ToolSelect");
}

// Makes the tool selected earlier the current one. The selection is read at this moment, so with T
// and M6 on one line the select command has to be executed first.
int LineExecCls::Cmd_ToolChange(int line)
{
    const int result = Cmd_ToolCurrent(line, interp->runtime.modal.selectedTool);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_ToolChange");
}

// Declares a tool as being in place: it becomes both selected and current without going through
// Cmd_ToolCurrent. Setting both keeps a later tool change from going back to an older selection.
int LineExecCls::Cmd_ToolSet(int line, int tool)
{
    const ToolRecord* const entry = interp->setup.toolTable.Get(tool);
    if (entry == nullptr)
        return interp->error.LogError(1, "Interpreter::LineExecCls::Cmd_ToolSet", true, kToolMessage);
    ModalState& modal = interp->runtime.modal;
    modal.selectedTool = tool;
    modal.currentTool = tool;
    modal.selectedToolDiameter = entry->D;
    modal.currentToolDiameter = entry->D;
    modal.selectedToolOffsets = entry->offsets;
    modal.currentToolOffsets = entry->offsets;
    const int result = Cmd_Dummy(line);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_ToolSet");
}

int LineExecCls::Cmd_ToolOffset(int line, const AxisVector& offsets)
{
    // Works on a copy because the caller's offsets are constant and may be in inches.
    AxisVector converted = offsets;
    if (interp->runtime.modal.units == 1) {
        // Only linear axes are listed, as the inch factor has no meaning for an angle. With inches
        // active, a Z offset of 0.5 becomes 12.7 mm.
        for (double* v : {&converted.X, &converted.Y, &converted.Z, &converted.U, &converted.V, &converted.W})
            *v *= kMmPerInch;
    }
    // The offsets are in place before Cmd_StopAndSync runs, so anything it reads from the modal
    // state already includes them.
    interp->runtime.modal.toolOffsets.SetFrom(converted);
    const int result = Cmd_StopAndSync(line);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_ToolOffset");
}

// ---------------------------------------------------------------------------
// Inputs and outputs

int LineExecCls::Cmd_InputWait(int line, int input)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_InputWait";
    // Tested before the record is built, so a wrong input number sends nothing to motion
    // processing.
    if (input < 1 || input > 8)
        return interp->error.LogError(1, name, true, kRangeMessage, "P", 1, 8);
    MotionCmd::Data record = NewRecord(MotionCmd::WaitInput, line);
    record.io.address = input;
    const int result = MotionCmd_Process(record);
    if (result != 0)
        return interp->error.LogError(result, name, false, nullptr);
    return 0;
}

// Turns a position of 0 to 100 into a PWM duty and leaves the output itself to Cmd_OutputPWM.
int LineExecCls::Cmd_OutputRCServo(int line, int output, double position)
{
    const double lo = theSettings.ioOutputRCServoLo;
    const double hi = theSettings.ioOutputRCServoHi;
    // Linear between the two pulse widths, as a percentage of the 20000 microsecond period that
    // belongs to 50 Hz. With lo 1000 and hi 2000, position 0 gives 5, position 100 gives 10, and
    // position 50 gives (50 * -1000 + 200000) / 20000 = 7.5, a pulse of 1.5 ms. The frequency in
    // the call below and the divisor must change together.
    const double duty = ((100.0 - position) * (lo - hi) + 100.0 * hi) / 20000.0;
    const int result = Cmd_OutputPWM(line, output, 50.0, duty);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_OutputRCServo");
}

int LineExecCls::Cmd_OutputSPIpin(int line, int channel, int pin, uint8_t state, int size)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_OutputSPIpin";
    if (channel < 1 || channel > 2)
        return interp->error.LogError(1, name, true, kRangeMessage, "H", 1, 2);
    // An oversized length is refused here, whereas FillParamBytes quietly cuts its count to the
    // same limit.
    if (size > MotionCmd::kMaxDataBytes)
        return interp->error.LogError(1, name, true, kDataSizeMessage);
    MotionCmd::Data record = NewRecord(MotionCmd::ExtOut, line);
    record.io.channel = channel;
    record.io.address = pin;
    // A size of 0 or less is raised to 1, so the state byte is counted in any case.
    record.io.count = size > 1 ? size : 1;
    record.io.bytes[0] = state != 0 ? 1 : 0;
    const int result = MotionCmd_Process(record);
    if (result != 0)
        return interp->error.LogError(result, name, false, nullptr);
    return 0;
}

int LineExecCls::Cmd_OutputTX(int line, int value)
{
    MotionCmd::Data record = NewRecord(MotionCmd::TXOut, line);
    // The length follows from the value: 65 goes out as one byte, 1000 as two and a negative
    // number as four.
    StoreIntValue(record.io, value, ByteSizeOf(value));
    const int result = MotionCmd_Process(record);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_OutputTX");
}

int LineExecCls::Cmd_OutputTXparam(int line, int first, int count)
{
    MotionCmd::Data record = NewRecord(MotionCmd::TXOut, line);
    // Each parameter supplies one byte, its rounded value cut to eight bits, so larger numbers
    // have to be split over several parameters by the program.
    record.io.count = FillParamBytes(interp->runtime.numbered, first, count, record.io.bytes);
    const int result = MotionCmd_Process(record);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_OutputTXparam");
}

int LineExecCls::Cmd_OutputI2C(int line, int address, int value)
{
    MotionCmd::Data record = NewRecord(MotionCmd::I2C, line);
    // The device address travels in its own field and is not part of the counted data bytes.
    record.io.address = address;
    StoreIntValue(record.io, value, ByteSizeOf(value));
    const int result = MotionCmd_Process(record);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_OutputI2C");
}

int LineExecCls::Cmd_OutputI2Cparam(int line, int address, int first, int count, int replyParam, int replyCount)
{
    MotionCmd::Data record = NewRecord(MotionCmd::I2C, line);
    record.io.address = address;
    record.io.count = FillParamBytes(interp->runtime.numbered, first, count, record.io.bytes);
    // One record covers both directions: count and bytes describe what is sent, param and reply
    // where the answer goes and how long it is.
    record.io.param = replyParam;
    record.io.reply = replyCount;
    const int result = MotionCmd_Process(record);
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_OutputI2Cparam");
}

int LineExecCls::Cmd_InputSPI(int line, int channel, int target, int count)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_InputSPI";
    if (channel < 1 || channel > 2)
        return interp->error.LogError(1, name, true, kRangeMessage, "H", 1, 2);
    MotionCmd::Data record = NewRecord(MotionCmd::ExtIn, line);
    record.io.channel = channel;
    // The answer is not available when this returns its result code; the record only names the
    // numbered parameter that receives it and the amount expected.
    record.io.param = target;
    record.io.reply = count;
    const int result = MotionCmd_Process(record);
    if (result != 0)
        return interp->error.LogError(result, name, false, nullptr);
    return 0;
}

int LineExecCls::Cmd_InputSPIpin(int line, int channel, int pin, int target)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_InputSPIpin";
    if (channel < 1 || channel > 2)
        return interp->error.LogError(1, name, true, kRangeMessage, "H", 1, 2);
    MotionCmd::Data record = NewRecord(MotionCmd::ExtIn, line);
    record.io.channel = channel;
    record.io.address = pin;
    record.io.param = target;
    // A pin read expects a single value, so the count is fixed here and the command has no
    // argument for it.
    record.io.reply = 1;
    const int result = MotionCmd_Process(record);
    if (result != 0)
        return interp->error.LogError(result, name, false, nullptr);
    return 0;
}

int LineExecCls::Cmd_InputAux(int line, int input, int target)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_InputAux";
    if (input < 1 || input > 4)
        return interp->error.LogError(1, name, true, kRangeMessage, "P", 1, 4);
    MotionCmd::Data record = NewRecord(MotionCmd::Aux, line);
    record.io.address = input;
    record.io.param = target;
    // Fixed as well: the program chooses the input and the target parameter, not the length of the
    // reply.
    record.io.reply = 2;
    const int result = MotionCmd_Process(record);
    if (result != 0)
        return interp->error.LogError(result, name, false, nullptr);
    return 0;
}

// ---------------------------------------------------------------------------
// Transformation, splines and cycles

int LineExecCls::Cmd_Set_Transformation(const CmdTransformationArgs& matrix)
{
    double v[6];
    // Stays true only if all six coefficients were given, as a missing word arrives as NaN. A zero
    // counts as given, so a caller that builds this command without setting the values asks for an
    // all-zero matrix, not for the identity.
    bool complete = true;
    for (int i = 0; i < 6; ++i) {
        v[i] = matrix.values[i];
        complete = complete && !std::isnan(v[i]);
    }
    // One missing word discards the others too, so the matrix is never a mixture of given and
    // default values. G10 L3 without coefficients thereby switches back to the identity.
    if (!complete) {
        // In the order D E F I J K this is x' = x and y' = y. By comparison, 1 0 10 0 1 5 moves
        // the point (2, 3) to (12, 8).
        const double identity[6] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0};
        std::memcpy(v, identity, sizeof v);
    }
    if (!interp->transformation.SetMatrix(v[0], v[1], v[2], v[3], v[4], v[5]))
        return interp->error.LogError(1, "Interpreter::LineExecCls::Cmd_Set_Transformation", true,
                                      "Transformation is not valid");
    return 0;
}

int LineExecCls::Cmd_MoveNURBSSpline(int line, uint8_t machineCoordinates)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_MoveNURBSSpline";
    // Motion codes are stored as the G number times 10, so 5.2 becomes 52.
    constexpr int kNurbsPointCode = 52; // G5.2
    RuntimeState& runtime = interp->runtime;
    // The mode must still be that of the control points. Any other motion code set in between
    // makes the closing command an error.
    if (runtime.modal.motionMode != kNurbsPointCode)
        return interp->error.LogError(1, name, true, "Cannot use G5.3 without G5.2 first");
    const int plane = runtime.modal.plane;
    if (plane < 0 || plane > 2)
        return interp->error.LogError(1, name, true, "Unexpected");
    SplinePoints& points = runtime.splinePoints;
    // A curve of order k needs at least k control points: three points of order 3 pass, two are
    // refused.
    if (points.count < points.order)
        return interp->error.LogError(1, name, true,
                                      "Spline move number of control points must be at least equal to the order");
    // The plane is handed over negated, as 0, -1 or -2 for XY, YZ and ZX, which is why its range
    // is checked above.
    const int result = EmitNURBSSpline(line, -plane, machineCoordinates);
    if (result != 0)
        return interp->error.LogError(result, name, false, nullptr);
    // Cleared only after the curve was emitted, so the next block starts with an empty list. The
    // error returns above leave the collected points in place.
    points.Clear();
    return 0;
}

int LineExecCls::Cmd_Cycle(int line, const CmdCycleArgs& words)
{
    CycleState& cycle = interp->runtime.cycle;
    // These codes begin with empty words when they replace a different code. Going from 810 to 830
    // is not among them, so depth and retract level carry over from one drilling cycle to the
    // next.
    const bool resetsCycle = words.code == 760 || words.code == 121 || words.code == 131;
    if (words.code != cycle.code && resetsCycle)
        cycle.Reset();
    // Stored after the possible reset, so that the reset cannot wipe the new code, and before the
    // choice of handler, which reads it from the cycle state.
    cycle.code = words.code;

    // Pairs each word of the line with the place where it is remembered. A word added to the cycle
    // needs an entry here, or it would never reach the handlers.
    const std::pair<double, double*> values[] = {
        {words.X, &cycle.X}, {words.Y, &cycle.Y}, {words.Z, &cycle.Z}, {words.R, &cycle.R},
        {words.Q, &cycle.Q}, {words.P, &cycle.P}, {words.L, &cycle.L}, {words.D, &cycle.D},
        {words.E, &cycle.E}, {words.H, &cycle.H}, {words.I, &cycle.I}, {words.J, &cycle.J},
        {words.K, &cycle.K},
    };
    for (const auto& [given, stored] : values) {
        // NaN means the word was absent, and the earlier value stays. After X10 Z-5 R2, a line
        // with only X20 runs with X 20, Z -5 and R 2. An explicit 0 is a real value and replaces
        // the old one.
        if (!std::isnan(given))
            *stored = given;
    }

    int result = 0;
    // The handlers receive the merged state, not the words of this line. The machine coordinate
    // flag is taken from the line itself and is not remembered.
    if (cycle.code == 121 || cycle.code == 131)
        result = Cmd_CycleSpiralPocket(line, cycle, words.machineCoordinates);
    else if (IsDrillingCycle(cycle.code))
        result = Cmd_CycleDrilling(line, cycle, words.machineCoordinates);
    else
        return interp->error.LogError(1, "Interpreter::LineExecCls::Cmd_Cycle", true,
                                      "Not implemented in this version");
    return PassError(*interp, result, "Interpreter::LineExecCls::Cmd_Cycle");
}

} // namespace Interpreter
