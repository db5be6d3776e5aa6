#pragma once
// The link a ControllerDevice exchanges its frames over: a USB bulk pipe, a
// UDP or TCP socket, or a scripted fake in the tests. The exchange logic
// (retries, sequence and checksum tests, counters) sits above it, so every
// link runs the same code.
#include <atomic>
#include <cstdint>

class FrameTransport {
public:
    // Results of Receive besides a length.
    static constexpr int kTimedOut = -2;
    static constexpr int kFailed = -1;

    virtual ~FrameTransport() = default;

    // Sends one frame within timeoutMs: the bytes sent, or kFailed.
    virtual int Send(const uint8_t* frame, int length, int timeoutMs) = 0;

    // Receives one frame of at most capacity bytes within timeoutMs. Answers
    // the frame's length, which is larger than capacity for an oversized
    // datagram (then only capacity bytes are copied); kTimedOut when nothing
    // arrived in time; kFailed on any other failure.
    virtual int Receive(uint8_t* reply, int capacity, int timeoutMs) = 0;

    // Frames dropped since the last call because they came from someone other
    // than the board; the count restarts at 0.
    virtual int TakeDroppedForeign() { return 0; }

    // Sends one frame from another thread than the one exchanging over this
    // link, while its exchange may be under way (a request that must not
    // wait for that exchange to end): the bytes sent, or kFailed, also where
    // the link cannot send beside its exchange. Never waits longer than
    // timeoutMs for the link.
    virtual int SendBeside(const uint8_t* /*frame*/, int /*length*/, int /*timeoutMs*/) { return kFailed; }

    // The sequence number of the request the exchange began last, noted by
    // the exchange before the request's first send; read by SendBeside's
    // caller on another thread.
    void NoteRequestSequence(uint8_t sequence) { requestSequence.store(sequence); }
    uint8_t LastRequestSequence() const { return requestSequence.load(); }

protected:
    FrameTransport() = default;
    FrameTransport(const FrameTransport&) = delete;
    FrameTransport& operator=(const FrameTransport&) = delete;

private:
    std::atomic<uint8_t> requestSequence{0};
};
