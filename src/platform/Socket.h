#pragma once
// IPv4 UDP and TCP sockets over POSIX, with bounded waits. Used to talk to
// network controllers and, in the tests, to play one on the loopback address.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>

namespace Platform {

// An IPv4 endpoint. The address is the 32-bit value as it lies in memory in
// network order (first octet in the lowest byte), the way the settings hold
// it; the port is in host order.
struct Endpoint {
    uint32_t address = 0;
    uint16_t port = 0;

    bool operator==(const Endpoint& other) const { return address == other.address && port == other.port; }
    bool operator!=(const Endpoint& other) const { return !(*this == other); }
};

// 127.0.0.1 with the given port.
Endpoint LoopbackEndpoint(uint16_t port);

enum class WaitResult { Ready, TimedOut, Failed };

class Socket {
public:
    ~Socket();
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // An unbound UDP socket (the system picks the local port on the first send).
    static std::unique_ptr<Socket> OpenUdp();
    // A UDP socket bound to a local endpoint (port 0: any free port).
    static std::unique_ptr<Socket> BindUdp(Endpoint local);
    // A TCP connection to peer; null when it is not made within timeoutMs.
    static std::unique_ptr<Socket> ConnectTcp(Endpoint peer, int timeoutMs);
    // A listening TCP socket on a local endpoint (port 0: any free port).
    static std::unique_ptr<Socket> ListenTcp(Endpoint local);

    // The next connection of a listening socket, or null when none arrives
    // within timeoutMs.
    std::unique_ptr<Socket> Accept(int timeoutMs);

    // Receive and send time-outs of the blocking calls.
    bool SetTimeouts(int milliseconds);
    bool EnableBroadcast();

    // Waits at most timeoutMs for data (or a closed peer) to read.
    WaitResult WaitReadable(int timeoutMs);

    // One datagram to an endpoint; the bytes sent, or -1.
    long SendTo(const void* data, size_t length, Endpoint to);
    // Bytes on a connected socket; the bytes sent, or -1.
    long Send(const void* data, size_t length);

    // Takes one waiting datagram without blocking. Answers its full length,
    // which may exceed capacity (only capacity bytes are copied), and its
    // sender; -1 when none is waiting or on failure.
    long ReceiveFrom(void* buffer, size_t capacity, Endpoint* sender);
    // Has the system note the time each datagram reaches this socket (for a
    // peer on this host: the moment the peer sent it, whenever this side's
    // thread gets to read it).
    bool StampArrivals();
    // ReceiveFrom, and when the datagram reached the socket on the steady
    // clock; the time of the call where the system gave no stamp.
    long ReceiveFromStamped(void* buffer, size_t capacity, Endpoint* sender,
                            std::chrono::steady_clock::time_point& arrived);
    // Reads waiting stream bytes without blocking: the count read, 0 when the
    // peer closed the connection, -1 when nothing is waiting or on failure.
    long Receive(void* buffer, size_t capacity);

    // The bound local endpoint (after a bind, a listen or the first send).
    Endpoint LocalEndpoint() const;

private:
    explicit Socket(int descriptor);
    int fd;
};

} // namespace Platform
