/*
 * Gives the network parameter code a board to talk to without a network. A test sets the kind and
 * contents of the reply, requests go out through the access object, and the link keeps each one
 * and builds its answer only when asked to receive. A changed setting therefore counts from the
 * next receive on.
 */
#pragma once
// A network board for the network parameters tests: records every request
// and answers with its identify block, or with a short, long, forged
// (wrong checksum) or no reply.
#include "controllers/transport/ControllerDevice.h"
#include "dialogs/machine/rules/NetworkParams.h"

#include <array>
#include <cstring>
#include <memory>
#include <vector>

namespace nettest {

enum class Reply { Good, Short, Long, Forged, Silent };

class ReplyLink : public FrameTransport {
public:
    Reply reply = Reply::Good;
    uint8_t identify[Frame::kIdentifyBlockSize] = {};
    std::vector<std::vector<uint8_t>> sent;

    int Send(const uint8_t* frame, int length, int) override
    {
        sent.emplace_back(frame, frame + length);
        return length;
    }
    int Receive(uint8_t* out, int capacity, int) override
    {
        if (reply == Reply::Silent || sent.empty())
            return kTimedOut;
        uint8_t frame[Frame::kSize + 16] = {};
        // Echoes the head of the last request, which must be at least 8 bytes long.
        std::memcpy(frame, sent.back().data(), 8);
        frame[0] = Frame::kDone;
        std::memcpy(frame + Frame::kPayload, identify, sizeof identify);
        // Summed only once header and payload are in place.
        frame[Frame::kChecksum] = Frame::Checksum(frame);
        if (reply == Reply::Forged)
            frame[Frame::kChecksum] ^= 0x5A;
        const int length = reply == Reply::Short ? 100 : reply == Reply::Long ? Frame::kSize + 16 : Frame::kSize;
        std::memcpy(out, frame, static_cast<size_t>(std::min(length, capacity)));
        // The full length is returned even where capacity cut the copy.
        return length;
    }
};

struct TestBoard {
    TestBoard()
    {
        auto owned = std::make_unique<ReplyLink>();
        // Taken before the move empties owned; the link is then no longer this struct's to delete.
        link = owned.get();
        device = DevNew(std::move(owned), kTransportUdp, kSubTypeGeneric, 1234);
        access = NetworkParams::DeviceOver(device.get());
    }
    void SetReply(bool dhcp, uint32_t address, uint32_t mask, int32_t port, std::array<uint8_t, 6> mac)
    {
        // The IdentifyReply offsets count from the start of the frame, identify from its payload.
        const int at = -Frame::kPayload;
        link->identify[IdentifyReply::kDhcp + at] = dhcp ? 1 : 0;
        std::memcpy(link->identify + IdentifyReply::kMac + at, mac.data(), 6);
        Frame::PutU32(link->identify, IdentifyReply::kAddress + at, address);
        Frame::PutU32(link->identify, IdentifyReply::kNetmask + at, mask);
        Frame::PutI32(link->identify, IdentifyReply::kPort + at, port);
    }

    ReplyLink* link = nullptr;
    ControllerDevicePtr device;
    NetworkParams::DeviceOver access{nullptr}; // over device, once it is made
};

} // namespace nettest
