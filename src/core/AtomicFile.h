#pragma once
// Whole-file writes that never leave a truncated file behind: the bytes go to
// a hidden temporary file in the target's folder, which is flushed to disk and
// then renamed over the target. A failure leaves the old file untouched.
#include <juce_core/juce_core.h>
#include <string>

namespace AtomicFile {

// Writes size bytes to target. Returns false (with a reason in *error when
// given) when the folder is missing or not writable, the disk is full, or the
// rename fails.
bool Write(const juce::File& target, const void* data, size_t size, juce::String* error = nullptr);

inline bool Write(const juce::File& target, const std::string& bytes, juce::String* error = nullptr)
{
    return Write(target, bytes.data(), bytes.size(), error);
}

inline bool Write(const juce::File& target, const juce::MemoryBlock& block, juce::String* error = nullptr)
{
    return Write(target, block.getData(), block.getSize(), error);
}

} // namespace AtomicFile
