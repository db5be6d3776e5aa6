#pragma once
// The upload frames of the two bootloader generations. What the bootloaders
// define (key material, where their replies carry each value, the images)
// comes from the firmware package (FirmwarePackage.h) and its reply layout.
//
// Key of a block: key[i] = KEYS[reply[selector] mod n][i] XOR reply[mix + i]
// for i = 0 to 31, taken from the bootloader reply named below; it is built
// for each block and wiped after use.
//
// Block position: the u16 at reply[blockPosition] of the same reply is the
// request offset of the encrypted block; it must leave the header alone and
// the block inside the frame (8 <= position <= 512 - kBlockSize).
//
// Encrypted block: kBlockSize bytes, AES-256 encrypted 16 bytes at a time:
//   0   u32 target address: segment address plus the offset of the block in
//       its segment (first generation: the offset in the image)
//   4   u16 payload length
//   6   u8  flags: kLastBlock on the last block of a segment (of the image)
//   7   u8  number of the block in the upload, low 8 bits
//   8   u32 CRC-32 of the payload
//   12  the payload, then random filler
// Every other request byte from 8 on is random filler.
//
// Reply flags, the byte at reply[flags]: kConfirmed, kAccepted, kEnded.
//
// First generation: command 0xF2 with byte 5 selecting the step, 128-byte
// replies: 0 announce; 0xE7 query (the reply carries serial, the four check
// values, key and block position); 0x34 confirm (the reply repeats serial and
// checks and sets kConfirmed); 0x67 one block of up to 256 payload bytes.
//
// Second generation: command 0xF3 with byte 4 selecting the step: 5 to 9
// requests with random values other than the step values; 0xB7 confirm (the
// reply repeats serial, firmware and bootloader versions and sub-type of the
// identify reply, sets kConfirmed and carries key and block position); 0x3C
// one block: the first of each segment with 16 payload bytes, the others with
// up to 256.
#include "controllers/transport/ControllerDevice.h"

#include <cstdint>

namespace FirmwareFrames {

inline constexpr int kCommandV1 = 0xF2;
inline constexpr int kCommandV2 = 0xF3;

inline constexpr int kV1Announce = 0x00;
inline constexpr int kV1Query = 0xE7;
inline constexpr int kV1Confirm = 0x34;
inline constexpr int kV1Block = 0x67;

inline constexpr int kV2Confirm = 0xB7;
inline constexpr int kV2Block = 0x3C;
// Values the warm-up requests never carry.
inline constexpr int kV2Reserved[] = {0x3C, 0x69, 0xA9, 0xB7};
inline constexpr int kV2MinWarmups = 5;
inline constexpr int kV2MaxWarmups = 9;

inline constexpr int kReplySizeV1 = 128;
inline constexpr int kFrameSize = 512;

inline constexpr int kBlockSize = 272;
inline constexpr int kMaxPayload = 256;
inline constexpr int kFirstPayloadV2 = 16;
inline constexpr int kBlockAddress = 0;
inline constexpr int kBlockLength = 4;
inline constexpr int kBlockFlags = 6;
inline constexpr int kBlockNumber = 7;
inline constexpr int kBlockCrc = 8;
inline constexpr int kBlockPayload = 12;
inline constexpr uint8_t kLastBlock = 0x01;

inline constexpr uint8_t kConfirmed = 0x01;
inline constexpr uint8_t kAccepted = 0x02;
inline constexpr uint8_t kEnded = 0x04;

// The four current board models (not the first-generation bootloader).
inline bool IsCurrentSubType(int subType)
{
    return subType >= kSubTypeFirstModel && subType <= kSubTypeLastModel;
}

inline bool BlockPositionFits(int position)
{
    return position >= 8 && position + kBlockSize <= kFrameSize;
}

} // namespace FirmwareFrames
