/*
 * Builds firmware packages in memory and plays the board that receives them. A frame sent over
 * Link goes to Board::Handle, which records it, picks the answer by mode and command and seals the
 * reply; Link keeps that reply until Receive collects it. Blocks are decrypted with a key derived
 * from the query or confirmation reply, so that step has to come before the first block. Restart
 * requests and the end of a first-generation upload change the mode, which decides what the next
 * Open and the next frame meet.
 */
#include "controllers/firmware/FakeBootloader.h"
#include "controllers/firmware/FirmwareUpload.h"
#include "controllers/transport/Frame.h"

#include <openssl/evp.h>
#include <zlib.h>

#include <cstring>

namespace fakeflash {

namespace {

void Put16(Bytes& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void Put32(Bytes& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A section is a 4-character tag, a 32-bit body size and the body. Four characters are copied
// regardless, so a shorter tag needs padding, as in "END ".
void Section(Bytes& out, const char* tag, const Bytes& body)
{
    out.insert(out.end(), tag, tag + 4);
    Put32(out, static_cast<uint32_t>(body.size()));
    out.insert(out.end(), body.begin(), body.end());
}

// Repeatable test bytes. 256 * 31 is a multiple of 256, so without the i >> 5 term the pattern
// would repeat every 256 bytes. With it byte 256 is 8 higher than byte 0, and swapped or repeated
// 256-byte blocks are noticed.
Bytes Pattern(size_t size, unsigned seed)
{
    Bytes bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>((i * 31 + seed * 7 + (i >> 5)) & 0xFF);
    return bytes;
}

// Has to be the last change to a reply, as the checksum is taken over its contents.
void Seal(Bytes& reply)
{
    reply[Frame::kChecksum] = Frame::Checksum(reply.data());
}

// Where the fake bootloaders put the values the package's layout names.
constexpr uint16_t kV1Serial = 8, kV1Checks = 12, kV1Flags = 28, kV1Selector = 29, kV1Mix = 32, kV1Block = 64;
// The ranges must not overlap: the 32 mix bytes from 120 end at 151, before the block position at
// 160. In the first generation the four checks fill 12 to 27, right up to the flags at 28.
constexpr uint16_t kV2Serial = 100, kV2Version = 104, kV2VersionBoot = 108, kV2SubType = 112, kV2Flags = 116,
                   kV2Selector = 117, kV2Mix = 120, kV2Block = 160;
// Returned alike by the first generation's query and confirmation, so a client can compare the
// two.
constexpr uint32_t kChecks[4] = {0x11111111, 0x22222222, 0x33333333, 0x44444444};
// Where the encrypted block starts within a request. The board announces this value in its key
// reply, at the offset kV1Block or kV2Block.
constexpr int kBlockPositionV1 = 40;
constexpr int kBlockPositionV2 = 200;

} // namespace

void SealPackage(Bytes& package)
{
    // The package must end in its END section of 12 bytes: tag, size and CRC. The CRC covers what
    // comes before the tag, and end + 8 is where the section's body starts.
    const size_t end = package.size() - 12;
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, package.data(), static_cast<uInt>(end)));
    for (int i = 0; i < 4; ++i)
        package[end + 8 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
}

Bytes MakePackage(bool withV1)
{
    Bytes out = {'K', 'V', 'F', 'W', 'P', 'K', 'G', '1'};
    Section(out, "GARD", {0x5A, 0xA5, 0xC3});
    Section(out, "KEYS", Pattern(3 * 32, 1));
    if (withV1) {
        Bytes layout;
        // The order is the format: a layout body is a row of 16-bit offsets without names, six
        // here and eight for LAY2.
        for (uint16_t offset : {kV1Serial, kV1Checks, kV1Flags, kV1Selector, kV1Mix, kV1Block})
            Put16(layout, offset);
        Section(out, "LAY1", layout);
        Section(out, "IMG1", Pattern(600, 2));
    }
    Bytes layout;
    for (uint16_t offset : {kV2Serial, kV2Version, kV2VersionBoot, kV2SubType, kV2Flags, kV2Selector, kV2Mix, kV2Block})
        Put16(layout, offset);
    Section(out, "LAY2", layout);
    Bytes first;
    // A segment's body starts with its address, so the first one is 4 + 300 bytes long.
    Put32(first, 0x08004000);
    const Bytes image1 = Pattern(300, 3);
    first.insert(first.end(), image1.begin(), image1.end());
    Section(out, "SEG2", first);
    Bytes second;
    Put32(second, 0x08020000);
    const Bytes image2 = Pattern(20, 4);
    second.insert(second.end(), image2.begin(), image2.end());
    Section(out, "SEG2", second);
    // Four zero bytes hold the place of the CRC, which SealPackage fills in once the rest is
    // fixed.
    Section(out, "END ", {0, 0, 0, 0});
    SealPackage(out);
    return out;
}

Board::Board(const FirmwarePackage& p, Mode m) : mode(m), package(p) {}

// Each try is counted and its place noted, also when it fails. A port path of 0 matches the board
// anywhere; otherwise bus and port path both have to fit.
ControllerDevicePtr Board::Open(const FirmwareBoardPlace& place, int& subType)
{
    ++opensTried;
    places.push_back(place);
    subType = 0;
    if (mode == Mode::Gone || place.vid != kBoardVendorId || place.pid != kBoardProductId)
        return nullptr;
    if (place.portPath != 0 && (place.bus != bus || place.portPath != portPath))
        return nullptr;
    const bool v1 = mode == Mode::BootloaderV1;
    // Set before the opens check, so that a null result with a sub-type means a board that is
    // there but cannot be opened, and 0 means none was found.
    subType = v1 ? kSubTypeBootloaderV1 : kSubTypeFirstModel;
    if (!opens)
        return nullptr;
    const UsbIdentity identity{subType, serial, mode == Mode::BootloaderV2, kBoardVendorId, kBoardProductId, bus,
                               portPath};
    // The link refers to this board, which must outlive the device. Each open gets a new link with
    // no reply left over.
    return DevOpenUsbDeviceOver(std::make_unique<Link>(*this),
                                identity);
}

Bytes Board::Reply(const uint8_t* request, int size) const
{
    Bytes reply(static_cast<size_t>(size), 0);
    reply[0] = Frame::kDone;
    reply[Frame::kCommand] = request[Frame::kCommand];
    reply[Frame::kSequence] = request[Frame::kSequence];
    return reply;
}

// The answer is the same in the firmware and in the second-generation bootloader; Open tells the
// two apart through the identity.
Bytes Board::Identify(const uint8_t* request) const
{
    Bytes reply = Reply(request, Frame::kSize);
    Frame::PutI32(reply.data(), 8, kSubTypeFirstModel);
    Frame::PutI32(reply.data(), 12, serial);
    Frame::PutI32(reply.data(), 16, version);
    Frame::PutI32(reply.data(), 40, 128);
    Frame::PutI32(reply.data(), 72, version);
    Frame::PutI32(reply.data(), 76, versionBoot);
    return reply;
}

Bytes Board::Handle(const uint8_t* request, int length)
{
    // Recorded before the checks, so malformed and unanswered frames show up in requests too.
    requests.emplace_back(request, request + length);
    if (length != Frame::kSize || request[0] != Frame::kRequestMark
        || request[Frame::kChecksum] != Frame::Checksum(request))
        return {};
    const int command = request[Frame::kCommand];
    Bytes reply;
    if (mode == Mode::BootloaderV1) {
        // Other commands get silence here, which the caller meets as a timeout.
        if (command != FirmwareFrames::kCommandV1)
            return {};
        reply = HandleV1(request);
    } else if (command == 0x01 && (request[4] == 0 || request[4] == 0xFF)) {
        reply = Identify(request);
    } else if (command == 0xEF) {
        // The request is acknowledged whatever its parameters. The guard pair has an effect only
        // while the firmware runs, whereas zeros restart into the firmware from the bootloader
        // too.
        reply = Reply(request, Frame::kSize);
        const uint16_t p2 = Frame::GetU16(request, 4);
        if (request[2] == package.guard1 && p2 == package.guard2 && mode == Mode::Firmware) {
            ++guardRestarts;
            mode = comesBackAfterBootloaderSwitch ? Mode::BootloaderV2 : Mode::Gone;
        } else if (request[2] == 0 && p2 == 0) {
            ++plainRestarts;
            mode = Mode::Firmware;
        }
    } else if (command == FirmwareFrames::kCommandV2 && mode == Mode::BootloaderV2) {
        reply = HandleV2(request);
    } else {
        reply = Reply(request, Frame::kSize);
    }
    if (!reply.empty())
        Seal(reply);
    return reply;
}

Bytes Board::HandleV1(const uint8_t* request)
{
    Bytes reply = Reply(request, Frame::kBootloaderReplySize);
    const FirmwareReplyLayout& layout = package.layoutV1;
    switch (request[5]) {
    case FirmwareFrames::kV1Query:
        Frame::PutI32(reply.data(), layout.serial, serial);
        for (int i = 0; i < 4; ++i)
            Frame::PutU32(reply.data(), layout.checks + 4 * i, kChecks[i]);
        // Decrypt reduces this modulo the key count: 7 % 3 picks the second of three keys, and the
        // 200 of the second generation picks the third.
        reply[layout.selector] = 7;
        for (int i = 0; i < 32; ++i)
            reply[static_cast<size_t>(layout.mix + i)] = static_cast<uint8_t>(i * 13 + 5);
        Frame::PutU16(reply.data(), layout.blockPosition, kBlockPositionV1);
        // Kept once complete, because Decrypt reads the selector, mix and block position from this
        // copy. A new query also starts the block numbers at 0 again.
        queryV1 = reply;
        blockCount = 0;
        break;
    case FirmwareFrames::kV1Confirm:
        Frame::PutI32(reply.data(), layout.serial, confirmWrongSerial ? serial + 1 : serial);
        for (int i = 0; i < 4; ++i)
            Frame::PutU32(reply.data(), layout.checks + 4 * i, kChecks[i]);
        reply[layout.flags] = FirmwareFrames::kConfirmed;
        break;
    case FirmwareFrames::kV1Block:
        if (!queryV1.empty() && Decrypt(request, queryV1.data(), layout, FirmwareFrames::kCommandV1)) {
            receivedV1 += blocks.back().payload.size();
            reply[layout.flags] = FirmwareFrames::kAccepted;
            // For the 600-byte image, blocks of 256, 256 and 88 bytes reach the total with the
            // third, whose reply carries both flags.
            if (receivedV1 == package.imageV1.size()) {
                reply[layout.flags] |= FirmwareFrames::kEnded;
                mode = Mode::Firmware; // restarts with the new bootloader and firmware
            }
        }
        break;
    default:
        break;
    }
    return reply;
}

Bytes Board::HandleV2(const uint8_t* request)
{
    Bytes reply = Reply(request, Frame::kSize);
    const FirmwareReplyLayout& layout = package.layoutV2;
    switch (request[4]) {
    case FirmwareFrames::kV2Confirm:
        Frame::PutI32(reply.data(), layout.serial, confirmWrongSerial ? serial + 1 : serial);
        Frame::PutI32(reply.data(), layout.version, version);
        Frame::PutI32(reply.data(), layout.versionBoot, versionBoot);
        Frame::PutI32(reply.data(), layout.subType, kSubTypeFirstModel);
        reply[layout.flags] = FirmwareFrames::kConfirmed;
        reply[layout.selector] = 200;
        for (int i = 0; i < 32; ++i)
            reply[static_cast<size_t>(layout.mix + i)] = static_cast<uint8_t>(255 - i * 7);
        Frame::PutU16(reply.data(), layout.blockPosition, kBlockPositionV2);
        confirmV2 = reply;
        blockCount = 0;
        break;
    case FirmwareFrames::kV2Block:
        // Blocks are refused until a confirmation has been answered. The block chosen by
        // rejectBlock is refused without being decrypted; the default -1 matches no count.
        if (!confirmV2.empty() && blockCount != rejectBlock
            && Decrypt(request, confirmV2.data(), layout, FirmwareFrames::kCommandV2)) {
            receivedV2 += blocks.back().payload.size();
            reply[layout.flags] = FirmwareFrames::kAccepted;
            // The test package's 300 + 20 bytes make 320. The mode stays as it is: unlike the
            // first generation, this bootloader waits for a restart request.
            if (receivedV2 == package.SegmentBytes())
                reply[layout.flags] |= FirmwareFrames::kEnded;
        } else {
            // Decrypt counts just the blocks it takes, so a refused one is counted here. Sending
            // number 1 again after its refusal meets a count of 2 and fails too.
            ++blockCount;
        }
        break;
    default:
        warmups.push_back(request[4]);
        break;
    }
    return reply;
}

// Decrypts the block of a request the way the bootloader does, and keeps it
// when its length, number and CRC are right.
bool Board::Decrypt(const uint8_t* request, const uint8_t* keyReply, const FirmwareReplyLayout& layout, int command)
{
    const int position = Frame::GetU16(keyReply, layout.blockPosition);
    const int entry = keyReply[layout.selector] % package.KeyCount();
    uint8_t key[32];
    // The block key is a package key XORed with the reply's mix, so it takes both the package and
    // this reply to derive it.
    for (int i = 0; i < 32; ++i)
        key[i] = package.keys[static_cast<size_t>(entry * 32 + i)] ^ keyReply[layout.mix + i];
    // OpenSSL may write up to one cipher block more than it is given, hence the 16 spare bytes.
    uint8_t plain[FirmwareFrames::kBlockSize + 16];
    int written = 0;
    int tail = 0;
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    // With padding left on, OpenSSL would hold back the last 16 bytes and check them as padding.
    // The block has none, so written must equal its full size.
    const bool ok = EVP_DecryptInit_ex(context, EVP_aes_256_ecb(), nullptr, key, nullptr) == 1
        && EVP_CIPHER_CTX_set_padding(context, 0) == 1
        && EVP_DecryptUpdate(context, plain, &written, request + position, FirmwareFrames::kBlockSize) == 1
        && EVP_DecryptFinal_ex(context, plain + written, &tail) == 1;
    EVP_CIPHER_CTX_free(context);
    if (!ok || written != FirmwareFrames::kBlockSize)
        return false;
    // The length is checked before the CRC reads that many bytes. The number is one byte wide, so
    // block 256 is expected to carry 0.
    const int length = Frame::GetU16(plain, FirmwareFrames::kBlockLength);
    if (length < 1 || length > FirmwareFrames::kMaxPayload || plain[FirmwareFrames::kBlockNumber] != (blockCount & 0xFF))
        return false;
    const uint8_t* payload = plain + FirmwareFrames::kBlockPayload;
    if (Frame::GetU32(plain, FirmwareFrames::kBlockCrc)
        != static_cast<uint32_t>(crc32(0L, payload, static_cast<uInt>(length))))
        return false;
    blocks.push_back(Block{command, Frame::GetU32(plain, FirmwareFrames::kBlockAddress), Bytes(payload, payload + length),
                           plain[FirmwareFrames::kBlockFlags]});
    ++blockCount;
    return true;
}

// The board answers at once, and the timeout is not used. An uncollected reply is replaced by the
// next one, and a request the board ignores still counts as sent.
int Link::Send(const uint8_t* frame, int length, int)
{
    pending = board.Handle(frame, length);
    return length;
}

int Link::Receive(uint8_t* reply, int capacity, int)
{
    if (pending.empty())
        return kTimedOut;
    // The full size is returned even if capacity cut the copy. The reply is handed out once;
    // another Receive without a new request times out.
    const int size = static_cast<int>(pending.size());
    std::memcpy(reply, pending.data(), static_cast<size_t>(std::min(capacity, size)));
    pending.clear();
    return size;
}

} // namespace fakeflash
