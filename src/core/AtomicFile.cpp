/*
 * Replaces a whole file through a temporary one: write and flush the bytes, close the stream, then
 * swap the file in. Each failure returns false through fail, which fills in the reason only when
 * the caller passed a string.
 */
#include "core/AtomicFile.h"

namespace AtomicFile {

static bool fail(juce::String* error, const juce::String& reason)
{
    if (error != nullptr)
        *error = reason;
    return false;
}

bool Write(const juce::File& target, const void* data, size_t size, juce::String* error)
{
    if (!target.getParentDirectory().isDirectory())
        return fail(error, "Folder does not exist: " + target.getParentDirectory().getFullPathName());

    // Its destructor deletes the temporary file, so an early return leaves nothing behind.
    juce::TemporaryFile temp(target, juce::TemporaryFile::useHiddenFile);
    {
        juce::FileOutputStream out(temp.getFile());
        if (out.failedToOpen())
            return fail(error, "Cannot create " + temp.getFile().getFullPathName() + ": "
                                   + out.getStatus().getErrorMessage());
        // An empty write skips the call, so data may be null when size is 0.
        if (size > 0 && !out.write(data, size))
            return fail(error, "Cannot write " + target.getFullPathName() + ": "
                                   + out.getStatus().getErrorMessage());
        out.flush(); // also syncs the file to disk
        // The stream buffers, so an error may only show after the flush.
        if (out.getStatus().failed())
            return fail(error, "Cannot write " + target.getFullPathName() + ": "
                                   + out.getStatus().getErrorMessage());
    }
    if (!temp.overwriteTargetFileWithTemporary())
        return fail(error, "Cannot replace " + target.getFullPathName());
    return true;
}

} // namespace AtomicFile
