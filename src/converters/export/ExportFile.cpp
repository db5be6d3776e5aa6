#include "converters/export/ExportFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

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

juce::String SystemError(int code)
{
    return juce::String(std::strerror(code != 0 ? code : EIO));
}

} // namespace

// A buffered stream on a file descriptor that writes every byte it is given
// (a short write is continued) and keeps the system's reason of the first
// write that failed.
class ExportFile::DescriptorStream : public juce::OutputStream {
public:
    explicit DescriptorStream(int descriptor) : fd(descriptor) { buffer.reserve(kBufferSize); }
    ~DescriptorStream() override
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool write(const void* data, size_t size) override
    {
        if (failedWith != 0)
            return false;
        const char* bytes = static_cast<const char*>(data);
        if (buffer.size() + size > kBufferSize && !Drain())
            return false;
        if (size >= kBufferSize)
            return WriteAll(bytes, size);
        buffer.insert(buffer.end(), bytes, bytes + size);
        position += static_cast<juce::int64>(size);
        return true;
    }

    void flush() override { Drain(); }
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64) override { return false; }

    // Writes what is buffered and syncs the file to disk; false on failure.
    bool Sync()
    {
        if (!Drain())
            return false;
        if (::fsync(fd) != 0)
            failedWith = errno;
        return failedWith == 0;
    }

    // Gives the file the permissions and owner of the file it replaces.
    void TakeModeAndOwner(const struct stat& replaced)
    {
        (void)::fchmod(fd, replaced.st_mode & 07777);
        struct stat own;
        if (::fstat(fd, &own) == 0 && (own.st_uid != replaced.st_uid || own.st_gid != replaced.st_gid)) {
            // Only the superuser may give a file away; anyone may pass it to
            // one of their own groups.
            if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0)
                (void)::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid);
            // A change of owner clears the set-id bits: put them back.
            (void)::fchmod(fd, replaced.st_mode & 07777);
        }
    }

    bool Failed() const { return failedWith != 0; }
    juce::String Reason() const { return SystemError(failedWith); }

private:
    bool Drain()
    {
        if (failedWith != 0)
            return false;
        const bool ok = WriteAllRaw(buffer.data(), buffer.size());
        buffer.clear();
        return ok;
    }

    bool WriteAll(const char* bytes, size_t size)
    {
        if (!WriteAllRaw(bytes, size))
            return false;
        position += static_cast<juce::int64>(size);
        return true;
    }

    bool WriteAllRaw(const char* bytes, size_t size)
    {
        while (size > 0) {
            const ssize_t written = ::write(fd, bytes, size);
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                failedWith = written < 0 ? errno : ENOSPC;
                return false;
            }
            bytes += written;
            size -= static_cast<size_t>(written);
        }
        return true;
    }

    int fd;
    std::vector<char> buffer;
    juce::int64 position = 0;
    int failedWith = 0;
};

ExportFile::ExportFile(const juce::File& targetFile) : target(targetFile) {}

juce::OutputStream& ExportFile::Stream()
{
    return *stream;
}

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
    // O_EXCL: the name was free when it was chosen; nothing else may own it.
    const int fd = ::open(temporary->getFile().getFullPathName().toRawUTF8(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
        const int code = errno;
        temporary.reset();
        return Fail("Cannot create a file in " + replaced.getParentDirectory().getFullPathName() + ": " +
                    SystemError(code));
    }
    stream = std::make_unique<DescriptorStream>(fd);
    struct stat existing;
    if (::stat(replaced.getFullPathName().toRawUTF8(), &existing) == 0 && S_ISREG(existing.st_mode))
        stream->TakeModeAndOwner(existing);
    return true;
}

bool ExportFile::Write(const void* data, size_t size)
{
    if (stream == nullptr || writeFailed)
        return false;
    if (size > 0 && !stream->write(data, size)) {
        writeFailed = true;
        return Fail("Cannot write " + target.getFullPathName() + ": " + stream->Reason());
    }
    return true;
}

bool ExportFile::Commit()
{
    if (stream == nullptr)
        return Fail("Cannot write " + target.getFullPathName());
    if (!writeFailed && !stream->Sync()) {
        writeFailed = true;
        Fail("Cannot write " + target.getFullPathName() + ": " + stream->Reason());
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
        if (stream != nullptr && !writeFailed && stream->Failed())
            Fail("Cannot write " + target.getFullPathName() + ": " + stream->Reason());
        Discard();
    }
    return error;
}

void ExportFile::Discard()
{
    stream.reset();
    temporary.reset(); // deletes the temporary file when it is still there
}
