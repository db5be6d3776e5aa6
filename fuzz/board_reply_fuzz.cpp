// Feeds arbitrary reply frames to the board exchange and the board driver:
// identify, information, upload, status polls and commands, with the status
// decode into the machine status and the extended status into parameters.
// Whatever a board or an outsider sends, nothing may read or write outside
// a buffer and the decoded status must stay within its ranges.
#include "controllers/board/ControllerKorvander.h"
#include "settings/kinematics/KinematicsHolder.h"
#include "settings/kinematics/Kinematics_Trivial.h"
#include "interpreter/machine/MachineState.h"
#include "controllers/transport/ControllerDevice.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace {

// Each receive takes a control byte and a 16-bit length from the input and
// then that many bytes (zeros once the input runs out). Control bit 0 stamps
// the request's sequence number and a correct checksum, so that most frames
// get past the header tests to the payload; bits 1 and 2 give a failed or a
// timed-out receive instead.
class FuzzLink : public FrameTransport {
public:
    FuzzLink(const uint8_t* data, size_t size) : data(data), size(size) {}

    int Send(const uint8_t* frame, int length, int) override
    {
        std::memcpy(lastRequest, frame, Frame::kSize);
        return length;
    }

    int Receive(uint8_t* reply, int capacity, int) override
    {
        if (position >= size)
            return kTimedOut;
        const uint8_t control = Next();
        if (control & 2)
            return kFailed;
        if (control & 4)
            return kTimedOut;
        const int length = (Next() | (Next() << 8)) & 0x3FF;
        for (int i = 0; i < length; ++i) {
            const uint8_t byte = Next();
            if (i < capacity)
                reply[i] = byte;
        }
        if ((control & 1) && capacity >= Frame::kPayload) {
            reply[Frame::kSequence] = lastRequest[Frame::kSequence];
            reply[Frame::kChecksum] = Frame::Checksum(reply);
        }
        return length;
    }

    bool Exhausted() const { return position >= size; }

private:
    uint8_t Next() { return position < size ? data[position++] : 0; }

    const uint8_t* data;
    size_t size;
    size_t position = 0;
    uint8_t lastRequest[Frame::kSize] = {};
};

int64_t clockNow = 0;
int64_t FuzzClock() { return clockNow += 200; }

void CheckStatus(const MachineState& state)
{
    if (!state.isvalid)
        return;
    const double util = state.bufferutil;
    Check(util >= 0.0 && util <= 1.0);
    for (int axis = 0; axis < 9; ++axis) {
        Check(std::isfinite(state.motor[axis]));
        Check(std::isfinite(state.backlash[axis]));
    }
    if (state.probeValid)
        for (int axis = 0; axis < 9; ++axis)
            Check(std::isfinite(state.probe[axis]));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool loaded = (LoadSettings(), true);
    (void)loaded;
    if (size < 2)
        return 0;
    static const bool installed = (InstallKinematics(std::make_unique<Kinematics_Trivial>()), true);
    (void)installed;
    MachineState state;
    theMachineState = &state;
    theSettings.deviceBuffer = 4 + data[0] % 125;
    theSettings.deviceMaxPacket = 1 + data[1] % 20;
    const int transport = (data[0] & 0x80) ? kTransportUdp : kTransportUsb;

    auto owned = std::make_unique<FuzzLink>(data + 2, size - 2);
    FuzzLink* link = owned.get();
    {
        ControllerKorvander driver(&FuzzClock);
        driver.ConnectWith(DevOpenOver(std::move(owned), transport, 6, -1));
        CheckStatus(state);
        int32_t steps[9] = {};
        const int16_t backlash[9] = {};
        for (int round = 0; round < 32 && driver.IsConnected() && !link->Exhausted(); ++round) {
            driver.PollStatus();
            CheckStatus(state);
            steps[round % 9] += (round % 3 == 0) ? 40000 : 7;
            driver.CmdMove(round, steps, (round & 1) ? backlash : nullptr, 1.0f, 1.0f, 0x12);
            driver.CmdSync(round);
            CheckStatus(state);
        }
    }
    theMachineState = nullptr;
    return 0;
}
