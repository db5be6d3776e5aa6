#include "commands/backup/ProfileBackup.h"

#include "commands/backup/BackupTexts.h"
#include "commands/backup/ZipWriter.h"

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

// Reads a file for an entry; a read error stops the archive.
class FileSource {
public:
    explicit FileSource(const std::string& filePath) : path(filePath) {}
    ~FileSource()
    {
        if (fd >= 0)
            ::close(fd);
    }

    bool Open(std::string& error)
    {
        // Non-blocking, so a file replaced by a pipe since the listing
        // cannot hold the open; only a regular file is read.
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
        struct stat info;
        if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
            error = path + " cannot be read: " + (fd < 0 ? std::strerror(errno) : "not a file");
            return false;
        }
        return true;
    }

    long Read(char* buffer, size_t capacity, std::string& error)
    {
        for (;;) {
            const ssize_t got = ::read(fd, buffer, capacity);
            if (got >= 0)
                return static_cast<long>(got);
            if (errno == EINTR)
                continue;
            error = path + " cannot be read: " + std::strerror(errno);
            return -1;
        }
    }

private:
    std::string path;
    int fd = -1;
};

bool AddFile(ZipWriter& zip, const std::string& entry, const std::string& path, const juce::Time& modified,
             std::string& error)
{
    FileSource source(path);
    if (!source.Open(error))
        return false;
    return zip.AddEntry(
        entry, modified, [&](char* buffer, size_t capacity, std::string& why) { return source.Read(buffer, capacity, why); },
        error);
}

bool AddStream(ZipWriter& zip, const std::string& entry, juce::InputStream* stream, const juce::Time& time,
               std::string& error)
{
    return zip.AddEntry(
        entry, time,
        [&](char* buffer, size_t capacity, std::string& why) -> long {
            if (stream == nullptr)
                return 0;
            const int got = stream->read(buffer, static_cast<int>(capacity));
            if (got < 0) {
                why = "the program text cannot be read";
                return -1;
            }
            return got;
        },
        error);
}

// A new file beside target, only this user's to read (the profile may hold
// the settings password's verifier).
std::FILE* CreateTemporaryBeside(const juce::File& target, std::string& temporaryPath)
{
    std::string pattern = target.getFullPathName().toStdString() + ".tmp-XXXXXX";
    const int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    temporaryPath = pattern;
    std::FILE* file = ::fdopen(fd, "w+b");
    if (file == nullptr) {
        ::close(fd);
        ::unlink(pattern.c_str());
        temporaryPath.clear();
    }
    return file;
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

    struct Generated {
        const char* entry;
        const std::string* text;
    };
    const Generated generated[] = {
        {"Data/paramsn.txt", &sources.numberedParameters}, {"Data/params.txt", &sources.systemParameters},
        {"Data/trans.txt", &sources.transformation},       {"Data/warp.txt", &sources.warp},
        {"Data/log_computer.txt", &sources.reportComputer}, {"Data/log_device.txt", &sources.reportDevice},
        {"Data/log_usb.txt", &sources.reportUsb},
    };
    const int total = static_cast<int>(files.size()) + (withSource ? 1 : 0) + 1 + 7;
    int index = 0;
    auto step = [&] {
        if (progress)
            progress((index + 0.5) / total);
        ++index;
    };

    std::string temporary;
    std::FILE* file = CreateTemporaryBeside(target, temporary);
    if (file == nullptr) {
        result.error = "the archive cannot be created beside " + target.getFullPathName() + ": " + juce::String(std::strerror(errno));
        return result;
    }
    ZipWriter zip(file);
    bool ok = true;
    for (const ListedFile& listed : files) {
        step();
        if (!(ok = AddFile(zip, listed.entry, listed.path, listed.modified, error)))
            break;
    }
    if (ok && withSource) {
        step();
        ok = AddFile(zip, "Data/Src/" + program.getFileName().toStdString(), program.getFullPathName().toStdString(),
                     program.getLastModificationTime(), error);
    }
    if (ok) {
        step();
        std::unique_ptr<juce::InputStream> text = sources.programText ? sources.programText() : nullptr;
        ok = AddStream(zip, "Data/gcode.txt", text.get(), sources.now, error);
    }
    for (const Generated& entry : generated) {
        if (!ok)
            break;
        step();
        ok = zip.AddEntry(entry.entry, sources.now, WithCrLf(*entry.text), error);
    }
    ok = ok && zip.Finish(error);
    if (ok && (::fsync(::fileno(file)) != 0)) {
        ok = false;
        error = std::string("the archive could not be written: ") + std::strerror(errno);
    }
    if (std::fclose(file) != 0 && ok) {
        ok = false;
        error = std::string("the archive could not be written: ") + std::strerror(errno);
    }
    if (ok && ::rename(temporary.c_str(), target.getFullPathName().toRawUTF8()) != 0) {
        ok = false;
        error = "the archive could not take its name " + target.getFullPathName().toStdString() + ": " + std::strerror(errno);
    }
    if (!ok) {
        ::unlink(temporary.c_str());
        result.error = juce::String(error);
        return result;
    }
    if (progress)
        progress(1.0);
    result.written = true;
    result.entries = zip.EntryCount();
    return result;
}
