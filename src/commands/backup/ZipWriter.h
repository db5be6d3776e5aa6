#pragma once
// Writes a ZIP archive (PKWARE's format, without ZIP64): every entry
// compressed with Deflate at level 9, its name in UTF-8 with general-purpose
// bit 11 set, a DOS time stamp in local time, and a CRC-32; then the central
// directory and its end record. Entries are streamed: an entry's sizes and
// CRC are filled into its local header once its data is written.
//
// Any failure (a read, a write, an archive beyond the format's 4 GB and
// 65535 entries) stops the writer; the caller then throws the file away.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

class ZipWriter {
public:
    // Reads the next bytes of an entry into buffer: the count, 0 at its end,
    // -1 on a read error (with the reason in error).
    using ReadFn = std::function<long(char* buffer, size_t capacity, std::string& error)>;

    // Writes to file, which stays the caller's to close.
    explicit ZipWriter(std::FILE* file) : out(file) {}

    bool AddEntry(const std::string& name, const juce::Time& modified, const ReadFn& read, std::string& error);
    bool AddEntry(const std::string& name, const juce::Time& modified, const std::string& bytes, std::string& error);
    // The central directory and the end record.
    bool Finish(std::string& error);

    int EntryCount() const { return static_cast<int>(entries.size()); }

    // The DOS date (high 16 bits) and time (low 16 bits) of a moment, in
    // local time; moments before 1980 give 1980-01-01 00:00:00.
    static uint32_t DosDateTime(const juce::Time& time);

private:
    struct Entry {
        std::string name;
        uint32_t dosDateTime = 0;
        uint32_t crc = 0;
        uint64_t compressedSize = 0;
        uint64_t size = 0;
        uint64_t headerOffset = 0;
    };

    bool Write(const void* data, size_t length, std::string& error);
    bool Position(uint64_t& offset, std::string& error);

    std::FILE* out;
    std::vector<Entry> entries;
};
