// The request/reply exchange with its retries, over any FrameTransport.
#include "controllers/transport/ControllerDevice.h"
#include "controllers/transport/Deadline.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kUsbSends = 4;
constexpr int kUsbReceivesPerSend = 12;
constexpr int kNetSends = 12;
constexpr int kNetWaitsPerSend = 12;
constexpr int kNetWaitMs = 100;
// How long one network exchange listens for the reply at most. The caller
// holds the machine-state lock across it, so a silent board must give up well
// inside a second for an emergency stop or a disconnect on another thread to
// get through. Only the time spent listening counts: a host too busy to run
// the exchange's thread does not use up the board's time to answer.
constexpr int kNetListenLimitMs = 500;
// With a giveUp question the reply is listened for in slices this long, so
// that an exchange under way lets an emergency stop go first within about
// this time instead of after its reply.
constexpr int kGiveUpSliceMs = 2;
// A request sent beside the exchange waits at most this long for the link
// (a stream send of the exchange part way through its bytes).
constexpr int kAheadSendMs = 5;

// Stamps the sequence number and the checksum; repeated sends of this
// exchange reuse the frame unchanged, so a board that already executed it
// answers "duplicate".
void BeginExchange(ControllerDevice& device)
{
    ++device.sequence;
    device.request[Frame::kSequence] = device.sequence;
    device.request[Frame::kChecksum] = Frame::Checksum(device.request);
    device.connection->NoteRequestSequence(device.sequence);
}

bool KnownStatus(uint8_t status)
{
    return status == Frame::kDone || status == Frame::kDuplicate || status == Frame::kRepeat
        || status == Frame::kRepeatToo;
}

// A received frame belongs to this exchange only with the full length, the
// request's sequence number, a correct checksum and a known status.
bool Acceptable(const ControllerDevice& device, const uint8_t* frame, int length)
{
    return length == device.replyLength && frame[Frame::kSequence] == device.sequence
        && frame[Frame::kChecksum] == Frame::Checksum(frame) && KnownStatus(frame[0]);
}

// Books the repeats of one exchange.
void BookRepeats(ControllerDevice& device, int sendRepeats, int readRepeats)
{
    device.RetriesSendCnt += sendRepeats;
    device.RetriesReadCnt += readRepeats;
    device.ForeignReplyCnt += device.connection->TakeDroppedForeign();
}

// Books the repeats of one exchange and, for an answer, takes the reply.
int Finish(ControllerDevice& device, const uint8_t* frame, int sendRepeats, int readRepeats)
{
    BookRepeats(device, sendRepeats, readRepeats);
    if (frame == nullptr) {
        ++device.ErrorTransferCnt;
        return kDevNoReply;
    }
    std::memcpy(device.reply, frame, static_cast<size_t>(device.replyLength));
    ++device.CommCnt;
    if (frame[0] == Frame::kDuplicate) {
        ++device.DuplicateCnt;
        return kDevDuplicate;
    }
    return kDevOk;
}

bool Answered(uint8_t status) { return status == Frame::kDone || status == Frame::kDuplicate; }

bool MustGiveUp(const ControllerDevice& device) { return device.giveUp && device.giveUp(); }

// Books the repeats of an exchange its caller had to end early.
int GiveUp(ControllerDevice& device, int sendRepeats, int readRepeats)
{
    BookRepeats(device, sendRepeats, readRepeats);
    return kDevGaveUp;
}

constexpr int kGaveUpLength = -1000; // not a FrameTransport result

// One quiet wait of up to waitMs for a frame, charged to the budget; in
// slices while the device may have to give up (then kGaveUpLength).
int ListenOnce(ControllerDevice& device, FrameTransport& link, ListeningBudget& listening, uint8_t* frame,
               int waitMs)
{
    const auto receive = [&](int ms) { return link.Receive(frame, Frame::kSize, ms); };
    if (!device.giveUp)
        return listening.Listen(waitMs, receive);
    for (int left = waitMs;;) {
        if (MustGiveUp(device))
            return kGaveUpLength;
        const int slice = std::min(kGiveUpSliceMs, left);
        const int length = listening.Listen(slice, receive);
        left -= slice;
        if (length != FrameTransport::kTimedOut || left <= 0 || listening.UsedUp())
            return length;
    }
}

} // namespace

int DevTransferUsb(ControllerDevice* device, bool awaitReply)
{
    if (device == nullptr)
        return kDevNoDevice;
    if (device->connection == nullptr)
        return kDevNotOpen;
    BeginExchange(*device);
    FrameTransport& link = *device->connection;
    uint8_t frame[Frame::kSize];
    int sendRepeats = 0;
    int readRepeats = 0;
    for (int send = 0; send < kUsbSends; ++send) {
        if (MustGiveUp(*device))
            return GiveUp(*device, sendRepeats, readRepeats);
        if (send > 0)
            ++sendRepeats;
        if (link.Send(device->request, device->requestLength, device->RequestTimeout) != device->requestLength)
            continue;
        if (!awaitReply)
            continue;
        for (int receive = 0; receive < kUsbReceivesPerSend; ++receive) {
            if (MustGiveUp(*device))
                return GiveUp(*device, sendRepeats, readRepeats);
            if (receive > 0)
                ++readRepeats;
            const int length = link.Receive(frame, device->replyLength, device->ResponseTimeout);
            if (length == FrameTransport::kFailed)
                break;
            if (length == FrameTransport::kTimedOut || !Acceptable(*device, frame, length))
                continue;
            if (Answered(frame[0]))
                return Finish(*device, frame, sendRepeats, readRepeats);
            break; // the board asks for the request again
        }
    }
    return Finish(*device, nullptr, sendRepeats, readRepeats);
}

int DevTransferNet(ControllerDevice* device)
{
    if (device == nullptr)
        return kDevNoDevice;
    if (device->connection == nullptr)
        return kDevNotOpen;
    if (device->SubType < kSubTypeGeneric || device->SubType > kSubTypeLastModel)
        return kDevBadRequest;
    if (MustGiveUp(*device))
        return kDevGaveUp;
    BeginExchange(*device);
    FrameTransport& link = *device->connection;
    ListeningBudget listening(kNetListenLimitMs);
    uint8_t frame[Frame::kSize];
    int sendRepeats = 0;
    int readRepeats = 0;
    for (int send = 0; send < kNetSends && !listening.UsedUp(); ++send) {
        // A repeat would reach the board after the request it gives way to.
        if (send > 0 && MustGiveUp(*device))
            return GiveUp(*device, sendRepeats, readRepeats);
        if (send > 0)
            ++sendRepeats;
        if (link.Send(device->request, Frame::kSize, kNetWaitMs) != Frame::kSize) {
            Finish(*device, nullptr, sendRepeats, readRepeats);
            return kDevNoDevice;
        }
        for (int wait = 0; wait < kNetWaitsPerSend; ++wait) {
            const int left = listening.RemainingMs();
            if (left == 0)
                break;
            if (wait > 0)
                ++readRepeats;
            const int length = ListenOnce(*device, link, listening, frame, std::min(kNetWaitMs, left));
            if (length == kGaveUpLength)
                return GiveUp(*device, sendRepeats, readRepeats);
            // A quiet wait means the request or its reply was lost: send the
            // same frame again rather than wait out the rest of the budget.
            if (length == FrameTransport::kTimedOut)
                break;
            if (length == FrameTransport::kFailed || !Acceptable(*device, frame, length))
                continue;
            if (Answered(frame[0]))
                return Finish(*device, frame, sendRepeats, readRepeats);
            break; // the board asks for the request again
        }
    }
    return Finish(*device, nullptr, sendRepeats, readRepeats);
}

int DevSendAhead(FrameTransport& link, uint8_t* frame)
{
    const uint8_t sequence = static_cast<uint8_t>(link.LastRequestSequence() + 2);
    frame[Frame::kSequence] = sequence;
    frame[Frame::kChecksum] = Frame::Checksum(frame);
    if (link.SendBeside(frame, Frame::kSize, kAheadSendMs) != Frame::kSize)
        return kDevNoDevice;
    return sequence;
}

void DevRepeatAhead(ControllerDevice* device, uint8_t sequence)
{
    if (device != nullptr)
        device->sequence = static_cast<uint8_t>(sequence - 1); // the exchange increments it first
}

int DevTransfer(ControllerDevice* device)
{
    if (device == nullptr)
        return kDevNoDevice;
    switch (device->Type) {
    case kTransportUsb:
        return DevTransferUsb(device, true);
    case kTransportUdp:
    case kTransportTcp:
        return DevTransferNet(device);
    default:
        return kDevNoDevice;
    }
}
