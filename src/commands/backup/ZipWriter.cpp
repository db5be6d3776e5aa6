/*
 * Writes a ZIP archive to the C stream out, compressing each entry piece by piece with zlib, so no
 * entry's compressed data is held whole. AddEntry writes a local header with empty CRC and sizes,
 * then the data, then goes back to fill them in, which needs a seekable stream. Completed entries
 * are kept in entries, from which Finish builds the central directory after the last AddEntry. A
 * failed AddEntry can leave a partial entry in the stream.
 */
#include "commands/backup/ZipWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Put32 writes the low byte first, so this reaches the file as 'P', 'K', 3, 4.
constexpr uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr uint32_t kEndSignature = 0x06054b50;
constexpr uint16_t kVersionNeeded = 20;              // Deflate
// The Unix mark in the high byte tells readers that the upper half of the external attributes is a
// file mode.
constexpr uint16_t kVersionMadeBy = (3 << 8) | 20;   // Unix, 2.0
// Declares names to be UTF-8, so callers must pass them in that encoding.
constexpr uint16_t kUtf8Names = 1 << 11;
constexpr uint16_t kDeflate = 8;
constexpr uint32_t kRegularFileAttributes = 0100644u << 16;
constexpr uint64_t kZip32Limit = 0xFFFFFFFFull;
constexpr size_t kMaxEntries = 0xFFFF;
constexpr size_t kChunk = 16384;
// Signature 4, version 2, flags 2, method 2, time and date 4: together 14 bytes.
constexpr long kSizesOffset = 14; // CRC and sizes within the local header

// Bits above the low 16 are dropped, so callers check ranges beforehand.
void Put16(std::string& out, uint32_t value)
{
    out.push_back(static_cast<char>(value & 0xFF));
    out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

void Put32(std::string& out, uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

// The fields a local and a central header share, from "version needed" on.
void PutCommonFields(std::string& out, uint32_t dosDateTime, uint32_t crc, uint64_t compressed, uint64_t size,
                     size_t nameLength)
{
    Put16(out, kVersionNeeded);
    Put16(out, kUtf8Names);
    Put16(out, kDeflate);
    Put16(out, dosDateTime & 0xFFFF);
    Put16(out, dosDateTime >> 16);
    Put32(out, crc);
    Put32(out, static_cast<uint32_t>(compressed));
    Put32(out, static_cast<uint32_t>(size));
    Put16(out, static_cast<uint32_t>(nameLength));
    Put16(out, 0); // extra field length
}

} // namespace

uint32_t ZipWriter::DosDateTime(const juce::Time& time)
{
    // The format starts in 1980; earlier times become 1 January 1980, 0:00.
    if (time.getYear() < 1980)
        return (1u << 5 | 1u) << 16;
    // getMonth counts from 0, the format from 1: 15 March 2024 gives 44 << 9 | 3 << 5 | 15 =
    // 22639.
    const uint32_t date = static_cast<uint32_t>((time.getYear() - 1980) << 9 | (time.getMonth() + 1) << 5
                                                | time.getDayOfMonth());
    // Seconds are stored in steps of 2, so 31 is kept as 15 and reads back as 30.
    const uint32_t clock = static_cast<uint32_t>(time.getHours() << 11 | time.getMinutes() << 5 | time.getSeconds() / 2);
    return date << 16 | clock;
}

bool ZipWriter::Write(const void* data, size_t length, std::string& error)
{
    // The compressor often has no output yet for a piece of input, so a length of 0 counts as
    // success.
    if (length == 0 || std::fwrite(data, 1, length, out) == length)
        return true;
    error = std::string("the archive could not be written: ") + std::strerror(errno);
    return false;
}

bool ZipWriter::Position(uint64_t& offset, std::string& error)
{
    const off_t at = ::ftello(out);
    if (at < 0) {
        error = "the archive's position is not known";
        return false;
    }
    offset = static_cast<uint64_t>(at);
    return true;
}

bool ZipWriter::AddEntry(const std::string& name, const juce::Time& modified, const ReadFn& read, std::string& error)
{
    // The count and the name length each go into 16-bit fields; the check comes before any byte is
    // written.
    if (entries.size() >= kMaxEntries || name.size() > 0xFFFF) {
        error = "too many entries or too long a name for a ZIP archive";
        return false;
    }
    Entry entry;
    entry.name = name;
    entry.dosDateTime = DosDateTime(modified);
    if (!Position(entry.headerOffset, error))
        return false;
    std::string header;
    Put32(header, kLocalHeaderSignature);
    PutCommonFields(header, entry.dosDateTime, 0, 0, 0, name.size());
    header += name;
    if (!Write(header.data(), header.size(), error))
        return false;

    z_stream stream{};
    // Negative window bits give raw Deflate data, without the zlib header and checksum, as ZIP
    // entries require.
    if (deflateInit2(&stream, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
        error = "the compressor could not be made";
        return false;
    }
    std::vector<char> input(kChunk);
    std::vector<unsigned char> output(kChunk);
    uLong crc = crc32(0L, Z_NULL, 0);
    bool ok = true;
    int flush = Z_NO_FLUSH;
    // A read of 0 bytes marks the end and switches to Z_FINISH, which drains the compressor in a
    // last pass. An empty entry goes straight to that pass and still gets a valid Deflate stream.
    while (ok && flush != Z_FINISH) {
        const long got = read(input.data(), input.size(), error);
        if (got < 0) {
            ok = false;
            break;
        }
        flush = got == 0 ? Z_FINISH : Z_NO_FLUSH;
        crc = crc32(crc, reinterpret_cast<const Bytef*>(input.data()), static_cast<uInt>(got));
        entry.size += static_cast<uint64_t>(got);
        stream.next_in = reinterpret_cast<Bytef*>(input.data());
        stream.avail_in = static_cast<uInt>(got);
        // A full output buffer may mean more is waiting, so deflate is called again until it
        // leaves room.
        do {
            stream.next_out = output.data();
            stream.avail_out = static_cast<uInt>(output.size());
            deflate(&stream, flush);
            const size_t produced = output.size() - stream.avail_out;
            entry.compressedSize += produced;
            ok = Write(output.data(), produced, error);
        } while (ok && stream.avail_out == 0);
    }
    // Runs after a failure too, since the compressor's memory must be freed before returning.
    deflateEnd(&stream);
    if (!ok)
        return false;
    entry.crc = static_cast<uint32_t>(crc);
    uint64_t end = 0;
    if (!Position(end, error))
        return false;
    // Checked before the casts to 32 bits below; end matters because the next header would start
    // there.
    if (entry.size > kZip32Limit || entry.compressedSize > kZip32Limit || end > kZip32Limit) {
        error = "\"" + name + "\" makes the archive too large for ZIP without its 64-bit extension";
        return false;
    }
    std::string sizes;
    Put32(sizes, entry.crc);
    Put32(sizes, static_cast<uint32_t>(entry.compressedSize));
    Put32(sizes, static_cast<uint32_t>(entry.size));
    // With a header at 1000, the 12 bytes go to 1014 to 1025; the second seek returns to the end
    // so that the next entry follows the data.
    if (::fseeko(out, static_cast<off_t>(entry.headerOffset) + kSizesOffset, SEEK_SET) != 0
        || !Write(sizes.data(), sizes.size(), error) || ::fseeko(out, static_cast<off_t>(end), SEEK_SET) != 0) {
        if (error.empty())
            error = "the archive could not be written";
        return false;
    }
    // Added only when complete, so Finish never lists a partial entry.
    entries.push_back(std::move(entry));
    return true;
}

bool ZipWriter::AddEntry(const std::string& name, const juce::Time& modified, const std::string& bytes,
                         std::string& error)
{
    size_t at = 0;
    // The lambda hands out the bytes in pieces: 20000 bytes come as 16384, 3616 and then 0, which
    // ends the entry. Capturing by reference works because the call finishes with it before
    // returning.
    return AddEntry(
        name, modified,
        [&](char* buffer, size_t capacity, std::string&) -> long {
            const size_t n = std::min(capacity, bytes.size() - at);
            std::memcpy(buffer, bytes.data() + at, n);
            at += n;
            return static_cast<long>(n);
        },
        error);
}

bool ZipWriter::Finish(std::string& error)
{
    uint64_t start = 0;
    if (!Position(start, error))
        return false;
    std::string directory;
    for (const Entry& entry : entries) {
        Put32(directory, kCentralHeaderSignature);
        Put16(directory, kVersionMadeBy);
        PutCommonFields(directory, entry.dosDateTime, entry.crc, entry.compressedSize, entry.size, entry.name.size());
        Put16(directory, 0); // comment length
        Put16(directory, 0); // disk number
        Put16(directory, 0); // internal attributes
        Put32(directory, kRegularFileAttributes);
        Put32(directory, static_cast<uint32_t>(entry.headerOffset));
        directory += entry.name;
    }
    // The directory's offset and size are stored in 32-bit fields.
    if (start + directory.size() > kZip32Limit) {
        error = "the archive is too large for ZIP without its 64-bit extension";
        return false;
    }
    // Taken before the end record is appended to the same string, as the size must cover the
    // directory alone.
    const uint32_t directorySize = static_cast<uint32_t>(directory.size());
    Put32(directory, kEndSignature);
    Put16(directory, 0);
    Put16(directory, 0);
    // Entries on this disk, then entries in total: equal in a single-part archive.
    Put16(directory, static_cast<uint32_t>(entries.size()));
    Put16(directory, static_cast<uint32_t>(entries.size()));
    Put32(directory, directorySize);
    Put32(directory, static_cast<uint32_t>(start));
    Put16(directory, 0); // comment length
    // Buffered bytes may fail only when flushed, so the flush is part of the result.
    return Write(directory.data(), directory.size(), error) && std::fflush(out) == 0;
}
