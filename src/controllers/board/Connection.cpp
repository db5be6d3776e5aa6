// Board driver: construction, connecting and disconnecting, the status poll,
// the wait for buffer space, the raw transfer and the shared command pattern.
#include "controllers/board/BoardState.h"
#include "controllers/board/ControllerKorvander.h"

#include "hooks/MainFormHooks.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace {

constexpr int kFirstModelCode = 49; // sub-types 6..9 are models 49..52

} // namespace

ControllerKorvander::ControllerKorvander(Clock pollClock) : clock(pollClock)
{
    type = kTypeBoard;
    versionExpected = kVersionRequired;
    BoardState::Reset();
}

ControllerKorvander::~ControllerKorvander()
{
    CloseEStopAhead();
    BoardState::Reset();
    if (device != nullptr) {
        DevClose(device);
        BoardState::Reset();
    }
}

void ControllerKorvander::SetTarget(int serialNumber, int ipAddress, int portNumber)
{
    serial = serialNumber;
    ip = ipAddress;
    port = portNumber;
}

bool ControllerKorvander::Connect()
{
    CloseEStopAhead();
    if (device != nullptr) {
        DevClose(device);
        BoardState::Reset();
    }
    const int transport = ip != 0 && port != 0 ? kTransportUdp : kTransportUsb;
    return ConnectWith(DevOpen(transport, serial, ip, port));
}

bool ControllerKorvander::ConnectWith(ControllerDevicePtr opened)
{
    device = std::move(opened);
    if (device == nullptr) {
        Disconnect();
        return false;
    }
    kind = device->Type == kTransportUsb ? kKindUsb : kKindNetwork;
    if (device->SubType < kSubTypeFirstModel || device->SubType > kSubTypeLastModel) {
        Disconnect();
        return false;
    }
    model = kFirstModelCode + device->SubType - kSubTypeFirstModel;

    DevPrepareRequest(device.get(), kCmdStatus, 0, kStatusInformation);
    if (DevTransfer(device.get()) != kDevOk) {
        Disconnect();
        return false;
    }
    std::memcpy(device->information, device->reply + Frame::kPayload, sizeof device->information);

    if (!UploadSettings()) {
        Disconnect();
        return false;
    }
    // From now on an exchange under way lets an emergency stop on another
    // thread go first: it stops waiting for its reply (the stop follows at
    // once) rather than hold the machine-state lock until the reply comes.
    device->giveUp = [] {
        const MachineState* state = BoardState::Get();
        return state != nullptr && state->lock.UrgentWaitsForAnotherThread();
    };
    OpenEStopAhead();
    serial = device->Serial;
    version = device->VersionMain;
    versionExpected = kVersionRequired;
    BoardState::SetIdentity(kTypeBoard, serial, version, version == versionExpected);
    Update(0);
    return true;
}

void ControllerKorvander::Disconnect()
{
    CloseEStopAhead();
    BoardState::Reset();
    if (device != nullptr) {
        DevClose(device);
        BoardState::Reset();
    }
    versionExpected = kVersionRequired;
    serial = 0;
    version = 0;
    kind = 0;
    model = 0;
    ClearBatch();
    std::memset(lastSteps, 0, sizeof lastSteps);
    std::memset(lastBacklash, 0, sizeof lastBacklash);
}

bool ControllerKorvander::Update(int maxAgeMs)
{
    if (maxAgeMs >= clock() - lastPoll)
        return false;
    PollStatus();
    return true;
}

int ControllerKorvander::MsUntilUpdateDue(int maxAgeMs)
{
    // Update polls once the last poll is more than maxAgeMs old.
    const int64_t left = lastPoll + maxAgeMs + 1 - clock();
    return static_cast<int>(std::clamp<int64_t>(left, 0, int64_t{maxAgeMs} + 1));
}

void ControllerKorvander::StampPoll()
{
    lastPoll = clock();
}

void ControllerKorvander::PollStatus()
{
    if (device == nullptr)
        return;
    const int result = DevRequestStatus(device.get());
    if (result < 0) {
        Disconnect();
        return;
    }
    if (result == kDevGaveUp)
        return;
    DecodeStatus();
    StampPoll();
}

bool ControllerKorvander::WaitBufferFree()
{
    if (device == nullptr)
        return false;
    // The board frees its buffer in its own time, whatever the host does.
    // The wait gives up only on a status that was asked for once the limit
    // had passed: a host that kept this thread from running meanwhile has
    // not taken that time from the board.
    const int64_t limit = clock() + kBufferWaitLimitMs;
    bool askedAfterLimit = false;
    const MachineState* state = BoardState::Get();
    while (Frame::GetU16(device->status, 0) == 0) {
        // An emergency stop waits for the lock this wait holds: it goes
        // first, and what would have waited here is not sent.
        if (state != nullptr && state->lock.UrgentPending())
            return false;
        if (askedAfterLimit) {
            MainFormHooks::PostLog("Controller buffer stays full: command not sent.");
            return false;
        }
        std::this_thread::yield();
        askedAfterLimit = clock() >= limit;
        PollStatus();
        if (device == nullptr)
            return false;
    }
    return true;
}

bool ControllerKorvander::Transfer(const void* request, void* reply)
{
    if (device == nullptr || request == nullptr)
        return false;
    std::memcpy(device->request, request, Frame::kSize);
    const int result = DevTransfer(device.get());
    if (result < 0) {
        Disconnect();
        return false;
    }
    if (result == kDevGaveUp)
        return false;
    if (result == kDevOk && reply != nullptr)
        std::memcpy(reply, device->reply, Frame::kSize);
    return true;
}

bool ControllerKorvander::Prepare(int command, int p1, int p2)
{
    if (device == nullptr)
        return false;
    return DevPrepareRequest(device.get(), command, p1, p2) == kDevOk;
}

bool ControllerKorvander::PrepareAfterWait(int command, int p1, int p2)
{
    return WaitBufferFree() && Prepare(command, p1, p2);
}

bool ControllerKorvander::Exchange()
{
    int result = DevTransfer(device.get());
    if (result == kDevGaveUp)
        return false; // not known to be done; the emergency stop comes next
    if (result == kDevOk)
        result = DevTakeStatus(device.get());
    if (result < 0) {
        Disconnect();
        return false;
    }
    return true;
}

bool ControllerKorvander::ExchangeAndDecode()
{
    if (!Exchange())
        return false;
    DecodeStatus();
    StampPoll();
    return true;
}

int32_t ControllerKorvander::StepRate() const
{
    return device != nullptr ? Frame::GetI32(device->information, 0) : 0;
}

bool ControllerKorvander::StepRateValid()
{
    const int32_t rate = StepRate();
    if (rate >= kMinStepRate && rate <= kMaxStepRate)
        return true;
    Disconnect();
    return false;
}
