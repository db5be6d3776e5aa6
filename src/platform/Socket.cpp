/*
 * Wraps IPv4 sockets that are non-blocking from their creation, so that waiting happens only in
 * Poll, under a time limit. Each opener puts its descriptor into a Socket before the steps that
 * can fail, and an early return therefore closes it. The receive calls take only what has already
 * arrived; a caller that wants to wait calls WaitReadable first. For arrival times, StampArrivals
 * has to be called before the datagrams come in, and ReceiveFromStamped then carries the system's
 * wall-clock stamp over to the steady clock.
 */
#include "platform/Socket.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/time.h>
#include <unistd.h>

namespace Platform {

namespace {

sockaddr_in ToSockaddr(Endpoint endpoint)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(endpoint.port);
    address.sin_addr.s_addr = endpoint.address;
    return address;
}

Endpoint FromSockaddr(const sockaddr_in& address)
{
    return Endpoint{address.sin_addr.s_addr, ntohs(address.sin_port)};
}

// Every socket is non-blocking; waits go through poll() with a time limit.
int NewSocket(int type)
{
    // SOCK_CLOEXEC is set in the same call, so that a program started from another thread at this
    // moment cannot inherit the descriptor.
    return ::socket(AF_INET, type | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
}

bool Bind(int fd, Endpoint local)
{
    const sockaddr_in address = ToSockaddr(local);
    return ::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

WaitResult Poll(int fd, short events, int timeoutMs)
{
    pollfd entry{fd, events, 0};
    for (;;) {
        // A negative limit would make poll() wait without end, so it counts as 0, a mere look.
        const int ready = ::poll(&entry, 1, timeoutMs < 0 ? 0 : timeoutMs);
        // Also reached on an error or a hang-up, which poll() reports unasked; the caller's next
        // call on the socket brings it to light.
        if (ready > 0)
            return WaitResult::Ready;
        if (ready == 0)
            return WaitResult::TimedOut;
        if (errno != EINTR)
            return WaitResult::Failed;
    }
}

} // namespace

Endpoint LoopbackEndpoint(uint16_t port)
{
    return Endpoint{htonl(INADDR_LOOPBACK), port};
}

Socket::Socket(int descriptor) : fd(descriptor) {}

Socket::~Socket()
{
    if (fd >= 0)
        ::close(fd);
}

std::unique_ptr<Socket> Socket::OpenUdp()
{
    const int fd = NewSocket(SOCK_DGRAM);
    if (fd < 0)
        return nullptr;
    return std::unique_ptr<Socket>(new Socket(fd));
}

std::unique_ptr<Socket> Socket::BindUdp(Endpoint local)
{
    std::unique_ptr<Socket> socket = OpenUdp();
    if (socket == nullptr || !Bind(socket->fd, local))
        return nullptr;
    return socket;
}

std::unique_ptr<Socket> Socket::ConnectTcp(Endpoint peer, int timeoutMs)
{
    const int fd = NewSocket(SOCK_STREAM);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<Socket> socket(new Socket(fd));
    const sockaddr_in address = ToSockaddr(peer);
    if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        // EINPROGRESS is the normal answer of a non-blocking connect; the socket turns writable
        // once the attempt is decided.
        if (errno != EINPROGRESS || Poll(fd, POLLOUT, timeoutMs) != WaitResult::Ready)
            return nullptr;
        // Writable does not mean connected: a refused connection ends the wait as well, and only
        // SO_ERROR tells the two apart.
        int error = 0;
        socklen_t size = sizeof error;
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0)
            return nullptr;
    }
    // Frames are small request/reply pairs: send each at once.
    const int on = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return socket;
}

std::unique_ptr<Socket> Socket::ListenTcp(Endpoint local)
{
    const int fd = NewSocket(SOCK_STREAM);
    if (fd < 0)
        return nullptr;
    std::unique_ptr<Socket> socket(new Socket(fd));
    // Lets the bind succeed while old connections on the same port still linger in TIME_WAIT after
    // a restart.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (!Bind(fd, local) || ::listen(fd, 4) != 0)
        return nullptr;
    return socket;
}

std::unique_ptr<Socket> Socket::Accept(int timeoutMs)
{
    if (Poll(fd, POLLIN, timeoutMs) != WaitResult::Ready)
        return nullptr;
    // The flags are given again because an accepted socket does not inherit them from the
    // listening one on Linux. Should the client vanish after the wait, the non-blocking accept
    // fails at once instead of hanging.
    const int client = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
    if (client < 0)
        return nullptr;
    const int on = 1;
    ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    return std::unique_ptr<Socket>(new Socket(client));
}

bool Socket::SetTimeouts(int milliseconds)
{
    timeval limit{};
    // Split because tv_usec has to stay below one million: 1500 ms becomes 1 s and 500000 µs.
    limit.tv_sec = milliseconds / 1000;
    limit.tv_usec = (milliseconds % 1000) * 1000;
    return ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) == 0
        && ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit) == 0;
}

bool Socket::EnableBroadcast()
{
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) == 0;
}

WaitResult Socket::WaitReadable(int timeoutMs)
{
    return Poll(fd, POLLIN, timeoutMs);
}

long Socket::SendTo(const void* data, size_t length, Endpoint to)
{
    const sockaddr_in address = ToSockaddr(to);
    // There is no wait for buffer room here: a full send buffer answers -1 at once. MSG_NOSIGNAL
    // turns a SIGPIPE into an ordinary error.
    const ssize_t sent = ::sendto(fd, data, length, MSG_NOSIGNAL,
                                  reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return sent < 0 ? -1 : static_cast<long>(sent);
}

// Loops until all bytes are handed over, an error occurs or the buffer stays full for 100 ms; each
// wait after progress gets its own 100 ms. The result can be short: if 4 of 10 bytes went out
// before the stop, it is 4, so compare it with length. -1 means that nothing was sent.
long Socket::Send(const void* data, size_t length)
{
    // A stream send may take a moment when the socket buffer is full; give it
    // the same bounded patience as a receive.
    size_t done = 0;
    const char* bytes = static_cast<const char*>(data);
    while (done < length) {
        const ssize_t sent = ::send(fd, bytes + done, length - done, MSG_NOSIGNAL);
        if (sent > 0) {
            done += static_cast<size_t>(sent);
            continue;
        }
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && Poll(fd, POLLOUT, 100) == WaitResult::Ready)
            continue;
        break;
    }
    return done == 0 && length > 0 ? -1 : static_cast<long>(done);
}

// Check the result against capacity before reading the buffer: a 600-byte datagram taken into 512
// bytes answers 600. An empty datagram answers 0, which is not an end of data.
long Socket::ReceiveFrom(void* buffer, size_t capacity, Endpoint* sender)
{
    sockaddr_in from{};
    socklen_t size = sizeof from;
    // MSG_TRUNC answers the datagram's real length, so an oversized one is
    // recognised instead of being taken for a frame of the buffer's size.
    const ssize_t length = ::recvfrom(fd, buffer, capacity, MSG_DONTWAIT | MSG_TRUNC,
                                      reinterpret_cast<sockaddr*>(&from), &size);
    if (length < 0)
        return -1;
    // An address that is incomplete or not IPv4 gives the zero endpoint, so sender never keeps a
    // stale value after a successful receive.
    if (sender != nullptr)
        *sender = size >= sizeof from && from.sin_family == AF_INET ? FromSockaddr(from) : Endpoint{};
    return static_cast<long>(length);
}

bool Socket::StampArrivals()
{
    const int on = 1;
    return ::setsockopt(fd, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on) == 0;
}

namespace {

// A wall-clock stamp of the system as a time of the steady clock, through
// the two clocks' distance now: the steady clock read between two reads of
// the wall clock, taken where those lie closest together (a thread held off
// the processor between two reads would shift the result by that long).
std::chrono::steady_clock::time_point SteadyTimeOf(const timespec& stamp)
{
    using namespace std::chrono;
    constexpr int kTries = 5;
    steady_clock::time_point steadyNow;
    system_clock::time_point wallNow;
    // Starting at the maximum makes the first try count, so both times are set when the loop ends.
    system_clock::duration closest = system_clock::duration::max();
    for (int i = 0; i < kTries; ++i) {
        const auto wallBefore = system_clock::now();
        const auto steady = steady_clock::now();
        const auto wallAfter = system_clock::now();
        if (wallAfter - wallBefore < closest) {
            closest = wallAfter - wallBefore;
            steadyNow = steady;
            // The middle of the two wall reads is paired with the steady read: with reads 4 µs
            // apart, the error is at most 2 µs.
            wallNow = wallBefore + closest / 2;
        }
    }
    const auto wallStamp = system_clock::time_point(duration_cast<system_clock::duration>(
        seconds(stamp.tv_sec) + nanoseconds(stamp.tv_nsec)));
    // The stamp's age is taken off the steady time: a stamp 3 ms before wallNow gives steadyNow
    // minus 3 ms.
    return steadyNow - duration_cast<steady_clock::duration>(wallNow - wallStamp);
}

} // namespace

long Socket::ReceiveFromStamped(void* buffer, size_t capacity, Endpoint* sender,
                                std::chrono::steady_clock::time_point& arrived)
{
    sockaddr_in from{};
    iovec data{buffer, capacity};
    // Aligned like cmsghdr because the CMSG macros read headers in place; CMSG_SPACE adds room for
    // the header and padding to the stamp itself.
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(timespec))];
    msghdr message{};
    message.msg_name = &from;
    message.msg_namelen = sizeof from;
    message.msg_iov = &data;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t length = ::recvmsg(fd, &message, MSG_DONTWAIT | MSG_TRUNC);
    // Read right after the call, as the answer for a datagram without a stamp; it is set on
    // failure too.
    arrived = std::chrono::steady_clock::now();
    if (length < 0)
        return -1;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level == SOL_SOCKET && c->cmsg_type == SCM_TIMESTAMPNS) {
            timespec stamp{};
            std::memcpy(&stamp, CMSG_DATA(c), sizeof stamp);
            // If the wall clock was set back after the stamp, the converted time would lie in the
            // future; the minimum caps it at the time of the call.
            arrived = std::min(arrived, SteadyTimeOf(stamp));
        }
    }
    if (sender != nullptr)
        *sender = message.msg_namelen >= sizeof from && from.sin_family == AF_INET ? FromSockaddr(from) : Endpoint{};
    return static_cast<long>(length);
}

long Socket::Receive(void* buffer, size_t capacity)
{
    // MSG_TRUNC is absent on purpose of the stream: there it would discard bytes instead of
    // copying them. Capacity must be above 0, or the answer 0 would look like a closed peer.
    const ssize_t length = ::recv(fd, buffer, capacity, MSG_DONTWAIT);
    return length < 0 ? -1 : static_cast<long>(length);
}

Endpoint Socket::LocalEndpoint() const
{
    sockaddr_in address{};
    socklen_t size = sizeof address;
    // This is how a caller learns the port the system chose for port 0; a failure gives the zero
    // endpoint.
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0)
        return Endpoint{};
    return FromSockaddr(address);
}

} // namespace Platform
