// Filling device records from the USB backend.
#include "controllers/usb/DeviceInfo.h"
#include "controllers/usb/UsbBackend.h"
#include "controllers/usb/UsbIdentify.h"

#include <algorithm>
#include <cstring>

namespace {

// Also the size of the buffer in ReadString, which leaves one byte for the terminating zero.
constexpr int kStringCapacity = 256; // at most 255 bytes of a string descriptor
constexpr int kHidClass = 3;
constexpr int kPoKeysInterface = 3;

// GET_DESCRIPTOR of a string descriptor, raw.
constexpr uint8_t kRequestTypeIn = 0x80;
constexpr uint8_t kGetDescriptor = 6;
constexpr uint16_t kStringDescriptor = 0x0300;
constexpr int kDescriptorTimeoutMs = 1000;

// "1.4.2": the bus, then each port.
juce::String PathText(const UsbDeviceFacts& facts)
{
    // The casts to int make the bytes print as numbers; as character types they could be taken for
    // characters. With portCount 0 the text is the bus alone.
    juce::String text(static_cast<int>(facts.bus));
    for (int i = 0; i < facts.portCount; ++i)
        text << "." << static_cast<int>(facts.ports[i]);
    return text;
}

// A string descriptor as printable ASCII: what a device sends is shown in
// the log and the lists, so control characters become '?'.
juce::String ReadString(UsbBackend& usb, UsbHandle* handle, uint8_t index)
{
    // Index 0 is how a USB descriptor says it has no such string, so no request is sent.
    if (index == 0)
        return {};
    char text[kStringCapacity];
    const int length = usb.ReadStringAscii(handle, index, text, sizeof text);
    if (length <= 0)
        return {};
    // The terminator written below needs a place in the buffer: with a length of 256, kept is 255
    // and text[255] takes the zero.
    const int kept = std::min(length, kStringCapacity - 1);
    for (int i = 0; i < kept; ++i)
        if (text[i] < 0x20 || text[i] > 0x7E)
            text[i] = '?';
    text[kept] = '\0';
    return juce::String(juce::CharPointer_ASCII(text));
}

void ReadStrings(UsbBackend& usb, UsbHandle* handle, const UsbDeviceFacts& facts, DeviceInfo& info)
{
    info.manufacturer = ReadString(usb, handle, facts.manufacturerIndex);
    info.product = ReadString(usb, handle, facts.productIndex);
    info.serialText = ReadString(usb, handle, facts.serialIndex);
}

// The raw configuration string and the HID interfaces.
void ReadConfiguration(UsbBackend& usb, UsbHandle* handle, DeviceInfo& info)
{
    UsbConfigFacts config;
    if (!usb.ReadConfig(usb.DeviceOf(handle), config))
        return;
    // The descriptor is kept raw, length byte included, because IdentifyBoard tests
    // configString[0] and fixed positions after it. The copy is bounded by the bytes received, by
    // raw and by kConfigStringSize; a failed read copies nothing.
    uint8_t raw[255] = {};
    const int length = usb.ControlRead(handle, kRequestTypeIn, kGetDescriptor,
                                       static_cast<uint16_t>(kStringDescriptor + config.configurationIndex), 0, raw,
                                       sizeof raw, kDescriptorTimeoutMs);
    if (length >= 1)
        std::memcpy(info.configString, raw,
                    static_cast<size_t>(std::min<int>(std::min<int>(length, sizeof raw), DeviceInfo::kConfigStringSize)));
    for (const UsbInterfaceFacts& setting : config.settings)
        if (setting.interfaceClass == kHidClass) {
            info.hasHid = true;
            // Protocols are combined over all HID interfaces: protocols 1 and 2 on two interfaces
            // give 3.
            info.hidProtocols |= setting.protocol;
        }
}

// A PoLabs device answers its device data for the serial of its string;
// false when it does not.
bool IdentifyPoKeys(UsbBackend& usb, UsbHandle* handle, DeviceInfo& info)
{
    // Provisional: AcceptPoKeysReply replaces it with 4097 or 4113 once the device has answered.
    info.model = 4096;
    // Must be set before the exchange, because AcceptPoKeysReply compares the serial in the reply
    // with it. A text ending in ".345" gives 345.
    info.serial = NumberAfterLastDot(info.serialText);
    info.version = 0;
    if (!usb.ClaimInterface(handle, kPoKeysInterface))
        return false;
    uint8_t request[64] = {};
    uint8_t reply[64] = {};
    uint8_t sequence = 0;
    // The result is kept rather than returned at once, so that the claimed interface is released
    // whether or not the device answered.
    const bool answered = UsbExchangePacket(handle, request, reply, sequence);
    usb.ReleaseInterface(handle, kPoKeysInterface);
    return answered && AcceptPoKeysReply(reply, info);
}

} // namespace

juce::String HexString16(uint16_t value)
{
    // Widening an unsigned 16-bit value never sets the sign, so 0xFFFF stays four digits long.
    return juce::String::toHexString(static_cast<int>(value));
}

juce::String HexString16Padded(uint16_t value)
{
    // The fixed width keeps ids comparable as text: 0x21 becomes "0021".
    return HexString16(value).paddedLeft('0', 4);
}

void DeviceInfo::FromUsbDevice(UsbDevice* device, DeviceInfo& out)
{
    // Resetting first means a null device or a failed Describe leaves an empty record, not the
    // data of an earlier device.
    out.Reset();
    UsbDeviceFacts facts;
    if (device == nullptr || !GetUsbBackend().Describe(device, facts))
        return;
    out.bus = facts.bus;
    out.devAddress = facts.address;
    out.vid = facts.vid;
    out.pid = facts.pid;
    out.kind = UsbKindOf(facts.vid, facts.pid);
    out.ident = MakeKeyText(device, facts.vid, facts.pid);
    for (int i = 0; i < facts.portCount; ++i)
        out.portPath[i] = facts.ports[i];
    out.location = PathText(facts);
    out.speedText = UsbSpeedText(facts.speed);
}

// Builds the key by which UsbHotplugNotifier tells devices apart between two looks. The port path
// is part of it, so two devices with equal ids on different ports get different keys, such as
// "VID:0x2121 PID:0x2130 Path:1.4.2" and the same ending in "1.4.3".
juce::String DeviceInfo::MakeKeyText(UsbDevice* device, uint16_t vid, uint16_t pid)
{
    UsbDeviceFacts facts;
    GetUsbBackend().Describe(device, facts);
    return "VID:0x" + HexString16Padded(vid) + " PID:0x" + HexString16Padded(pid) + " Path:" + PathText(facts);
}

void DeviceInfo::Identify(UsbHandle* handle, DeviceInfo& out)
{
    out.Reset();
    if (handle == nullptr)
        return;
    UsbBackend& usb = GetUsbBackend();
    UsbDevice* const device = usb.DeviceOf(handle);
    FromUsbDevice(device, out);
    if (out.vid == 0 || out.pid == 0)
        return;
    // Set only after FromUsbDevice, which resets the whole record.
    out.reachable = true;
    UsbDeviceFacts facts;
    usb.Describe(device, facts);
    // Strings and configuration come before the family step: IdentifyBoard reads serialText and
    // configString, and IdentifyPoKeys takes the expected serial from serialText.
    ReadStrings(usb, handle, facts, out);
    ReadConfiguration(usb, handle, out);
    if (out.kind == kKindUsbBoard)
        IdentifyBoard(out);
    else if (out.kind == kKindUsbPoKeys && !IdentifyPoKeys(usb, handle, out))
        out.Reset();
}

// A three-way comparison despite its name: -1, 0 or 1. Callers that need a less-than test, such as
// the sort in UsbDeviceList, must compare the result with 0.
int DeviceInfo::LessByPort(const DeviceInfo& a, const DeviceInfo& b)
{
    if (a.bus != b.bus)
        return a.bus < b.bus ? -1 : 1;
    for (int i = 0; i < kMaxPorts; ++i)
        if (a.portPath[i] != b.portPath[i])
            return a.portPath[i] < b.portPath[i] ? -1 : 1;
    return 0;
}
