// Building requests and the standard status requests.
#include "controllers/transport/ControllerDevice.h"

#include <cstring>

int DevBuildRequest(uint8_t* frame, int command, int p1, int p2)
{
    // The command has one byte in the frame, so 256 would go out as 0. A refused command leaves
    // the frame untouched.
    if (command < 0 || command > 0xFF)
        return kDevBadRequest;
    // Also clears the payload, so callers write theirs after this call. Sequence and checksum stay
    // 0 until the exchange stamps them.
    std::memset(frame, 0, Frame::kSize);
    frame[0] = Frame::kRequestMark;
    frame[Frame::kCommand] = static_cast<uint8_t>(command);
    frame[Frame::kParam1] = static_cast<uint8_t>(p1);
    Frame::PutU16(frame, Frame::kParam2, static_cast<uint16_t>(p2));
    return kDevOk;
}

int DevPrepareRequest(ControllerDevice* device, int command, int p1, int p2)
{
    if (device == nullptr)
        return kDevNotPrepared;
    return DevBuildRequest(device->request, command, p1, p2);
}

int DevRequestStatusExt(ControllerDevice* device)
{
    if (device == nullptr)
        return kDevNoDevice;
    DevPrepareRequest(device, kCmdStatus, 0, kStatusExtended);
    const int result = DevTransfer(device);
    if (result == kDevOk) {
        // Copied for kDevOk only; after any other result the previous block stays.
        std::memcpy(device->extended, device->reply + Frame::kPayload, sizeof device->extended);
        device->extendedNew = true;
    }
    return result;
}

int DevTakeStatus(ControllerDevice* device)
{
    // Needs the reply of a transfer that just succeeded. The copy comes first because the extended
    // request overwrites device->reply; if that request fails, its error is returned although the
    // status is already updated.
    std::memcpy(device->status, device->reply + Frame::kPayload, sizeof device->status);
    if (device->reply[Frame::kExtendedWaiting] != 0)
        return DevRequestStatusExt(device);
    return kDevOk;
}

int DevRequestStatus(ControllerDevice* device)
{
    if (device == nullptr)
        return kDevNoDevice;
    DevPrepareRequest(device, kCmdStatus, 0, kStatusPoll);
    const int result = DevTransfer(device);
    return result == kDevOk ? DevTakeStatus(device) : result;
}

int DevCmd45(ControllerDevice* device, int id, uint8_t code)
{
    if (device == nullptr)
        return kDevNoDevice;
    DevPrepareRequest(device, kCmdSpindleCodeNow, 0, code);
    // The payload starts at byte 8: id in 8-11, then a zero in 12-15.
    Frame::PutI32(device->request, 8, id);
    Frame::PutI32(device->request, 12, 0);
    const int result = DevTransfer(device);
    return result == kDevOk ? DevTakeStatus(device) : result;
}
