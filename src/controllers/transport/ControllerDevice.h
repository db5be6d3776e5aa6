#pragma once
// One open connection to one of the maker's boards, over USB or the network,
// and the operations that open it, identify the board and exchange frames.
//
// A device is used by one thread at a time: the board driver's device under
// the machine-state lock, a firmware update's or a controller command's only
// by the thread that opened it. Only its link is also sent on from another
// thread, by DevSendAhead, which touches nothing of the device.
#include "controllers/transport/Frame.h"
#include "controllers/transport/FrameTransport.h"

#include <cstdint>
#include <functional>
#include <memory>

// Transports (ControllerDevice::Type).
inline constexpr int kTransportUsb = 1;
inline constexpr int kTransportUdp = 2;
inline constexpr int kTransportTcp = 3;

// Board sub-types (ControllerDevice::SubType).
inline constexpr int kSubTypeBootloaderV1 = 4; // first-generation bootloader
inline constexpr int kSubTypeGeneric = 5;      // network or generic board
inline constexpr int kSubTypeFirstModel = 6;   // 6..9: the four current board models
inline constexpr int kSubTypeLastModel = 9;

// Results of an exchange and of the requests built on it.
inline constexpr int kDevOk = 0;
inline constexpr int kDevDuplicate = 1;     // success, but the reply carries no status to take
inline constexpr int kDevGaveUp = 2;        // not known to be done: the caller had to let go (giveUp); the connection stays
inline constexpr int kDevNoDevice = -1;     // no device, unknown transport, or a network send failed
inline constexpr int kDevBadRequest = -2;   // sub-type outside 5..9 on the network, or a command of 256 or more
inline constexpr int kDevNotPrepared = -5;  // request prepared without a device
inline constexpr int kDevNoReply = -10;     // no acceptable reply after all tries
inline constexpr int kDevNotOpen = -101;    // the device has no open connection

// USB identity of the maker's boards.
inline constexpr uint16_t kBoardVendorId = 0x2121;
inline constexpr uint16_t kBoardProductId = 0x2130;

class ControllerDevice {
public:
    ControllerDevice();
    ~ControllerDevice();
    ControllerDevice(const ControllerDevice&) = delete;
    ControllerDevice& operator=(const ControllerDevice&) = delete;

    // Shared with the emergency stop's way to the board beside the exchange
    // (DevSendAhead); closed when the device and that way both let it go.
    std::shared_ptr<FrameTransport> connection;
    int32_t Type = 0;        // kTransportUsb, kTransportUdp, kTransportTcp
    int32_t SubType = 0;
    int32_t Serial = 0;
    int32_t VersionMain = 0; // firmware version, a date number such as 20180612
    int32_t VersionBoot = 0; // bootloader version; 0 unless the firmware-update opening read it
    bool bootloader = false; // the USB device runs its bootloader
    uint16_t VID = 0;
    uint16_t PID = 0;
    uint8_t bus = 0;
    uint64_t portPath = 0;   // up to 8 USB port numbers, the first in the lowest byte

    uint8_t identify[Frame::kIdentifyBlockSize] = {}; // reply bytes 8..43 of the last identify
    int32_t bufferSize = 0;  // the board's command-buffer size (identify reply offset 40)

    uint8_t sequence = 0;    // of the last request; every exchange increments it first
    int32_t requestLength = Frame::kSize;
    uint8_t request[Frame::kSize] = {};
    int32_t replyLength = Frame::kSize; // kBootloaderReplySize for a first-generation bootloader
    uint8_t reply[Frame::kSize] = {};

    // Asked before each send and between the waits for a reply: true ends
    // the exchange at once with kDevGaveUp. Empty: every exchange runs to
    // its answer or its limits.
    std::function<bool()> giveUp;

    int32_t RequestTimeout = 10;  // ms for one USB send
    int32_t ResponseTimeout = 10; // ms for one USB receive

    int32_t CommCnt = 0;          // exchanges answered done or duplicate
    int32_t RetriesSendCnt = 0;   // repeated sends, summed
    int32_t RetriesReadCnt = 0;   // repeated receives, summed
    int32_t ErrorTransferCnt = 0; // exchanges that gave up
    int32_t DuplicateCnt = 0;     // exchanges answered duplicate
    int32_t ForeignReplyCnt = 0;  // datagrams dropped because another address or port sent them

    uint8_t status[Frame::kStatusBlockSize] = {};           // reply bytes 8..211 of the last status
    uint8_t information[Frame::kInformationBlockSize] = {}; // reply bytes 8..119 of the last information
    bool extendedNew = false;                               // extended block not yet decoded
    uint8_t extended[Frame::kExtendedBlockSize] = {};       // reply bytes 8..499 of the last extended status
};

using ControllerDevicePtr = std::unique_ptr<ControllerDevice>;

// Identify reply fields (offsets in the reply frame).
namespace IdentifyReply {
inline constexpr int kSubType = 8;
inline constexpr int kSerial = 12;
inline constexpr int kVersion = 16;
inline constexpr int kDhcp = 20;
inline constexpr int kMac = 21;
inline constexpr int kAddress = 28;
inline constexpr int kNetmask = 32;
inline constexpr int kPort = 36;
inline constexpr int kBufferSize = 40;
inline constexpr int kVersionAgain = 72; // sub-command 0xFF only
inline constexpr int kVersionBoot = 76;  // sub-command 0xFF only
} // namespace IdentifyReply

// Commands of the status family (command 0x01, sub-command in byte 4).
inline constexpr int kCmdStatus = 0x01;
inline constexpr int kStatusIdentify = 0;
inline constexpr int kStatusPoll = 1;
inline constexpr int kStatusInformation = 2;
inline constexpr int kStatusExtended = 3;
inline constexpr int kStatusIdentifyVersions = 0xFF;
inline constexpr int kCmdSpindleCodeNow = 0x45;

// --- Opening and closing -------------------------------------------------

// Opens transport 1 (USB, by serial) or 2 / 3 (UDP / TCP to ip and port) and
// identifies the board; serial -1 accepts any board and adopts the serial it
// reports. ip is the address value as the settings hold it (first octet in
// the lowest byte). Null when nothing could be opened or identified.
ControllerDevicePtr DevOpen(int transport, int serial, int ip, int port);

// Builds a device over an already open link and identifies the board as
// DevOpen does; null (the link closed) when the identify fails.
ControllerDevicePtr DevOpenOver(std::unique_ptr<FrameTransport> link, int transport, int subType, int serial);

// A device over a link without any exchange: buffers cleared, sequence 0,
// lengths 512, time-outs 10 ms.
ControllerDevicePtr DevNew(std::unique_ptr<FrameTransport> link, int transport, int subType, int serial);

// Closes the connection and frees the device; null is ignored.
void DevClose(ControllerDevicePtr& device);

// A UDP or TCP link to ip:port (as the settings hold them); null on failure.
std::unique_ptr<FrameTransport> DevOpenSocket(int ip, int port, bool udp);
void DevCloseSocket(std::unique_ptr<FrameTransport>& link);

// --- Exchanges -------------------------------------------------------------

// The exchange by transport: USB with the reply awaited, or the network.
// kDevNoDevice for an unknown transport or no device.
int DevTransfer(ControllerDevice* device);
int DevTransferUsb(ControllerDevice* device, bool awaitReply);
int DevTransferNet(ControllerDevice* device);

// Clears the request and writes its header: 0xBB, command, p1 (low 8 bits),
// p2 (16 bits); 0, kDevBadRequest for a command outside 0..255 (the request
// is left as it was), kDevNotPrepared without a device.
int DevPrepareRequest(ControllerDevice* device, int command, int p1, int p2);
// The same into a frame of its own (Frame::kSize bytes).
int DevBuildRequest(uint8_t* frame, int command, int p1, int p2);

// --- A request beside the exchange ------------------------------------------

// Sends a request built by DevBuildRequest over link at once, from a thread
// other than the device's, while the device's exchange may be under way:
// the caller has first asked that thread to give up (its giveUp answers
// true), so at most the request it was beginning goes out after this one.
// The frame gets the sequence number two past the request the exchange
// began last, which is neither that request's nor the next one's, so the
// board runs it; answers that number, or kDevNoDevice when it did not go out.
int DevSendAhead(FrameTransport& link, uint8_t* frame);
// The device's next exchange repeats a request that went ahead with this
// sequence number (the same request): a board that ran it answers the
// repeat as a duplicate, one that did not get it runs it now.
void DevRepeatAhead(ControllerDevice* device, uint8_t sequence);

// Status poll; on success the status block is copied and a waiting extended
// block fetched (answering that request's result). Other results unchanged.
int DevRequestStatus(ControllerDevice* device);
// Fetches the extended status block.
int DevRequestStatusExt(ControllerDevice* device);
// Spindle code in its immediate form (0x45) with id; status taken as above.
int DevCmd45(ControllerDevice* device, int id, uint8_t code);

// After a reply with result 0: copies the status block and fetches a waiting
// extended block. 0, or the extended request's result.
int DevTakeStatus(ControllerDevice* device);

// --- USB -------------------------------------------------------------------

// The sub-type a USB serial-number string names (0 unknown), and whether it
// is a bootloader's.
int DevModelFromSerialText(const char* text, bool& bootloader);
// True when the serial-number string names the wanted serial: the eight
// characters after the model prefix are its eight decimal digits and the
// string ends there.
bool DevSerialTextMatches(const char* text, int wantedSerial);

// What a USB search found besides the link.
struct UsbIdentity {
    int subType = 0;
    int serial = 0;
    bool bootloader = false;
    uint16_t vid = 0;
    uint16_t pid = 0;
    uint8_t bus = 0;
    uint64_t portPath = 0;
};

// Copies the bootloader flag, ids, bus and port path into the device.
void DevApplyUsbIdentity(ControllerDevice& device, const UsbIdentity& identity);

// The USB link to the board with the given serial (-1: the first board);
// null when none.
std::unique_ptr<FrameTransport> DevOpenUsbBySerial(int serial, UsbIdentity& identity);

// The first board or bootloader with vid and pid (and, when portPath is not
// 0, that bus and port path); null when none.
std::unique_ptr<FrameTransport> DevFindUsbDevice(uint16_t vid, uint16_t pid, uint8_t bus, uint64_t portPath,
                                                 UsbIdentity& identity);
// Opens and identifies such a device for the firmware update and the reset
// command; subType reports what was found (0 nothing).
ControllerDevicePtr DevOpenUsbDevice(uint16_t vid, uint16_t pid, uint8_t bus, uint64_t portPath, int& subType);
// The device for a found link, as DevOpenUsbDevice builds it: a
// first-generation bootloader with 128-byte replies and no exchange, any other
// after the identify with versions (serial and both versions must agree).
ControllerDevicePtr DevOpenUsbDeviceOver(std::unique_ptr<FrameTransport> link, const UsbIdentity& identity);
