/*
 * Runs a single-use HTTP CONNECT proxy on its own thread, so that a test can send a client through
 * it and then check the request line. The constructor opens the listening socket and starts Serve,
 * which accepts one client, reads the request head, connects to the requested local port and hands
 * both sockets to Relay. The destructor raises the stop flag and joins the thread, and the request
 * line is shared with the test under a mutex.
 */
#pragma once
// A small HTTP proxy on 127.0.0.1 for the update check's tests: it takes
// one CONNECT request, notes its request line, opens the tunnel to the
// address asked for (on this machine only) and relays bytes both ways
// until either side closes.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace helptest {

class ConnectProxy {
public:
    ConnectProxy()
    {
        listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        // The port stays zero, which makes the system pick a free one, so parallel test runs do
        // not collide.
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
        ::listen(listener, 4);
        // Reads back the port that was assigned; Url needs it. Since listening has already begun,
        // a client may connect before the thread reaches accept.
        socklen_t size = sizeof address;
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
        port = ntohs(address.sin_port);
        thread = std::thread([this] { Serve(); });
    }
    ~ConnectProxy()
    {
        // The flag must be set before the join, or the thread could wait for a client forever. The
        // listener is closed only after the join because Serve still polls it.
        stop = true;
        thread.join();
        ::close(listener);
    }

    std::string Url() const { return "http://127.0.0.1:" + std::to_string(port); }
    // Empty until the request head has been read, so call it after the client has made its
    // request.
    std::string RequestLine()
    {
        const std::lock_guard<std::mutex> held(lock);
        return requestLine;
    }

private:
    bool Readable(int fd, int timeoutMs)
    {
        pollfd wait{fd, POLLIN, 0};
        return ::poll(&wait, 1, timeoutMs) > 0;
    }

    void Serve()
    {
        // Polls in 20 ms steps so that a proxy nobody connects to still notices stop.
        while (!stop && !Readable(listener, 20)) {
        }
        if (stop)
            return;
        const int client = ::accept(listener, nullptr, nullptr);
        std::string head;
        char byte = 0;
        // Reads one byte at a time to stop exactly after the blank line; a larger read could
        // swallow the first tunnel bytes, which belong to Relay. A head of 8192 bytes, five
        // seconds of silence or a closed connection also ends the loop.
        while (head.find("\r\n\r\n") == std::string::npos && head.size() < 8192 && Readable(client, 5000)
               && ::recv(client, &byte, 1, 0) == 1)
            head += byte;
        {
            const std::lock_guard<std::mutex> held(lock);
            requestLine = head.substr(0, head.find("\r\n"));
        }
        // "CONNECT 127.0.0.1:PORT HTTP/1.1": only this machine is reached.
        const size_t colon = requestLine.rfind(':');
        const int target = colon != std::string::npos ? std::atoi(requestLine.c_str() + colon + 1) : 0;
        const int upstream = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(target));
        // A request for another host gets no reply; both sockets are simply closed.
        if (requestLine.rfind("CONNECT 127.0.0.1:", 0) == 0
            && ::connect(upstream, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
            const std::string established = "HTTP/1.1 200 Connection established\r\n\r\n";
            ::send(client, established.data(), established.size(), MSG_NOSIGNAL);
            Relay(client, upstream);
        }
        ::close(upstream);
        ::close(client);
    }

    // Copies whatever arrives on one socket to the other until one side closes, a transfer fails
    // or stop is set.
    void Relay(int a, int b)
    {
        char buffer[16384];
        while (!stop) {
            pollfd both[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
            if (::poll(both, 2, 20) <= 0)
                continue;
            for (int i = 0; i < 2; ++i) {
                // Hang-ups and errors are handled like data so that recv reports the end; skipping
                // them would make poll return at once, again and again.
                if ((both[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0)
                    continue;
                const ssize_t got = ::recv(both[i].fd, buffer, sizeof buffer, 0);
                // Index 1 - i is the opposite socket: 0 sends to 1 and 1 to 0.
                if (got <= 0 || ::send(both[1 - i].fd, buffer, static_cast<size_t>(got), MSG_NOSIGNAL) != got)
                    return;
            }
        }
    }

    int listener = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::mutex lock;
    std::string requestLine; // guarded by lock
    std::thread thread;
};

} // namespace helptest
