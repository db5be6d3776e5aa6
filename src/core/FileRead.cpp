/*
 * Opens files under a byte limit and loads them whole into memory. OpenRegular opens a descriptor,
 * tests that same descriptor and only then wraps it in a stream; ReadAll takes that stream,
 * applies the limit again to the bytes that arrive, and closes it. Failures pass through Report
 * into an optional out parameter, and Describe turns the code into message text.
 */
#include "core/FileRead.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace FileRead {

namespace {

void Report(Failure* failure, Failure what)
{
    if (failure != nullptr)
        *failure = what;
}

} // namespace

juce::String Describe(Failure failure, int64_t maxBytes)
{
    switch (failure) {
    case Failure::None: return {};
    case Failure::NotFound: return "File not found";
    case Failure::NotRegular: return "Not a regular file";
    case Failure::TooLarge: return "File is too large (more than " + juce::String(maxBytes) + " bytes)";
    case Failure::CannotOpen: return "Cannot open file";
    case Failure::ReadError: return "Read error";
    case Failure::LineTooLong: return "Line too long";
    case Failure::NoMemory: return "Not enough memory";
    case Failure::Cancelled: return "The read was cancelled";
    }
    return {};
}

std::FILE* OpenRegular(const juce::String& path, int64_t maxBytes, Failure* failure)
{
    Report(failure, Failure::None);
    if (path.isEmpty()) {
        Report(failure, Failure::NotFound);
        return nullptr;
    }
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(path.toRawUTF8(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // errno is read before another system call can overwrite it. ENOTDIR means that a leading
        // part of the path is not a folder, so it counts as not found too.
        Report(failure, errno == ENOENT || errno == ENOTDIR ? Failure::NotFound : Failure::CannotOpen);
        return nullptr;
    }
    struct stat info;
    Failure problem = Failure::None;
    if (::fstat(fd, &info) != 0)
        problem = Failure::CannotOpen;
    else if (!S_ISREG(info.st_mode))
        problem = Failure::NotRegular;
    else if (static_cast<int64_t>(info.st_size) > maxBytes)
        problem = Failure::TooLarge;
    else {
        // The flag was needed only for the open itself; it is cleared so that the stream has
        // ordinary blocking reads.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            problem = Failure::CannotOpen;
    }
    // On success the stream owns fd and fclose closes it. If a check or fdopen failed, fd is still
    // owned here and must be closed below.
    std::FILE* const file = problem == Failure::None ? ::fdopen(fd, "rb") : nullptr;
    if (file == nullptr) {
        ::close(fd);
        Report(failure, problem == Failure::None ? Failure::CannotOpen : problem);
    }
    return file;
}

bool ReadAll(const juce::File& file, int64_t maxBytes, juce::MemoryBlock& out, Failure* failure)
{
    out.reset();
    std::FILE* const in = OpenRegular(file.getFullPathName(), maxBytes, failure);
    if (in == nullptr)
        return false;
    // The block grows by doubling and the file is read straight into it: a
    // block grown by each chunk is copied whole again and again.
    constexpr size_t kChunk = 65536;
    // One chunk above the limit, so a full fread still has room when used is at the limit; a
    // negative limit counts as 0.
    const size_t most = static_cast<size_t>(std::max<int64_t>(maxBytes, 0)) + kChunk;
    size_t used = 0;
    bool ok = true;
    for (;;) {
        // With a limit of 300000 the block grows to 65536, 131072 and 262144, then to 365536
        // instead of 524288.
        if (out.getSize() - used < kChunk)
            out.setSize(std::min(std::max(out.getSize() * 2, used + kChunk), std::max(most, used + kChunk)));
        const size_t got = std::fread(static_cast<char*>(out.getData()) + used, 1, kChunk, in);
        // A file that grows while it is read must still keep to the limit.
        if (static_cast<int64_t>(used + got) > maxBytes) {
            Report(failure, Failure::TooLarge);
            ok = false;
            break;
        }
        used += got;
        // A short count means end of file or an error, and only ferror tells them apart. A file of
        // exactly 65536 bytes takes a second read that returns 0.
        if (got < kChunk) {
            if (std::ferror(in) != 0) {
                Report(failure, Failure::ReadError);
                ok = false;
            }
            break;
        }
    }
    std::fclose(in);
    if (ok)
        out.setSize(used);
    else
        out.reset();
    return ok;
}

} // namespace FileRead
