// Feeds arbitrary bytes to the firmware package reader. An input whose tail
// looks like the END section gets the right CRC, so that the reader's later
// checks are reached. A package that is accepted must hold what the update
// relies on: keys, a second-generation layout inside its reply, segments.
#include "controllers/firmware/FirmwareCrypto.h"
#include "controllers/firmware/FirmwarePackage.h"

#include "FuzzCheck.h"

#include <cstdint>
#include <cstring>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes(data, data + size);
    if (size >= 20 && std::memcmp(bytes.data() + size - 12, "END \x04\x00\x00\x00", 8) == 0) {
        const uint32_t crc = Crc32(bytes.data(), size - 12);
        for (int i = 0; i < 4; ++i)
            bytes[size - 4 + static_cast<size_t>(i)] = static_cast<uint8_t>(crc >> (8 * i));
    }
    FirmwarePackage package;
    juce::String error;
    const bool ok = FirmwarePackage::Parse(bytes.data(), bytes.size(), package, error);
    Check(ok == error.isEmpty());
    if (ok) {
        Check(package.KeyCount() >= 1 && package.KeyCount() <= FirmwarePackage::kMaxKeys);
        Check(!package.segments.empty());
        Check(package.layoutV2.mix >= 8 && package.layoutV2.mix + 32 <= 512);
        Check(!package.hasV1 || (package.layoutV1.mix >= 8 && package.layoutV1.mix + 32 <= 128));
        for (const FirmwareSegment& segment : package.segments)
            Check(!segment.bytes.empty());
    }
    return 0;
}
