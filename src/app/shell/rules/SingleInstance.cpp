#include "app/shell/rules/SingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace SingleInstance {

namespace RuntimeFolderCheck {

// A folder of this user that nobody else may enter or change, reached
// without following a final link.
bool IsPrivateFolder(const juce::String& path)
{
    struct stat info {};
    if (::lstat(path.toRawUTF8(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

} // namespace RuntimeFolderCheck

juce::File RuntimeFolder(juce::String* problem)
{
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        const juce::String path = juce::String::fromUTF8(runtime);
        if (RuntimeFolderCheck::IsPrivateFolder(path))
            return juce::File(path);
    }
    const juce::String fallback = "/tmp/korvander-" + juce::String(static_cast<int>(::geteuid()));
    if (::mkdir(fallback.toRawUTF8(), 0700) != 0 && errno != EEXIST) {
        if (problem != nullptr)
            *problem = "cannot create " + fallback + ": " + juce::String(std::strerror(errno));
        return {};
    }
    if (!RuntimeFolderCheck::IsPrivateFolder(fallback)) {
        if (problem != nullptr)
            *problem = fallback + " is not a private folder of this user";
        return {};
    }
    return juce::File(fallback);
}

Lock::Lock(const juce::File& folder, const juce::String& name)
{
    if (folder == juce::File()) {
        problem = "no runtime folder";
        return;
    }
    file = folder.getChildFile(name);
    descriptor = ::open(file.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (descriptor < 0) {
        problem = "cannot open " + file.getFullPathName() + ": " + juce::String(std::strerror(errno));
        return;
    }
    if (::flock(descriptor, LOCK_EX | LOCK_NB) == 0) {
        state = State::Held;
        return;
    }
    const int error = errno;
    if (error == EWOULDBLOCK) {
        state = State::HeldByOther;
    } else {
        problem = "cannot lock " + file.getFullPathName() + ": " + juce::String(std::strerror(error));
    }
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

} // namespace SingleInstance
