#include "platform/control/RuntimeFolder.h"

#include "platform/control/ControlSocket.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Platform {

namespace {

constexpr size_t kUniqueChars = 6; // what mkdtemp puts in place of "XXXXXX"

// An absolute path from an environment variable, without trailing '/'; empty
// when unset or relative.
std::string AbsoluteFromEnvironment(const char* name)
{
    const char* value = std::getenv(name);
    if (value == nullptr || value[0] != '/')
        return {};
    std::string path(value);
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool IsOwnFolder(const struct stat& info)
{
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid();
}

bool IsOwnFolder(const std::string& path)
{
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0 && IsOwnFolder(info);
}

// $XDG_RUNTIME_DIR when it names a real folder of this user that nobody
// else can add entries to, so that its "korvander" cannot be taken first.
std::string UsableRuntimeDirectory()
{
    const std::string runtime = AbsoluteFromEnvironment("XDG_RUNTIME_DIR");
    struct stat info;
    if (runtime.empty() || ::lstat(runtime.c_str(), &info) != 0 || !IsOwnFolder(info) || (info.st_mode & 0022) != 0)
        return {};
    return runtime;
}

std::string TemporaryBase()
{
    const std::string temporary = AbsoluteFromEnvironment("TMPDIR");
    return temporary.empty() ? std::string("/tmp") : temporary;
}

std::string NamePrefix() { return "korvander-" + std::to_string(::geteuid()); }

bool IsUniqueSuffix(const char* text)
{
    size_t length = 0;
    for (; text[length] != 0; ++length) {
        const char c = text[length];
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!alphanumeric || length >= kUniqueChars)
            return false;
    }
    return length == kUniqueChars;
}

// Rule 2: the first by name of this user's "korvander-<uid>-XXXXXX" folders
// in base; empty when there is none.
std::string FirstUniqueFolder(const std::string& base)
{
    DIR* folder = ::opendir(base.c_str());
    if (folder == nullptr)
        return {};
    const std::string prefix = NamePrefix() + "-";
    std::string first;
    while (const dirent* entry = ::readdir(folder)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, prefix.c_str(), prefix.size()) != 0 || !IsUniqueSuffix(name + prefix.size()))
            continue;
        if (!first.empty() && first.compare(name) <= 0)
            continue;
        struct stat info;
        if (::fstatat(::dirfd(folder), name, &info, AT_SYMLINK_NOFOLLOW) == 0 && IsOwnFolder(info))
            first = name;
    }
    ::closedir(folder);
    return first.empty() ? std::string() : base + "/" + first;
}

// Rules 1 and 2; empty when neither finds a folder.
std::string FindOwnTemporaryFolder(const std::string& base)
{
    const std::string named = base + "/" + NamePrefix();
    if (IsOwnFolder(named))
        return named;
    return FirstUniqueFolder(base);
}

std::string MadePrivate(const std::string& folder, std::string& error)
{
    return PrepareControlFolder(folder, error) ? folder : std::string();
}

// Rule 4: a folder of a name nobody could know beforehand. Two starts that
// make one at the same moment both end up with the first by name.
std::string MakeUniqueFolder(const std::string& base, const std::string& taken, std::string& error,
                             std::string* note)
{
    std::string pattern = base + "/" + NamePrefix() + "-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    if (::mkdtemp(buffer.data()) == nullptr) {
        error = taken + ", and no folder of this user can be made in " + base + ": " + std::strerror(errno);
        return {};
    }
    const std::string made(buffer.data());
    std::string chosen = FirstUniqueFolder(base);
    if (chosen.empty())
        chosen = made;
    if (chosen != made)
        ::rmdir(made.c_str());
    if (note != nullptr)
        *note = taken + "; the program uses " + chosen + " instead";
    return MadePrivate(chosen, error);
}

// What stands at path, for the note on a name taken by someone else.
std::string DescribeTaken(const std::string& path)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return path + " is taken by something that is not a folder";
    return path + " belongs to user " + std::to_string(info.st_uid);
}

} // namespace

std::string FindRuntimeFolder()
{
    const std::string runtime = UsableRuntimeDirectory();
    if (!runtime.empty())
        return runtime + "/korvander";
    const std::string base = TemporaryBase();
    const std::string found = FindOwnTemporaryFolder(base);
    return found.empty() ? base + "/" + NamePrefix() : found;
}

std::string PrepareRuntimeFolder(std::string& error, std::string* note)
{
    const std::string runtime = UsableRuntimeDirectory();
    if (!runtime.empty())
        return MadePrivate(runtime + "/korvander", error);
    const std::string base = TemporaryBase();
    const std::string found = FindOwnTemporaryFolder(base);
    if (!found.empty())
        return MadePrivate(found, error);
    const std::string named = base + "/" + NamePrefix();
    if (::mkdir(named.c_str(), 0700) == 0)
        return MadePrivate(named, error);
    const int failure = errno;
    if (IsOwnFolder(named)) // made by a start beside this one
        return MadePrivate(named, error);
    if (failure != EEXIST) {
        error = "cannot create " + named + ": " + std::strerror(failure);
        return {};
    }
    return MakeUniqueFolder(base, DescribeTaken(named), error, note);
}

} // namespace Platform
