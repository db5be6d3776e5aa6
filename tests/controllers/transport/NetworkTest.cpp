// The exchange over UDP and TCP against the fake board on 127.0.0.1, with
// the faults a network board or an outsider can produce.
#include "controllers/support/FakeBoard.h"
#include "controllers/transport/ControllerDevice.h"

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
    FakeBoard board;
    ControllerDevicePtr device = OpenUdp(board);
    ASSERT_NE(device, nullptr);
    Faults silent;
    silent.silent = true;
    board.SetFaults(silent);
    board.ClearFrames();
    EXPECT_EQ(PollOnce(*device), kDevNoReply);
    EXPECT_EQ(device->ErrorTransferCnt, 1);
    // The same frame went out again after every quiet wait.
    const std::vector<fakeboard::Received> frames = board.Frames();
    ASSERT_GE(frames.size(), 2u);
    for (const fakeboard::Received& received : frames)
        EXPECT_EQ(received.frame, frames.front().frame);
}

TEST(NetworkExchange, BrokenRepliesAreSkippedAndTheRequestRepeated)
{
    struct Case {
        const char* name;
        Faults faults;
        int result; // the resent request was already run: duplicate
    };
    Faults shortReply;
    shortReply.shortReplies = 1;
    Faults badChecksum;
    badChecksum.corruptReplies = 1;
    Faults lostReply;
    lostReply.dropReplies = 1;
    Faults lostRequest;
    lostRequest.dropRequests = 1;
    const Case cases[] = {
        {"short reply", shortReply, kDevDuplicate},
        {"bad checksum", badChecksum, kDevDuplicate},
        {"lost reply", lostReply, kDevDuplicate},
        {"lost request", lostRequest, kDevOk},
    };
    for (const Case& c : cases) {
        FakeBoard board;
        ControllerDevicePtr device = OpenUdp(board);
        ASSERT_NE(device, nullptr) << c.name;
        board.SetFaults(c.faults);
        board.ClearFrames();
        EXPECT_EQ(PollOnce(*device), c.result) << c.name;
        EXPECT_EQ(board.Frames().size(), 2u) << c.name;
        EXPECT_EQ(device->RetriesSendCnt, 1) << c.name;
    }
}

TEST(NetworkExchange, AReplyFromAnotherPortIsDroppedAndCounted)
{
    FakeBoard board;
    ControllerDevicePtr device = OpenUdp(board);
    ASSERT_NE(device, nullptr);
    Faults foreign;
    foreign.foreignReplies = 1;
    board.SetFaults(foreign);
    EXPECT_EQ(PollOnce(*device), kDevDuplicate);
    EXPECT_EQ(device->ForeignReplyCnt, 1);
}

TEST(NetworkExchange, AStaleReplyIsSkipped)
{
    FakeBoard board;
    ControllerDevicePtr device = OpenUdp(board);
    ASSERT_NE(device, nullptr);
    Faults stale;
    stale.staleReplies = 1;
    board.SetFaults(stale);
    board.ClearFrames();
    EXPECT_EQ(PollOnce(*device), kDevOk);
    EXPECT_EQ(device->RetriesReadCnt, 1);
    EXPECT_EQ(board.Frames().size(), 1u);
}

TEST(NetworkExchange, ARepeatedReplyDoesNotAnswerTheNextRequest)
{
    FakeBoard board;
    ControllerDevicePtr device = OpenUdp(board);
    ASSERT_NE(device, nullptr);
    Faults repeat;
    repeat.repeatReplies = 1;
    board.SetFaults(repeat);
    EXPECT_EQ(PollOnce(*device), kDevOk);
    const int readsBefore = device->RetriesReadCnt;
    EXPECT_EQ(PollOnce(*device), kDevOk);
    EXPECT_EQ(device->RetriesReadCnt, readsBefore + 1); // the stray copy was skipped
    EXPECT_EQ(device->reply[Frame::kSequence], device->sequence);
}

TEST(NetworkExchange, ASlowBoardIsWaitedFor)
{
    FakeBoard board;
    ControllerDevicePtr device = OpenUdp(board);
    ASSERT_NE(device, nullptr);
    Faults slow;
    slow.delayMs = 30;
    board.SetFaults(slow);
    EXPECT_EQ(PollOnce(*device), kDevOk);
    EXPECT_EQ(device->RetriesSendCnt, 0);
}
