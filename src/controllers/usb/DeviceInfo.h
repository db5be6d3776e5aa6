#pragma once
// One found controller or USB device: an entry of the controller list (the
// simulator, boards on USB or the network, PoLabs devices) and a record of
// the USB device list. Filled from the USB library by FromUsbDevice and
// Identify, or from a discovery reply.
#include <juce_core/juce_core.h>

#include <cstdint>

struct UsbDevice; // a device of the USB backend (UsbBackend.h)
struct UsbHandle; // an open device of the USB backend

// Controller kinds: how a controller is reached.
inline constexpr int kKindSimulator = 0;
inline constexpr int kKindUsbBoard = 1;
inline constexpr int kKindUsbPoKeys = 17;
inline constexpr int kKindNetBoard = 4097;
inline constexpr int kKindNetPoKeys = 4113;

struct DeviceInfo {
    static constexpr int kMaxPorts = 8;
    static constexpr int kConfigStringSize = 26;

    bool reachable = false;     // opened over USB and its descriptor read, or replied to discovery
    int32_t kind = kKindSimulator;
    juce::String ident;         // "VID:0x.. PID:0x.. Path:.." for USB, "IP:a:port MAC:m" for the network
    uint8_t bus = 0;
    uint16_t vid = 0;
    uint16_t pid = 0;
    uint8_t portPath[kMaxPorts] = {}; // from the root hub down; 0 beyond the path's depth
    uint8_t devAddress = 0;
    juce::String location;      // bus and ports joined by "." (1.4.2)
    juce::String speedText;
    juce::String manufacturer;
    juce::String product;
    juce::String serialText;
    uint8_t configString[kConfigStringSize] = {}; // raw configuration string descriptor, length byte first
    bool hasHid = false;
    int32_t hidProtocols = 0;   // OR of the protocols of the HID interfaces (1 keyboard, 2 mouse)
    uint32_t ip = 0;            // first octet in the lowest byte
    uint32_t netmask = 0;
    int32_t port = 0;
    uint64_t mac = 0;           // low 48 bits, first byte of the address in the lowest byte
    bool dhcp = false;
    int32_t model = 0;
    int32_t serial = 0;         // 0 when not known
    int32_t version = 0;        // firmware date number such as 20180612; 0 when not known
    int64_t lastSeen = 0;       // wall clock, ms since 1970: shown to the user only
    int64_t lastSeenTick = 0;   // monotonic ms of the same moment: what ageing measures

    // Sets every field back to that of a new record.
    void Reset() { *this = DeviceInfo(); }

    // The identity any device has, without opening it: bus, address, ids,
    // kind from the family table, ident, port path, location and speed text.
    // Strings, configuration string and HID facts are cleared. A null device
    // gives an empty record.
    static void FromUsbDevice(UsbDevice* device, DeviceInfo& out);
    // Everything, talking to the open device: strings, configuration string,
    // HID interfaces, and for the known families model, serial and version. A
    // PoLabs device that does not answer as one, and a null handle, give an
    // empty record.
    static void Identify(UsbHandle* handle, DeviceInfo& out);
    // "VID:0x2121 PID:0x2130 Path:1.4.2"; the path ends after the bus when the
    // port numbers do not fit.
    static juce::String MakeKeyText(UsbDevice* device, uint16_t vid, uint16_t pid);
    // -1, 0 or 1: by bus, then by the first differing port number.
    static int LessByPort(const DeviceInfo& a, const DeviceInfo& b);
};

// Lower-case hexadecimal digits without prefix or leading zeros ("0" for 0).
juce::String HexString16(uint16_t value);
// HexString16 padded on the left with "0" to four digits.
juce::String HexString16Padded(uint16_t value);
