/*
 * Guards against a second running program with an flock on a file, and stores in that same file
 * how to reach the holder. The Lock constructor settles the state once; the holder then writes
 * FormatHolder's text with Record, and a later start gets it through ReadRecord and ParseHolder.
 * The lock lives as long as the descriptor, so the Lock object must be kept for the whole run.
 */
#include "app/shell/rules/SingleInstance.h"

#include "core/Utf8.h"
#include "platform/control/RuntimeFolder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SingleInstance {

namespace {

const char* const kSocketKey = "socket ";
const char* const kProcessKey = "process ";

juce::String ErrorText(int error) { return juce::String(std::strerror(error)); }

// Opens the lock file without following a link, never blocking on what is
// not a plain file (a FIFO put in its place).
int OpenLockFile(const juce::File& file, int access)
{
    // An flock belongs to the open file and would survive in a started program that inherited the
    // descriptor; O_CLOEXEC prevents that. The mode 0600 matters only when the file is created.
    return ::open(file.getFullPathName().toRawUTF8(), access | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
}

// Asks the descriptor, not the path, so the answer holds for the very file that was opened.
bool IsPlainFile(int fd)
{
    struct stat info;
    return ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
}

} // namespace

juce::File RuntimeFolder(juce::String* problem, juce::String* note)
{
    std::string error, why;
    const std::string folder = Platform::PrepareRuntimeFolder(error, &why);
    // The note is set on success as well; the problem only on failure.
    if (note != nullptr)
        *note = juce::String::fromUTF8(why.c_str());
    if (folder.empty()) {
        if (problem != nullptr)
            *problem = juce::String::fromUTF8(error.c_str());
        return {};
    }
    return juce::File(juce::String::fromUTF8(folder.c_str()));
}

juce::String FormatHolder(const Holder& holder)
{
    return kSocketKey + juce::String::fromUTF8(holder.socketPath.c_str()) + "\n" + kProcessKey
           + juce::String(holder.processId) + "\n";
}

// When a key occurs twice the last line wins. A process number that is negative or not a number
// becomes 0, the value for unknown.
Holder ParseHolder(const juce::String& text)
{
    Holder holder;
    juce::StringArray lines;
    lines.addLines(text);
    for (const juce::String& line : lines) {
        if (line.startsWith(kSocketKey))
            holder.socketPath = line.substring(static_cast<int>(std::strlen(kSocketKey))).toStdString();
        else if (line.startsWith(kProcessKey))
            holder.processId = std::max(0, line.substring(static_cast<int>(std::strlen(kProcessKey))).getIntValue());
    }
    return holder;
}

Lock::Lock(const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File()) {
        problem = "no folder for the lock";
        return;
    }
    file = folder.getChildFile(name);
    descriptor = OpenLockFile(file, O_RDWR | O_CREAT);
    writable = descriptor >= 0;
    // Only a refusal of access leads to the second try, which lacks O_CREAT and so needs an
    // existing file. writable stays false from the first try, which makes Record refuse later.
    if (descriptor < 0 && errno == EACCES)
        descriptor = OpenLockFile(file, O_RDONLY);
    if (descriptor < 0) {
        problem = "cannot open " + file.getFullPathName() + ": " + ErrorText(errno);
        return;
    }
    if (!IsPlainFile(descriptor)) {
        problem = file.getFullPathName() + " is not a plain file";
        ::close(descriptor);
        descriptor = -1;
        return;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        state = State::Held;
        return;
    }
    // Saved at once, because later calls may change errno.
    const int error = errno;
    if (error == EWOULDBLOCK)
        state = State::HeldByOther;
    else
        problem = "cannot lock " + file.getFullPathName() + ": " + ErrorText(error);
    ::close(descriptor);
    descriptor = -1;
}

Lock::~Lock()
{
    if (descriptor >= 0) {
        ::flock(descriptor, LOCK_UN);
        ::close(descriptor);
    }
}

bool Lock::Record(const juce::String& text)
{
    if (state != State::Held || !writable)
        return false;
    // The cut counts bytes, matching what ReadRecord can take in.
    const std::string bytes = text.toStdString().substr(0, kMaxRecordBytes);
    // Emptied first, so that a shorter record leaves no tail of the old one. If a write then
    // fails, the file stays empty or partly written.
    if (::ftruncate(descriptor, 0) != 0)
        return false;
    size_t written = 0;
    while (written < bytes.size()) {
        // May write less than asked; the loop goes on from the offset reached, and an interrupted
        // call is repeated.
        const ssize_t n = ::pwrite(descriptor, bytes.data() + written, bytes.size() - written,
                                   static_cast<off_t>(written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        written += static_cast<size_t>(n);
    }
    return true;
}

juce::String Lock::ReadRecord() const
{
    if (file == juce::File())
        return {};
    // Opens its own descriptor, so the record can be read whether or not this object holds the
    // lock. Closing it does not release a held lock, since flock is tied to the separately opened
    // file.
    const int fd = OpenLockFile(file, O_RDONLY);
    if (fd < 0)
        return {};
    char bytes[kMaxRecordBytes];
    ssize_t length = -1;
    if (IsPlainFile(fd)) {
        do
            length = ::pread(fd, bytes, sizeof bytes, 0);
        while (length < 0 && errno == EINTR);
    }
    ::close(fd);
    if (length <= 0)
        return {};
    return StringFromUtf8OrCp1252(bytes, static_cast<size_t>(length));
}

} // namespace SingleInstance
