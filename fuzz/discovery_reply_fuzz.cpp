// Feeds arbitrary datagrams to the discovery reply check and arbitrary USB
// descriptors and PoLabs replies to the identification of a device. The
// first input byte steers: bit 0 stamps the expected header, sequence,
// checksum and loopback address into the datagram, so that most inputs reach
// the field decoding; the rest of the input is the datagram and, split at
// its first zero byte, the serial-number string, configuration string and
// bulk replies of a fake USB device.
#include "controllers/discovery/ControllerModels.h"
#include "controllers/discovery/NetEnum.h"
#include "controllers/transport/Frame.h"
#include "controllers/usb/DeviceInfo.h"
#include "controllers/usb/FakeUsb.h"

#include "FuzzCheck.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

void FuzzReply(uint8_t control, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> datagram(data, data + std::min<size_t>(size, 1024));
    const uint8_t sequence = 42;
    if ((control & 1) != 0 && datagram.size() >= 40) {
        datagram[0] = 0xAA;
        datagram[1] = 0x01;
        datagram[6] = sequence;
        Frame::PutU32(datagram.data(), 28, 0x0100007F);
        datagram[7] = Frame::Checksum(datagram.data());
    }
    DeviceInfo info;
    if (NetEnum::ParseReply(datagram.data(), static_cast<int>(datagram.size()), sequence, "127.0.0.1", info)) {
        Check(datagram.size() == 512);
        Check(info.kind == kKindNetBoard && info.model >= 49 && info.model <= 52);
        Check(info.ident.startsWith("IP:127.0.0.1:"));
        Check(GetControllerDescription((info.kind << 16) | info.model, info.serial, info.ip).startsWith("NET, "));
    }
}

void FuzzUsb(uint8_t control, const uint8_t* data, size_t size)
{
    const uint8_t* const split = std::find(data, data + size, 0);
    const std::string serial(reinterpret_cast<const char*>(data), static_cast<size_t>(split - data));
    const uint8_t* rest = split == data + size ? split : split + 1;
    const size_t restSize = static_cast<size_t>(data + size - rest);
    fakeusb::Backend usb;
    const bool pokeys = (control & 2) != 0;
    fakeusb::Device& device = usb.Add(pokeys ? 0x1DC3 : 0x2121, pokeys ? 0x1001 : 0x2130, 1, {1, 2});
    fakeusb::Backend::SetStrings(device, "m", "p", serial);
    device.configStringRaw.assign(rest, rest + std::min<size_t>(restSize, 300));
    device.answer = [rest, restSize](const uint8_t* request) {
        std::vector<fakeusb::Packet> replies;
        for (size_t at = 0; at < restSize; at += 64) {
            fakeusb::Packet reply(rest + at, rest + std::min(restSize, at + 64));
            if (reply.size() >= 8) {
                reply[6] = request[6];
                reply[7] = Frame::Checksum(reply.data());
            }
            replies.push_back(reply);
        }
        return replies;
    };
    DeviceInfo info;
    const UsbOpenDevice open(usb, fakeusb::Backend::Of(device));
    DeviceInfo::Identify(open.Get(), info);
    Check(info.kind == kKindSimulator || info.reachable);
    Check(info.serialText.length() <= 255);
    Check(!info.serialText.containsAnyOf("\r\n"));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    FuzzReply(data[0], data + 1, size - 1);
    FuzzUsb(data[0], data + 1, size - 1);
    return 0;
}
