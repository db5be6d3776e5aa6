// The two uploads of the firmware update.
#include "controllers/firmware/FirmwareCrypto.h"
#include "controllers/firmware/FirmwareUpdate.h"
#include "controllers/firmware/FirmwareUpload.h"
#include "controllers/transport/Frame.h"

#include <algorithm>
#include <cstring>

using namespace FirmwareFrames;

namespace {

// 0xB7 and 0x3C in the list are the confirm and block steps, so a random warm-up carrying one of
// them would no longer be filler.
bool IsReserved(int value)
{
    return std::find(std::begin(kV2Reserved), std::end(kV2Reserved), value) != std::end(kV2Reserved);
}

// The plain block before encryption.
void BuildPlainBlock(uint8_t plain[kBlockSize], uint32_t address, const uint8_t* payload, int length, bool last,
                     int number)
{
    // Only the header and the first length payload bytes are written. The caller fills plain with
    // random bytes beforehand, and whatever lies behind a short payload stays that filler.
    Frame::PutU32(plain, kBlockAddress, address);
    Frame::PutU16(plain, kBlockLength, static_cast<uint16_t>(length));
    plain[kBlockFlags] = last ? kLastBlock : 0;
    // The number wraps: block 255 is sent as 255, block 256 as 0.
    plain[kBlockNumber] = static_cast<uint8_t>(number);
    // The CRC covers the payload alone, not the header or the filler behind it.
    Frame::PutU32(plain, kBlockCrc, Crc32(payload, static_cast<size_t>(length)));
    std::memcpy(plain + kBlockPayload, payload, static_cast<size_t>(length));
}

} // namespace

void FirmwareUpdate::FillRandom(uint8_t* bytes, int count)
{
    // The distribution works on int because the standard does not allow uint8_t as its type; each
    // value is narrowed afterwards.
    std::uniform_int_distribution<int> byte(0, 255);
    for (int i = 0; i < count; ++i)
        bytes[i] = static_cast<uint8_t>(byte(random));
}

// Encrypts kBlockSize bytes from plain to out under a key built from keyReply, the reply that the
// uploads kept for this purpose. The package must hold at least one key, as the selector is
// reduced modulo their count. False means the key expansion or an encryption failed, and out may
// then be partly written.
bool FirmwareUpdate::EncryptBlock(const uint8_t* keyReply, const FirmwareReplyLayout& layout, const uint8_t plain[],
                                  uint8_t* out)
{
    // With 4 keys a selector byte of 10 picks entry 2, whose bytes begin at 2 * kKeySize in the
    // key table.
    const int entry = keyReply[layout.selector] % package.KeyCount();
    uint8_t key[FirmwarePackage::kKeySize];
    for (int i = 0; i < FirmwarePackage::kKeySize; ++i)
        key[i] = package.keys[static_cast<size_t>(entry * FirmwarePackage::kKeySize + i)] ^ keyReply[layout.mix + i];
    AesKey aes;
    const bool expanded = AesExpandKey(key, aes);
    // Wiped before the result is looked at, so the early return leaves no key bytes on the stack
    // either.
    WipeSecret(key, sizeof key);
    if (!expanded)
        return false;
    // The 272 bytes make 17 AES blocks, each encrypted on its own, so kBlockSize must stay a
    // multiple of 16.
    for (int at = 0; at < kBlockSize; at += 16)
        if (!AesEncryptBlock(aes, plain + at, out + at))
            return false;
    return true;
}

// Sends one first-generation step without image data. The shift moves the step from byte 4 to byte
// 5: 0xE7 is passed as 0xE700.
int FirmwareUpdate::SendV1(ControllerDevice& device, int step)
{
    if (DevPrepareRequest(&device, kCommandV1, 0, step << 8) != kDevOk)
        return kDevNotPrepared;
    // Filling comes after the preparation and starts behind the header, so the command and step
    // bytes survive.
    FillRandom(device.request + Frame::kPayload, kFrameSize - Frame::kPayload);
    return DevTransfer(&device);
}

// Announce, query and confirm each run on a freshly opened device, and the one opened for confirm
// also carries the blocks. Codes 3 to 8 tell which step failed, 14 to 19 which check on the
// confirm reply did.
int FirmwareUpdate::UploadV1(const FirmwareBoardPlace& place)
{
    const FirmwareReplyLayout& layout = package.layoutV1;
    auto openBootloader = [&] {
        int subType = 0;
        ControllerDevicePtr device = environment.open(place, subType);
        // A board that answers at this place with another sub-type counts as not found.
        if (device != nullptr && subType != kSubTypeBootloaderV1)
            device.reset();
        return device;
    };

    ControllerDevicePtr device = openBootloader();
    if (device == nullptr || SendV1(*device, kV1Announce) < 0)
        return 3;
    device.reset();
    Pause(10);

    device = openBootloader();
    if (device == nullptr)
        return 4;
    if (SendV1(*device, kV1Query) < 0)
        return 5;
    uint8_t query[kReplySizeV1];
    // Copied because the device is closed before confirm, while the serial, checks, key bytes and
    // block position of this reply are needed until the last block.
    std::memcpy(query, device->reply, sizeof query);
    const int32_t serial = Frame::GetI32(query, layout.serial);
    // The position is checked before it serves as an offset into the request: 8 to 240 fits, since
    // 240 + 272 = 512.
    if (serial != device->Serial || !BlockPositionFits(Frame::GetU16(query, layout.blockPosition)))
        return 6;
    device.reset();
    Pause(10);

    device = openBootloader();
    if (device == nullptr)
        return 7;
    if (SendV1(*device, kV1Confirm) < 0)
        return 8;
    // This points into the device's own reply buffer, so all comparisons have to be finished
    // before the first block is transferred.
    const uint8_t* const confirm = device->reply;
    int failedCheck = 0;
    if (Frame::GetI32(confirm, layout.serial) != serial)
        failedCheck = 14;
    // The first mismatch decides the code and ends the loop: a difference in the third check value
    // gives 17.
    for (int i = 0; i < 4 && failedCheck == 0; ++i)
        if (Frame::GetU32(confirm, layout.checks + 4 * i) != Frame::GetU32(query, layout.checks + 4 * i))
            failedCheck = 15 + i;
    if (failedCheck == 0 && (confirm[layout.flags] & kConfirmed) == 0)
        failedCheck = 19;
    // Key and position come from the query reply, unlike the second generation, which takes them
    // from confirm.
    return SendBlocksV1(*device, query, failedCheck);
}

// After a failed check the blocks still go out, as filler without image
// data, and the check's code is the answer.
int FirmwareUpdate::SendBlocksV1(ControllerDevice& device, const uint8_t* keyReply, int failedCheck)
{
    const FirmwareReplyLayout& layout = package.layoutV1;
    const int position = Frame::GetU16(keyReply, layout.blockPosition);
    const std::vector<uint8_t>& image = package.imageV1;
    const int size = static_cast<int>(image.size());
    // Rounded up: 600 bytes give 3 blocks of 256, 256 and 88 bytes. An empty image gives none, and
    // the loop is skipped.
    const int blocks = (size + kMaxPayload - 1) / kMaxPayload;
    for (int block = 0; block < blocks; ++block) {
        if (threadShouldExit())
            return 12;
        const int offset = block * kMaxPayload;
        const int length = std::min(kMaxPayload, size - offset);
        const bool last = block == blocks - 1;
        if (DevPrepareRequest(&device, kCommandV1, 0, kV1Block << 8) != kDevOk)
            return 12;
        FillRandom(device.request + Frame::kPayload, kFrameSize - Frame::kPayload);
        if (failedCheck == 0) {
            uint8_t plain[kBlockSize];
            FillRandom(plain, kBlockSize);
            BuildPlainBlock(plain, static_cast<uint32_t>(offset), image.data() + offset, length, last, block);
            // The encrypted block replaces the filler at position; the bytes around it stay
            // random.
            if (!EncryptBlock(keyReply, layout, plain, device.request + position))
                return 12;
        }
        const int result = DevTransfer(&device);
        SetProgress(static_cast<double>(block + 1) / blocks);
        Pause(1);
        // Replies and transfer errors are ignored here, so the filler run goes through all blocks
        // unless the thread is asked to exit or a request cannot be prepared.
        if (failedCheck != 0)
            continue;
        if (result < 0)
            return 12;
        const uint8_t flags = device.reply[layout.flags];
        if ((flags & kAccepted) == 0)
            return 20;
        // Success comes only from this flag; when all blocks are accepted without it, the answer
        // is 13.
        if ((flags & kEnded) != 0) {
            Pause(1000);
            return 0;
        }
    }
    return failedCheck != 0 ? failedCheck : 13;
}

// Works on the one device the caller has opened, from the identify request to the last block.
// Codes 2 to 9 stand for a wrong device or a failed step, 15 to 19 for a confirm reply that does
// not match identify.
int FirmwareUpdate::UploadV2(ControllerDevice& device)
{
    const FirmwareReplyLayout& layout = package.layoutV2;
    device.RequestTimeout = 100;
    device.ResponseTimeout = 100;
    if (!IsCurrentSubType(device.SubType))
        return 2;
    if (!device.bootloader)
        return 3;
    if (DevPrepareRequest(&device, kCmdStatus, 0, kStatusIdentifyVersions) != kDevOk)
        return 4;
    if (DevTransfer(&device) < 0)
        return 5;
    uint8_t identify[kFrameSize];
    // Kept aside because later transfers reuse the reply buffer, and confirm is compared with
    // these values.
    std::memcpy(identify, device.reply, sizeof identify);

    std::uniform_int_distribution<int> count(kV2MinWarmups, kV2MaxWarmups);
    std::uniform_int_distribution<int> value(0, 255);
    const int warmups = count(random);
    for (int i = 0; i < warmups; ++i) {
        int step = value(random);
        // Drawn again until the value is none of the reserved ones.
        while (IsReserved(step))
            step = value(random);
        if (DevPrepareRequest(&device, kCommandV2, 0, step) != kDevOk)
            return 6;
        FillRandom(device.request + Frame::kPayload, kFrameSize - Frame::kPayload);
        if (DevTransfer(&device) < 0)
            return 7;
    }

    if (DevPrepareRequest(&device, kCommandV2, 0, kV2Confirm) != kDevOk)
        return 8;
    FillRandom(device.request + Frame::kPayload, kFrameSize - Frame::kPayload);
    if (DevTransfer(&device) < 0)
        return 9;
    uint8_t confirm[kFrameSize];
    std::memcpy(confirm, device.reply, sizeof confirm);
    if (Frame::GetI32(confirm, layout.serial) != Frame::GetI32(identify, IdentifyReply::kSerial))
        return 15;
    if (Frame::GetI32(confirm, layout.version) != Frame::GetI32(identify, IdentifyReply::kVersion))
        return 16;
    if (Frame::GetI32(confirm, layout.versionBoot) != Frame::GetI32(identify, IdentifyReply::kVersionBoot))
        return 17;
    if (Frame::GetI32(confirm, layout.subType) != Frame::GetI32(identify, IdentifyReply::kSubType))
        return 18;
    // The position is checked here once, and SendSegmentsV2 relies on it for each block.
    if ((confirm[layout.flags] & kConfirmed) == 0 || !BlockPositionFits(Frame::GetU16(confirm, layout.blockPosition)))
        return 19;
    return SendSegmentsV2(device, confirm);
}

int FirmwareUpdate::SendSegmentsV2(ControllerDevice& device, const uint8_t* keyReply)
{
    const FirmwareReplyLayout& layout = package.layoutV2;
    const int position = Frame::GetU16(keyReply, layout.blockPosition);
    const double total = static_cast<double>(package.SegmentBytes());
    size_t done = 0;
    int number = 0;
    for (size_t s = 0; s < package.segments.size(); ++s) {
        const FirmwareSegment& segment = package.segments[s];
        const int size = static_cast<int>(segment.bytes.size());
        for (int offset = 0; offset < size;) {
            if (threadShouldExit())
                return 13;
            // A 600-byte segment goes out as 16, 256, 256 and 72 bytes.
            const int length = std::min(offset == 0 ? kFirstPayloadV2 : kMaxPayload, size - offset);
            const bool last = offset + length == size;
            // last closes a segment and sets the block's flag; isFinal is true only for the
            // closing block of the last segment, where the bootloader has to report the end.
            const bool isFinal = last && s + 1 == package.segments.size();
            if (DevPrepareRequest(&device, kCommandV2, 0, kV2Block) != kDevOk)
                return 13;
            FillRandom(device.request + Frame::kPayload, kFrameSize - Frame::kPayload);
            uint8_t plain[kBlockSize];
            FillRandom(plain, kBlockSize);
            // The address restarts with each segment, while number runs on across all of them.
            BuildPlainBlock(plain, segment.address + static_cast<uint32_t>(offset), segment.bytes.data() + offset,
                            length, last, number);
            if (!EncryptBlock(keyReply, layout, plain, device.request + position) || DevTransfer(&device) < 0)
                return 13;
            const uint8_t flags = device.reply[layout.flags];
            if ((flags & kAccepted) == 0)
                return 20;
            done += static_cast<size_t>(length);
            SetProgress(static_cast<double>(done) / total);
            // The end must be reported exactly on the final block: too early or missing there,
            // both give 14.
            if (((flags & kEnded) != 0) != isFinal)
                return 14;
            offset += length;
            ++number;
        }
    }
    return 0;
}
