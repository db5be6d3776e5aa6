/*
 * Builds both ends of a Unix-domain stream connection between programs of one user. Listen clears
 * a dead socket, binds, narrows the mode and listens; Accept then turns waiting clients into
 * ControlConnection objects, and ConnectControlSocket yields the same type on the client side once
 * folder, socket and peer have passed its checks. From there bytes move by nonblocking calls that
 * sleep in poll against a steady-clock deadline. PrepareControlFolder has to succeed before
 * Listen, which neither makes nor checks the folder.
 */
#include "platform/control/ControlSocket.h"

#include "platform/control/RuntimeFolder.h"

#include <cerrno>
#include <cstdint>
#include <chrono>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace Platform {

namespace {

using Clock = std::chrono::steady_clock;

// Connections that may wait to be taken: a crowd of clients that arrive at
// once waits here rather than in a blocked connect.
constexpr int kListenBacklog = 128;
// Bounds the probe in ClearStaleSocket, so a live listener with a full backlog delays Listen by
// about half a second at most.
constexpr int kStaleProbeMs = 500;

std::string ErrorText(int error) { return std::strerror(error); }

// Rejects a path that leaves no room for the closing zero: with the 108 bytes of sun_path on
// Linux, 107 characters fit and 108 do not. The memset supplies that zero, as memcpy copies the
// characters alone.
bool FillAddress(const std::string& path, sockaddr_un& address, std::string& error)
{
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path) {
        error = "the socket path \"" + path + "\" is empty or too long for a socket";
        return false;
    }
    std::memcpy(address.sun_path, path.c_str(), path.size());
    return true;
}

// Rounds down to whole milliseconds and stops at 0, so a passed deadline never becomes a negative
// time-out, which poll would take as "wait forever". With 0.9 ms left the result is already 0.
int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// An unknown peer yields -1 cast to uid_t, which does not match the effective uid, so both callers
// refuse it through their ordinary comparison.
uid_t PeerUidOf(int fd)
{
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 || size != sizeof credentials)
        return static_cast<uid_t>(-1);
    return credentials.uid;
}

// A blocking connect bounded by the send time-out, which a Unix-domain
// connect honours while the listener's backlog is full. The descriptor, or
// -1 with errno set.
int ConnectBounded(const sockaddr_un& address, int timeoutMs)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return -1;
    // The limit is split into seconds and microseconds: 1500 ms becomes 1 s and 500000 us. It must
    // be set before connect to have an effect on it.
    timeval limit{};
    limit.tv_sec = timeoutMs / 1000;
    limit.tv_usec = (timeoutMs % 1000) * 1000;
    ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    int result;
    do
        result = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    while (result != 0 && errno == EINTR);
    if (result != 0) {
        // close may overwrite errno, and the callers read it: ClearStaleSocket decides by it
        // whether the socket is stale.
        const int saved = errno;
        ::close(fd);
        errno = saved;
        return -1;
    }
    return fd;
}

// An existing path at the socket's place: a socket of ours that nobody
// listens on is removed; anything else stays and is reported.
bool ClearStaleSocket(const std::string& path, const sockaddr_un& address, std::string& error)
{
    struct stat info;
    // lstat looks at the entry itself, so a link is judged as a link and fails the socket test
    // below. A missing path is the ordinary case and needs no clearing.
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno == ENOENT)
            return true;
        error = "cannot examine " + path + ": " + ErrorText(errno);
        return false;
    }
    if (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
        error = path + " exists and is not a socket of this user; it is left as it is";
        return false;
    }
    // A socket file outlives its program, so only a connect shows whether someone listens. Success
    // means it is in use, and the probe connection is closed without sending anything.
    const int probe = ConnectBounded(address, kStaleProbeMs);
    if (probe >= 0) {
        ::close(probe);
        error = "another program already listens on " + path;
        return false;
    }
    // Only a refused connect proves that nobody listens. Other errors, such as the EAGAIN of a
    // full backlog, can come from a live server, so the path stays.
    if (errno != ECONNREFUSED) {
        error = "cannot tell whether " + path + " is in use: " + ErrorText(errno);
        return false;
    }
    // ENOENT is accepted because the path is then free, which is all that bind needs.
    if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
        error = "cannot remove the stale socket " + path + ": " + ErrorText(errno);
        return false;
    }
    return true;
}

} // namespace

ControlSocketLocation DefaultControlSocketLocation()
{
    ControlSocketLocation location;
    location.folder = FindRuntimeFolder();
    location.path = location.folder + "/control.sock";
    return location;
}

namespace {

// The folder rule on what fstat or lstat found at path.
bool IsPrivateFolderInfo(const struct stat& info, const std::string& path, std::string& error)
{
    if (!S_ISDIR(info.st_mode)) {
        error = path + " is not a folder";
        return false;
    }
    if (info.st_uid != ::geteuid()) {
        error = path + " belongs to user " + std::to_string(info.st_uid) + ", not to this user";
        return false;
    }
    // Tests the group and other bits: 0700 passes, while 0750 and 0701 are refused. The owner's
    // own bits are not looked at.
    if ((info.st_mode & 0077) != 0) {
        error = path + " is open to other users";
        return false;
    }
    return true;
}

// Works on the text alone: "/run/a/control.sock" gives "/run/a", "/control.sock" gives "/", and a
// bare "control.sock" gives ".", the current folder.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

} // namespace

bool CheckPrivateFolder(const std::string& path, std::string& error)
{
    struct stat info;
    if (::lstat(path.c_str(), &info) != 0) {
        error = "cannot examine " + path + ": " + ErrorText(errno);
        return false;
    }
    return IsPrivateFolderInfo(info, path, error);
}

bool PrepareControlFolder(const std::string& folder, std::string& error)
{
    if (folder.empty() || folder[0] != '/') {
        error = "the socket folder \"" + folder + "\" is not an absolute path";
        return false;
    }
    // An existing entry is no failure yet; the open and fstat below decide whether it will do.
    // mkdir makes just the last part of the path.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = "cannot create " + folder + ": " + ErrorText(errno);
        return false;
    }
    // Examined and tightened through a descriptor of the folder itself, so a
    // link or a swapped entry is never followed.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = folder + " is not a folder (" + ErrorText(errno) + ")";
        return false;
    }
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0;
    if (!ok) {
        error = "cannot examine " + folder + ": " + ErrorText(errno);
    } else if (info.st_uid != ::geteuid()) {
        // Called for its message, not its result: O_DIRECTORY has already ruled out anything but a
        // folder, so the owner test is the one that fails and fills error.
        IsPrivateFolderInfo(info, folder, error);
        ok = false;
    } else if ((info.st_mode & 07777) != 0700 && ::fchmod(fd, 0700) != 0) {
        error = "cannot make " + folder + " private: " + ErrorText(errno);
        ok = false;
    }
    ::close(fd);
    return ok;
}

// ---------------------------------------------------------------- connection

ControlConnection::~ControlConnection()
{
    if (fd >= 0)
        ::close(fd);
}

// Retries when a signal interrupts and tells "nothing yet" (-1) from a real failure (-2), for
// which alone failure is written. A capacity of 0 would also return 0 and look like the peer's
// close.
long ControlConnection::Receive(void* buffer, size_t capacity)
{
    for (;;) {
        const ssize_t got = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
        if (got >= 0)
            return static_cast<long>(got);
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN || errno == EWOULDBLOCK)
            return -1;
        failure = ErrorText(errno);
        return -2;
    }
}

bool ControlConnection::WaitReadable(int timeoutMs)
{
    std::vector<bool> ready;
    return WaitAnyReadable({fd}, timeoutMs, ready);
}

// Tries to send first and polls only when the socket buffer is full, so a short message goes out
// even with a timeoutMs of 0. A time-out leaves failure unchanged, which lets a caller tell it
// from a send error. MSG_NOSIGNAL turns a vanished peer into an EPIPE error instead of a SIGPIPE
// that would end the process.
bool ControlConnection::SendAll(const void* data, size_t length, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const char* bytes = static_cast<const char*>(data);
    while (length > 0) {
        const ssize_t sent = ::send(fd, bytes, length, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent > 0) {
            // A partial send moves the start forward: after 3000 of 5000 bytes the next call
            // offers the remaining 2000.
            bytes += sent;
            length -= static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            failure = ErrorText(errno);
            return false;
        }
        const int left = RemainingMs(deadline);
        if (left <= 0)
            return false;
        pollfd wait{fd, POLLOUT, 0};
        if (::poll(&wait, 1, left) < 0 && errno != EINTR)
            return false;
    }
    return true;
}

void ControlConnection::ShutdownWrite() { ::shutdown(fd, SHUT_WR); }

bool ControlConnection::ReadReply(int timeoutMs, int quietMs, std::string& reply,
                                  const std::function<bool(const std::string&)>& complete)
{
    return ReadReplyEnd(timeoutMs, quietMs, reply, complete) == ReplyEnd::Answered;
}

// Appends to reply without clearing it, so complete also sees text the caller left there. Once
// bytes have arrived, a time-out, close or failure still counts as Answered; with complete given,
// Answered therefore does not prove that the reply is whole.
ControlConnection::ReplyEnd ControlConnection::ReadReplyEnd(int timeoutMs, int quietMs, std::string& reply,
                                                            const std::function<bool(const std::string&)>& complete)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buffer[4096];
    bool any = false;
    for (;;) {
        // Without complete, silence ends the reply: with timeoutMs 2000 and quietMs 50, bytes at
        // 300 ms restart the wait at 50 ms, and so does each later chunk. With complete, the one
        // deadline covers the whole reply.
        const int wait = any && !complete ? quietMs : RemainingMs(deadline);
        if (wait <= 0 || !WaitReadable(wait))
            return any ? ReplyEnd::Answered : ReplyEnd::TimedOut;
        const long got = Receive(buffer, sizeof buffer);
        // Readiness can turn out to be empty; the loop then waits again.
        if (got == -1)
            continue;
        if (got == 0)
            return any ? ReplyEnd::Answered : ReplyEnd::Closed;
        if (got < 0)
            return any ? ReplyEnd::Answered : ReplyEnd::Failed;
        reply.append(buffer, static_cast<size_t>(got));
        any = true;
        if (complete && complete(reply))
            return ReplyEnd::Answered;
    }
}

// -------------------------------------------------------------------- server

std::unique_ptr<ControlServer> ControlServer::Listen(const std::string& path, std::string& error)
{
    sockaddr_un address;
    if (!FillAddress(path, address, error) || !ClearStaleSocket(path, address, error))
        return nullptr;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        error = "cannot make a socket: " + ErrorText(errno);
        return nullptr;
    }
    // A failed bind leaves the path alone, since what stands there is not this server's; failures
    // after it unlink the path.
    if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        error = "cannot bind " + path + ": " + ErrorText(errno);
        ::close(fd);
        return nullptr;
    }
    // The folder is private already; the socket itself is narrowed as well.
    struct stat info;
    // The mode is narrowed before listen, because connects are refused until then and no client
    // can slip in under the wider mode. lstat records the device and inode by which the destructor
    // knows its own socket.
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &info) != 0 || ::listen(fd, kListenBacklog) != 0) {
        error = "cannot set up " + path + ": " + ErrorText(errno);
        ::close(fd);
        ::unlink(path.c_str());
        return nullptr;
    }
    return std::unique_ptr<ControlServer>(new ControlServer(fd, path, info.st_dev, info.st_ino));
}

ControlServer::~ControlServer()
{
    ::close(fd);
    struct stat info;
    // If the path was removed and another server bound a new socket there, device or inode differ
    // and that socket stays.
    if (::lstat(path.c_str(), &info) == 0 && info.st_dev == boundDevice && info.st_ino == boundInode)
        ::unlink(path.c_str());
}

// An empty refusal with a null result means that no connection was taken; a filled one means a
// client was turned away and more may be waiting.
std::unique_ptr<ControlConnection> ControlServer::Accept(std::string& refusal)
{
    refusal.clear();
    int client;
    do
        client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    while (client < 0 && errno == EINTR);
    if (client < 0)
        return nullptr;
    const uid_t peer = PeerUidOf(client);
    if (peer != ::geteuid()) {
        ::close(client);
        refusal = peer == static_cast<uid_t>(-1) ? std::string("a client whose user is unknown was refused")
                                                 : "a client of user " + std::to_string(peer) + " was refused";
        return nullptr;
    }
    return std::unique_ptr<ControlConnection>(new ControlConnection(client, peer));
}

// -------------------------------------------------------------------- client

std::unique_ptr<ControlConnection> ConnectControlSocket(const std::string& path, int timeoutMs, std::string& error)
{
    sockaddr_un address;
    if (!FillAddress(path, address, error))
        return nullptr;
    // Nothing is sent to a socket another user could have put there.
    std::string why;
    if (!CheckPrivateFolder(FolderOf(path), why)) {
        error = "the socket's folder is not this user's own: " + why;
        return nullptr;
    }
    struct stat info;
    // A failing lstat is let through on purpose: the connect below then fails too and reports the
    // reason, such as a missing path.
    if (::lstat(path.c_str(), &info) == 0 && (!S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid())) {
        error = path + " is not a socket of this user";
        return nullptr;
    }
    const int fd = ConnectBounded(address, timeoutMs);
    if (fd < 0) {
        error = "cannot connect to " + path + ": " + ErrorText(errno);
        return nullptr;
    }
    // The checks on the path describe the file, this one the listening process. It comes before
    // the connection is handed out, so no caller can send to a foreign peer.
    const uid_t peer = PeerUidOf(fd);
    if (peer != ::geteuid()) {
        ::close(fd);
        error = peer == static_cast<uid_t>(-1)
                    ? "the user of the program listening on " + path + " is unknown"
                    : "the program listening on " + path + " runs as user " + std::to_string(peer) + ", not as this user";
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    return std::unique_ptr<ControlConnection>(new ControlConnection(fd, peer));
}

// Entry i of waits, ready and descriptors belong together, so the order must be kept. poll ignores
// negative descriptors and leaves their revents 0. On a false return ready still has one false per
// descriptor.
bool WaitAnyReadable(const std::vector<int>& descriptors, int timeoutMs, std::vector<bool>& ready)
{
    std::vector<pollfd> waits;
    waits.reserve(descriptors.size());
    for (const int fd : descriptors)
        waits.push_back(pollfd{fd, POLLIN, 0});
    ready.assign(descriptors.size(), false);
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int count;
    for (;;) {
        // The remaining time is computed anew for each try, so repeated signals cannot stretch the
        // wait beyond timeoutMs.
        count = ::poll(waits.data(), waits.size(), RemainingMs(deadline));
        if (count >= 0 || errno != EINTR)
            break;
    }
    if (count <= 0)
        return false;
    // Hang-up and error count as readable, because the next Receive is what reports them to the
    // caller.
    for (size_t i = 0; i < waits.size(); ++i)
        ready[i] = (waits[i].revents & (POLLIN | POLLHUP | POLLERR)) != 0;
    return true;
}

WakeDescriptor::WakeDescriptor() : fd(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

WakeDescriptor::~WakeDescriptor()
{
    if (fd >= 0)
        ::close(fd);
}

void WakeDescriptor::Raise()
{
    if (fd < 0)
        return;
    // An eventfd takes writes of exactly eight bytes and adds the value to its counter; it reads
    // as ready while the counter is above 0.
    const uint64_t one = 1;
    // Nonblocking: a counter already at its top is raised already.
    [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
}

void WakeDescriptor::Lower()
{
    if (fd < 0)
        return;
    // One read returns the whole counter and resets it to 0, so a single Lower undoes three
    // Raises. At 0 the nonblocking read fails at once and changes nothing.
    uint64_t count = 0;
    [[maybe_unused]] const ssize_t read = ::read(fd, &count, sizeof count);
}

} // namespace Platform
