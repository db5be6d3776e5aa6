#pragma once
// A FrameTransport over a UDP or TCP socket to one network board.
#include "controllers/transport/FrameTransport.h"
#include "controllers/transport/Frame.h"
#include "platform/Socket.h"

#include <memory>
#include <mutex>

class SocketLink : public FrameTransport {
public:
    // A link to peer; null when the socket cannot be made (or, for TCP, the
    // connection is not made within 100 ms).
    static std::unique_ptr<SocketLink> Open(Platform::Endpoint peer, bool udp);

    int Send(const uint8_t* frame, int length, int timeoutMs) override;
    // A datagram goes out whole beside any other; on a stream the frame waits
    // (at most timeoutMs) until no other send is part way through its bytes.
    int SendBeside(const uint8_t* frame, int length, int timeoutMs) override;
    // UDP: a datagram from any other address or port is dropped and counted,
    // and the wait goes on until timeoutMs has passed. TCP: stream bytes are
    // gathered until a whole frame of capacity bytes is there; a partial frame
    // stays for the next call.
    int Receive(uint8_t* reply, int capacity, int timeoutMs) override;
    int TakeDroppedForeign() override;

    bool IsUdp() const { return udp; }
    Platform::Endpoint Peer() const { return peer; }

private:
    SocketLink(std::unique_ptr<Platform::Socket> socket, Platform::Endpoint peer, bool udp);
    int ReceiveDatagram(uint8_t* reply, int capacity, int timeoutMs);
    int ReceiveStream(uint8_t* reply, int capacity, int timeoutMs);
    int SendOnce(const uint8_t* frame, int length);

    std::unique_ptr<Platform::Socket> socket;
    Platform::Endpoint peer;
    bool udp;
    int droppedForeign = 0;
    uint8_t pending[Frame::kSize] = {};
    int pendingLength = 0;
    // Held across a stream send, so that the bytes of two frames sent from two
    // threads never mix.
    std::timed_mutex streamSend;
};
