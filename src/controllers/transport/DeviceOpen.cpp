// Opening a device, identifying the board, closing.
#include "controllers/transport/ControllerDevice.h"
#include "controllers/transport/SocketLink.h"

#include <cstring>

ControllerDevice::ControllerDevice() = default;
ControllerDevice::~ControllerDevice() = default;

namespace {

// The identify exchange: a duplicate answer is tried once more; the reply's
// serial must be the wanted one (serial -1 adopts it).
bool Identify(ControllerDevice& device)
{
    DevPrepareRequest(&device, kCmdStatus, 0, kStatusIdentify);
    int result = DevTransfer(&device);
    // The prepared frame is still in device.request, and this second DevTransfer stamps it with
    // the next sequence number, so it goes out as a new request and not as a repeat.
    if (result == kDevDuplicate)
        result = DevTransfer(&device);
    if (result != kDevOk)
        return false;
    std::memcpy(device.identify, device.reply + Frame::kPayload, sizeof device.identify);
    device.bufferSize = Frame::GetI32(device.reply, IdentifyReply::kBufferSize);
    const int32_t reported = Frame::GetI32(device.reply, IdentifyReply::kSerial);
    // With -1 the reported serial is adopted before the comparison below, which then passes for
    // any board; asked for 1200 and hearing 1300, the open fails.
    if (device.Serial == -1)
        device.Serial = reported;
    if (reported != device.Serial)
        return false;
    device.SubType = Frame::GetI32(device.reply, IdentifyReply::kSubType);
    device.VersionMain = Frame::GetI32(device.reply, IdentifyReply::kVersion);
    device.VersionBoot = 0;
    // Must come after the fields are read, because the poll overwrites device.reply. Its result is
    // not used: a board that identified itself counts as opened even if this poll gets no answer.
    DevRequestStatus(&device);
    return true;
}

} // namespace

ControllerDevicePtr DevNew(std::unique_ptr<FrameTransport> link, int transport, int subType, int serial)
{
    if (link == nullptr)
        return nullptr;
    auto device = std::make_unique<ControllerDevice>();
    device->connection = std::move(link);
    device->Type = transport;
    device->SubType = subType;
    device->Serial = serial;
    return device;
}

// Answers null for a null link as well as for a failed identification; in the second case the
// half-filled device is dropped here and never reaches the caller.
ControllerDevicePtr DevOpenOver(std::unique_ptr<FrameTransport> link, int transport, int subType, int serial)
{
    ControllerDevicePtr device = DevNew(std::move(link), transport, subType, serial);
    if (device == nullptr || !Identify(*device))
        return nullptr;
    return device;
}

ControllerDevicePtr DevOpen(int transport, int serial, int ip, int port)
{
    // DevTransferNet refuses a SubType below kSubTypeGeneric, so the identify request needs this
    // starting value; Identify then replaces it with the reported one.
    if (transport == kTransportUdp || transport == kTransportTcp)
        return DevOpenOver(DevOpenSocket(ip, port, transport == kTransportUdp), transport, kSubTypeGeneric, serial);
    if (transport != kTransportUsb)
        return nullptr;
    UsbIdentity usb;
    ControllerDevicePtr device = DevOpenOver(DevOpenUsbBySerial(serial, usb), kTransportUsb, usb.subType, serial);
    if (device != nullptr)
        DevApplyUsbIdentity(*device, usb);
    return device;
}

// usb.subType is not copied: in DevOpen, Identify has already stored the sub-type the board
// reported.
void DevApplyUsbIdentity(ControllerDevice& device, const UsbIdentity& usb)
{
    device.bootloader = usb.bootloader;
    device.VID = usb.vid;
    device.PID = usb.pid;
    device.bus = usb.bus;
    device.portPath = usb.portPath;
}

void DevClose(ControllerDevicePtr& device)
{
    device.reset();
}

std::unique_ptr<FrameTransport> DevOpenSocket(int ip, int port, bool udp)
{
    // Tested before the cast to 16 bits, which would turn 65537 into port 1.
    if (port <= 0 || port > 0xFFFF)
        return nullptr;
    return SocketLink::Open(Platform::Endpoint{static_cast<uint32_t>(ip), static_cast<uint16_t>(port)}, udp);
}

void DevCloseSocket(std::unique_ptr<FrameTransport>& link)
{
    link.reset();
}
