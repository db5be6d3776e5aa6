// Board driver: spindle, outputs, extended outputs, serial, I2C, input reads
// and torch height control.
#include "controllers/board/BoardMath.h"
#include "controllers/board/ControllerKorvander.h"

#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

constexpr int kCmdOutput = 0x40;       // 0x41 immediate
constexpr int kCmdSpindle = 0x42;      // 0x43 immediate
constexpr int kCmdSpindleCode = 0x44;  // 0x45 immediate
constexpr int kCmdExtOut = 0x48;
constexpr int kCmdTXOut = 0x49;
constexpr int kCmdI2C = 0x4A;
constexpr int kCmdInput = 0x4B;
constexpr int kCmdExtIn = 0x4C;
constexpr int kCmdAux = 0x4D;
constexpr int kCmdTHC = 0x50;
constexpr int kOutputDigital = 0;
constexpr int kOutputPwm = 1;

// Added to the 32 bytes ahead of the data, the limit ends exactly at byte 512, so the copies below
// rely on their length checks having passed first.
constexpr unsigned kMostDataBytes = 480; // request bytes 32..511
constexpr int kData = 32;

int Opcode(int command, bool immediate) { return immediate ? command + 1 : command; }

} // namespace

// Reduces the speed to a fraction of the configured range, then expresses that fraction in one of
// three output styles; PWM wins when both PWM and RC are set. The sign of rpm is dropped, so a
// negative speed gives the same signal as a positive one. With a range of 1000 to 5000, an
// override of 1 and rpm -3000, the speed is 3000 and the fraction 0.5: a duty of 50 in PWM mode,
// or a frequency of 1500 in the last mode.
SpindleSignal SpindleSignalFor(int state, float rpm, const SettingsData& s)
{
    SpindleSignal signal;
    signal.speed = std::fabs(rpm);
    const double low = s.ioOutputSpindleSpeedMin;
    const double high = s.ioOutputSpindleSpeedMax;
    float fraction = 0.0f;
    // An empty or inverted range leaves the fraction at 0 and also keeps the division below from
    // dividing by zero.
    if (high > 0 && high > low) {
        // Speeds under the minimum are raised to it, and the minimum itself maps to fraction 0, so
        // neither produces a drive signal in the PWM and frequency modes.
        const double clamped = std::clamp<double>(signal.speed, low, high);
        fraction = static_cast<float>((clamped - low) / (high - low));
        // The override scales the fraction, not the speed that is reported, and cannot push it
        // past full scale: 0.75 with an override of 1.5 gives 1.125, which is cut to 1.
        if (fraction > 0)
            fraction = std::min(fraction * static_cast<float>(s.speedSpindleOverride), 1.0f);
    }
    // NaN speeds (a forged or broken value) give no signal at all.
    if (!(fraction > 0))
        fraction = 0.0f;
    signal.fraction = fraction;
    if (s.ioOutputSpindleUsePWM != 0) {
        signal.frequency = state != 0 ? s.ioOutputSpindleUsePWMFreq : 0.0;
        signal.duty = state != 0 ? fraction * 100.0 : 0.0;
    } else if (s.ioOutputSpindleUseRC != 0) {
        // This mode does not look at state, so the pulses continue at 50 Hz when state is 0.
        signal.frequency = 50.0;
        // Interpolates from ioOutputRCServoHi at fraction 0 to ioOutputRCServoLo at fraction 1. A
        // 50 Hz period lasts 20000 microseconds, so dividing a pulse width in microseconds by 200
        // gives its duty in percent: ends of 1000 and 2000 at fraction 0.5 give 1500, or 7.5
        // percent.
        signal.duty = (static_cast<float>(s.ioOutputRCServoLo - s.ioOutputRCServoHi) * (1.0f - fraction)
                       + static_cast<float>(s.ioOutputRCServoHi))
            / 200.0f;
    } else {
        // Here the speed is carried by the frequency, from 0 up to 3000, while the duty stays at
        // one half.
        signal.frequency = state != 0 ? fraction * 3000.0 : 0.0;
        signal.duty = state != 0 ? 50.0 : 0.0;
    }
    return signal;
}

// Sends the speed and fraction as floats next to the derived frequency and duty. The signal is
// worked out after the wait for the board, so it uses the settings as they stand when the command
// is really built.
bool ControllerKorvander::CmdSpindle(int id, int state, float rpm, bool immediate)
{
    if (!PrepareAfterWait(Opcode(kCmdSpindle, immediate), 0, 0))
        return false;
    const SpindleSignal signal = SpindleSignalFor(state, rpm, theSettings);
    uint8_t* r = device->request;
    Frame::PutI32(r, 8, id);
    Frame::PutI32(r, 12, 0);
    r[16] = static_cast<uint8_t>(state);
    Frame::PutF32(r, 20, signal.speed);
    Frame::PutF32(r, 24, signal.fraction);
    // Frequency travels in tenths and duty in thousandths of a percent, so 50 Hz at 7.5 percent is
    // sent as 500 and 7500.
    Frame::PutI32(r, 28, BoardMath::RoundHalfAway32(signal.frequency * 10.0));
    Frame::PutI32(r, 32, BoardMath::RoundHalfAway32(signal.duty * 1000.0));
    return ExchangeAndDecode();
}

// Both routes wait for buffer space here first, which is why the queued one then calls plain
// Prepare. The code goes out as the low byte only on either route.
bool ControllerKorvander::CmdSpindleCmd(int id, int code, bool immediate)
{
    if (!WaitBufferFree())
        return false;
    if (immediate) {
        const int result = DevCmd45(device.get(), id, static_cast<uint8_t>(code));
        // A negative result drops the connection, whereas kDevGaveUp fails just this command and
        // leaves the device connected.
        if (result < 0) {
            Disconnect();
            return false;
        }
        if (result == kDevGaveUp)
            return false;
        // DevCmd45 bypasses ExchangeAndDecode, so the status is decoded and the poll time stamped
        // by hand.
        DecodeStatus();
        StampPoll();
        return true;
    }
    if (!Prepare(kCmdSpindleCode, 0, code & 0xFF))
        return false;
    Frame::PutI32(device->request, 8, id);
    Frame::PutI32(device->request, 12, 0);
    return ExchangeAndDecode();
}

bool ControllerKorvander::CmdOutput(int id, int pin, int value, bool immediate)
{
    if (!PrepareAfterWait(Opcode(kCmdOutput, immediate), 0, kOutputDigital))
        return false;
    Frame::PutI32(device->request, 8, id);
    Frame::PutI32(device->request, 12, pin);
    Frame::PutI32(device->request, 16, value);
    return ExchangeAndDecode();
}

// Shares its opcode with CmdOutput; the sub-code kOutputPwm tells the two apart and changes what
// bytes 16 to 23 mean. Scaling matches CmdSpindle: tenths for frequency, thousandths for duty.
bool ControllerKorvander::CmdOutputPWM(int id, int pin, double frequency, double duty, bool immediate)
{
    if (!PrepareAfterWait(Opcode(kCmdOutput, immediate), 0, kOutputPwm))
        return false;
    Frame::PutI32(device->request, 8, id);
    Frame::PutI32(device->request, 12, pin);
    Frame::PutI32(device->request, 16, BoardMath::RoundHalfAway32(frequency * 10.0));
    Frame::PutI32(device->request, 20, BoardMath::RoundHalfAway32(duty * 1000.0));
    return ExchangeAndDecode();
}

// Bad arguments are refused before any waiting. A length of 0 is accepted, unlike in CmdTXOut and
// CmdI2C.
bool ControllerKorvander::CmdExtOut(int id, int channel, int address, const uint8_t* data, unsigned length)
{
    if ((channel != 1 && channel != 2) || data == nullptr || length > kMostDataBytes)
        return false;
    if (!PrepareAfterWait(kCmdExtOut, 0, 0))
        return false;
    uint8_t* r = device->request;
    Frame::PutI32(r, 8, id);
    Frame::PutI32(r, 12, channel);
    Frame::PutI32(r, 16, address);
    Frame::PutI32(r, 20, static_cast<int32_t>(length));
    // With a non-zero address only the first byte matters: 5 is sent as 1, and an empty buffer as
    // 0. Address 0 copies the whole buffer unchanged.
    if (address != 0)
        r[kData] = length > 0 && data[0] != 0 ? 1 : 0; // an addressed output takes one on/off byte
    else
        std::memcpy(r + kData, data, length);
    return ExchangeAndDecode();
}

bool ControllerKorvander::CmdTXOut(int id, const uint8_t* data, unsigned length)
{
    if (data == nullptr || length == 0 || length > kMostDataBytes)
        return false;
    if (!PrepareAfterWait(kCmdTXOut, 0, 0))
        return false;
    uint8_t* r = device->request;
    Frame::PutI32(r, 8, id);
    Frame::PutI32(r, 20, static_cast<int32_t>(length));
    std::memcpy(r + kData, data, length);
    return ExchangeAndDecode();
}

bool ControllerKorvander::CmdI2C(int id, int address, const uint8_t* data, unsigned length, int param,
                                 unsigned reply)
{
    // The reply size is bounded by the same 480 bytes as the data sent, so 480 passes and 481 is
    // refused before the request is touched.
    if (data == nullptr || length == 0 || length > kMostDataBytes || reply > kMostDataBytes)
        return false;
    if (!PrepareAfterWait(kCmdI2C, 0, 0))
        return false;
    uint8_t* r = device->request;
    Frame::PutI32(r, 8, id);
    Frame::PutI32(r, 16, address);
    Frame::PutI32(r, 20, static_cast<int32_t>(length));
    Frame::PutI32(r, 24, param);
    Frame::PutI32(r, 28, static_cast<int32_t>(reply));
    std::memcpy(r + kData, data, length);
    return ExchangeAndDecode();
}

namespace {

// Uses the same offsets as CmdI2C for address, param and reply size. Bytes 20 to 23, the outgoing
// length there, are not written because a read carries no data.
void FillRead(uint8_t* r, int id, int channel, int address, int param, unsigned reply)
{
    Frame::PutI32(r, 8, id);
    Frame::PutI32(r, 12, channel);
    Frame::PutI32(r, 16, address);
    Frame::PutI32(r, 24, param);
    Frame::PutI32(r, 28, static_cast<int32_t>(reply));
}

} // namespace

bool ControllerKorvander::CmdInput(int id, int address, int param, unsigned reply)
{
    // The size test comes first, so an oversized read returns without waiting for the board or
    // starting a request.
    if (reply > kMostDataBytes || !PrepareAfterWait(kCmdInput, 0, 0))
        return false;
    FillRead(device->request, id, 0, address, param, reply);
    return ExchangeAndDecode();
}

bool ControllerKorvander::CmdExtIn(int id, int channel, int address, int param, unsigned reply)
{
    if (reply > kMostDataBytes || !PrepareAfterWait(kCmdExtIn, 0, 0))
        return false;
    FillRead(device->request, id, channel, address, param, reply);
    return ExchangeAndDecode();
}

// Differs from CmdInput only in its opcode; both pass channel 0.
bool ControllerKorvander::CmdAux(int id, int address, int param, unsigned reply)
{
    if (reply > kMostDataBytes || !PrepareAfterWait(kCmdAux, 0, 0))
        return false;
    FillRead(device->request, id, 0, address, param, reply);
    return ExchangeAndDecode();
}

bool ControllerKorvander::CmdTHC(int id, uint8_t on)
{
    if (!PrepareAfterWait(kCmdTHC, 0, 0))
        return false;
    Frame::PutI32(device->request, 8, id);
    device->request[12] = on;
    return ExchangeAndDecode();
}
