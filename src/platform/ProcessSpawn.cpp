/*
 * Starts programs by absolute path, without a shell, and collects their exit status so that ended
 * children do not stay behind as zombies. A started child belongs to its ChildProcess until it is
 * found ended or is detached; both clear the pid, so that a number the system has reused is not
 * signalled later. Detached pids go to one mutex-guarded list for the whole process, which shrinks
 * only when ReapDetachedProcesses runs; SpawnDetached calls that before it starts a program.
 */
#include "platform/ProcessSpawn.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Platform {

namespace {

bool IsWordBreak(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::mutex detachedLock;
std::vector<int> detached; // guarded by detachedLock

// Reaps pid without blocking; true when it has ended (or is not our child).
bool ReapIfEnded(int pid)
{
    int status = 0;
    for (;;) {
        // With WNOHANG, 0 means the child is still running; its pid means it has ended and this
        // call has released its process entry.
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid)
            return true;
        if (r == 0)
            return false;
        if (errno == EINTR)
            continue;
        return true; // ECHILD: nothing left to wait for
    }
}

} // namespace

// Splits at blanks; a double quote that begins a word takes everything up to the next quote,
// blanks included. There are no escapes, and a quote inside a bare word is an ordinary character:
// a "b c" d"e gives the three words a, b c and d"e. An unclosed quote runs to the end of the text,
// and a pair of quotes with nothing between them gives an empty word.
std::vector<std::string> SplitCommandWords(const std::string& text)
{
    std::vector<std::string> words;
    size_t i = 0;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && IsWordBreak(text[i]))
            ++i;
        if (i >= n)
            break;
        std::string word;
        if (text[i] == '"') {
            const size_t close = text.find('"', i + 1);
            const size_t end = close == std::string::npos ? n : close;
            word = text.substr(i + 1, end - i - 1);
            i = close == std::string::npos ? n : close + 1;
        } else {
            const size_t start = i;
            while (i < n && !IsWordBreak(text[i]))
                ++i;
            word = text.substr(start, i - start);
        }
        words.push_back(std::move(word));
    }
    return words;
}

std::string ResolveExecutable(const std::string& path)
{
    if (path.empty() || path[0] != '/')
        return {};
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved) == nullptr)
        return {};
    // A folder can pass the X_OK test below as well, so the regular-file test is what keeps
    // folders out.
    struct stat info;
    if (::stat(resolved, &info) != 0 || !S_ISREG(info.st_mode))
        return {};
    if (::access(resolved, X_OK) != 0)
        return {};
    return resolved;
}

std::string FindInPath(const std::string& name)
{
    if (name.empty() || name.find('/') != std::string::npos)
        return {};
    const char* path = std::getenv("PATH");
    const std::string folders = path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin";
    size_t start = 0;
    // With <= an empty last entry still gets its turn; start then becomes size + 1, which ends the
    // loop.
    while (start <= folders.size()) {
        size_t end = folders.find(':', start);
        if (end == std::string::npos)
            end = folders.size();
        const std::string folder = folders.substr(start, end - start);
        // Empty and relative entries depend on the current folder, so they are passed over.
        if (!folder.empty() && folder[0] == '/') {
            const std::string found = ResolveExecutable(folder + "/" + name);
            if (!found.empty())
                return found;
        }
        start = end + 1;
    }
    return {};
}

bool SpawnProcess(const std::string& path, const std::vector<std::string>& argv, ChildProcess& child,
                  std::string& error)
{
    child = ChildProcess{};
    if (path.empty() || path[0] != '/') {
        error = "not an absolute path";
        return false;
    }
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    // posix_spawn takes char* but does not change the strings, so the pointers refer straight into
    // argv, which outlives the call.
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    // Without arguments the path itself serves as argv[0].
    if (args.empty())
        args.push_back(const_cast<char*>(path.c_str()));
    args.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with default signal handling whatever ours is.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGCHLD);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // The signal mask is inherited too: a child started from a thread that blocks SIGTERM would
    // not react to it without this empty mask.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);

    pid_t pid = -1;
    const int result = ::posix_spawn(&pid, path.c_str(), &actions, &attributes, args.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so errno is not consulted.
    if (result != 0) {
        error = std::strerror(result);
        return false;
    }
    child.pid = pid;
    return true;
}

bool PollProcessEnded(ChildProcess& child)
{
    if (!child.Valid())
        return true;
    if (!ReapIfEnded(child.pid))
        return false;
    child.pid = -1;
    return true;
}

// Sends SIGTERM, polls about every 2 ms until graceMs has passed, then sends SIGKILL; with graceMs
// 0 the kill follows at once. The 50 polls after it add roughly 100 ms before a child that is
// still there goes to the detached list.
void TerminateProcess(ChildProcess& child, int graceMs)
{
    if (!child.Valid())
        return;
    ::kill(child.pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(graceMs);
    while (std::chrono::steady_clock::now() < deadline) {
        if (PollProcessEnded(child))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ::kill(child.pid, SIGKILL);
    // SIGKILL cannot be caught; the child is gone within a few milliseconds,
    // but a child stuck in the kernel is left to the reaper, never waited for.
    for (int i = 0; i < 50; ++i) {
        if (PollProcessEnded(child))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    DetachProcess(child);
}

void DetachProcess(ChildProcess& child)
{
    if (!child.Valid())
        return;
    {
        const std::lock_guard<std::mutex> held(detachedLock);
        detached.push_back(child.pid);
    }
    child.pid = -1;
}

void ReapDetachedProcesses()
{
    const std::lock_guard<std::mutex> held(detachedLock);
    for (size_t i = 0; i < detached.size();) {
        if (ReapIfEnded(detached[i])) {
            // The last pid fills the gap and i stays, so that the moved entry is tested next: from
            // 10, 11, 12 with 10 ended, the list becomes 12, 11 and 12 is looked at again.
            detached[i] = detached.back();
            detached.pop_back();
        } else {
            ++i;
        }
    }
}

// Children that have ended but were not yet reaped are counted too, as nothing is reaped here.
int DetachedProcessCount()
{
    const std::lock_guard<std::mutex> held(detachedLock);
    return static_cast<int>(detached.size());
}

bool SpawnDetached(const std::vector<std::string>& argv, std::string& error)
{
    if (argv.empty() || argv.front().empty()) {
        error = "no program";
        return false;
    }
    const std::string& name = argv.front();
    // The resolved file is used only to start the program; argv goes on unchanged, so the child
    // sees its name as the caller wrote it.
    const std::string program = name[0] == '/' ? ResolveExecutable(name) : FindInPath(name);
    if (program.empty()) {
        error = name + " was not found";
        return false;
    }
    ReapDetachedProcesses();
    ChildProcess child;
    if (!SpawnProcess(program, argv, child, error))
        return false;
    DetachProcess(child);
    return true;
}

} // namespace Platform
