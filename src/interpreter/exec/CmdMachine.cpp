// Handlers for what the machine does besides moving: feed and spindle values,
// spindle and coolant, the current tool, digital, PWM and SPI outputs, inputs,
// cutter compensation values, the blend mode and writes of the machine
// position.
#include "interpreter/exec/CmdCommon.h"
#include "interpreter/Interp.h"
#include "interpreter/exec/LineExec.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Interpreter {

using namespace Cmd;

namespace {

constexpr const char* kRangeMessage = "Value %s must be beween %d and %d";
constexpr const char* kDataSizeMessage = "Maximum data size is 480";
constexpr const char* kSpindleName = "Interpreter::LineExecCls::Cmd_Spindle";

// Pins count from 1. Zero is refused here, so Cmd_Output and Cmd_Input, which take 0 as well, test
// for it before they call this, while Cmd_OutputPWM accepts single pins only.
bool ValidPin(int output)
{
    return output >= 1 && output <= kOutputCount;
}

bool ValidChannel(int channel)
{
    return channel == 1 || channel == 2;
}

// The output's PWM is off after a plain digital write.
void ClearPwm(ModalState& modal, int index)
{
    modal.outputPwmFrequency[index] = 0.0;
    modal.outputPwmDuty[index] = 0.0;
}

// Bytes an automatic SPI write needs for the value taken as unsigned.
int AutomaticSpiSize(int value)
{
    // The cast makes negative values large: -1 becomes 0xFFFFFFFF and takes 4 bytes. 255 fits 1
    // byte, 256 to 65535 take 2, and 65536 goes straight to 4, so a size of 3 is never chosen.
    const uint32_t u = static_cast<uint32_t>(value);
    if (u < 0x100u)
        return 1;
    if (u < 0x10000u)
        return 2;
    return 4;
}

// The value in big-endian order, right-aligned in size bytes; beyond four
// bytes the leading ones stay zero.
void StoreBigEndian(uint8_t* bytes, int size, int value)
{
    const uint32_t u = static_cast<uint32_t>(value);
    // Capped at 4 because shifting a 32-bit value by 32 or more is undefined. With size 2, 0x1234
    // gives bytes[0] = 0x12 and bytes[1] = 0x34; with size 1 only 0x34 is kept. With size 6 just
    // bytes[2] to bytes[5] are written, so the array has to be zeroed beforehand.
    const int valueBytes = std::min(size, 4);
    for (int i = 0; i < valueBytes; ++i)
        bytes[size - 1 - i] = static_cast<uint8_t>((u >> (8 * i)) & 0xFFu);
}

// The rounded value cut to its low byte; 0 for a value that does not round
// into 64 bits.
uint8_t LowByteOfRounded(double value)
{
    const double rounded = std::round(value);
    // The negated comparison also catches NaN. The limit lies just under 2^63, beyond which the
    // conversion to int64_t would be undefined.
    if (!(std::fabs(rounded) < 9.2e18))
        return 0;
    // Going through a signed and then an unsigned 64-bit integer keeps the two's complement low
    // byte of negative values: -1.0 gives 255, 300.0 gives 44, and 2.5 rounds away from zero to 3.
    return static_cast<uint8_t>(static_cast<uint64_t>(static_cast<int64_t>(rounded)) & 0xFFu);
}

} // namespace

// ---------------------------------------------------------------------------
// Feed and spindle

int LineExecCls::Cmd_FeedSpeed(double F)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_FeedSpeed";
    // Not a number or infinite is refused with the non-positive values: a
    // feed like that would reach the planner as a NaN speed.
    if (!(F > 0.0) || !std::isfinite(F))
        return interp->error.LogError(1, name, true, "Feed rate must be positive");
    ModalState& modal = interp->runtime.modal;
    // Each feed mode has its own modal value, so setting one leaves the other two as they were.
    // Modes 0 and 2 hold lengths and are stored in millimetres; the inverse-time value is no
    // length and is kept as programmed.
    switch (modal.feedMode) {
    case 0: modal.feedPerMinute = LengthToMm(modal, F); return 0;
    case 1: modal.feedInverseTime = F; return 0;
    case 2: modal.feedPerRevolution = LengthToMm(modal, F); return 0;
    default: return interp->error.LogError(1, name, true, "Unexpected");
    }
}

// D counts only in mode 1, as the upper limit of the spindle speed. If it is absent, infinite or
// not above zero, the earlier limit stays. No motion record goes out: the mode decides where the
// next Cmd_SpindleSpeed stores its S.
int LineExecCls::Cmd_SpindleMode(int mode, double D)
{
    ModalState& modal = interp->runtime.modal;
    modal.spindleMode = mode;
    if (mode == 1 && std::isfinite(D) && D > 0.0)
        modal.maxSpindleSpeed = D;
    return 0;
}

int LineExecCls::Cmd_SpindleSpeed(int line, double S)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_SpindleSpeed";
    // Written as a negated comparison so that NaN is refused too. Zero passes.
    if (!(S >= 0.0) || !std::isfinite(S))
        return interp->error.LogError(1, name, true, "Spindle speed must be positive");
    ModalState& modal = interp->runtime.modal;
    switch (modal.spindleMode) {
    case 0: modal.spindleSpeed = S; break;
    // Surface speed comes in feet or metres and is kept in millimetres: S100 becomes 30480 in inch
    // mode and 100000 in metric mode.
    case 1: modal.surfaceSpeed = S * (IsInch(modal) ? 304.8 : 1000.0); break;
    default: return interp->error.LogError(1, name, true, "Unexpected");
    }
    // With the spindle stopped the value is only remembered; Cmd_Spindle puts it into its record
    // when the spindle is started.
    if (modal.spindle == 0)
        return 0;
    // A running spindle takes the new speed at once.
    MotionCmd::Data record = NewRecord(MotionCmd::Spindle, line);
    record.spindle.state = modal.spindle == 1 ? 1 : -1;
    record.spindle.rpm = std::fabs(modal.spindleSpeed);
    const int result = MotionCmd_Process(record);
    if (result != 0) {
        // The failure is logged under Cmd_Spindle's name first and then passed on under this
        // method's own name, so the log reads as if the record had been sent through Cmd_Spindle.
        interp->error.LogError(result, kSpindleName, false, nullptr);
        return PassError(*interp, result, name);
    }
    return 0;
}

// The modal state keeps the number as given, while the record knows three values: 0 stays 0, 1
// stays 1 and anything else becomes -1. The speed comes from the modal state, so it has to be set
// before the start or be sent later by Cmd_SpindleSpeed.
int LineExecCls::Cmd_Spindle(int line, int state)
{
    ModalState& modal = interp->runtime.modal;
    modal.spindle = state;
    MotionCmd::Data record = NewRecord(MotionCmd::Spindle, line);
    record.spindle.state = state == 0 ? 0 : state == 1 ? 1 : -1;
    record.spindle.rpm = std::fabs(modal.spindleSpeed);
    record.spindle.immediate = 0;
    return PassError(*interp, MotionCmd_Process(record), kSpindleName);
}

int LineExecCls::Cmd_Mist(int line, int value)
{
    interp->runtime.modal.mist = value;
    MotionCmd::Data record = NewRecord(MotionCmd::CoolantMist, line);
    record.coolant.on = value == 1 ? 1 : 0;
    return PassError(*interp, MotionCmd_Process(record), "Interpreter::LineExecCls::Cmd_Mist");
}

int LineExecCls::Cmd_Flood(int line, int value)
{
    interp->runtime.modal.flood = value;
    MotionCmd::Data record = NewRecord(MotionCmd::CoolantFlood, line);
    record.coolant.on = value == 1 ? 1 : 0;
    return PassError(*interp, MotionCmd_Process(record), "Interpreter::LineExecCls::Cmd_Flood");
}

// ---------------------------------------------------------------------------
// Tools

int LineExecCls::Cmd_ToolCurrent(int line, int tool)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_ToolCurrent";
    const ToolRecord* const entry = interp->setup.toolTable.Get(tool);
    // An unknown tool is refused before the modal state changes, so the previous tool stays
    // current with its own diameter and offsets.
    if (entry == nullptr)
        return interp->error.LogError(1, name, true, "Tool number is not valid");
    ModalState& modal = interp->runtime.modal;
    modal.currentTool = tool;
    // Diameter and offsets are copies of the table entry. A later change of the table does not
    // reach them by itself, which is why Cmd_Set_ToolTable refreshes them when it writes the
    // current tool.
    modal.currentToolDiameter = entry->D;
    modal.currentToolOffsets = entry->offsets;
    return PassError(*interp, Cmd_Dummy(line), name);
}

// ---------------------------------------------------------------------------
// Outputs and inputs

int LineExecCls::Cmd_Output(int line, int output, int value)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_Output";
    // Output 0 addresses all outputs at once, with value as a bit mask; 1 to kOutputCount address
    // a single pin, where any value other than zero means on.
    if (output != 0 && !ValidPin(output))
        return interp->error.LogError(1, name, true, kRangeMessage, "P", 1, kOutputCount);
    MotionCmd::Data record = NewRecord(MotionCmd::Output, line);
    record.output.pin = output;
    record.output.value = value;
    const int result = MotionCmd_Process(record);
    // The modal copy is touched only after the record has been accepted, so a failed write leaves
    // the remembered output states as they were.
    if (result != 0)
        return PassError(*interp, result, name);

    ModalState& modal = interp->runtime.modal;
    if (output == 0) {
        // Bit 0 stands for pin 1: a value of 5 turns pins 1 and 3 on and the others off. The mask
        // and the array of single pin states are kept in step here and in the branch below.
        modal.outputs = static_cast<uint32_t>(value);
        for (int i = 0; i < kOutputCount; ++i) {
            modal.outputPinOn[i] = (modal.outputs >> i) & 1u;
            ClearPwm(modal, i);
        }
    } else {
        const int index = output - 1;
        // Pin 3 has index 2 and bit 4; setting or clearing that bit leaves the other pins in the
        // mask alone.
        const uint32_t bit = 1u << index;
        modal.outputs = value != 0 ? (modal.outputs | bit) : (modal.outputs & ~bit);
        modal.outputPinOn[index] = value != 0;
        ClearPwm(modal, index);
    }
    return 0;
}

int LineExecCls::Cmd_OutputPWM(int line, int output, double frequency, double duty)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_OutputPWM";
    if (!ValidPin(output))
        return interp->error.LogError(1, name, true, kRangeMessage, "P", 1, kOutputCount);
    MotionCmd::Data record = NewRecord(MotionCmd::OutputPWM, line);
    record.outputPWM.pin = output;
    record.outputPWM.value = frequency;
    record.outputPWM.value2 = duty;
    const int result = MotionCmd_Process(record);
    if (result != 0)
        return PassError(*interp, result, name);

    ModalState& modal = interp->runtime.modal;
    const int index = output - 1;
    // A duty of zero counts as off, and the remembered frequency is then cleared as well, which
    // matches the state ClearPwm leaves after a plain digital write. As in Cmd_Output, the modal
    // values change only once the record has been accepted.
    const bool on = duty > 0.0;
    modal.outputPinOn[index] = on;
    modal.outputPwmFrequency[index] = on ? frequency : 0.0;
    modal.outputPwmDuty[index] = duty;
    return 0;
}

// Sends one integer as a block of bytes. A negative size asks for the smallest automatic size; a
// size given by the caller is used as it stands, so the value is cut or padded to it.
int LineExecCls::Cmd_OutputSPI(int line, int channel, int value, int size)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_OutputSPI";
    if (!ValidChannel(channel))
        return interp->error.LogError(1, name, true, kRangeMessage, "H", 1, 2);
    // Tested before StoreBigEndian, which writes up to index size - 1 of the record's byte array.
    if (size > MotionCmd::kMaxDataBytes)
        return interp->error.LogError(1, name, true, kDataSizeMessage);
    if (size < 0)
        size = AutomaticSpiSize(value);
    MotionCmd::Data record = NewRecord(MotionCmd::ExtOut, line);
    record.io.channel = channel;
    record.io.address = 0;
    record.io.count = size;
    StoreBigEndian(record.io.bytes, size, value);
    return PassError(*interp, MotionCmd_Process(record), name);
}

// Sends count numbered parameters, one byte each, right-aligned in a block of size bytes. With
// first 100, count 2 and size 4, parameter 100 goes to bytes[2] and parameter 101 to bytes[3], and
// the two leading bytes are not written here.
int LineExecCls::Cmd_OutputSPIparam(int line, int channel, int first, int count, int size)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_OutputSPIparam";
    if (!ValidChannel(channel))
        return interp->error.LogError(1, name, true, kRangeMessage, "H", 1, 2);
    if (size > MotionCmd::kMaxDataBytes || count > MotionCmd::kMaxDataBytes)
        return interp->error.LogError(1, name, true, kDataSizeMessage);
    // The minimum of 1 is applied before the comparison with count, so a size of 0 or below still
    // works for a single parameter. A size smaller than count is refused, as the index i + size -
    // count below would start negative.
    size = std::max(size, 1);
    if (size < count)
        return interp->error.LogError(1, name, true, kDataSizeMessage);
    // 64-bit sum: first may be any int.
    const int64_t end = static_cast<int64_t>(first) + count;
    if (!(first > 0 && end < kNumberedParamCount))
        return interp->error.LogError(1, name, true, "Parameter is out of range '%s'",
                                      juce::String(first).toRawUTF8());

    MotionCmd::Data record = NewRecord(MotionCmd::ExtOut, line);
    record.io.channel = channel;
    record.io.address = 0;
    record.io.count = size;
    for (int i = 0; i < count; ++i)
        record.io.bytes[i + size - count] = LowByteOfRounded(interp->runtime.numbered[first + i]);
    return PassError(*interp, MotionCmd_Process(record), name);
}

// Input 0 is accepted besides the pin numbers. The state of the input is not available when this
// returns: the record only carries target along.
int LineExecCls::Cmd_Input(int line, int input, int target)
{
    constexpr const char* name = "Interpreter::LineExecCls::Cmd_Input";
    if (input != 0 && !ValidPin(input))
        return interp->error.LogError(1, name, true, kRangeMessage, "P", 1, 8);
    MotionCmd::Data record = NewRecord(MotionCmd::Input, line);
    record.io.address = input;
    record.io.param = target;
    record.io.reply = 4;
    return PassError(*interp, MotionCmd_Process(record), name);
}

// ---------------------------------------------------------------------------
// Path settings

int LineExecCls::Cmd_CutterCompensation(int side, double diameter)
{
    ModalState& modal = interp->runtime.modal;
    // Either a side of 0 or a diameter of 0 turns compensation off, and both modal values are
    // cleared together so that no old diameter stays behind.
    if (side == 0 || diameter == 0.0) {
        modal.cutterCompensation = 0;
        modal.cutterCompensationDiameter = 0.0;
        return 0;
    }
    // A negative diameter swaps the sides and is then stored without its sign: side 1 with -6 mm
    // becomes side 2 with 6 mm.
    if (!(diameter < 0.0))
        modal.cutterCompensation = side;
    else if (side == 1)
        modal.cutterCompensation = 2;
    else if (side == 2)
        modal.cutterCompensation = 1;
    modal.cutterCompensationDiameter = LengthToMm(modal, std::fabs(diameter));
    return 0;
}

int LineExecCls::Cmd_BlendMode(int line, int mode, double P, double Q)
{
    ModalState& modal = interp->runtime.modal;
    MotionCmd::Data record = NewRecord(MotionCmd::MotionMode, line);
    // Mode 1 turns blending off and sets the tolerance to zero; any other mode turns it on. The
    // merge tolerance is left alone in mode 1 and is not part of the record in either case.
    if (mode == 1) {
        modal.blendTolerance = 0.0;
        modal.pathMode = 1;
        record.motionMode.blend = 0;
        record.motionMode.tolerance = 0.0;
    } else {
        if (std::isfinite(P) && P > 0.0) {
            modal.blendTolerance = LengthToMm(modal, P);
        } else {
            // Without a usable P the largest of the three configured tolerances is taken, so 0.01,
            // 0.02 and 0.05 give 0.05. They go in without conversion, unlike P, which is in
            // program units.
            const double* tolerances = theSettings.motionBlendTolerance;
            modal.blendTolerance = std::max({tolerances[0], tolerances[1], tolerances[2]});
        }
        // Without Q the earlier merge tolerance stays in force.
        if (std::isfinite(Q))
            modal.mergeTolerance = LengthToMm(modal, Q);
        modal.pathMode = 0;
        record.motionMode.blend = 1;
        record.motionMode.tolerance = modal.blendTolerance;
    }
    return PassError(*interp, MotionCmd_Process(record), "Interpreter::LineExecCls::Cmd_BlendMode");
}

// ---------------------------------------------------------------------------
// Machine position

int LineExecCls::Cmd_Set_MachinePosition(int line, const AxisVector& position)
{
    const AxisVector values = LinearToMm(interp->runtime.modal, position);
    MotionCmd::Data record = NewRecord(MotionCmd::SetPosition, line);
    // The mask tells a given zero from an axis that was not given, as both leave 0.0 in the
    // position array. Bit i belongs to axis i, so axes 0 and 2 together give a mask of 5.
    record.setPosition.axisMask = 0;
    for (int i = 0; i < kAxisCount; ++i) {
        const double v = values.GetAxis(i);
        const bool given = AxisVector::IsSet(v);
        if (given)
            record.setPosition.axisMask |= 1 << i;
        record.setPosition.position[i] = given ? v : 0.0;
    }
    return PassError(*interp, MotionCmd_Process(record), "Interpreter::LineExecCls::Cmd_Set_MachinePosition");
}

} // namespace Interpreter
