/*
 * Carries frames over a UDP or TCP socket. Open creates the socket and sets its timeouts; after
 * that each send and receive takes the datagram or the stream path. Datagrams arrive whole, so
 * they only need their sender checked, while stream bytes are gathered in a pending buffer until a
 * frame is complete. A mutex keeps stream sends from two threads apart.
 */
#include "controllers/transport/SocketLink.h"

#include "controllers/transport/Deadline.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int kSocketTimeoutMs = 100;

// Must differ from kTimedOut (-2) and kFailed (-1), since WaitReadable answers one of the three.
constexpr int kReady = 0;

// Waits for the socket to become readable: kReady, or the receive result
// that ends the wait.
int WaitReadable(Platform::Socket& socket, const Deadline& deadline)
{
    switch (socket.WaitReadable(deadline.RemainingMs())) {
    case Platform::WaitResult::Ready:
        return kReady;
    case Platform::WaitResult::TimedOut:
        return FrameTransport::kTimedOut;
    case Platform::WaitResult::Failed:
        break;
    }
    return FrameTransport::kFailed;
}

} // namespace

std::unique_ptr<SocketLink> SocketLink::Open(Platform::Endpoint peer, bool udp)
{
    // The UDP socket is opened without the peer, which is named at each send instead, so a missing
    // board shows only when no reply comes. TCP has to connect here.
    std::unique_ptr<Platform::Socket> socket = udp ? Platform::Socket::OpenUdp()
                                                   : Platform::Socket::ConnectTcp(peer, kSocketTimeoutMs);
    if (socket == nullptr || !socket->SetTimeouts(kSocketTimeoutMs))
        return nullptr;
    return std::unique_ptr<SocketLink>(new SocketLink(std::move(socket), peer, udp));
}

SocketLink::SocketLink(std::unique_ptr<Platform::Socket> s, Platform::Endpoint p, bool isUdp)
    : socket(std::move(s)), peer(p), udp(isUdp)
{
}

int SocketLink::SendOnce(const uint8_t* frame, int length)
{
    const long sent = udp ? socket->SendTo(frame, static_cast<size_t>(length), peer)
                          : socket->Send(frame, static_cast<size_t>(length));
    return sent < 0 ? kFailed : static_cast<int>(sent);
}

int SocketLink::Send(const uint8_t* frame, int length, int /*timeoutMs*/)
{
    if (udp)
        return SendOnce(frame, length);
    // Held for the whole send, so a frame from SendBeside cannot land between the bytes of this
    // one. A datagram is a unit of its own and needs no lock.
    const std::lock_guard<std::timed_mutex> held(streamSend);
    return SendOnce(frame, length);
}

int SocketLink::SendBeside(const uint8_t* frame, int length, int timeoutMs)
{
    if (udp)
        return SendOnce(frame, length);
    // The timeout covers the wait for the mutex only; if it runs out, nothing has been sent.
    const std::unique_lock<std::timed_mutex> held(streamSend, std::chrono::milliseconds(timeoutMs));
    return held.owns_lock() ? SendOnce(frame, length) : kFailed;
}

int SocketLink::Receive(uint8_t* reply, int capacity, int timeoutMs)
{
    return udp ? ReceiveDatagram(reply, capacity, timeoutMs) : ReceiveStream(reply, capacity, timeoutMs);
}

int SocketLink::ReceiveDatagram(uint8_t* reply, int capacity, int timeoutMs)
{
    // One deadline covers all rounds, so a stream of foreign datagrams cannot prolong the wait.
    const Deadline deadline(timeoutMs);
    for (;;) {
        const int waited = WaitReadable(*socket, deadline);
        if (waited != kReady)
            return waited;
        Platform::Endpoint sender;
        const long length = socket->ReceiveFrom(reply, static_cast<size_t>(capacity), &sender);
        if (length >= 0 && sender == peer)
            return static_cast<int>(length);
        if (length >= 0)
            ++droppedForeign;
        // Reached after a foreign datagram or a failed receive; both are retried until the time is
        // up.
        if (deadline.Passed())
            return kTimedOut;
    }
}

int SocketLink::ReceiveStream(uint8_t* reply, int capacity, int timeoutMs)
{
    capacity = std::min(capacity, Frame::kSize);
    const Deadline deadline(timeoutMs);
    while (pendingLength < capacity) {
        const int waited = WaitReadable(*socket, deadline);
        // A board sends a frame at once: bytes of one that stopped short
        // would shift every later frame, so they are dropped.
        if (waited == kTimedOut)
            pendingLength = 0;
        if (waited != kReady)
            return waited;
        // Asks only for what the frame still lacks: with 200 of 512 bytes pending, at most 312, so
        // the next frame's bytes stay in the socket.
        const long length = socket->Receive(pending + pendingLength, static_cast<size_t>(capacity - pendingLength));
        if (length == 0)
            return kFailed; // the board closed the connection
        if (length > 0)
            pendingLength += static_cast<int>(length);
        else if (deadline.Passed()) {
            pendingLength = 0;
            return kTimedOut;
        }
    }
    std::memcpy(reply, pending, static_cast<size_t>(capacity));
    // Usually leaves 0. Bytes remain when a call with a smaller capacity finds more pending: 300
    // held and 128 taken leaves 172, moved to the front for the next call.
    pendingLength -= capacity;
    std::memmove(pending, pending + capacity, static_cast<size_t>(pendingLength));
    return capacity;
}

int SocketLink::TakeDroppedForeign()
{
    const int count = droppedForeign;
    droppedForeign = 0;
    return count;
}
