#include "controllers/board/BoardEStopAhead.h"

#include <cstring>
#include <utility>

BoardEStopAhead::BoardEStopAhead(std::shared_ptr<FrameTransport> l, const uint8_t* built) : link(std::move(l))
{
    std::memcpy(request, built, sizeof request);
}

bool BoardEStopAhead::Send()
{
    if (link == nullptr)
        return false;
    // Every sender stamps a copy of its own: two stops asked for at once
    // never share the frame.
    uint8_t frame[Frame::kSize];
    std::memcpy(frame, request, sizeof frame);
    const int sequence = DevSendAhead(*link, frame);
    if (sequence < 0)
        return false;
    sentSequence.store(sequence);
    return true;
}
