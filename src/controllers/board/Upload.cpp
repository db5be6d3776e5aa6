// Board driver: the machine configuration uploaded from theSettings.
#include "controllers/board/BoardMath.h"
#include "controllers/board/ControllerKorvander.h"

#include "settings/SettingsData.h"

#include <cmath>
#include <cstring>

namespace {

constexpr int kCmdConfig = 0x02;
constexpr double kTicksPerSecond = 204000000.0;
constexpr int kStepWidthTicks = 204;
constexpr double kLongestCycle = 0.5;

// Bit i set when element i is non-zero.
template <size_t N>
uint32_t MaskOf(const int32_t (&values)[N])
{
    // Element 0 lands in the lowest bit, so {0, 1, 0, 2} gives binary 1010, or 10. The array may
    // hold at most 32 elements, since a larger shift of a 32-bit value is undefined.
    uint32_t mask = 0;
    for (size_t i = 0; i < N; ++i)
        if (values[i] != 0)
            mask |= 1u << i;
    return mask;
}

// Keeps the low eight bits and does not clamp: 256 becomes 0 and -1 becomes 255.
uint8_t Low8(int32_t value) { return static_cast<uint8_t>(value); }

// Steps per unit of the torch-height axis; 0 when no axis carries it.
double ThcStepsPerUnit(const SettingsData& s)
{
    if (s.thcAxis < 0 || s.thcAxis >= ControllerBase::kAxisCount)
        return 0.0;
    return s.motorStepsPerUnit[s.thcAxis];
}

// The fields are packed without padding, so the two masks sit at the unaligned offsets 14 and 18,
// and the axis order bytes follow directly from 22.
void FillMotorConfig(uint8_t* r, const SettingsData& s)
{
    // The cycle time in seconds becomes clock ticks, with any fraction cut off: 0.001 gives
    // 204000.
    Frame::PutI32(r, 8, static_cast<int32_t>(s.cycleTime * kTicksPerSecond));
    // At 204 ticks per microsecond a width of 2 becomes 408. The field has 16 bits, so 321 is the
    // largest whole width that fits.
    Frame::PutU16(r, 12, static_cast<uint16_t>(s.motorStepWidth * kStepWidthTicks));
    Frame::PutU32(r, 14, MaskOf(s.motorOutputReverse));
    Frame::PutU32(r, 18, MaskOf(s.motorOutputInvert));
    for (int axis = 0; axis < ControllerBase::kAxisCount; ++axis)
        r[22 + axis] = Low8(s.motorOutputOrder[axis]);
}

void FillSignals(uint8_t* r, const SettingsData& s)
{
    r[8] = Low8(s.ioEStopEnabled);
    r[9] = Low8(s.ioEStopInvert);
    r[10] = Low8(s.ioErrorEnabled);
    r[11] = Low8(s.ioErrorInvert);
    r[12] = Low8(s.ioMPGEnabled);
    r[13] = Low8(s.ioMPGReverse);
    Frame::PutU16(r, 14, static_cast<uint16_t>(s.ioMPGPPR));
    r[100] = 0;
    r[101] = Low8(s.ioSpindleReverse);
    Frame::PutU16(r, 102, static_cast<uint16_t>(s.ioSpindlePPR));
    r[104] = 0;
    r[105] = Low8(s.ioSpindleIdxInvert);
    Frame::PutU16(r, 106, static_cast<uint16_t>(s.ioSpindleIdxPPR));
    Frame::PutU16(r, 108, static_cast<uint16_t>(s.ioSpindleIdxDebounce));
    r[110] = 0;
    r[111] = Low8(s.ioEncReverse);
    Frame::PutU16(r, 112, static_cast<uint16_t>(s.ioEncPPR));
    r[114] = Low8(s.motorEnable);
    r[115] = Low8(s.motorEnableInvert);
    r[116] = Low8(s.motorEnableEStop);
    r[117] = Low8(s.motorEnableDynamic);
}

void FillExtendedBuses(uint8_t* r, const SettingsData& s)
{
    r[8] = Low8(s.ioExtSEL1Invert);
    r[9] = Low8(s.ioExtSEL2Invert);
    Frame::PutI32(r, 12, s.ioExtFreq);
    Frame::PutI32(r, 16, s.ioTXBaudRate);
    Frame::PutI32(r, 20, s.ioI2CFreq);
}

void FillLimitPins(uint8_t* r, const SettingsData& s)
{
    for (int axis = 0; axis < ControllerBase::kAxisCount; ++axis) {
        // Negative and positive pins alternate per axis, so axis 2 uses bytes 12 and 13. Nine axes
        // fill bytes 8 to 25, which puts the sensor pins at 26; another axis would run into them.
        r[8 + 2 * axis] = Low8(s.refLimitNegPin[axis]);
        r[9 + 2 * axis] = Low8(s.refLimitPosPin[axis]);
    }
    r[26] = Low8(s.refSensorPin[0]);
    r[27] = Low8(s.refSensorPin[1]);
}

void FillOutputPins(uint8_t* r, const SettingsData& s)
{
    r[8] = Low8(s.ioOutputSpindlePin);
    r[9] = Low8(s.ioOutputSpindleDirPin);
    r[10] = Low8(s.ioOutputSpindleSpeedPin);
    r[11] = Low8(s.ioOutputFloodPin);
    r[12] = Low8(s.ioOutputMistPin);
}

// The height range is sent in motor steps, so it depends on the steps per unit of the chosen axis:
// a minimum of -2 at 400 steps per unit is sent as -800. Without a valid axis both limits are 0,
// and an axis of -1 goes out as byte 255.
void FillTorchHeight(uint8_t* r, const SettingsData& s)
{
    for (int i = 0; i < 3; ++i)
        r[8 + i] = Low8(s.thcPin[i]);
    r[11] = Low8(s.thcAxis);
    const double stepsPerUnit = ThcStepsPerUnit(s);
    Frame::PutI32(r, 12, stepsPerUnit != 0.0 ? BoardMath::RoundHalfEven32(s.thcRangeMin * stepsPerUnit) : 0);
    Frame::PutI32(r, 16, stepsPerUnit != 0.0 ? BoardMath::RoundHalfEven32(s.thcRangeMax * stepsPerUnit) : 0);
    r[20] = Low8(s.thcSpeed);
}

void FillStepperDriver(uint8_t* r, const SettingsData& s)
{
    r[8] = Low8(s.driverMicrostepping);
    // A current of 2.0 gives about 310.3 and is sent as 310.
    const float current = static_cast<float>(s.driverCurrent) * 0.5f / 3.3f * 1024.0f;
    Frame::PutU16(r, 12, static_cast<uint16_t>(BoardMath::RoundHalfAway32(current)));
}

} // namespace

// Runs one configuration exchange: prepare the request, let fill write the payload, transfer. The
// fill must come after Prepare succeeds. A negative transfer result disconnects; giving up only
// returns false.
template <typename Fill>
bool ControllerKorvander::SendConfig(int subCommand, Fill&& fill)
{
    if (!Prepare(kCmdConfig, 0, subCommand))
        return false;
    fill(device->request, theSettings);
    const int result = DevTransfer(device.get());
    if (result < 0) {
        Disconnect();
        return false;
    }
    if (result == kDevGaveUp)
        return false;
    // Other non-negative results still count as success but leave the stored information as it
    // was.
    if (result == kDevOk)
        std::memcpy(device->information, device->reply + Frame::kPayload, sizeof device->information);
    return true;
}

// The range test is written as a negated comparison so that a NaN cycle time fails it too. A
// refused cycle time disconnects before anything is sent.
bool ControllerKorvander::SendMotorConfig()
{
    // Also caught by the settings' range; a longer cycle does not fit the
    // board's tick counter.
    if (!(theSettings.cycleTime <= kLongestCycle)) {
        Disconnect();
        return false;
    }
    return SendConfig(2, FillMotorConfig);
}

bool ControllerKorvander::SendIoConfig()
{
    const auto mask32 = [](uint8_t* r, uint32_t mask) { Frame::PutU32(r, 8, mask); };
    const auto mask16 = [](uint8_t* r, uint32_t mask) { Frame::PutU16(r, 8, static_cast<uint16_t>(mask)); };
    // The && chain sends sub-commands 3 to 11 in order and stops at the first failure, so later
    // blocks are not sent after an error.
    return SendConfig(3, [&](uint8_t* r, const SettingsData& s) { mask32(r, MaskOf(s.ioOutputInvert)); })
        && SendConfig(4, [&](uint8_t* r, const SettingsData& s) { mask16(r, MaskOf(s.ioInputInvert)); })
        && SendConfig(5, [&](uint8_t* r, const SettingsData& s) { mask16(r, MaskOf(s.ioLimitInvert)); })
        && SendConfig(6, [&](uint8_t* r, const SettingsData& s) { mask16(r, MaskOf(s.ioJogInvert)); })
        && SendConfig(7, FillSignals)
        && SendConfig(8, [](uint8_t*, const SettingsData&) {})
        && SendConfig(9, FillExtendedBuses)
        && SendConfig(10, FillLimitPins)
        && SendConfig(11, FillOutputPins);
}

// Sends sub-commands 2 to 13 in order, then one closing command. A failure part way returns false
// with the earlier blocks already sent, so the caller must not treat the board as configured.
bool ControllerKorvander::UploadSettings()
{
    if (!SendMotorConfig() || !SendIoConfig() || !SendConfig(12, FillTorchHeight)
        || !SendConfig(13, FillStepperDriver))
        return false;
    if (device == nullptr)
        return false;
    // This is the call behind the immediate route of CmdSpindleCmd, here with id -1 and code 1. It
    // is reached only once every block was accepted, and its status is not decoded here.
    const int result = DevCmd45(device.get(), -1, 1);
    if (result < 0) {
        Disconnect();
        return false;
    }
    return result != kDevGaveUp;
}
