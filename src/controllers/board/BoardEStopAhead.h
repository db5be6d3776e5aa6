#pragma once
// The board driver's way ahead for the emergency stop (EStopAhead): the
// e-stop request sent over the connection's link by the thread that asks for
// the stop, beside the exchange the engine's thread may have under way.
#include "interpreter/machine/EStopAhead.h"
#include "controllers/transport/ControllerDevice.h"

#include <atomic>
#include <cstdint>
#include <memory>

class BoardEStopAhead : public EStopAhead {
public:
    // request: the e-stop request as DevBuildRequest built it. The link stays
    // open while this object holds it.
    BoardEStopAhead(std::shared_ptr<FrameTransport> link, const uint8_t* request);

    // From any thread, once the engine's thread is asked to give way
    // (DevSendAhead).
    bool Send() override;
    // The sequence number the request last went ahead with, once: -1 when
    // none went since the last call. The driver's own exchange of the
    // request repeats it with that number.
    int TakeSentSequence() { return sentSequence.exchange(-1); }

private:
    const std::shared_ptr<FrameTransport> link;
    uint8_t request[Frame::kSize]; // not written after construction
    std::atomic<int> sentSequence{-1};
};
