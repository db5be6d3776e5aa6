/*
 * Reads and checks a firmware package. Load fetches the file's bytes and hands them to Parse,
 * which walks the tagged sections, has TakeSection store each body, and checks the closing CRC and
 * the set of sections found. A small record of flags, Seen, carries what has appeared from section
 * to section, for the duplicate and completeness checks. The first refusal ends the walk with its
 * reason in error, and out may then hold some sections already, so callers must go by the return
 * value.
 */
#include "controllers/firmware/FirmwarePackage.h"
#include "controllers/firmware/FirmwareCrypto.h"
#include "controllers/transport/Frame.h"
#include "core/FileRead.h"

#include <cstring>

namespace {

constexpr char kMagic[] = "KVFWPKG1";
// Leaves out the terminating zero of kMagic, which is not in the file.
constexpr size_t kMagicSize = 8;
constexpr size_t kSectionHeader = 8;
constexpr int kReplyHeader = 8;
constexpr int kReplySizeV1 = 128;
constexpr int kReplySizeV2 = 512;

uint16_t U16(const uint8_t* p) { return Frame::GetU16(p, 0); }
uint32_t U32(const uint8_t* p) { return Frame::GetU32(p, 0); }

// A field of size bytes at offset lies in the reply after its header.
bool FieldFits(uint16_t offset, int size, int replySize)
{
    // The sum is done in int, so a large 16-bit offset cannot wrap. A 32-byte key mix in a
    // 128-byte reply fits at offset 96 (96 + 32 = 128) but not at 97, and offsets 0 to 7 are
    // refused as header.
    return offset >= kReplyHeader && offset + size <= replySize;
}

// Reads 12 bytes of body without checking, so the caller must test the section size first. The
// layout is filled in even when an offset is then refused; the second-generation fields keep their
// 0.
bool ParseLayoutV1(const uint8_t* body, FirmwareReplyLayout& layout)
{
    layout.serial = U16(body);
    layout.checks = U16(body + 2);
    layout.flags = U16(body + 4);
    layout.selector = U16(body + 6);
    layout.mix = U16(body + 8);
    layout.blockPosition = U16(body + 10);
    return FieldFits(layout.serial, 4, kReplySizeV1) && FieldFits(layout.checks, 16, kReplySizeV1)
        && FieldFits(layout.flags, 1, kReplySizeV1) && FieldFits(layout.selector, 1, kReplySizeV1)
        && FieldFits(layout.mix, FirmwarePackage::kKeySize, kReplySizeV1)
        && FieldFits(layout.blockPosition, 2, kReplySizeV1);
}

// Reads 16 bytes under the same precondition as ParseLayoutV1, against the 512-byte reply; checks
// stays 0.
bool ParseLayoutV2(const uint8_t* body, FirmwareReplyLayout& layout)
{
    layout.serial = U16(body);
    layout.version = U16(body + 2);
    layout.versionBoot = U16(body + 4);
    layout.subType = U16(body + 6);
    layout.flags = U16(body + 8);
    layout.selector = U16(body + 10);
    layout.mix = U16(body + 12);
    layout.blockPosition = U16(body + 14);
    return FieldFits(layout.serial, 4, kReplySizeV2) && FieldFits(layout.version, 4, kReplySizeV2)
        && FieldFits(layout.versionBoot, 4, kReplySizeV2) && FieldFits(layout.subType, 4, kReplySizeV2)
        && FieldFits(layout.flags, 1, kReplySizeV2) && FieldFits(layout.selector, 1, kReplySizeV2)
        && FieldFits(layout.mix, FirmwarePackage::kKeySize, kReplySizeV2)
        && FieldFits(layout.blockPosition, 2, kReplySizeV2);
}

// Returns false so that a check can set its reason and leave in one return statement.
bool Refuse(juce::String& error, const juce::String& reason)
{
    error = reason;
    return false;
}

// The tag as text, with bytes that are not printable shown as '?'.
juce::String TagText(const char* tag)
{
    juce::String text;
    for (int i = 0; i < 4; ++i)
        text += juce::String::charToString((tag[i] >= 0x20 && tag[i] <= 0x7E) ? static_cast<juce::juce_wchar>(tag[i])
                                                                              : static_cast<juce::juce_wchar>('?'));
    // Drops the padding of short tags, so "END " would read "END".
    return text.trimEnd();
}

// Kept apart from the package because the package cannot show it all: a valid layout and an
// untouched one have the same type. SEG2 has no flag, as it may repeat.
struct Seen {
    bool guard = false;
    bool keys = false;
    bool layoutV1 = false;
    bool layoutV2 = false;
    bool imageV1 = false;
};

// One section's body into the package; false with the reason.
bool TakeSection(const char* tag, const uint8_t* body, size_t size, FirmwarePackage& out, Seen& seen,
                 juce::String& error)
{
    // Marks the section as seen before its body is checked; that is enough, since a bad body ends
    // the whole parse.
    auto once = [&](bool& flag) {
        if (flag)
            return Refuse(error, "section " + TagText(tag) + " appears twice");
        flag = true;
        return true;
    };
    if (std::memcmp(tag, "GARD", 4) == 0) {
        if (!once(seen.guard))
            return false;
        if (size != 3)
            return Refuse(error, "section GARD has the wrong size");
        out.guard1 = body[0];
        out.guard2 = U16(body + 1);
        return true;
    }
    if (std::memcmp(tag, "KEYS", 4) == 0) {
        if (!once(seen.keys))
            return false;
        // 64 bytes make two keys, 48 are refused as no whole number of keys, and 8224 (257 x 32)
        // as too many.
        if (size == 0 || size % FirmwarePackage::kKeySize != 0
            || size / FirmwarePackage::kKeySize > FirmwarePackage::kMaxKeys)
            return Refuse(error, "section KEYS has the wrong size");
        out.keys.assign(body, body + size);
        return true;
    }
    if (std::memcmp(tag, "LAY1", 4) == 0) {
        if (!once(seen.layoutV1))
            return false;
        // The order matters: the size test keeps ParseLayoutV1 from reading past a short body.
        if (size != 12 || !ParseLayoutV1(body, out.layoutV1))
            return Refuse(error, "section LAY1 is not a valid reply layout");
        return true;
    }
    if (std::memcmp(tag, "LAY2", 4) == 0) {
        if (!once(seen.layoutV2))
            return false;
        if (size != 16 || !ParseLayoutV2(body, out.layoutV2))
            return Refuse(error, "section LAY2 is not a valid reply layout");
        return true;
    }
    if (std::memcmp(tag, "IMG1", 4) == 0) {
        if (!once(seen.imageV1))
            return false;
        if (size == 0)
            return Refuse(error, "section IMG1 is empty");
        out.imageV1.assign(body, body + size);
        return true;
    }
    if (std::memcmp(tag, "SEG2", 4) == 0) {
        // The first four bytes are the target address, so a size of 4 would be a segment without
        // data.
        if (size <= 4)
            return Refuse(error, "a section SEG2 holds no image bytes");
        if (out.segments.size() >= FirmwarePackage::kMaxSegments)
            return Refuse(error, "too many SEG2 sections");
        // Appending keeps file order, which is the upload order.
        out.segments.push_back({U32(body), std::vector<uint8_t>(body + 4, body + size)});
        return true;
    }
    return Refuse(error, "unknown section \"" + TagText(tag) + "\"");
}

} // namespace

size_t FirmwarePackage::SegmentBytes() const
{
    size_t total = 0;
    for (const FirmwareSegment& segment : segments)
        total += segment.bytes.size();
    return total;
}

bool FirmwarePackage::Parse(const uint8_t* data, size_t size, FirmwarePackage& out, juce::String& error)
{
    out = FirmwarePackage();
    if (size > kMaxFileBytes)
        return Refuse(error, "the file is too large");
    // The size test comes first, so memcmp never reads beyond a shorter input.
    if (size < kMagicSize || std::memcmp(data, kMagic, kMagicSize) != 0)
        return Refuse(error, "the file is not a firmware package");
    Seen seen;
    size_t at = kMagicSize;
    for (;;) {
        // at never exceeds size, on entry or after a step, so this subtraction cannot wrap below
        // zero.
        if (size - at < kSectionHeader)
            return Refuse(error, "the package ends without its END section");
        const char* const tag = reinterpret_cast<const char*>(data + at);
        const uint32_t bodySize = U32(data + at + 4);
        // Compared against what is left rather than by adding to at, so that a huge bodySize
        // cannot overflow the sum.
        if (bodySize > size - at - kSectionHeader)
            return Refuse(error, "a section runs past the end of the file");
        const uint8_t* const body = data + at + kSectionHeader;
        // Handled here rather than in TakeSection because its checks need the whole file and the
        // section's position. With END at offset 100 the CRC covers bytes 0 to 99 and the file
        // must be 112 bytes long (100 + 8 + 4).
        if (std::memcmp(tag, "END ", 4) == 0) {
            if (bodySize != 4)
                return Refuse(error, "section END has the wrong size");
            if (at + kSectionHeader + bodySize != size)
                return Refuse(error, "bytes follow the END section");
            if (U32(body) != Crc32(data, at))
                return Refuse(error, "the package is damaged (CRC mismatch)");
            break;
        }
        if (!TakeSection(tag, body, bodySize, out, seen, error))
            return false;
        // Moves on by at least the 8 header bytes, even for an empty body, so the loop comes to an
        // end.
        at += kSectionHeader + bodySize;
    }
    if (!seen.guard || !seen.keys || !seen.layoutV2 || out.segments.empty())
        return Refuse(error, "the package lacks a required section (GARD, KEYS, LAY2 or SEG2)");
    // LAY1 without IMG1 is accepted; hasV1 then stays false.
    if (seen.imageV1 && !seen.layoutV1)
        return Refuse(error, "the package has IMG1 without LAY1");
    out.hasV1 = seen.imageV1;
    return true;
}

bool FirmwarePackage::Load(const juce::File& file, FirmwarePackage& out, juce::String& error)
{
    // Parse resets out as well, but a failed read never gets there and must not leave an older
    // package behind.
    out = FirmwarePackage();
    juce::MemoryBlock bytes;
    FileRead::Failure failure = FileRead::Failure::None;
    if (!FileRead::ReadAll(file, static_cast<int64_t>(kMaxFileBytes), bytes, &failure)) {
        error = FileRead::Describe(failure, static_cast<int64_t>(kMaxFileBytes));
        return false;
    }
    return Parse(static_cast<const uint8_t*>(bytes.getData()), bytes.getSize(), out, error);
}
