#include "controllers/usb/UsbIdentify.h"
#include "controllers/transport/Frame.h"
#include "controllers/usb/UsbBackend.h"
#include "core/NumberText.h"

#include <cstring>

namespace {

struct SerialModel {
    const char* text;
    int model;
};

// Tested in this order: the current boards and their bootloaders by prefix,
// then the older boards by their whole string.
constexpr SerialModel kPrefixModels[] = {
    {"0003009.", 49},  {"0003004.", 50},  {"000300e.", 51},  {"000300d.", 52},
    {"9003009.", 305}, {"9003004.", 306}, {"900300e.", 307}, {"900300d.", 308},
};
constexpr SerialModel kWholeModels[] = {
    {"000000030001", 33}, {"900000030001", 34}, {"000000020001", 17}, {"900000020001", 18}, {"000000010001", 1},
};

constexpr int kRevisionModel = 17;
constexpr int kRevisedModel = 19;

// The current boards running their firmware (not their bootloaders).
bool IsCurrentModel(int model)
{
    return model >= 49 && model <= 52;
}

// The revision-2 mark of a model-17 board's configuration string.
bool HasRevisionMark(const uint8_t* config)
{
    return config[0] > 13 && (config[2] ^ config[3]) == 0xA0 && config[10] == 'V' && config[11] == 'E'
        && config[12] == 'R' && config[13] == '2';
}

constexpr uint8_t kPoKeysOut = 0x02;
constexpr uint8_t kPoKeysIn = 0x82;
constexpr int kPacketSize = 64;
constexpr int kPacketTimeoutMs = 10;
constexpr int kPacketAttempts = 2;
constexpr int kReadsPerAttempt = 10;

} // namespace

int UsbKindOf(uint16_t vid, uint16_t pid)
{
    if (vid == kMakerVendorId && pid == kMakerProductId)
        return kKindUsbBoard;
    if (vid == kPoLabsVendorId && (pid == kPoKeysProductId1 || pid == kPoKeysProductId2))
        return kKindUsbPoKeys;
    return kKindSimulator;
}

juce::String UsbSpeedText(int speed)
{
    switch (speed) {
    case 1: return "1.5 Mbit/s (USB LowSpeed)";
    case 2: return "12 Mbit/s (USB FullSpeed)";
    case 3: return "480 Mbit/s (USB HighSpeed)";
    case 4: return "5000 Mbit/s (USB SuperSpeed)";
    default: return {};
    }
}

int BoardModelFromSerialText(const juce::String& serialText)
{
    for (const SerialModel& prefix : kPrefixModels)
        if (serialText.startsWith(prefix.text))
            return prefix.model;
    for (const SerialModel& whole : kWholeModels)
        if (serialText == whole.text)
            return whole.model;
    return 0;
}

int NumberAfterLastDot(const juce::String& text)
{
    const int dot = text.lastIndexOfChar('.');
    int number = 0;
    if (!ParseIntStrict(dot < 0 ? text : text.substring(dot + 1), number))
        return 0;
    return number;
}

// Boards running their firmware (models 1, 17, 33, 49 to 52) also carry
// serial and version scrambled in bytes 2 to 9 of a configuration string of
// at least ten bytes. Without the maker's decoder the serial of the current
// models comes from the number after the last "." of the serial text (the
// number the board driver finds them by); the older models and every
// version stay unknown (0). Bootloaders carry no identity.
void IdentifyBoard(DeviceInfo& info)
{
    info.model = BoardModelFromSerialText(info.serialText);
    info.serial = 0;
    info.version = 0;
    if (info.model == 0)
        return;
    if (IsCurrentModel(info.model) && info.configString[0] > 9)
        info.serial = NumberAfterLastDot(info.serialText);
    if (info.model == kRevisionModel && HasRevisionMark(info.configString))
        info.model = kRevisedModel;
}

bool UsbExchangePacket(UsbHandle* handle, uint8_t request[64], uint8_t reply[64], uint8_t& sequence)
{
    UsbBackend& usb = GetUsbBackend();
    for (int attempt = 0; attempt < kPacketAttempts; ++attempt) {
        ++sequence;
        request[0] = 0xBB;
        request[6] = sequence;
        request[7] = Frame::Checksum(request);
        int transferred = 0;
        if (usb.BulkTransfer(handle, kPoKeysOut, request, kPacketSize, transferred, kPacketTimeoutMs)
                != UsbBackend::kOk
            || transferred != kPacketSize)
            return false;
        for (int read = 0; read < kReadsPerAttempt; ++read) {
            const int result = usb.BulkTransfer(handle, kPoKeysIn, reply, kPacketSize, transferred, kPacketTimeoutMs);
            if (result == UsbBackend::kTimedOut)
                continue;
            if (result != UsbBackend::kOk)
                break;
            if (transferred == kPacketSize && reply[0] == 0xAA && reply[6] == sequence && reply[7] == Frame::Checksum(reply))
                return true;
        }
    }
    return false;
}

bool AcceptPoKeysReply(const uint8_t reply[64], DeviceInfo& info)
{
    if (std::memcmp(reply + 8, "PKEx", 4) != 0 || Frame::GetI32(reply, 12) != info.serial)
        return false;
    if (reply[18] == ' ')
        info.model = 4097;
    else if (reply[18] == '&')
        info.model = 4113;
    else
        return false;
    const int major = (reply[4] >> 4) + 1;
    const int minor = reply[4] & 0x0F;
    info.version = (major * 100 + minor) * 1000 + reply[5];
    return true;
}
