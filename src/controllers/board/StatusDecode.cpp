// Board driver: the decode of the status block into theMachineState, the
// extended status into numbered parameters or the probe result, and the
// board's e-stop flag and event bit into the engine's words.
#include "controllers/board/BoardState.h"
#include "controllers/board/ControllerKorvander.h"
#include "controllers/board/StatusBlock.h"

#include "hooks/CommandHooks.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "interpreter/machine/ControllerSignals.h"
#include "interpreter/Interp.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <limits>

namespace {

using Frame::GetI16;
using Frame::GetI32;
using Frame::GetI8;
using Frame::GetU16;
using Frame::GetU32;

constexpr int kAxes = ControllerBase::kAxisCount;
constexpr int kAbortSignal = 122;
constexpr int kAbortSignalWithProbe = 201;
constexpr int32_t kAssumedBufferSize = 128; // when the board reported no usable size

// The buffer size the board reported when identified; a size a status block
// cannot express (its free count is 16 bits) falls back to the usual 128.
int32_t ReportedBufferSize(const ControllerDevice& device)
{
    const int32_t size = device.bufferSize;
    return size >= 2 && size <= 0x10000 ? size : kAssumedBufferSize;
}

void DecodeBuffer(MachineState& state, const ControllerDevice& device)
{
    const int32_t freeSlots = GetU16(device.status, StatusBlock::kFreeSlots);
    const int32_t size = ReportedBufferSize(device);
    // The engine may fill deviceBuffer slots at most; the slots of a larger
    // board beyond that stay free.
    const int32_t usable = std::max(2, std::min(theSettings.deviceBuffer, size));
    const int32_t avail = freeSlots - (size - usable);
    state.bufferavail = avail;
    state.bufferempty = freeSlots == size - 1;
    const double util = static_cast<double>(usable - avail - 1) / (usable - 1);
    state.bufferutil = std::clamp(util, 0.0, 1.0);
}

void DecodePositions(MachineState& state, const uint8_t* block)
{
    const int thcAxis = theSettings.thcAxis;
    double motor[kAxes];
    for (int axis = 0; axis < kAxes; ++axis) {
        const double perUnit = theSettings.motorStepsPerUnit[axis];
        motor[axis] = GetI32(block, StatusBlock::kMotor + 4 * axis) / perUnit;
        state.motor[axis] = motor[axis];
        state.backlash[axis] = GetI16(block, StatusBlock::kBacklash + 2 * axis) / perUnit;
        state.thc[axis] = axis == thcAxis ? GetI32(block, StatusBlock::kThc) / perUnit : 0.0;
    }
    double machine[kAxes];
    std::fill(std::begin(machine), std::end(machine), std::numeric_limits<double>::quiet_NaN());
    const KinematicsRef kinematics = AcquireKinematics();
    if (kinematics == nullptr || !kinematics->Forward(motor, machine))
        std::fill(std::begin(machine), std::end(machine), std::numeric_limits<double>::quiet_NaN());
    for (int axis = 0; axis < kAxes; ++axis)
        state.machine[axis] = machine[axis];
}

void DecodeWords(MachineState& state, const uint8_t* b)
{
    state.speed = Frame::GetF32(b, StatusBlock::kSpeed);
    state.accel = Frame::GetF32(b, StatusBlock::kAccel);
    state.spindle = Frame::GetF32(b, StatusBlock::kSpindle);
    state.sourceidx = GetI32(b, StatusBlock::kSourceIdx);
    state.output = GetU32(b, StatusBlock::kOutput);
    state.output_freq1 = GetU32(b, StatusBlock::kFreq);
    state.output_freq2 = GetU32(b, StatusBlock::kFreq + 4);
    state.output_freq3 = GetU32(b, StatusBlock::kFreq + 8);
    state.output_duty1 = GetU32(b, StatusBlock::kDuty);
    state.output_duty2 = GetU32(b, StatusBlock::kDuty + 4);
    state.output_duty3 = GetU32(b, StatusBlock::kDuty + 8);
    state.extout1 = GetU32(b, StatusBlock::kExtOut);
    state.extout2 = GetU32(b, StatusBlock::kExtOut + 4);
    state.extin1 = GetU32(b, StatusBlock::kExtIn);
    state.extin2 = GetU32(b, StatusBlock::kExtIn + 4);
    state.limit = GetU16(b, StatusBlock::kLimit);
    state.input = GetU16(b, StatusBlock::kInput);
    state.jog = GetU16(b, StatusBlock::kJog);
    state.jogpot = GetU16(b, StatusBlock::kJogPot);
    const uint32_t ctrl = GetU32(b, StatusBlock::kCtrl);
    state.ctrl = ctrl;
    state.aux1 = static_cast<uint16_t>((ctrl >> 14) & 1);
    state.aux3 = static_cast<uint16_t>((ctrl >> 15) & 1);
    state.error = ((ctrl >> 16) & 1) != 0;
    state.aux2 = GetU16(b, StatusBlock::kAux2);
    state.aux4 = GetU16(b, StatusBlock::kAux4);
    state.spindleidx_rpm = GetI32(b, StatusBlock::kSpindleIdxRpm) / 100.0;
    state.spindleidx_val = GetU32(b, StatusBlock::kSpindleIdxVal);
    state.spindle_rpm = GetI32(b, StatusBlock::kSpindleRpm) / 100.0;
    state.spindle_dir = GetI8(b, StatusBlock::kSpindleDir);
    state.spindle_val = GetU32(b, StatusBlock::kSpindleVal);
    state.mpg_rpm = GetI32(b, StatusBlock::kMpgRpm) / 100.0;
    state.mpg_dir = GetI8(b, StatusBlock::kMpgDir);
    state.mpg_val = GetU32(b, StatusBlock::kMpgVal);
    state.enc_rpm = GetI32(b, StatusBlock::kEncRpm) / 100.0;
    state.enc_dir = GetI8(b, StatusBlock::kEncDir);
    state.enc_val = GetU32(b, StatusBlock::kEncVal);
}

// An item of 1, 2 or 4 bytes read as an unsigned value; 0 for any other
// size or an item that would end beyond the data area.
double ExtendedItem(const uint8_t* data, int k, int size)
{
    const long end = static_cast<long>(k + 1) * size;
    if (end > ExtendedBlock::kDataSize)
        return 0.0;
    const int offset = k * size;
    switch (size) {
    case 1:
        return data[offset];
    case 2:
        return GetU16(data, offset);
    case 4:
        return GetU32(data, offset);
    default:
        return 0.0;
    }
}

void StoreParameters(const uint8_t* data, int32_t index, int byteCount, int size)
{
    const int items = byteCount / size;
    for (int k = 0; k < items; ++k) {
        const int64_t number = int64_t{index} + k;
        if (number > Interpreter::kMaxNumberedParam)
            break; // the numbers only grow from here
        if (number >= 1)
            theInterp.runtime.numbered[number] = ExtendedItem(data, k, size);
    }
}

// The probe result: nine int32 steps, item i at i x size. Taken only when
// every item lies inside the data area, so a forged size reads nothing
// outside the reply.
bool StoreProbe(MachineState& state, const uint8_t* data, int size)
{
    if ((kAxes - 1) * size + 4 > ExtendedBlock::kDataSize)
        return false;
    for (int axis = 0; axis < kAxes; ++axis)
        state.probe[axis] = GetI32(data, axis * size) / theSettings.motorStepsPerUnit[axis];
    state.probeValid = true;
    return true;
}

// Decodes a new extended block; true when it carried a probe result.
bool DecodeExtended(MachineState& state, ControllerDevice& device)
{
    if (!device.extendedNew)
        return false;
    device.extendedNew = false;
    const uint8_t* e = device.extended;
    const int32_t index = GetI32(e, ExtendedBlock::kIndex);
    const int byteCount = GetU16(e, ExtendedBlock::kByteCount);
    const int size = GetU16(e, ExtendedBlock::kItemSize);
    if (size == 0 || byteCount == 0)
        return false;
    const uint8_t* data = e + ExtendedBlock::kData;
    if (index >= 1 && index <= ExtendedBlock::kLastParameterIndex) {
        StoreParameters(data, index, byteCount, size);
        return false;
    }
    if (index == ExtendedBlock::kProbeIndex)
        return StoreProbe(state, data, size);
    return false;
}

} // namespace

void ControllerKorvander::DecodeStatus()
{
    MachineState* state = BoardState::Get();
    if (device == nullptr) {
        BoardState::Reset();
        return;
    }
    const uint8_t* block = device->status;
    const uint8_t flags = block[StatusBlock::kFlags];
    // The flag is the board's own emergency stop; a status without it ends
    // only that, never a hard stop the engine asked for.
    const bool estop = (flags & StatusBlock::kFlagEStop) != 0;
    ControllerSignals::EngineEStopIndicated(estop);
    if (estop)
        theRememberedStates.ClearOnEmergencyStop();
    if (state == nullptr) {
        device->extendedNew = false;
        return;
    }
    DecodePositions(*state, block);
    DecodeBuffer(*state, *device);
    DecodeWords(*state, block);
    state->isvalid = true;
    const bool probed = DecodeExtended(*state, *device);
    if (flags & StatusBlock::kFlagEvent)
        ControllerSignals::EngineEvent(probed ? kAbortSignalWithProbe : kAbortSignal);
}
