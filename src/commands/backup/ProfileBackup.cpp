#include "commands/backup/ProfileBackup.h"

#include "commands/backup/BackupTexts.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct ListedFile {
    std::string path;  // absolute
    std::string entry; // relative, '/' between folders
    juce::Time modified;
};

std::string Canonical(const std::string& path)
{
    char resolved[PATH_MAX];
    return ::realpath(path.c_str(), resolved) != nullptr ? std::string(resolved) : std::string();
}

// Every regular file under folder, links to regular files included, linked
// folders not entered (no loops), other kinds (pipes, sockets, devices)
// left out: they hold no file data. False with error when a folder cannot
// be read.
bool ListFiles(const std::string& folder, const std::string& prefix, const std::string& leaveOut,
               std::vector<ListedFile>& files, std::string& error)
{
    DIR* directory = ::opendir(folder.c_str());
    if (directory == nullptr) {
        error = "the folder " + folder + " cannot be read: " + std::strerror(errno);
        return false;
    }
    std::vector<std::string> names;
    while (const dirent* item = ::readdir(directory))
        if (std::strcmp(item->d_name, ".") != 0 && std::strcmp(item->d_name, "..") != 0)
            names.emplace_back(item->d_name);
    ::closedir(directory);
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
        const std::string path = folder + "/" + name;
        struct stat own, target;
        if (::lstat(path.c_str(), &own) != 0)
            continue; // gone since the listing
        if (S_ISDIR(own.st_mode)) {
            if (!ListFiles(path, prefix + name + "/", leaveOut, files, error))
                return false;
            continue;
        }
        if (::stat(path.c_str(), &target) != 0 || !S_ISREG(target.st_mode))
            continue;
        if (!leaveOut.empty() && Canonical(path) == leaveOut)
            continue;
        files.push_back({path, prefix + name, juce::Time(static_cast<juce::int64>(target.st_mtime) * 1000)});
    }
    return true;
}

// What the entries' sources share while the archive is written: the
// builder's progress value (it sets it before each entry, whose source then
// passes it on when the builder first asks it for bytes), and why the
// archive stopped, told by the source that failed.
struct WriteState {
    double progress = 0;
    std::function<void(double)> report;
    std::string why;
};

// An entry's bytes as the archive builder reads them: up to the first read
// that gives nothing (whatever the source says of its length); a read that
// fails stops the archive, its reason kept.
class EntrySource : public juce::InputStream {
public:
    explicit EntrySource(WriteState& shared) : state(shared) {}

    juce::int64 getTotalLength() override { return -1; }
    bool isExhausted() override
    {
        Begin();
        return ended;
    }
    juce::int64 getPosition() override { return position; }
    bool setPosition(juce::int64 newPosition) override { return newPosition == position; }

    int read(void* buffer, int capacity) override
    {
        Begin();
        if (ended)
            return 0;
        std::string why;
        const int got = ReadSome(static_cast<char*>(buffer), capacity, why);
        if (got < 0) {
            state.why = why;
            ended = true;
            return -1;
        }
        ended = got == 0;
        position += got;
        return got;
    }

protected:
    // The count read, 0 at the end, -1 with the reason.
    virtual int ReadSome(char* buffer, int capacity, std::string& why) = 0;

private:
    void Begin()
    {
        if (begun)
            return;
        begun = true;
        if (state.report)
            state.report(state.progress);
    }

    WriteState& state;
    juce::int64 position = 0;
    bool begun = false;
    bool ended = false;
};

// A file, opened only when the archive comes to it (so that a profile of
// many files never holds them all open).
class FileSource : public EntrySource {
public:
    FileSource(std::string filePath, WriteState& state) : EntrySource(state), path(std::move(filePath)) {}
    ~FileSource() override
    {
        if (fd >= 0)
            ::close(fd);
    }

protected:
    int ReadSome(char* buffer, int capacity, std::string& why) override
    {
        if (fd < 0 && !Open(why))
            return -1;
        for (;;) {
            const ssize_t got = ::read(fd, buffer, static_cast<size_t>(capacity));
            if (got >= 0)
                return static_cast<int>(got);
            if (errno != EINTR) {
                why = path + " cannot be read: " + std::strerror(errno);
                return -1;
            }
        }
    }

private:
    bool Open(std::string& why)
    {
        // Non-blocking, so a file replaced by a pipe since the listing
        // cannot hold the open; only a regular file is read.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat info;
        if (fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
            return true;
        why = path + " cannot be read: " + (fd < 0 ? std::strerror(errno) : "not a file");
        return false;
    }

    std::string path;
    int fd = -1;
};

// The program text's stream (none: an empty text).
class TextSource : public EntrySource {
public:
    TextSource(std::unique_ptr<juce::InputStream> text, WriteState& state) : EntrySource(state), stream(std::move(text))
    {
    }

protected:
    int ReadSome(char* buffer, int capacity, std::string& why) override
    {
        if (stream == nullptr)
            return 0;
        const int got = stream->read(buffer, capacity);
        if (got < 0)
            why = "the program text cannot be read";
        return got;
    }

private:
    std::unique_ptr<juce::InputStream> stream;
};

// A generated text.
class BytesSource : public EntrySource {
public:
    BytesSource(std::string text, WriteState& state) : EntrySource(state), bytes(std::move(text)) {}

protected:
    int ReadSome(char* buffer, int capacity, std::string&) override
    {
        const size_t count = std::min(bytes.size() - done, static_cast<size_t>(capacity));
        std::memcpy(buffer, bytes.data() + done, count);
        done += count;
        return static_cast<int>(count);
    }

private:
    std::string bytes;
    size_t done = 0;
};

// The time the builder stamps an entry with. It writes the local time's
// fields into the archive's DOS time as they are, but that format counts
// seconds in steps of 2: the moment handed over carries half the seconds,
// so readers find the entry's own time to 2 s. Moments outside the format's
// years 1980 to 2107 become its first and its last.
juce::Time ArchiveTime(const juce::Time& time)
{
    if (time.getYear() < 1980)
        return juce::Time(1980, 0, 1, 0, 0, 0, 0, true);
    if (time.getYear() > 2107)
        return juce::Time(2107, 11, 31, 23, 59, 29, 0, true);
    return juce::Time(time.getYear(), time.getMonth(), time.getDayOfMonth(), time.getHours(), time.getMinutes(),
                      time.getSeconds() / 2, 0, true);
}

// What the archive format (without its 64-bit extension, which the builder
// does not write) can hold: its entry count and its 32-bit sizes and
// offsets, with room for the headers and for data that does not compress.
constexpr int kMaxEntries = 0xFFFF;
constexpr int64_t kMaxContentBytes = 4000000000LL;
constexpr int64_t kMaxArchiveBytes = 0xFFFFFFFFLL;
constexpr int kCompression = 9;
constexpr size_t kOutputBuffer = 16384;

int64_t SizeOf(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int64_t>(info.st_size) : 0;
}

// A new file beside target, only this user's to read (the profile may hold
// the settings password's verifier); its path, or empty.
std::string CreateTemporaryBeside(const juce::File& target)
{
    std::string pattern = target.getFullPathName().toStdString() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return {};
    ::close(fd);
    return pattern;
}

} // namespace

juce::File WithZipExtension(const juce::File& chosen)
{
    if (chosen.getFileName().containsChar('.'))
        return chosen;
    return chosen.getSiblingFile(chosen.getFileName() + ".zip");
}

BackupResult WriteProfileBackup(const juce::File& target, const BackupSources& sources,
                                const std::function<void(double)>& progress)
{
    BackupResult result;
    std::string error;
    const std::string leaveOut = Canonical(target.getFullPathName().toStdString());
    std::vector<ListedFile> files;
    const std::string profile = sources.profileFolder.getFullPathName().toStdString();
    if (sources.profileFolder.isDirectory() && !ListFiles(profile, "", leaveOut, files, error)) {
        result.error = juce::String(error);
        return result;
    }
    const juce::File program(sources.programPath);
    const bool withSource = sources.programPath.isNotEmpty() && juce::File::isAbsolutePath(sources.programPath)
                            && program.existsAsFile();
    std::unique_ptr<juce::InputStream> text = sources.programText ? sources.programText() : nullptr;

    struct Generated {
        const char* entry;
        std::string bytes;
    };
    const Generated generated[] = {
        {"Data/paramsn.txt", WithCrLf(sources.numberedParameters)},
        {"Data/params.txt", WithCrLf(sources.systemParameters)},
        {"Data/trans.txt", WithCrLf(sources.transformation)},
        {"Data/warp.txt", WithCrLf(sources.warp)},
        {"Data/log_computer.txt", WithCrLf(sources.reportComputer)},
        {"Data/log_device.txt", WithCrLf(sources.reportDevice)},
        {"Data/log_usb.txt", WithCrLf(sources.reportUsb)},
    };

    // What the archive will hold, refused before anything is written when
    // the format cannot hold it.
    const int total = static_cast<int>(files.size()) + (withSource ? 1 : 0) + 1 + 7;
    int64_t bytes = withSource ? program.getSize() : 0;
    for (const ListedFile& listed : files)
        bytes += SizeOf(listed.path);
    if (text != nullptr)
        bytes += std::max<int64_t>(0, text->getTotalLength());
    for (const Generated& entry : generated)
        bytes += static_cast<int64_t>(entry.bytes.size());
    if (total > kMaxEntries || bytes > kMaxContentBytes) {
        result.error = "the profile and the program are too large for an archive (" + juce::String(total)
                       + " files, " + juce::String(bytes) + " bytes; at most " + juce::String(kMaxEntries)
                       + " files and " + juce::String(kMaxContentBytes) + " bytes)";
        return result;
    }

    WriteState state;
    state.report = progress;
    juce::ZipFile::Builder builder;
    for (const ListedFile& listed : files)
        builder.addEntry(new FileSource(listed.path, state), kCompression, juce::String::fromUTF8(listed.entry.c_str()),
                         ArchiveTime(listed.modified));
    if (withSource)
        builder.addEntry(new FileSource(program.getFullPathName().toStdString(), state), kCompression,
                         "Data/Src/" + program.getFileName(), ArchiveTime(program.getLastModificationTime()));
    builder.addEntry(new TextSource(std::move(text), state), kCompression, "Data/gcode.txt", ArchiveTime(sources.now));
    for (const Generated& entry : generated)
        builder.addEntry(new BytesSource(entry.bytes, state), kCompression, entry.entry, ArchiveTime(sources.now));

    const std::string temporary = CreateTemporaryBeside(target);
    if (temporary.empty()) {
        result.error = "the archive cannot be created beside " + target.getFullPathName() + ": "
                       + juce::String(std::strerror(errno));
        return result;
    }
    bool ok = false;
    {
        juce::FileOutputStream out(juce::File(temporary), kOutputBuffer);
        ok = out.openedOk();
        if (ok) {
            ok = builder.writeToStream(out, &state.progress);
            if (!ok)
                error = state.why.empty() ? std::string("an entry could not be read") : state.why;
        } else {
            error = "the archive cannot be opened: " + out.getStatus().getErrorMessage().toStdString();
        }
        if (ok && out.getPosition() > kMaxArchiveBytes) {
            ok = false;
            error = "the files grew beyond what an archive can hold while it was written";
        }
        if (ok) {
            out.flush();
            if (out.getStatus().failed()) {
                ok = false;
                error = "the archive could not be written: " + out.getStatus().getErrorMessage().toStdString();
            }
        }
        if (ok && juce::File(temporary).getSize() != out.getPosition()) {
            ok = false;
            error = "the archive could not be written whole";
        }
    }
    if (ok && ::rename(temporary.c_str(), target.getFullPathName().toRawUTF8()) != 0) {
        ok = false;
        error = "the archive could not take its name " + target.getFullPathName().toStdString() + ": "
                + std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        result.error = juce::String(error);
        return result;
    }
    if (progress)
        progress(1.0);
    result.written = true;
    result.entries = total;
    return result;
}
