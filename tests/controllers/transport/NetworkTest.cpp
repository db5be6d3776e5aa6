// The exchange over UDP and TCP against the fake board on 127.0.0.1, with
// the faults a network board or an outsider can produce.
#include "controllers/support/FakeBoard.h"
#include "controllers/transport/ControllerDevice.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using fakeboard::FakeBoard;
using fakeboard::Faults;

namespace {

ControllerDevicePtr OpenUdp(FakeBoard& board, int serial = 123)
{
    return DevOpen(kTransportUdp, serial, FakeBoard::Address(), board.UdpPort());
}

int PollOnce(ControllerDevice& device)
{
    return DevRequestStatus(&device);
}

// A synchronisation point (a command the board queues and runs) with id 7.
int SyncOnce(ControllerDevice& device)
{
    DevPrepareRequest(&device, 0xF0, 0, 0);
    Frame::PutI32(device.request, 8, 7);
    return DevTransfer(&device);
}

// A board opened over UDP that misbehaves from then on.
struct FaultyBoard {
    explicit FaultyBoard(void (*set)(Faults&))
    {
        device = OpenUdp(board);
        // Under load the opening exchanges may have sent a frame again
        // that the board has not read yet; the faults are for what follows.
        if (device != nullptr) {
            const size_t sent = static_cast<size_t>(device->CommCnt + device->ErrorTransferCnt + device->RetriesSendCnt);
            korvtest::WaitFor([&] { return board.Frames().size() >= sent; });
        }
        Faults faults;
        set(faults);
        board.SetFaults(faults);
        board.ClearFrames();
    }
    FakeBoard board;
    ControllerDevicePtr device;
};

} // namespace

TEST(NetworkExchange, OpensOverUdpAndTcp)
{
    FakeBoard board;
    ControllerDevicePtr udp = OpenUdp(board);
    ASSERT_NE(udp, nullptr);
    EXPECT_EQ(udp->Type, kTransportUdp);
    EXPECT_EQ(udp->SubType, 6);
    EXPECT_EQ(udp->VersionMain, 20180612);
    EXPECT_EQ(PollOnce(*udp), kDevOk);

    ControllerDevicePtr tcp = DevOpen(kTransportTcp, 123, FakeBoard::Address(), board.TcpPort());
    ASSERT_NE(tcp, nullptr);
    EXPECT_EQ(tcp->Type, kTransportTcp);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(PollOnce(*tcp), kDevOk);
    EXPECT_EQ(tcp->CommCnt, 5);
}

TEST(NetworkExchange, ABoardWithAnotherSerialIsRefused)
{
    FakeBoard board;
    EXPECT_EQ(OpenUdp(board, 77), nullptr);
    EXPECT_EQ(DevOpen(kTransportUdp, 123, FakeBoard::Address(), 0), nullptr);
}

TEST(NetworkExchange, ASilentBoardGivesUp)
{
    FaultyBoard b([](Faults& f) { f.silent = true; });
    ASSERT_NE(b.device, nullptr);
    EXPECT_EQ(PollOnce(*b.device), kDevNoReply);
    EXPECT_EQ(b.device->ErrorTransferCnt, 1);
    // The same frame went out again after every quiet wait.
    const std::vector<fakeboard::Received> frames = b.board.Frames();
    ASSERT_GE(frames.size(), 2u);
    for (const fakeboard::Received& received : frames)
        EXPECT_EQ(received.frame, frames.front().frame);
}

// What the board saw decides, not how long anything took: under load a
// reply may come after the exchange's wait and the same frame goes out once
// more, which is just as right. Every send reaches the board, every repeat
// is the same frame, and the board runs the command once.
TEST(NetworkExchange, BrokenRepliesAreSkippedAndTheRequestRepeated)
{
    struct Case {
        const char* name;
        void (*faults)(Faults&);
        int result; // the resent request was already run: duplicate
    };
    const Case cases[] = {
        {"short reply", [](Faults& f) { f.shortReplies = 1; }, kDevDuplicate},
        {"bad checksum", [](Faults& f) { f.corruptReplies = 1; }, kDevDuplicate},
        {"lost reply", [](Faults& f) { f.dropReplies = 1; }, kDevDuplicate},
        {"lost request", [](Faults& f) { f.dropRequests = 1; }, kDevOk},
    };
    for (const Case& c : cases) {
        FaultyBoard b(c.faults);
        ASSERT_NE(b.device, nullptr) << c.name;
        const int repeatsBefore = b.device->RetriesSendCnt;
        EXPECT_EQ(SyncOnce(*b.device), c.result) << c.name;
        // The exchange may take the late answer to one send before the board
        // has read the next: it is waited for.
        const size_t sends = static_cast<size_t>(b.device->RetriesSendCnt - repeatsBefore) + 1;
        EXPECT_GE(sends, 2u) << c.name; // the broken answer was not taken
        EXPECT_TRUE(korvtest::WaitFor([&] { return b.board.FramesOf(0xF0).size() >= sends; })) << c.name;
        const std::vector<fakeboard::Received> frames = b.board.FramesOf(0xF0);
        EXPECT_EQ(frames.size(), sends) << c.name;
        for (const fakeboard::Received& received : frames)
            EXPECT_EQ(received.frame, frames.front().frame) << c.name;
        EXPECT_EQ(b.board.With([](fakeboard::BoardModel& m) { return m.executed.size(); }), 1u) << c.name;
        EXPECT_EQ(b.device->ErrorTransferCnt, 0) << c.name;
    }
}

TEST(NetworkExchange, AReplyFromAnotherPortIsDroppedAndCounted)
{
    FaultyBoard b([](Faults& f) { f.foreignReplies = 1; });
    ASSERT_NE(b.device, nullptr);
    EXPECT_EQ(PollOnce(*b.device), kDevDuplicate);
    EXPECT_EQ(b.device->ForeignReplyCnt, 1);
}

TEST(NetworkExchange, AStaleReplyIsSkipped)
{
    FaultyBoard b([](Faults& f) { f.staleReplies = 1; });
    ASSERT_NE(b.device, nullptr);
    EXPECT_EQ(PollOnce(*b.device), kDevOk);
    EXPECT_EQ(b.device->RetriesReadCnt, 1);
    EXPECT_EQ(b.board.Frames().size(), 1u);
}

TEST(NetworkExchange, ARepeatedReplyDoesNotAnswerTheNextRequest)
{
    FaultyBoard b([](Faults& f) { f.repeatReplies = 1; });
    ASSERT_NE(b.device, nullptr);
    EXPECT_EQ(PollOnce(*b.device), kDevOk);
    const int readsBefore = b.device->RetriesReadCnt;
    EXPECT_EQ(PollOnce(*b.device), kDevOk);
    EXPECT_EQ(b.device->RetriesReadCnt, readsBefore + 1); // the stray copy was skipped
    EXPECT_EQ(b.device->reply[Frame::kSequence], b.device->sequence);
}

TEST(NetworkExchange, ASlowBoardIsWaitedFor)
{
    FaultyBoard b([](Faults& f) { f.delayMs = 30; });
    ASSERT_NE(b.device, nullptr);
    EXPECT_EQ(PollOnce(*b.device), kDevOk);
    EXPECT_EQ(b.device->RetriesSendCnt, 0);
}

TEST(NetworkExchange, AShortFrameOnTcpDoesNotShiftTheNextOnes)
{
    FakeBoard board;
    ControllerDevicePtr device = DevOpen(kTransportTcp, 123, FakeBoard::Address(), board.TcpPort());
    ASSERT_NE(device, nullptr);
    Faults shortReply;
    shortReply.shortReplies = 1;
    board.SetFaults(shortReply);
    EXPECT_EQ(PollOnce(*device), kDevDuplicate); // the repeated request is answered whole
    EXPECT_GE(device->RetriesSendCnt, 1);
    // Every later poll takes its own reply. On a busy host a reply can come
    // after the quiet wait and its request be sent again (then the board
    // answers "duplicate"), but no reply is ever taken for another request.
    for (int i = 0; i < 3; ++i) {
        const int result = PollOnce(*device);
        EXPECT_TRUE(result == kDevOk || result == kDevDuplicate) << "poll " << i << ": " << result;
        EXPECT_EQ(device->reply[Frame::kSequence], device->sequence) << "poll " << i;
    }
    EXPECT_EQ(device->ErrorTransferCnt, 0);
}
