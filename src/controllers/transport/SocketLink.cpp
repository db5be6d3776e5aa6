#include "controllers/transport/SocketLink.h"

#include <algorithm>
#include <chrono>
#include <cstring>

namespace {

constexpr int kSocketTimeoutMs = 100;

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return static_cast<int>(std::max<long long>(0, left));
}

} // namespace

std::unique_ptr<SocketLink> SocketLink::Open(Platform::Endpoint peer, bool udp)
{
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

int SocketLink::Send(const uint8_t* frame, int length, int /*timeoutMs*/)
{
    const long sent = udp ? socket->SendTo(frame, static_cast<size_t>(length), peer)
                          : socket->Send(frame, static_cast<size_t>(length));
    return sent < 0 ? kFailed : static_cast<int>(sent);
}

int SocketLink::Receive(uint8_t* reply, int capacity, int timeoutMs)
{
    return udp ? ReceiveDatagram(reply, capacity, timeoutMs) : ReceiveStream(reply, capacity, timeoutMs);
}

int SocketLink::ReceiveDatagram(uint8_t* reply, int capacity, int timeoutMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        switch (socket->WaitReadable(RemainingMs(deadline))) {
        case Platform::WaitResult::TimedOut:
            return kTimedOut;
        case Platform::WaitResult::Failed:
            return kFailed;
        case Platform::WaitResult::Ready:
            break;
        }
        Platform::Endpoint sender;
        const long length = socket->ReceiveFrom(reply, static_cast<size_t>(capacity), &sender);
        if (length >= 0 && sender == peer)
            return static_cast<int>(length);
        if (length >= 0)
            ++droppedForeign;
        if (RemainingMs(deadline) == 0)
            return kTimedOut;
    }
}

int SocketLink::ReceiveStream(uint8_t* reply, int capacity, int timeoutMs)
{
    capacity = std::min(capacity, Frame::kSize);
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (pendingLength < capacity) {
        switch (socket->WaitReadable(RemainingMs(deadline))) {
        case Platform::WaitResult::TimedOut:
            return kTimedOut;
        case Platform::WaitResult::Failed:
            return kFailed;
        case Platform::WaitResult::Ready:
            break;
        }
        const long length = socket->Receive(pending + pendingLength, static_cast<size_t>(capacity - pendingLength));
        if (length == 0)
            return kFailed; // the board closed the connection
        if (length > 0)
            pendingLength += static_cast<int>(length);
        else if (RemainingMs(deadline) == 0)
            return kTimedOut;
    }
    std::memcpy(reply, pending, static_cast<size_t>(capacity));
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
