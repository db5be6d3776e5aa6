#pragma once
// Bounded reads of the files the program loads (G-code programs, sub files,
// profile tables, the settings file). Only a regular file is read: a FIFO or
// a device would block or never end, and a folder holds no text. The size is
// checked on the open file itself, so the file checked is the file read.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <cstdio>

namespace FileRead {

// Size limits of the files the program reads.
inline constexpr int64_t kMaxProgramBytes = int64_t(1) << 30;   // programs, sub files, M-code scripts
inline constexpr int64_t kMaxTableBytes = int64_t(16) << 20;    // tool table, coordinate systems, parameters
inline constexpr int64_t kMaxSettingsBytes = int64_t(64) << 20; // "Settings.settings"

enum class Failure {
    None,
    NotFound,    // no such file
    NotRegular,  // a folder, FIFO, socket or device
    TooLarge,    // larger than the limit
    CannotOpen,  // no permission or another open error
    ReadError,   // the read failed
    LineTooLong, // a text line too long for its reader
    NoMemory,    // memory ran out while the file was taken in
    Cancelled,   // the reader was asked to stop before the end
};

// What went wrong, for a message: "File not found", "Not a regular file",
// "File is too large (more than N bytes)", "Cannot open file", "Read error",
// "Line too long", "Not enough memory", "The read was cancelled".
juce::String Describe(Failure failure, int64_t maxBytes);

// Opens path for binary reading when it names a regular file of at most
// maxBytes. Null otherwise, with the reason in *failure when given. The open
// never blocks, whatever the path names. The caller closes the file.
std::FILE* OpenRegular(const juce::String& path, int64_t maxBytes, Failure* failure = nullptr);

// The whole of a regular file of at most maxBytes. False, with the reason in
// *failure and out empty, when it cannot be read.
bool ReadAll(const juce::File& file, int64_t maxBytes, juce::MemoryBlock& out, Failure* failure = nullptr);

} // namespace FileRead
