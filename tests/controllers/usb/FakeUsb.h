/*
 * Implements the USB backend interface over devices held in memory, so that code using it can be
 * tested without hardware. A test adds devices and sets their flags, strings and answers; the code
 * under test then lists, opens and claims them through the backend. A write to the OUT endpoint
 * calls the device's answer function and queues the replies, which IN transfers then read in
 * order. Counters for references, open handles and claims rise and fall with the calls, so a test
 * can check that everything was given back.
 */
#pragma once
// A USB backend of fake devices for the tests of the device records, the
// controller list and hot-plug. Installed while it exists.
#include "controllers/transport/Frame.h"
#include "controllers/usb/UsbBackend.h"

#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace fakeusb {

using Packet = std::vector<uint8_t>;

// One fake device: what it reports, which steps it refuses, and a record of what was done to it.
// Clearing opens, hasConfig or claimable makes the matching backend call fail.
struct Device {
    UsbDeviceFacts facts;
    std::map<uint8_t, std::string> strings; // string descriptors by index
    bool present = true;                    // listed by ListDevices
    bool opens = true;
    bool hasConfig = true;
    UsbConfigFacts config;
    Packet configStringRaw;                 // what the raw string-descriptor read returns
    bool claimable = true;
    // Bulk replies to each request sent to the OUT endpoint 0x02; each entry
    // is read by one IN transfer (an empty entry reads as a time-out).
    std::function<std::vector<Packet>(const uint8_t* request)> answer;
    // Replies not read yet. They stay queued across requests, so leftovers of one exchange are the
    // first thing the next one reads.
    std::deque<Packet> pending;
    std::vector<Packet> sent;
    // Claims minus releases; 0 means that every claim was given back.
    int claimed = 0;
};

// Registers itself as the backend in use on construction. The destructor clears the registration
// instead of restoring an earlier one, so two of these must not overlap.
class Backend : public UsbBackend {
public:
    Backend() { SetUsbBackend(this); }
    ~Backend() override { SetUsbBackend(nullptr); }

    // A device with ids, bus and ports (root hub first).
    Device& Add(uint16_t vid, uint16_t pid, uint8_t bus, std::vector<uint8_t> ports, int speed = 2)
    {
        // Each device has its own allocation, so the reference returned here stays valid when
        // later calls make the vector grow.
        auto device = std::make_unique<Device>();
        device->facts.vid = vid;
        device->facts.pid = pid;
        device->facts.bus = bus;
        device->facts.address = static_cast<uint8_t>(devices.size() + 1);
        device->facts.portCount = static_cast<int>(ports.size());
        for (size_t i = 0; i < ports.size() && i < 8; ++i)
            device->facts.ports[i] = ports[i];
        device->facts.speed = speed;
        devices.push_back(std::move(device));
        return *devices.back();
    }

    // Gives the device a serial-number string (index 3), manufacturer (1) and product (2).
    static void SetStrings(Device& device, const std::string& manufacturer, const std::string& product,
                           const std::string& serial)
    {
        // In a USB descriptor, string index 0 means that there is no such string, so an empty text
        // is announced as absent.
        device.facts.manufacturerIndex = manufacturer.empty() ? 0 : 1;
        device.facts.productIndex = product.empty() ? 0 : 2;
        device.facts.serialIndex = serial.empty() ? 0 : 3;
        device.strings[1] = manufacturer;
        device.strings[2] = product;
        device.strings[3] = serial;
    }

    // The opaque device and handle pointers are both the address of the Device itself, which lets
    // one be turned into the other. They are valid only while the backend lives.
    static UsbDevice* Of(Device& device) { return reinterpret_cast<UsbDevice*>(&device); }
    static Device& From(UsbDevice* device) { return *reinterpret_cast<Device*>(device); }
    static Device& From(UsbHandle* handle) { return *reinterpret_cast<Device*>(handle); }

    bool Init() override { return initOk; }

    std::vector<UsbDevice*> ListDevices() override
    {
        std::vector<UsbDevice*> listed;
        for (const auto& device : devices)
            if (device->present) {
                // Each listed device is handed out with one reference, which the caller must
                // return through Unref. The count is a total over all devices.
                ++refs;
                listed.push_back(Of(*device));
            }
        return listed;
    }
    void Ref(UsbDevice*) override { ++refs; }
    void Unref(UsbDevice*) override { --refs; }

    bool Describe(UsbDevice* device, UsbDeviceFacts& facts) override
    {
        if (device == nullptr)
            return false;
        facts = From(device).facts;
        return true;
    }
    bool ReadConfig(UsbDevice* device, UsbConfigFacts& config) override
    {
        // On failure config is left as it was. Unlike in Describe, device must not be null here.
        if (!From(device).hasConfig)
            return false;
        config = From(device).config;
        return true;
    }

    UsbHandle* Open(UsbDevice* device) override
    {
        if (device == nullptr || !From(device).opens)
            return nullptr;
        ++openHandles;
        return reinterpret_cast<UsbHandle*>(device);
    }
    void Close(UsbHandle*) override { --openHandles; }
    UsbDevice* DeviceOf(UsbHandle* handle) override { return reinterpret_cast<UsbDevice*>(handle); }

    int ReadStringAscii(UsbHandle* handle, uint8_t index, char* text, int capacity) override
    {
        const auto found = From(handle).strings.find(index);
        if (found == From(handle).strings.end())
            return -1;
        // One byte is kept for the terminator: with capacity 4, "Board" becomes "Boa" and 3 is
        // returned. The capacity must be at least 1.
        const int length = static_cast<int>(std::min<size_t>(found->second.size(), static_cast<size_t>(capacity - 1)));
        std::memcpy(text, found->second.data(), static_cast<size_t>(length));
        text[length] = '\0';
        return length;
    }
    int ControlRead(UsbHandle* handle, uint8_t requestType, uint8_t request, uint16_t value, uint16_t,
                    uint8_t* data, int length, int) override
    {
        Device& device = From(handle);
        // Only one request is answered: the standard GET_DESCRIPTOR (6) read from the device
        // (0x80) for a string descriptor, type 3 in the high byte and the index in the low byte.
        // With configuration index 4 the value must be 0x0304.
        if (requestType != 0x80 || request != 6 || value != 0x0300 + device.config.configurationIndex
            || device.configStringRaw.empty())
            return -1;
        const int count = std::min(length, static_cast<int>(device.configStringRaw.size()));
        std::memcpy(data, device.configStringRaw.data(), static_cast<size_t>(count));
        return count;
    }
    bool ClaimInterface(UsbHandle* handle, int) override
    {
        if (!From(handle).claimable)
            return false;
        ++From(handle).claimed;
        return true;
    }
    void ReleaseInterface(UsbHandle* handle, int) override { --From(handle).claimed; }

    int BulkTransfer(UsbHandle* handle, uint8_t endpoint, uint8_t* data, int length, int& transferred,
                     int) override
    {
        Device& device = From(handle);
        transferred = 0;
        if (endpoint == 0x02) {
            device.sent.emplace_back(data, data + length);
            // The replies are made while the request is being written and join the end of the
            // queue. Without an answer function nothing is added, and the next read times out
            // unless older replies are left.
            if (device.answer)
                for (Packet& reply : device.answer(data))
                    device.pending.push_back(reply);
            transferred = length;
            return kOk;
        }
        if (endpoint != 0x82)
            return kFailed;
        if (device.pending.empty())
            return kTimedOut;
        // The entry is removed before it is looked at, so an empty one costs exactly one time-out
        // and the next read gets the reply behind it.
        Packet reply = device.pending.front();
        device.pending.pop_front();
        if (reply.empty())
            return kTimedOut;
        // A reply longer than the caller's buffer is cut, and the rest is lost rather than kept
        // for the next read.
        transferred = std::min(length, static_cast<int>(reply.size()));
        std::memcpy(data, reply.data(), static_cast<size_t>(transferred));
        return kOk;
    }

    bool StartHotplug(HotplugFn onEvent) override
    {
        if (!hotplug)
            return false;
        // The callback is kept in a public member, so a test can raise events by calling it.
        hotplugFn = std::move(onEvent);
        return true;
    }
    void StopHotplug() override { hotplugFn = nullptr; }

    std::vector<std::unique_ptr<Device>> devices;
    bool initOk = true;
    bool hotplug = true;
    HotplugFn hotplugFn;
    int refs = 0;
    int openHandles = 0;
};

// A PoKeys reply to request with the device's serial, type byte and version bytes.
inline Packet PoKeysReply(const uint8_t* request, int32_t serial, uint8_t type = ' ', uint8_t major = 0x41,
                          uint8_t minor = 12)
{
    Packet reply(64, 0);
    reply[0] = 0xAA;
    reply[4] = major;
    reply[5] = minor;
    // The request's sequence number is echoed, which is how the exchange matches a reply to its
    // request.
    reply[6] = request[6];
    std::memcpy(reply.data() + 8, "PKEx", 4);
    // The serial is stored low byte first: 31337 is 0x7A69 and becomes 0x69, 0x7A, 0, 0. The
    // unsigned cast keeps the shift well defined for negative serials.
    for (int i = 0; i < 4; ++i)
        reply[12 + i] = static_cast<uint8_t>(static_cast<uint32_t>(serial) >> (8 * i));
    reply[18] = type;
    // Computed last, after the bytes it covers have been filled in.
    reply[7] = Frame::Checksum(reply.data());
    return reply;
}

} // namespace fakeusb
