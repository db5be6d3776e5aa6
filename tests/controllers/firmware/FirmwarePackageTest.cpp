/*
 * Checks that the package parser reads a good package and refuses damaged ones with a fixed
 * reason. The damage cases start from the bytes of MakePackage and find the section to change by
 * walking the section headers. Edits that must get past the CRC are followed by SealPackage, so
 * that the refusal comes from the rule being tested.
 */
#include "controllers/firmware/FakeBootloader.h"
#include "controllers/firmware/FirmwarePackage.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

using fakeflash::Bytes;

namespace {

// The offset of a section's tag in a package, or npos.
size_t SectionAt(const Bytes& package, const char* tag)
{
    // Starts after the 8-byte magic and jumps from header to header by 8 + size. In the test
    // package GARD is at 8 with 3 body bytes, so KEYS is found at 8 + 8 + 3 = 19.
    for (size_t at = 8; at + 8 <= package.size();) {
        if (std::equal(tag, tag + 4, package.begin() + static_cast<std::ptrdiff_t>(at)))
            return at;
        const uint32_t size = package[at + 4] | (package[at + 5] << 8) | (package[at + 6] << 16)
            | (static_cast<uint32_t>(package[at + 7]) << 24);
        at += 8 + size;
    }
    return std::string::npos;
}

// Removes the first section with this tag, which must be present. The test package has two SEG2
// sections, so removing both takes two calls.
void RemoveSection(Bytes& package, const char* tag)
{
    const size_t at = SectionAt(package, tag);
    // Two size bytes are enough here, as the largest body of the test package has 600 bytes.
    const uint32_t size = package[at + 4] | (package[at + 5] << 8);
    package.erase(package.begin() + static_cast<std::ptrdiff_t>(at),
                  package.begin() + static_cast<std::ptrdiff_t>(at + 8 + size));
    // Without a new CRC the package would be damaged as well as incomplete.
    fakeflash::SealPackage(package);
}

bool Parses(const Bytes& bytes, juce::String& error)
{
    FirmwarePackage package;
    return FirmwarePackage::Parse(bytes.data(), bytes.size(), package, error);
}

} // namespace

TEST(FirmwarePackage, ReadsEverySection)
{
    const Bytes bytes = fakeflash::MakePackage();
    FirmwarePackage package;
    juce::String error;
    ASSERT_TRUE(FirmwarePackage::Parse(bytes.data(), bytes.size(), package, error)) << error;
    EXPECT_EQ(package.guard1, 0x5A);
    // The guard's last two bytes, A5 C3, are read low byte first.
    EXPECT_EQ(package.guard2, 0xC3A5);
    EXPECT_EQ(package.KeyCount(), 3);
    EXPECT_TRUE(package.hasV1);
    EXPECT_EQ(package.imageV1.size(), 600u);
    EXPECT_EQ(package.layoutV1.mix, 32);
    EXPECT_EQ(package.layoutV2.blockPosition, 160);
    ASSERT_EQ(package.segments.size(), 2u);
    EXPECT_EQ(package.segments[0].address, 0x08004000u);
    EXPECT_EQ(package.segments[1].bytes.size(), 20u);
    // 300 + 20 bytes of data; the 4-byte addresses are not counted.
    EXPECT_EQ(package.SegmentBytes(), 320u);

    korvtest::TempDir folder;
    // Built from an iterator range, the string keeps the zero bytes of the package.
    korvtest::writeFile(folder.file("fw.pkg"), std::string(bytes.begin(), bytes.end()));
    FirmwarePackage loaded;
    ASSERT_TRUE(FirmwarePackage::Load(folder.file("fw.pkg"), loaded, error)) << error;
    EXPECT_EQ(loaded.segments.size(), 2u);
    EXPECT_FALSE(FirmwarePackage::Load(folder.file("missing.pkg"), loaded, error));
    EXPECT_EQ(error, "File not found");
    // A folder is refused as well; its error text is left open.
    EXPECT_FALSE(FirmwarePackage::Load(folder.dir(), loaded, error));
}

TEST(FirmwarePackage, DamagedPackagesAreRefusedWithAReason)
{
    struct Case {
        const char* what;
        std::function<void(Bytes&)> damage;
        const char* reason;
    };
    auto put16 = [](Bytes& bytes, size_t at, uint16_t value) {
        bytes[at] = static_cast<uint8_t>(value);
        bytes[at + 1] = static_cast<uint8_t>(value >> 8);
    };
    // The cut packages get no new CRC and still expect a structural reason, so the parser has to
    // look at the structure first. Byte 40 lies in the key data, 27 to 122, where a flipped bit
    // shows up in the CRC alone. In LAY1, 8 + 8 is the fifth offset, the mix, whose 32 bytes from
    // 100 would leave the reply. The first offset of LAY2, set to 4, would lie in the header.
    const Case cases[] = {
        {"empty", [](Bytes& b) { b.clear(); }, "the file is not a firmware package"},
        {"other magic", [](Bytes& b) { b[0] = 'X'; }, "the file is not a firmware package"},
        {"one bit flipped", [](Bytes& b) { b[40] ^= 1; }, "the package is damaged (CRC mismatch)"},
        {"cut short", [](Bytes& b) { b.resize(b.size() - 20); }, "a section runs past the end of the file"},
        {"cut after a section", [&](Bytes& b) { b.resize(SectionAt(b, "END ")); }, "the package ends without its END section"},
        {"bytes after the end", [](Bytes& b) { b.push_back(0); }, "bytes follow the END section"},
        {"no guard", [](Bytes& b) { RemoveSection(b, "GARD"); }, "the package lacks a required section (GARD, KEYS, LAY2 or SEG2)"},
        {"no second-generation layout", [](Bytes& b) { RemoveSection(b, "LAY2"); }, "the package lacks a required section (GARD, KEYS, LAY2 or SEG2)"},
        {"no segments", [](Bytes& b) { RemoveSection(b, "SEG2"); RemoveSection(b, "SEG2"); }, "the package lacks a required section (GARD, KEYS, LAY2 or SEG2)"},
        {"image without layout", [](Bytes& b) { RemoveSection(b, "LAY1"); }, "the package has IMG1 without LAY1"},
        {"unknown section", [](Bytes& b) { b[SectionAt(b, "GARD")] = 0x01; fakeflash::SealPackage(b); }, "unknown section \"?ARD\""},
        {"key table not whole", [&](Bytes& b) { b[SectionAt(b, "KEYS") + 4] = 95; fakeflash::SealPackage(b); }, "section KEYS has the wrong size"},
        {"layout outside the reply", [&](Bytes& b) { put16(b, SectionAt(b, "LAY1") + 8 + 8, 100); fakeflash::SealPackage(b); }, "section LAY1 is not a valid reply layout"},
        {"layout over the header", [&](Bytes& b) { put16(b, SectionAt(b, "LAY2") + 8, 4); fakeflash::SealPackage(b); }, "section LAY2 is not a valid reply layout"},
        {"guard of the wrong size", [&](Bytes& b) { b[SectionAt(b, "GARD") + 4] = 2; b.erase(b.begin() + static_cast<std::ptrdiff_t>(SectionAt(b, "GARD") + 10)); fakeflash::SealPackage(b); }, "section GARD has the wrong size"},
    };
    for (const Case& c : cases) {
        // A new package for each case, so that one damage does not carry over into the next.
        Bytes bytes = fakeflash::MakePackage();
        c.damage(bytes);
        juce::String error;
        EXPECT_FALSE(Parses(bytes, error)) << c.what;
        EXPECT_EQ(error, c.reason) << c.what;
    }

    // A package for boards with the current bootloader only is fine.
    const Bytes current = fakeflash::MakePackage(false);
    FirmwarePackage package;
    juce::String error;
    ASSERT_TRUE(FirmwarePackage::Parse(current.data(), current.size(), package, error)) << error;
    // Leaving out LAY1 together with IMG1 is valid, and hasV1 is how a caller learns of it.
    EXPECT_FALSE(package.hasV1);
}

TEST(FirmwarePackage, SectionsThatMayAppearOnceAppearOnce)
{
    Bytes bytes = fakeflash::MakePackage();
    const size_t at = SectionAt(bytes, "GARD");
    bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(at), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                 bytes.begin() + static_cast<std::ptrdiff_t>(at + 11));
    // Sealed again after the edit, so that a CRC mismatch cannot be the reason for the refusal.
    fakeflash::SealPackage(bytes);
    juce::String error;
    EXPECT_FALSE(Parses(bytes, error));
    EXPECT_EQ(error, "section GARD appears twice");
}
