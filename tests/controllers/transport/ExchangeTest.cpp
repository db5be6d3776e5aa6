// The request/reply exchange over a scripted link: acceptance of replies,
// retries, counters and the sequence number.
#include "controllers/support/ScriptedLink.h"
#include "controllers/transport/ControllerDevice.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using fakeboard::Receive;
using fakeboard::ScriptedLink;

namespace {

// A device record joined to a link whose answers the test scripts beforehand. The device owns the
// link; the raw pointer beside it is only for setting the script and reading what was sent, so it
// must not be used once the device has given up its connection.
struct ScriptedDevice {
    explicit ScriptedDevice(int transport = kTransportUsb, int subType = 6, fakeboard::BoardModel* board = nullptr)
    {
        // The raw pointer is taken before the move, because owned is empty afterwards.
        auto owned = std::make_unique<ScriptedLink>(board);
        link = owned.get();
        device = DevNew(std::move(owned), transport, subType, 123);
        // A status request lies ready from the start, so a test can call Transfer at once. Tests
        // that need another request prepare it over this one.
        DevPrepareRequest(device.get(), kCmdStatus, 0, kStatusPoll);
    }
    int Transfer() { return DevTransfer(device.get()); }

    ScriptedLink* link = nullptr;
    ControllerDevicePtr device;
};

} // namespace

// The first exchange of a new device carries sequence number 1, and the accepted reply stays in
// the device's reply buffer for the caller to read.
TEST(Exchange, ADoneReplyAnswersZeroAndIsKept)
{
    ScriptedDevice d;
    d.link->script = {Receive::Done};
    EXPECT_EQ(d.Transfer(), kDevOk);
    EXPECT_EQ(d.device->CommCnt, 1);
    EXPECT_EQ(d.device->DuplicateCnt, 0);
    EXPECT_EQ(d.device->reply[0], Frame::kDone);
    EXPECT_EQ(d.device->reply[Frame::kSequence], 1);
    ASSERT_EQ(d.link->sent.size(), 1u);
}

// A duplicate still counts as a completed exchange: CommCnt rises as for a done reply, and
// DuplicateCnt rises beside it.
TEST(Exchange, ADuplicateAnswersOneAndCountsTwice)
{
    for (int transport : {kTransportUsb, kTransportUdp}) {
        ScriptedDevice d(transport);
        d.link->script = {Receive::Duplicate};
        EXPECT_EQ(d.Transfer(), kDevDuplicate) << transport;
        EXPECT_EQ(d.device->CommCnt, 1);
        EXPECT_EQ(d.device->DuplicateCnt, 1);
    }
}

// An unusable reply costs one more read and no resend: the exchange goes on listening for the
// answer to the frame already sent. The reply buffer must end up holding the good reply, not the
// skipped one.
TEST(Exchange, RepliesThatDoNotBelongAreSkipped)
{
    const Receive skipped[] = {Receive::WrongSequence, Receive::BadChecksum, Receive::Short,
                               Receive::Long, Receive::UnknownStatus};
    for (int transport : {kTransportUsb, kTransportUdp})
        for (Receive step : skipped) {
            ScriptedDevice d(transport);
            d.link->script = {step, Receive::Done};
            EXPECT_EQ(d.Transfer(), kDevOk) << transport << " " << static_cast<int>(step);
            EXPECT_EQ(d.link->sent.size(), 1u);
            EXPECT_EQ(d.device->RetriesReadCnt, 1);
            EXPECT_EQ(d.device->RetriesSendCnt, 0);
            EXPECT_EQ(d.device->reply[0], Frame::kDone);
        }
}

// With no script the link never answers. Each of the 4 sends is followed by 12 reads, 48 in all.
// The first send and the first read after each send are not retries, which leaves 3 send retries
// and 4 * 11 = 44 read retries. The whole failed exchange counts as one transfer error.
TEST(Exchange, FourUsbSendsThatAllTimeOutGiveUp)
{
    ScriptedDevice d;
    EXPECT_EQ(d.Transfer(), kDevNoReply);
    EXPECT_EQ(d.link->sent.size(), 4u);
    EXPECT_EQ(d.link->receives, 4 * 12);
    EXPECT_EQ(d.device->ErrorTransferCnt, 1);
    EXPECT_EQ(d.device->RetriesSendCnt, 3);
    EXPECT_EQ(d.device->RetriesReadCnt, 4 * 11);
    EXPECT_EQ(d.device->CommCnt, 0);
}

// A repeat must carry the old sequence number, since that is how the board can tell a resent
// request from a new one. A fresh number would make it run the command twice.
TEST(Exchange, RepeatStatusSendsTheSameFrameAgain)
{
    for (int transport : {kTransportUsb, kTransportUdp})
        for (Receive repeat : {Receive::Repeat, Receive::RepeatToo}) {
            ScriptedDevice d(transport);
            d.link->script = {repeat, Receive::Done};
            EXPECT_EQ(d.Transfer(), kDevOk);
            ASSERT_EQ(d.link->sent.size(), 2u);
            EXPECT_EQ(d.link->sent[0], d.link->sent[1]); // same sequence number, same checksum
            EXPECT_EQ(d.device->RetriesSendCnt, 1);
        }
}

// The Done reply is taken only after a second send: a receive error ends the listening for the
// current frame, unlike a reply that is merely skipped.
TEST(Exchange, AUsbReceiveErrorAbandonsTheSend)
{
    ScriptedDevice d;
    d.link->script = {Receive::Fail, Receive::Done};
    EXPECT_EQ(d.Transfer(), kDevOk);
    EXPECT_EQ(d.link->sent.size(), 2u);
}

// The link records failed and short sends too, so three entries stand for one failure, one short
// write and the send that is answered. Neither of the first two may use up the scripted reply.
TEST(Exchange, FailedAndShortUsbSendsAreRepeated)
{
    ScriptedDevice d;
    d.link->failSends = 1;
    d.link->shortSends = 1;
    d.link->script = {Receive::Done};
    EXPECT_EQ(d.Transfer(), kDevOk);
    EXPECT_EQ(d.link->sent.size(), 3u);
    EXPECT_EQ(d.device->RetriesSendCnt, 2);
}

// With false as second argument nothing is read, so the exchange cannot know of success: it uses
// up its four sends and reports no reply, although one is waiting in the script.
TEST(Exchange, WithoutAnAwaitedReplyTheFrameGoesOutFourTimes)
{
    ScriptedDevice d;
    d.link->script = {Receive::Done};
    EXPECT_EQ(DevTransferUsb(d.device.get(), false), kDevNoReply);
    EXPECT_EQ(d.link->sent.size(), 4u);
    EXPECT_EQ(d.link->receives, 0);
}

// The checksum is the sum of the first seven bytes modulo 256, stamped when the frame is sent.
// Each exchange takes the next number, so three exchanges carry 1, 2 and 3.
TEST(Exchange, SequenceNumberAndChecksumAreStamped)
{
    ScriptedDevice d;
    for (int i = 0; i < 3; ++i) {
        d.link->script = {Receive::Done};
        d.Transfer();
    }
    ASSERT_EQ(d.link->sent.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        const fakeboard::Bytes& frame = d.link->sent[i];
        EXPECT_EQ(frame[Frame::kSequence], i + 1);
        unsigned sum = 0;
        for (int b = 0; b < 7; ++b)
            sum += frame[b];
        EXPECT_EQ(frame[Frame::kChecksum], sum % 256);
    }
}

// The number is a single byte: the frame at index i carries (i + 1) modulo 256, so index 254 has
// 255 and index 255 has 0, which brings the device back to its starting value.
TEST(Exchange, SequenceWrapsAfter256Exchanges)
{
    ScriptedDevice d;
    const uint8_t start = d.device->sequence;
    for (int i = 0; i < 256; ++i) {
        // Each exchange uses up its one scripted reply, so the script is filled again on every
        // pass.
        d.link->script = {Receive::Done};
        ASSERT_EQ(d.Transfer(), kDevOk);
    }
    EXPECT_EQ(d.device->sequence, start);
    EXPECT_EQ(d.link->sent[254][Frame::kSequence], 255);
    EXPECT_EQ(d.link->sent[255][Frame::kSequence], 0);
}

// The sub-type is checked before the link is touched, so a refused request leaves nothing in sent.
TEST(Exchange, NetworkRefusesSubTypesOutsideTheBoards)
{
    for (int subType : {4, 10, 0}) {
        ScriptedDevice d(kTransportUdp, subType);
        EXPECT_EQ(d.Transfer(), kDevBadRequest);
        EXPECT_TRUE(d.link->sent.empty());
    }
}

// Unlike USB, where a failed send is repeated, a failed network send ends the exchange after that
// one attempt.
TEST(Exchange, NetworkSendFailureAnswersAtOnce)
{
    ScriptedDevice d(kTransportUdp);
    d.link->failSends = 1;
    EXPECT_EQ(d.Transfer(), kDevNoDevice);
    EXPECT_EQ(d.link->sent.size(), 1u);
}

// The network exchange sends again after each quiet wait: 12 sends are the first one plus 11
// retries. All of them must be the same frame, byte for byte.
TEST(Exchange, NetworkResendsAfterAQuietWaitUpToTwelveSends)
{
    ScriptedDevice d(kTransportTcp);
    EXPECT_EQ(d.Transfer(), kDevNoReply);
    EXPECT_EQ(d.link->sent.size(), 12u);
    EXPECT_EQ(d.device->RetriesSendCnt, 11);
    EXPECT_EQ(d.device->ErrorTransferCnt, 1);
    for (const fakeboard::Bytes& frame : d.link->sent)
        EXPECT_EQ(frame, d.link->sent.front());
}

// A busy host keeps the exchange's thread from running: its send returns
// long after the frame went out, or its waits come back later than asked.
// That time was not the board's: a board that answers within the exchange's
// listening time is heard, however much wall time the host lost; only its
// own silence gives up.
TEST(Exchange, TimeTheHostLostIsNotTheBoardsTimeToAnswer)
{
    {
        SCOPED_TRACE("the send returns after the whole listening time");
        ScriptedDevice d(kTransportUdp);
        // 600 ms is more than the 500 ms of listening time (five waits of 100 ms), so an exchange
        // that counted from before the send would give up without reading the reply.
        d.link->sendLateMs = 600;
        d.link->script = {Receive::Done};
        EXPECT_EQ(d.Transfer(), kDevOk);
        EXPECT_EQ(d.link->sent.size(), 1u);
    }
    {
        SCOPED_TRACE("every quiet wait comes back late");
        ScriptedDevice d(kTransportUdp);
        // If the lateness were charged to the board, the three quiet waits could use up the
        // listening time before the scripted reply is reached.
        d.link->timeOutLateMs = 150;
        d.link->script = {Receive::TimeOut, Receive::TimeOut, Receive::TimeOut, Receive::Done};
        EXPECT_EQ(d.Transfer(), kDevOk);
        EXPECT_EQ(d.link->sent.size(), 4u); // a resend after each quiet wait
    }
    {
        SCOPED_TRACE("a board that stays silent still ends the exchange");
        ScriptedDevice d(kTransportUdp);
        d.link->timeOutLateMs = 150;
        // Twenty time-outs are more than the exchange may read, so its own time limit has to end
        // it, not the end of the script.
        std::vector<Receive> silence(20, Receive::TimeOut);
        d.link->script.assign(silence.begin(), silence.end());
        EXPECT_EQ(d.Transfer(), kDevNoReply);
        EXPECT_LE(d.link->receives, 6); // five full waits of 100 ms use the listening time up
    }
}

TEST(Exchange, ForeignDatagramsAreCounted)
{
    ScriptedDevice d(kTransportUdp);
    d.link->script = {Receive::Foreign, Receive::Foreign, Receive::Done};
    EXPECT_EQ(d.Transfer(), kDevOk);
    EXPECT_EQ(d.device->ForeignReplyCnt, 2);
}

// A null device is refused by all three entry points. An unknown transport type gives the same
// answer even with a link present, while a known type without a connection has an answer of its
// own.
TEST(Exchange, DeviceChecks)
{
    EXPECT_EQ(DevTransfer(nullptr), kDevNoDevice);
    EXPECT_EQ(DevTransferUsb(nullptr, true), kDevNoDevice);
    EXPECT_EQ(DevTransferNet(nullptr), kDevNoDevice);
    ScriptedDevice unknown;
    unknown.device->Type = 7;
    EXPECT_EQ(unknown.Transfer(), kDevNoDevice);
    ScriptedDevice closed;
    // This gives up the transport, so closed.link must not be used from here on.
    closed.device->connection.reset();
    EXPECT_EQ(closed.Transfer(), kDevNotOpen);
}

TEST(PrepareRequest, WritesTheHeader)
{
    ScriptedDevice d;
    // The buffer is filled with a non-zero pattern, so that the zeros expected below prove that
    // the whole frame was cleared.
    std::memset(d.device->request, 0x5A, sizeof d.device->request);
    // Both parameters are wider than their fields show at first: of 0x1FF only the low byte 0xFF
    // is kept and byte 3 stays 0, while 0x1234 is stored low byte first as 0x34, 0x12. Bytes 6 and
    // 7 stay 0 until the transfer stamps the frame.
    ASSERT_EQ(DevPrepareRequest(d.device.get(), 0x40, 0x1FF, 0x1234), kDevOk);
    const uint8_t* r = d.device->request;
    EXPECT_EQ(r[0], 0xBB);
    EXPECT_EQ(r[1], 0x40);
    EXPECT_EQ(r[2], 0xFF);
    EXPECT_EQ(r[3], 0);
    EXPECT_EQ(r[4], 0x34);
    EXPECT_EQ(r[5], 0x12);
    EXPECT_EQ(r[6], 0);
    EXPECT_EQ(r[7], 0);
    for (int i = 8; i < Frame::kSize; ++i)
        ASSERT_EQ(r[i], 0) << i;
}

TEST(PrepareRequest, RefusesCommandsOutsideAByteAndMissingDevices)
{
    ScriptedDevice d;
    // A marker in the old request: it survives only if the command is refused before the buffer is
    // cleared.
    d.device->request[9] = 0x77;
    EXPECT_EQ(DevPrepareRequest(d.device.get(), 256, 0, 0), kDevBadRequest);
    EXPECT_EQ(DevPrepareRequest(d.device.get(), -1, 0, 0), kDevBadRequest);
    EXPECT_EQ(d.device->request[9], 0x77);
    EXPECT_EQ(DevPrepareRequest(nullptr, 1, 0, 0), kDevNotPrepared);
}

// A request sent ahead beside the exchange (an emergency stop that does not
// wait for the exchange under way) gets the sequence number two past the
// request the exchange began last, so the board runs it whether or not that
// exchange's next request reaches the board in between; the repeat of the
// same request by the next exchange is answered as a duplicate, or as done
// where another request came between. The sequence goes on from there.
TEST(ExchangeAhead, TheBoardRunsTheRequestAheadAndAnswersItsRepeat)
{
    constexpr uint8_t kEStop = 0x03;
    struct Case {
        int transport;
        bool requestBetween; // the request the exchange under way began reaches the board after the one ahead
        int repeatAnswer;
    };
    const Case cases[] = {
        {kTransportUdp, false, kDevDuplicate},
        {kTransportUdp, true, kDevOk},
        {kTransportUsb, false, kDevDuplicate},
        {kTransportUsb, true, kDevOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "transport " << c.transport << ", between " << c.requestBetween);
        fakeboard::BoardModel board;
        // No script is set in this test; the board model behind the link answers, so the results
        // depend on the sequence numbers it has seen.
        ScriptedDevice d(c.transport, 6, &board);
        ASSERT_EQ(d.Transfer(), kDevOk); // sequence 1
        uint8_t ahead[Frame::kSize];
        ASSERT_EQ(DevBuildRequest(ahead, kEStop, 0, 1), kDevOk);
        // The number is stamped into the caller's buffer as well, which is why ahead can be
        // compared with the repeated frame below. The last exchange used 1, so 2 is left for the
        // request under way and this one gets 3.
        const int sequence = DevSendAhead(*d.link, ahead);
        EXPECT_EQ(sequence, 3);
        EXPECT_TRUE(board.estop);
        // Here number 2 arrives after number 3 and must still be run as a new request.
        if (c.requestBetween) {
            DevPrepareRequest(d.device.get(), kCmdStatus, 0, kStatusPoll);
            EXPECT_EQ(d.Transfer(), kDevOk);
            EXPECT_EQ(d.link->sent.back()[Frame::kSequence], 2);
        }
        DevPrepareRequest(d.device.get(), kEStop, 0, 1);
        // Makes the next transfer reuse number 3. Without a request in between it would otherwise
        // go out as 2, and the board would run the command as a new one.
        DevRepeatAhead(d.device.get(), static_cast<uint8_t>(sequence));
        EXPECT_EQ(d.Transfer(), c.repeatAnswer);
        EXPECT_EQ(d.link->sent.back()[Frame::kSequence], 3);
        EXPECT_TRUE(std::equal(ahead, ahead + Frame::kSize, d.link->sent.back().begin())); // the same request
        EXPECT_TRUE(board.estop);
        DevPrepareRequest(d.device.get(), kCmdStatus, 0, kStatusPoll);
        EXPECT_EQ(d.Transfer(), kDevOk);
        EXPECT_EQ(d.link->sent.back()[Frame::kSequence], 4);
    }
}

// A link that cannot send beside its exchange sends nothing ahead.
TEST(ExchangeAhead, ALinkWithoutASecondSenderSendsNothingAhead)
{
    // Only Send and Receive are overridden. Since this Send would report success, the refusal
    // below shows that DevSendAhead does not fall back on the ordinary Send.
    class OneSender : public FrameTransport {
    public:
        int Send(const uint8_t*, int length, int) override { return length; }
        int Receive(uint8_t*, int, int) override { return kTimedOut; }
    } link;
    uint8_t ahead[Frame::kSize];
    DevBuildRequest(ahead, 0x03, 0, 1);
    EXPECT_EQ(DevSendAhead(link, ahead), kDevNoDevice);
}
