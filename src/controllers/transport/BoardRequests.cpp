/*
 * Builds the board requests that lie outside the command stream and runs each as one exchange on
 * the caller's device. Each request is prepared first, then given its payload, then transferred,
 * and the transfer's result goes back to the caller.
 */
#include "controllers/transport/BoardRequests.h"

#include <cstring>

namespace {

// Offsets of the network fields inside the identify block (reply offset - 8).
constexpr int kBlockDhcp = IdentifyReply::kDhcp - Frame::kPayload;
// The identify block starts at reply byte 8, so reply offset 21 becomes index 13 here.
constexpr int kBlockMac = IdentifyReply::kMac - Frame::kPayload;
constexpr int kBlockAddress = IdentifyReply::kAddress - Frame::kPayload;
constexpr int kBlockNetmask = IdentifyReply::kNetmask - Frame::kPayload;
constexpr int kBlockPort = IdentifyReply::kPort - Frame::kPayload;

int Send(ControllerDevice* device, int command, int p1, int p2)
{
    if (device == nullptr)
        return kDevNoDevice;
    // The result needs no check: the device is not null and the commands passed in this file are
    // below 256.
    DevPrepareRequest(device, command, p1, p2);
    return DevTransfer(device);
}

} // namespace

int DevRestart(ControllerDevice* device)
{
    return Send(device, kCmdRestart, 0, 0);
}

int DevRestartIntoBootloader(ControllerDevice* device, uint8_t guard1, uint16_t guard2)
{
    return Send(device, kCmdRestart, guard1, guard2);
}

int DevRevertToV1(ControllerDevice* device)
{
    if (device == nullptr)
        return kDevNoDevice;
    DevPrepareRequest(device, kCmdBootloaderV2, 0, kRevertToV1);
    // Must follow the preparation, which clears the whole request and would wipe the serial.
    Frame::PutI32(device->request, kRevertSerialOffset, device->Serial);
    if (device->Type == kTransportUsb)
        return DevTransferUsb(device, false);
    return DevTransfer(device);
}

int DevCheckMemory(ControllerDevice* device)
{
    return Send(device, kCmdCheckMemory, 0, 0);
}

NetworkParameters NetworkParametersOf(const uint8_t identifyBlock[Frame::kIdentifyBlockSize])
{
    NetworkParameters parameters;
    parameters.dhcp = identifyBlock[kBlockDhcp] != 0;
    std::memcpy(parameters.mac, identifyBlock + kBlockMac, sizeof parameters.mac);
    parameters.address = Frame::GetU32(identifyBlock, kBlockAddress);
    parameters.netmask = Frame::GetU32(identifyBlock, kBlockNetmask);
    parameters.port = Frame::GetI32(identifyBlock, kBlockPort);
    return parameters;
}

int DevSetNetworkParameters(ControllerDevice* device, const NetworkParameters& parameters)
{
    if (device == nullptr)
        return kDevNoDevice;
    DevPrepareRequest(device, kCmdNetworkParameters, 0, 1);
    uint8_t* r = device->request;
    // The request packs its fields differently from the reply: the port goes out at offset 24 but
    // comes back at 36.
    r[8] = parameters.dhcp ? 1 : 0;
    std::memcpy(r + 9, parameters.mac, sizeof parameters.mac);
    Frame::PutU32(r, 16, parameters.address);
    Frame::PutU32(r, 20, parameters.netmask);
    Frame::PutI32(r, 24, parameters.port);
    const int result = DevTransfer(device);
    // Only kDevOk refreshes the block, and then all of it; after any other result, kDevDuplicate
    // included, the previous block stays.
    if (result == kDevOk)
        std::memcpy(device->identify, device->reply + Frame::kPayload, sizeof device->identify);
    return result;
}
