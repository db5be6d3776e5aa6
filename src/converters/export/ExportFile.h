#pragma once
// The output file of one export. The bytes go to a hidden temporary file in
// the target's folder; only Commit, after every write succeeded, flushes it
// to disk and renames it over the target. An export that fails or is stopped
// therefore leaves an existing target as it was, and no partial file. A
// target that is replaced keeps its permissions and, as far as the system
// allows, its owner and group. A failed write tells the system's reason
// ("No space left on device").
#include <juce_core/juce_core.h>

#include <cstring>
#include <memory>

class ExportFile {
public:
    explicit ExportFile(const juce::File& target);
    // An opened export file on an absolute path; null, with the reason in
    // error, when there is none.
    static std::unique_ptr<ExportFile> OpenPath(const juce::String& path, juce::String& error);
    ~ExportFile(); // removes the temporary file unless committed
    ExportFile(const ExportFile&) = delete;
    ExportFile& operator=(const ExportFile&) = delete;

    // Creates the temporary file. False, with the reason in Error(), when the
    // target's folder is missing or not writable, or the target is a folder.
    bool Open();
    bool IsOpen() const { return stream != nullptr; }
    // The open temporary file; only valid after a successful Open.
    juce::OutputStream& Stream();
    // Writes bytes; false (and every later Commit fails) when a write failed.
    bool Write(const void* data, size_t size);
    bool Write(const char* text) { return Write(text, std::strlen(text)); }

    // Flushes and syncs the file and renames it over the target. False, with
    // the reason in Error(), when any write failed (a full disk), the flush
    // failed or the rename failed; the target is then untouched.
    bool Commit();
    // Drops the temporary file; the target is untouched.
    void Discard();
    // Commits when keep is true, else discards; returns why the file failed
    // (a failed write, flush or rename), empty when it did not.
    juce::String Finish(bool keep);

    bool WriteFailed() const { return writeFailed; }
    const juce::File& Target() const { return target; }
    const juce::String& Error() const { return error; }

private:
    bool Fail(const juce::String& reason);

    juce::File target;
    class DescriptorStream;
    std::unique_ptr<juce::TemporaryFile> temporary;
    std::unique_ptr<DescriptorStream> stream;
    bool writeFailed = false;
    juce::String error;
};
