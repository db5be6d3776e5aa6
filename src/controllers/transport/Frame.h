#pragma once
// The request/reply frame of the maker's boards: 512 bytes each way (128 from
// a first-generation bootloader), little-endian values, an 8-byte header.
//
// Request: 0 the mark 0xBB, 1 command, 2 parameter 1, 3 zero, 4-5 sub-command
// or 16-bit parameter 2, 6 sequence number, 7 checksum (sum of bytes 0-6
// modulo 256), payload from 8. A reply repeats the header layout with a
// status in byte 0, "extended status waiting" in byte 5 and the request's
// sequence number in byte 6.
//
// The accessors take a frame and a fixed offset; every offset the program
// uses is a constant inside the frame, and the ones that come from a reply are
// checked by their callers before use.
#include <cstdint>
#include <cstring>

namespace Frame {

inline constexpr int kSize = 512;
inline constexpr int kBootloaderReplySize = 128;

inline constexpr uint8_t kRequestMark = 0xBB;

// Reply status (byte 0).
inline constexpr uint8_t kDone = 0xAA;
inline constexpr uint8_t kDuplicate = 0xCE;
inline constexpr uint8_t kRepeat = 0xCC;
inline constexpr uint8_t kRepeatToo = 0xCD;

inline constexpr int kCommand = 1;
inline constexpr int kParam1 = 2;
inline constexpr int kParam2 = 4;
inline constexpr int kExtendedWaiting = 5;
inline constexpr int kSequence = 6;
inline constexpr int kChecksum = 7;
inline constexpr int kPayload = 8;

// Reply spans copied out of a reply frame.
inline constexpr int kStatusBlockSize = 204;      // bytes 8..211
inline constexpr int kInformationBlockSize = 112; // bytes 8..119
inline constexpr int kExtendedBlockSize = 492;    // bytes 8..499
inline constexpr int kIdentifyBlockSize = 36;     // bytes 8..43

// Sum of bytes 0 to 6 modulo 256.
inline uint8_t Checksum(const uint8_t* frame)
{
    unsigned sum = 0;
    for (int i = 0; i < kChecksum; ++i)
        sum += frame[i];
    return static_cast<uint8_t>(sum);
}

inline void PutU8(uint8_t* frame, int offset, uint8_t value) { frame[offset] = value; }

inline void PutU16(uint8_t* frame, int offset, uint16_t value)
{
    frame[offset] = static_cast<uint8_t>(value);
    frame[offset + 1] = static_cast<uint8_t>(value >> 8);
}

inline void PutU32(uint8_t* frame, int offset, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        frame[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

inline void PutI16(uint8_t* frame, int offset, int16_t value) { PutU16(frame, offset, static_cast<uint16_t>(value)); }
inline void PutI32(uint8_t* frame, int offset, int32_t value) { PutU32(frame, offset, static_cast<uint32_t>(value)); }

inline void PutF32(uint8_t* frame, int offset, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    PutU32(frame, offset, bits);
}

inline uint8_t GetU8(const uint8_t* frame, int offset) { return frame[offset]; }
inline int8_t GetI8(const uint8_t* frame, int offset) { return static_cast<int8_t>(frame[offset]); }

inline uint16_t GetU16(const uint8_t* frame, int offset)
{
    return static_cast<uint16_t>(frame[offset] | (frame[offset + 1] << 8));
}

inline uint32_t GetU32(const uint8_t* frame, int offset)
{
    uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | frame[offset + i];
    return value;
}

inline int16_t GetI16(const uint8_t* frame, int offset) { return static_cast<int16_t>(GetU16(frame, offset)); }
inline int32_t GetI32(const uint8_t* frame, int offset) { return static_cast<int32_t>(GetU32(frame, offset)); }

inline float GetF32(const uint8_t* frame, int offset)
{
    const uint32_t bits = GetU32(frame, offset);
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

} // namespace Frame
