#include "converters/export/ExportFile.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>

namespace {

// Room for many small writes (CSV rows, DXF groups) between system calls.
constexpr size_t kBufferSize = 16384;

// The file the export replaces: the target itself, or, for a symbolic link,
// the file the link leads to, so that the rename keeps the link. Empty when
// the link leads nowhere.
juce::File ReplacedFile(const juce::File& target)
{
    if (!target.isSymbolicLink())
        return target;
    char resolved[PATH_MAX];
    if (::realpath(target.getFullPathName().toRawUTF8(), resolved) == nullptr)
        return {};
    return juce::File(juce::String::fromUTF8(resolved));
}

// A device, FIFO or socket: the rename would put a plain file in its place.
bool IsSpecialFile(const juce::File& file)
{
    struct stat info;
    return ::stat(file.getFullPathName().toRawUTF8(), &info) == 0 && !S_ISREG(info.st_mode) &&
           !S_ISDIR(info.st_mode);
}

} // namespace

ExportFile::ExportFile(const juce::File& targetFile) : target(targetFile) {}

std::unique_ptr<ExportFile> ExportFile::OpenPath(const juce::String& path, juce::String& error)
{
    // juce::File takes only absolute paths; a relative one would name some
    // file in whatever folder the process happens to be in
    if (!juce::File::isAbsolutePath(path)) {
        error = path.isEmpty() ? juce::String("No target file") : "Not an absolute path: " + path;
        return nullptr;
    }
    auto file = std::make_unique<ExportFile>(juce::File(path));
    if (!file->Open()) {
        error = file->Error();
        return nullptr;
    }
    return file;
}

ExportFile::~ExportFile()
{
    Discard();
}

bool ExportFile::Fail(const juce::String& reason)
{
    if (error.isEmpty())
        error = reason;
    return false;
}

bool ExportFile::Open()
{
    Discard();
    writeFailed = false;
    error.clear();
    if (target == juce::File())
        return Fail("No target file");
    if (target.isDirectory())
        return Fail("Cannot write " + target.getFullPathName() + ": it is a folder");
    const juce::File replaced = ReplacedFile(target);
    if (replaced == juce::File())
        return Fail("Cannot write " + target.getFullPathName() + ": the link leads to no file");
    if (IsSpecialFile(replaced))
        return Fail("Cannot write " + target.getFullPathName() + ": it is not a regular file");
    if (!replaced.getParentDirectory().isDirectory())
        return Fail("Folder does not exist: " + replaced.getParentDirectory().getFullPathName());

    temporary = std::make_unique<juce::TemporaryFile>(replaced, juce::TemporaryFile::useHiddenFile);
    auto out = std::make_unique<juce::FileOutputStream>(temporary->getFile(), kBufferSize);
    if (out->failedToOpen()) {
        const juce::String reason = out->getStatus().getErrorMessage();
        temporary.reset();
        return Fail("Cannot create a file in " + replaced.getParentDirectory().getFullPathName() + ": " + reason);
    }
    // the name was free when it was chosen; make sure nothing was appended to
    out->setPosition(0);
    out->truncate();
    stream = std::move(out);
    return true;
}

bool ExportFile::Write(const void* data, size_t size)
{
    if (stream == nullptr || writeFailed)
        return false;
    if (size > 0 && !stream->write(data, size)) {
        writeFailed = true;
        return Fail("Cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage());
    }
    return true;
}

bool ExportFile::Commit()
{
    if (stream == nullptr)
        return Fail("Cannot write " + target.getFullPathName());
    if (!writeFailed && stream->getStatus().failed()) {
        writeFailed = true;
        Fail("Cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage());
    }
    if (!writeFailed) {
        stream->flush(); // also syncs the file to disk
        if (stream->getStatus().failed()) {
            writeFailed = true;
            Fail("Cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage());
        }
    }
    stream.reset();
    if (writeFailed) {
        Discard();
        return false;
    }
    const bool replaced = temporary->overwriteTargetFileWithTemporary();
    Discard();
    if (!replaced)
        return Fail("Cannot replace " + target.getFullPathName());
    return true;
}

juce::String ExportFile::Finish(bool keep)
{
    if (keep) {
        Commit();
    } else {
        if (stream != nullptr && !writeFailed && stream->getStatus().failed())
            Fail("Cannot write " + target.getFullPathName() + ": " + stream->getStatus().getErrorMessage());
        Discard();
    }
    return error;
}

void ExportFile::Discard()
{
    stream.reset();
    temporary.reset(); // deletes the temporary file when it is still there
}
