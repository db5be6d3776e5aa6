// USB links: finding the maker's boards through libusb, opening by serial or
// by identifiers, and the bulk transfers of the exchange.
#include "controllers/transport/UsbLink.h"
#include "controllers/transport/ControllerDevice.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Finds boards on the USB bus, opens and claims them, and carries frames to and from them as bulk
// transfers. Both searches share one loop, which makes a libusb context for the search and lets a
// callback judge each opened candidate, mainly by the serial-number string that the tables turn
// into a sub-type. The context and the claimed handle then pass to the link, which gives them back
// when it is destroyed. Building a device over a link adds a status exchange whose answer must
// agree with the identity found on USB; a first-generation bootloader skips that exchange.
constexpr int kMaxPorts = 8;

// One row of the tables below: the text to look for, the sub-type it stands for, and whether a
// board reporting it is in its bootloader.
struct SerialPrefix {
    const char* text;
    int subType;
    bool bootloader;
};

// Whole strings of the older boards, then eight-character prefixes.
constexpr SerialPrefix kWholeSerials[] = {
    {"000000010001", 2, false},
    {"000000020001", 3, false},
};
// A model in its bootloader keeps its sub-type and differs in the first digit only: "0003009." and
// "9003009." both give 6, the second with bootloader set. The sub-type alone therefore does not
// tell the two states apart.
constexpr SerialPrefix kSerialPrefixes[] = {
    {"00000003", 4, false},
    {"0003009.", 6, false}, {"0003004.", 7, false}, {"000300e.", 8, false}, {"000300d.", 9, false},
    {"9003009.", 6, true},  {"9003004.", 7, true},  {"900300e.", 8, true},  {"900300d.", 9, true},
    {"0003000.", 5, false}, {"9003000.", 5, true},
};
// Every text in kSerialPrefixes must have exactly this length, since it is both the number of
// characters compared and the offset at which the serial digits begin.
constexpr size_t kPrefixLength = 8;

// A board's vendor interface: configuration 0, interface 0, alternate
// setting 0 of class 0xFF, sub-class 0, with exactly two endpoints.
bool HasBoardInterface(libusb_device* device)
{
    // libusb allocates the descriptor, so once it has been obtained the function runs on to the
    // single free below instead of returning from the middle.
    libusb_config_descriptor* config = nullptr;
    if (libusb_get_config_descriptor(device, 0, &config) != 0 || config == nullptr)
        return false;
    bool fits = false;
    // Both counts are tested before element 0 of either array is read.
    if (config->bNumInterfaces > 0 && config->interface[0].num_altsetting > 0) {
        const libusb_interface_descriptor& setting = config->interface[0].altsetting[0];
        fits = setting.bInterfaceClass == 0xFF && setting.bInterfaceSubClass == 0 && setting.bNumEndpoints == 2;
    }
    libusb_free_config_descriptor(config);
    return fits;
}

// Packs the port numbers into one integer, the port nearest the root in the lowest byte: ports 4
// then 2 give 0x0204. Eight ports fill the 64 bits exactly, which is why kMaxPorts cannot grow
// without a wider type. False when libusb reports an error, such as a path deeper than kMaxPorts.
bool ReadPortPath(libusb_device* device, uint64_t& path)
{
    uint8_t ports[kMaxPorts];
    const int count = libusb_get_port_numbers(device, ports, kMaxPorts);
    if (count < 0)
        return false;
    path = 0;
    // The cast comes before the shift because a port promoted to int could not be shifted by 32
    // bits or more.
    for (int i = 0; i < count; ++i)
        path |= static_cast<uint64_t>(ports[i]) << (8 * i);
    return true;
}

// The sub-types the board driver runs: the current models, not bootloaders.
int RunnableModel(const char* text)
{
    bool bootloader = false;
    const int subType = DevModelFromSerialText(text, bootloader);
    // The bootloader flag has to be tested as well as the range, because a bootloader string gives
    // the same sub-type as its running model.
    return !bootloader && subType >= kSubTypeFirstModel && subType <= kSubTypeLastModel ? subType : 0;
}

// The serial a first-generation bootloader reports, folded from bytes 3 to 9
// of its raw serial-number descriptor into 16 bits; 0 when it is too short.
int BootloaderSerial(const unsigned char* raw, int length)
{
    if (length < 10)
        return 0;
    // Odd offsets fold into the low byte and even ones into the high byte. With 01, 02, 04, 08 at
    // offsets 3, 5, 7, 9 and 10, 20, 00 at 4, 6, 8 (all hexadecimal), low is 0x0F, high is 0x30
    // and the result 0x300F, or 12303.
    const unsigned low = raw[3] ^ raw[5] ^ raw[7] ^ raw[9];
    const unsigned high = raw[4] ^ raw[6] ^ raw[8];
    return static_cast<int>((high << 8) | low);
}

// The decimal serial after the eight-character prefix.
int SerialAfterPrefix(const char* text)
{
    if (std::strlen(text) <= kPrefixLength)
        return 0;
    // Base 10 is given outright so that leading zeros are not taken for octal: "0003009.00000123"
    // gives 123.
    return static_cast<int>(std::strtol(text + kPrefixLength, nullptr, 10));
}

// Owns one libusb device list. Copying is deleted because two owners would free the same list
// twice, and a failed listing behaves as an empty one.
class DeviceList {
public:
    explicit DeviceList(libusb_context* context) { count = libusb_get_device_list(context, &devices); }
    ~DeviceList()
    {
        // The 1 also drops the list's reference on each device. A device that was opened stays
        // valid, since its handle holds a reference of its own.
        if (count >= 0)
            libusb_free_device_list(devices, 1);
    }
    DeviceList(const DeviceList&) = delete;
    DeviceList& operator=(const DeviceList&) = delete;
    ssize_t size() const { return count < 0 ? 0 : count; }
    libusb_device* operator[](ssize_t i) const { return devices[i]; }

private:
    libusb_device** devices = nullptr;
    ssize_t count = -1;
};

enum class Pick {
    Take, // the device is the one: keep the handle (interface 0 claimed)
    Skip, // not this one: close it and look on
    Stop, // this one, but it cannot be used: close it, nothing found
};

// Opens, one after the other, the devices with vid and pid that have a
// board's interface and hands each to decide; the link to the one it takes.
template <typename Decide>
std::unique_ptr<FrameTransport> OpenFirstBoard(uint16_t vid, uint16_t pid, Decide&& decide)
{
    // Each search has its own context. It ends up either owned by the returned link or closed at
    // the bottom, never both.
    libusb_context* context = nullptr;
    if (libusb_init(&context) != 0)
        return nullptr;
    {
        const DeviceList devices(context);
        for (ssize_t i = 0; i < devices.size(); ++i) {
            libusb_device* device = devices[i];
            libusb_device_descriptor descriptor;
            // The checks that need no open handle come first, so devices with other identifiers or
            // interfaces are never opened.
            if (libusb_get_device_descriptor(device, &descriptor) != 0 || descriptor.idVendor != vid
                || descriptor.idProduct != pid || !HasBoardInterface(device))
                continue;
            libusb_device_handle* handle = nullptr;
            if (libusb_open(device, &handle) != 0)
                continue;
            const Pick pick = decide(device, descriptor, handle);
            // The link takes over context and handle here, so this path must not reach the close
            // and exit calls below. The device list is still freed on the way out, while the
            // context is alive.
            if (pick == Pick::Take)
                return std::make_unique<UsbLink>(context, handle);
            libusb_close(handle);
            if (pick == Pick::Stop)
                break;
        }
    }
    // The inner block has ended by now, so the device list was freed before its context goes away.
    libusb_exit(context);
    return nullptr;
}

} // namespace

UsbLink::UsbLink(libusb_context* c, libusb_device_handle* h) : context(c), handle(h) {}

UsbLink::~UsbLink()
{
    // The order matters: the interface is released through the open handle, and the handle must be
    // closed before its context is ended.
    libusb_release_interface(handle, 0);
    libusb_close(handle);
    libusb_exit(context);
}

int UsbLink::Send(const uint8_t* frame, int length, int timeoutMs)
{
    int transferred = 0;
    // libusb uses one signature for both directions and so wants a non-const buffer; an OUT
    // transfer only reads it. A timeoutMs of 0 means no time limit to libusb.
    const int result = libusb_bulk_transfer(handle, kEndpointOut, const_cast<uint8_t*>(frame), length,
                                            &transferred, static_cast<unsigned>(timeoutMs));
    // A time-out is not a failure here: the caller gets the count that went out, possibly 0, and
    // can tell a short send by comparing it with length.
    if (result == 0 || result == LIBUSB_ERROR_TIMEOUT)
        return transferred;
    return kFailed;
}

int UsbLink::SendBeside(const uint8_t* frame, int length, int timeoutMs)
{
    return Send(frame, length, timeoutMs);
}

int UsbLink::Receive(uint8_t* reply, int capacity, int timeoutMs)
{
    int transferred = 0;
    const int result = libusb_bulk_transfer(handle, kEndpointIn, reply, capacity, &transferred,
                                            static_cast<unsigned>(timeoutMs));
    if (result == 0)
        return transferred;
    // A reply can arrive while a busy host keeps this thread from running;
    // libusb then reports the time-out with the bytes it did receive. They
    // are the board's answer in time, not a silence.
    if (result == LIBUSB_ERROR_TIMEOUT)
        return transferred > 0 ? transferred : kTimedOut;
    return kFailed;
}

int DevModelFromSerialText(const char* text, bool& bootloader)
{
    bootloader = false;
    if (text == nullptr)
        return 0;
    for (const SerialPrefix& whole : kWholeSerials)
        if (std::strcmp(text, whole.text) == 0)
            return whole.subType;
    // Prefixes are tried only after the whole strings have failed, and whatever follows the eighth
    // character has no influence on the sub-type.
    for (const SerialPrefix& prefix : kSerialPrefixes)
        if (std::strncmp(text, prefix.text, kPrefixLength) == 0) {
            bootloader = prefix.bootloader;
            return prefix.subType;
        }
    return 0;
}

bool DevSerialTextMatches(const char* text, int wantedSerial)
{
    if (text == nullptr || wantedSerial < 0 || std::strlen(text) < kPrefixLength)
        return false;
    char digits[24];
    // Digits are padded to eight places and compared as text, so serial 123 matches
    // "0003009.00000123" but not "0003009.123". A serial longer than eight digits is written in
    // full.
    std::snprintf(digits, sizeof digits, "%08lu", static_cast<unsigned long>(wantedSerial));
    return std::strcmp(text + kPrefixLength, digits) == 0;
}

int DevModelFromUsbSerial(libusb_device_handle* handle, const libusb_device_descriptor& descriptor,
                          bool& bootloader, char text[128])
{
    bootloader = false;
    text[0] = '\0';
    if (descriptor.iSerialNumber == 0)
        return 0;
    // Asking for 127 bytes leaves room in the 128-byte buffer for the terminator written below.
    const int length = libusb_get_string_descriptor_ascii(handle, descriptor.iSerialNumber,
                                                          reinterpret_cast<unsigned char*>(text), 127);
    if (length <= 0)
        return 0;
    text[length] = '\0';
    return DevModelFromSerialText(text, bootloader);
}

std::unique_ptr<FrameTransport> DevOpenUsbBySerial(int serial, UsbIdentity& identity)
{
    return OpenFirstBoard(kBoardVendorId, kBoardProductId, [&](libusb_device* device,
                                                               const libusb_device_descriptor& descriptor,
                                                               libusb_device_handle* handle) {
        bool bootloader = false;
        char text[128];
        DevModelFromUsbSerial(handle, descriptor, bootloader, text);
        const int subType = RunnableModel(text);
        // A serial of -1 accepts the first runnable board; any other value must match the digits
        // in the string.
        if (subType == 0 || (serial != -1 && !DevSerialTextMatches(text, serial)))
            return Pick::Skip;
        // A claim that fails on the matching board ends the search, so no later device is opened
        // in its place.
        if (libusb_claim_interface(handle, 0) != 0)
            return Pick::Stop;
        uint64_t path = 0;
        if (!ReadPortPath(device, path)) {
            libusb_release_interface(handle, 0);
            return Pick::Stop;
        }
        // The identity is filled in only once nothing can fail any more, so an unsuccessful search
        // leaves the caller's record untouched.
        identity = UsbIdentity{subType, serial, false, descriptor.idVendor, descriptor.idProduct,
                               libusb_get_bus_number(device), path};
        return Pick::Take;
    });
}

std::unique_ptr<FrameTransport> DevFindUsbDevice(uint16_t vid, uint16_t pid, uint8_t bus, uint64_t portPath,
                                                 UsbIdentity& identity)
{
    return OpenFirstBoard(vid, pid, [&](libusb_device* device, const libusb_device_descriptor& descriptor,
                                        libusb_device_handle* handle) {
        // The raw descriptor is kept beside the ASCII text because a first-generation bootloader's
        // serial is computed from its bytes, not from the digits.
        unsigned char raw[255];
        const int rawLength = descriptor.iSerialNumber == 0
            ? 0
            : libusb_get_string_descriptor(handle, descriptor.iSerialNumber, 0, raw, sizeof raw);
        bool bootloader = false;
        char text[128];
        const int subType = rawLength >= 1 ? DevModelFromUsbSerial(handle, descriptor, bootloader, text) : 0;
        uint64_t path = 0;
        // Evaluation order counts: path is filled by ReadPortPath before it is compared. A
        // portPath of 0 accepts any position, and bus is then ignored too.
        const bool placed = subType >= kSubTypeBootloaderV1 && ReadPortPath(device, path)
            && (portPath == 0 || (path == portPath && libusb_get_bus_number(device) == bus));
        // Unlike the search by serial, a failed claim here only moves on to the next candidate.
        if (!placed || libusb_claim_interface(handle, 0) != 0)
            return Pick::Skip;
        const int serial = subType == kSubTypeBootloaderV1 ? BootloaderSerial(raw, rawLength)
                                                           : SerialAfterPrefix(text);
        identity = UsbIdentity{subType, serial, bootloader, descriptor.idVendor, descriptor.idProduct,
                               libusb_get_bus_number(device), path};
        return Pick::Take;
    });
}

ControllerDevicePtr DevOpenUsbDeviceOver(std::unique_ptr<FrameTransport> link, const UsbIdentity& usb)
{
    ControllerDevicePtr device = DevNew(std::move(link), kTransportUsb, usb.subType, usb.serial);
    if (device == nullptr)
        return nullptr;
    DevApplyUsbIdentity(*device, usb);
    // This bootloader is returned without the identify exchange, with its own reply length and
    // response time.
    if (usb.subType == kSubTypeBootloaderV1) {
        device->replyLength = Frame::kBootloaderReplySize;
        device->ResponseTimeout = 100;
        return device;
    }
    DevPrepareRequest(device.get(), kCmdStatus, 0, kStatusIdentifyVersions);
    if (DevTransfer(device.get()) != kDevOk)
        return nullptr;
    std::memcpy(device->identify, device->reply + Frame::kPayload, sizeof device->identify);
    device->bufferSize = Frame::GetI32(device->reply, IdentifyReply::kBufferSize);
    const int32_t version = Frame::GetI32(device->reply, IdentifyReply::kVersionAgain);
    // The version is read from two places in the reply and both must agree, as must the serial,
    // before any of it is taken as the device's own data.
    if (Frame::GetI32(device->reply, IdentifyReply::kSerial) != device->Serial
        || version != Frame::GetI32(device->reply, IdentifyReply::kVersion))
        return nullptr;
    // From here the board's own answer replaces the sub-type derived from its USB string.
    device->SubType = Frame::GetI32(device->reply, IdentifyReply::kSubType);
    device->VersionMain = version;
    device->VersionBoot = Frame::GetI32(device->reply, IdentifyReply::kVersionBoot);
    DevRequestStatus(device.get());
    return device;
}

ControllerDevicePtr DevOpenUsbDevice(uint16_t vid, uint16_t pid, uint8_t bus, uint64_t portPath, int& subType)
{
    UsbIdentity usb;
    std::unique_ptr<FrameTransport> link = DevFindUsbDevice(vid, pid, bus, portPath, usb);
    // The link is tested before it is moved away on the next line. The sub-type is reported even
    // if the identify exchange then fails, so a caller can see what was found.
    subType = link != nullptr ? usb.subType : 0;
    return DevOpenUsbDeviceOver(std::move(link), usb);
}
