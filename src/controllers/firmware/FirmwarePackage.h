#pragma once
// The firmware package the board maker supplies: the images, the key
// material and the layout of the bootloaders' replies, none of which the
// program carries itself.
//
// File format (numbers little-endian):
//
//   "KVFWPKG1"                 8-byte magic
//   sections, each: a 4-character tag, a u32 body size, the body
//     "GARD"  3 bytes          the bootloader-entry guard of the restart request:
//                              u8 parameter 1, u16 parameter 2
//     "KEYS"  32 x n bytes     key material, 1 to 256 entries of 32 bytes
//     "LAY1"  12 bytes         reply layout of a first-generation bootloader, six
//                              u16 reply offsets: serial (i32), check values (four
//                              u32), flags (u8), key selector (u8), key mix (32
//                              bytes), block position (u16)
//     "LAY2"  16 bytes         reply layout of a second-generation bootloader,
//                              eight u16 reply offsets: serial, firmware version,
//                              bootloader version, sub-type (i32 each), flags (u8),
//                              key selector (u8), key mix (32 bytes), block
//                              position (u16)
//     "IMG1"  n bytes          the image for a first-generation bootloader
//     "SEG2"  4 + n bytes      one image segment for a second-generation
//                              bootloader: u32 target address, then n >= 1 bytes;
//                              repeated, uploaded in file order
//     "END "  4 bytes          CRC-32 of every byte before this section; last
//
// GARD, KEYS, LAY2 and at least one SEG2 are required, LAY1 with IMG1. Every
// section but SEG2 appears at most once; unknown tags, bytes after END, a
// wrong CRC, an offset whose field does not lie within the reply after its
// 8-byte header (128 bytes for the first generation, 512 for the second) and
// sizes beyond the limits below are refused. The images are passed to the
// bootloader as they are (the maker enciphers them).
//
// How the upload uses the layout is described in FirmwareUpload.h.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

struct FirmwareReplyLayout {
    uint16_t serial = 0;
    uint16_t checks = 0;      // first generation only
    uint16_t version = 0;     // second generation only
    uint16_t versionBoot = 0; // second generation only
    uint16_t subType = 0;     // second generation only
    uint16_t flags = 0;
    uint16_t selector = 0;
    uint16_t mix = 0;
    uint16_t blockPosition = 0;
};

struct FirmwareSegment {
    uint32_t address = 0;
    std::vector<uint8_t> bytes;
};

struct FirmwarePackage {
    static constexpr int kKeySize = 32;
    static constexpr int kMaxKeys = 256;
    static constexpr size_t kMaxFileBytes = size_t(32) << 20;
    static constexpr size_t kMaxSegments = 1024;

    uint8_t guard1 = 0;
    uint16_t guard2 = 0;
    std::vector<uint8_t> keys; // kKeySize bytes per entry
    bool hasV1 = false;        // IMG1 and LAY1 present
    FirmwareReplyLayout layoutV1;
    FirmwareReplyLayout layoutV2;
    std::vector<uint8_t> imageV1;
    std::vector<FirmwareSegment> segments;

    int KeyCount() const { return static_cast<int>(keys.size() / kKeySize); }
    size_t SegmentBytes() const;

    // Reads a package from memory; false with the reason in error.
    static bool Parse(const uint8_t* data, size_t size, FirmwarePackage& out, juce::String& error);
    // Reads a package file; false with the reason in error.
    static bool Load(const juce::File& file, FirmwarePackage& out, juce::String& error);
};
