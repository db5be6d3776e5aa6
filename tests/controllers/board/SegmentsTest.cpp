// Runs and motion segments: single moves, batches, and the other motion
// commands of the board driver.
#include "BoardFixture.h"

#include <limits>

using boardtest::BoardTest;
using fakeboard::Bytes;

namespace {

// Drives the driver's motion calls against a scripted board, then checks the raw frames that went
// out and the position the board reached. Targets are absolute steps. The driver turns them into
// deltas from the last raw position and lets short ones wait in a batch. The batch leaves when it
// is full, when the next segment differs in id, kind or format, when a segment comes that must go
// alone, or on FlushMoves. A test therefore has to force a send before it can read a waiting
// segment back.
constexpr uint8_t kLine = 0x12;
constexpr uint8_t kTraverse = 0x11;
constexpr uint8_t kJog = 0x20;

// Zero-initialised, so an axis that a test does not set asks for absolute position 0, not for "no
// change".
struct Target {
    int32_t steps[9] = {};
};

Target X(int32_t x)
{
    Target t;
    t.steps[0] = x;
    return t;
}

// Byte 13 is the frame's format: 0 for a single segment, 2 for a batch without backlash values and
// 1 for a batch with them.
bool IsBatch(const Bytes& frame) { return frame[13] != 0; }

} // namespace

TEST(TimingValue, FollowsTheStepRateAndTheLargestDelta)
{
    struct Case {
        int32_t rate;
        // 64 bits, because the difference of two 32-bit positions can need more than 32.
        int64_t largest;
        int32_t timing;
    };
    // T is 204000000 / rate, so 100000 gives 2040. The divisions are whole-number ones: 1000000 /
    // 20400 is 49, and 49 x 204 is 9996. A largest delta of 0 counts as 1. The pairs 1000/1001 and
    // 10000/10001 sit on both sides of a change of scale: at 1000 the quotient 1000000 / 2040000
    // has already dropped to 0, and one step more brings a finer scale and a usable value again.
    const Case cases[] = {
        {100000, 10, 9996},        // T 2040: (1000000 / 20400) x 204
        {100000, 0, 99960},        // (1000000 / 2040) x 204
        {100000, 1000, 0},
        {100000, 1001, 80},        // (10000000 / 2042040) x 20
        {100000, 10000, 0},
        {100000, 10001, 20},
        {102000000, 1, 102000000}, // T 2
        {50, 1000, 0},             // T x M is 4.08e9: past the 32-bit range
        {1, 1000, 0},
        {1, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ControllerKorvander::TimingValue(c.rate, c.largest), c.timing) << c.rate << " " << c.largest;
}

TEST_F(BoardTest, WithOneSegmentPerPacketEverySegmentGoesAlone)
{
    // With a limit of 1 nothing waits, so the frames can be read without a flush.
    theSettings.deviceMaxPacket = 1;
    ASSERT_TRUE(ConnectScripted());
    // Targets 10, 20 and 30 are absolute, so the three frames carry the same delta of 10.
    for (int i = 1; i <= 3; ++i)
        ASSERT_TRUE(driver->CmdMove(5, X(10 * i).steps, nullptr, 1.5f, 2.5f, kLine));
    const std::vector<Bytes> moves = SentOf(0x20);
    ASSERT_EQ(moves.size(), 3u);
    // Layout of a single segment: id at 8, kind at 12, two floats at 16 and 20, timing at 24, nine
    // 32-bit deltas from 28, nine 16-bit backlash values from 64 and the largest delta at 84. The
    // timing 9996 is TimingValue(100000, 10).
    for (const Bytes& frame : moves) {
        EXPECT_FALSE(IsBatch(frame));
        EXPECT_EQ(Frame::GetI32(frame.data(), 8), 5);
        EXPECT_EQ(frame[12], kLine);
        EXPECT_EQ(Frame::GetF32(frame.data(), 16), 1.5f);
        EXPECT_EQ(Frame::GetF32(frame.data(), 20), 2.5f);
        EXPECT_EQ(Frame::GetI32(frame.data(), 24), 9996);
        EXPECT_EQ(Frame::GetI32(frame.data(), 28), 10);
        EXPECT_EQ(Frame::GetI32(frame.data(), 84), 10);
    }
    EXPECT_EQ(board->Position(0), 30);
}

TEST_F(BoardTest, ShortSegmentsOfOneIdGoOutInBatches)
{
    theSettings.deviceMaxPacket = 5;
    ASSERT_TRUE(ConnectScripted());
    // Calls one to five only fill the batch. The sixth finds it full, sends it and starts a new
    // one, which the seventh joins; that is why one frame is out and two segments still wait.
    for (int i = 1; i <= 7; ++i)
        ASSERT_TRUE(driver->CmdMove(9, X(3 * i).steps, nullptr, 4.0f, 8.0f, kLine));
    std::vector<Bytes> moves = SentOf(0x20);
    ASSERT_EQ(moves.size(), 1u); // the batch of five went out when the sixth came
    const Bytes& first = moves[0];
    EXPECT_EQ(Frame::GetI32(first.data(), 8), 9);
    EXPECT_EQ(first[12], kLine);
    EXPECT_EQ(first[13], 2);
    // Byte 14 is the number of segments in the batch.
    EXPECT_EQ(first[14], 5);
    EXPECT_EQ(first[15], 5);
    EXPECT_EQ(Frame::GetF32(first.data(), 16), 4.0f);
    for (int k = 0; k < 5; ++k) {
        // Entries are 24 bytes long and start at byte 24. Inside an entry the nine 16-bit deltas
        // begin at 4 and the largest delta is at 22.
        const int entry = 24 + 24 * k;
        EXPECT_EQ(Frame::GetI16(first.data(), entry + 4), 3);
        EXPECT_EQ(Frame::GetI16(first.data(), entry + 22), 3);
    }
    EXPECT_EQ(Frame::GetI32(first.data(), 24 + 24 * 5), 0); // nothing after the fifth entry
    EXPECT_EQ(driver->BatchCount(), 2);

    // A segment of another id sends the waiting two first.
    ASSERT_TRUE(driver->CmdMove(10, X(30).steps, nullptr, 4.0f, 8.0f, kLine));
    moves = SentOf(0x20);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(moves[1][14], 2);
    EXPECT_EQ(driver->BatchCount(), 1);
    // The segment of id 10 is still waiting, so the board reaches 30 only after this flush: 15
    // steps from the first batch, 6 from the second and 9 from here.
    ASSERT_TRUE(driver->FlushMoves(10));
    EXPECT_EQ(board->Position(0), 30);
    EXPECT_EQ(driver->BatchCount(), 0);
}

TEST_F(BoardTest, BatchesHoldAtMostTheConfiguredCount)
{
    struct Case {
        int maxPacket;
        bool backlash;
        int perBatch;
    };
    // Segments with backlash values fill a frame sooner: of 20 configured only 11 go in, while a
    // setting of 8 is below that cap and holds as it is.
    const Case cases[] = {{20, false, 20}, {20, true, 11}, {8, true, 8}, {2, false, 2}};
    for (const Case& c : cases) {
        theSettings.deviceMaxPacket = c.maxPacket;
        ASSERT_TRUE(ConnectScripted());
        // All zeros on purpose: it is the non-null pointer that picks the format with backlash,
        // not the values.
        const int16_t backlash[9] = {};
        // One call more than fits, because a full batch leaves only when the next segment comes.
        for (int i = 1; i <= c.perBatch + 1; ++i)
            ASSERT_TRUE(driver->CmdMove(1, X(i).steps, c.backlash ? backlash : nullptr, 1, 1, kLine));
        const std::vector<Bytes> moves = SentOf(0x20);
        ASSERT_EQ(moves.size(), 1u) << c.maxPacket;
        EXPECT_EQ(moves[0][14], c.perBatch);
        EXPECT_EQ(moves[0][13], c.backlash ? 1 : 2);
    }
}

TEST_F(BoardTest, ABatchHoldsOneIdKindAndFormat)
{
    ASSERT_TRUE(ConnectScripted());
    const int16_t backlash[9] = {};
    // From here on, each call differs from the waiting segment in just one property, so each of
    // the next three sends one batch. The last segment is still waiting at the end, hence three
    // frames for four calls.
    ASSERT_TRUE(driver->CmdMove(1, X(1).steps, nullptr, 1, 1, kLine));
    ASSERT_TRUE(driver->CmdMove(1, X(2).steps, nullptr, 1, 1, kTraverse)); // kind
    ASSERT_TRUE(driver->CmdMove(1, X(3).steps, backlash, 1, 1, kTraverse)); // format
    ASSERT_TRUE(driver->CmdMove(2, X(4).steps, backlash, 1, 1, kTraverse)); // id
    const std::vector<Bytes> moves = SentOf(0x20);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_EQ(moves[0][12], kLine);
    EXPECT_EQ(moves[1][12], kTraverse);
    EXPECT_EQ(moves[1][13], 2);
    EXPECT_EQ(moves[2][13], 1);
    EXPECT_EQ(Frame::GetI32(moves[2].data(), 8), 1);
}

TEST_F(BoardTest, ALongSegmentFlushesTheBatchAndGoesAlone)
{
    ASSERT_TRUE(ConnectScripted());
    ASSERT_TRUE(driver->CmdMove(1, X(100).steps, nullptr, 1, 1, kLine));
    // A delta of 32001 would still fit into 16 bits, so the limit for batching lies below the
    // type's own maximum of 32767.
    Target far = X(100 + 32001);
    far.steps[1] = -5;
    ASSERT_TRUE(driver->CmdMove(1, far.steps, nullptr, 1, 1, kLine));
    const std::vector<Bytes> moves = SentOf(0x20);
    // The batch has to leave first, since the long segment's deltas count from the position where
    // the batch ends. The long one does not wait: both frames are out without a flush.
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_TRUE(IsBatch(moves[0]));
    EXPECT_FALSE(IsBatch(moves[1]));
    EXPECT_EQ(Frame::GetI32(moves[1].data(), 28), 32001);
    EXPECT_EQ(Frame::GetI32(moves[1].data(), 32), -5);
    // The largest delta is taken over the axes, so the -5 on axis 1 has no part in it.
    EXPECT_EQ(Frame::GetI32(moves[1].data(), 84), 32001);
    EXPECT_EQ(Frame::GetI32(moves[1].data(), 24), 20);
    EXPECT_EQ(board->Position(0), 32101);
    EXPECT_EQ(board->Position(1), -5);
}

TEST_F(BoardTest, JogAndSpindleTiedSegmentsAreNeverBatched)
{
    ASSERT_TRUE(ConnectScripted());
    // Targets 32, 67 and 128 give deltas of 32, 35 and 61, short enough for a batch. Only the kind
    // keeps these segments apart.
    for (uint8_t kind : {kJog, uint8_t{0x43}, uint8_t{0x80}})
        ASSERT_TRUE(driver->CmdMove(1, X(kind).steps, nullptr, 1, 1, kind));
    const std::vector<Bytes> moves = SentOf(0x20);
    ASSERT_EQ(moves.size(), 3u);
    for (const Bytes& frame : moves)
        EXPECT_FALSE(IsBatch(frame));
}

TEST_F(BoardTest, ABacklashChangeIsPartOfTheDelta)
{
    theSettings.deviceMaxPacket = 1;
    ASSERT_TRUE(ConnectScripted());
    int16_t backlash[9] = {10};
    // The raw target is the position less the backlash: 50 - 10 = 40 steps. When the backlash then
    // drops to 0 at the same position, the raw target becomes 50 and the motor still has 10 steps
    // to go.
    ASSERT_TRUE(driver->CmdMove(1, X(50).steps, backlash, 1, 1, kLine));
    backlash[0] = 0;
    ASSERT_TRUE(driver->CmdMove(1, X(50).steps, backlash, 1, 1, kLine));
    const std::vector<Bytes> moves = SentOf(0x20);
    ASSERT_EQ(moves.size(), 2u);
    EXPECT_EQ(Frame::GetI32(moves[0].data(), 28), 40);
    EXPECT_EQ(Frame::GetI16(moves[0].data(), 64), 10);
    EXPECT_EQ(Frame::GetI32(moves[1].data(), 28), 10);
    EXPECT_EQ(Frame::GetI16(moves[1].data(), 64), 0);
    EXPECT_EQ(board->Position(0), 50);
}

TEST_F(BoardTest, AFailedFlushInsideTheBatchAnswersFalse)
{
    ASSERT_TRUE(ConnectScripted());
    // True here means only that the segment was queued. Its loss shows up in the next call, which
    // returns false and drops the connection.
    ASSERT_TRUE(driver->CmdMove(1, X(1).steps, nullptr, 1, 1, kLine));
    link->failSends = 4; // the flush that another id forces is lost
    EXPECT_FALSE(driver->CmdMove(2, X(2).steps, nullptr, 1, 1, kLine));
    EXPECT_FALSE(driver->IsConnected());
}

TEST_F(BoardTest, ATargetBeyondTheStepRangeStopsTheRun)
{
    theSettings.deviceMaxPacket = 1;
    ASSERT_TRUE(ConnectScripted());
    // The first jump of 2e9 steps fits into 32 bits and is sent; it puts the next target 4e9 away,
    // which does not fit.
    ASSERT_TRUE(driver->CmdMove(1, X(-2000000000).steps, nullptr, 1, 1, kLine));
    // 2e9 after -2e9 is a jump of 4e9 steps: a wrapped target, not a move.
    EXPECT_FALSE(driver->CmdMove(1, X(2000000000).steps, nullptr, 1, 1, kLine));
    EXPECT_EQ(boardtest::engine.limitReached, 1);
    EXPECT_EQ(SentOf(0x20).size(), 1u);
    // Unlike a failed send, a refused target leaves the link up, and the board stays at the last
    // good position.
    EXPECT_TRUE(driver->IsConnected());
    EXPECT_EQ(board->Position(0), -2000000000);
}

TEST_F(BoardTest, BeginStartsFromWhereTheBoardStands)
{
    ASSERT_TRUE(ConnectScripted());
    board->raw[0] = 700;
    board->raw[2] = -30;
    board->backlash[0] = 5;
    // The driver learns the board's raw position and backlash from a status. The log is cleared
    // afterwards so that it holds only what CmdBegin sends.
    driver->PollStatus();
    link->sent.clear();
    Target start;
    start.steps[0] = 705;
    start.steps[8] = 9;
    ASSERT_TRUE(driver->CmdBegin(42, start.steps, 3));
    const std::vector<Bytes> sent = link->sent;
    ASSERT_GE(sent.size(), 2u);
    EXPECT_EQ(sent[sent.size() - 2][Frame::kCommand], 0x02); // the motor configuration again
    EXPECT_EQ(sent[sent.size() - 2][Frame::kParam2], 2);
    const Bytes& begin = sent.back();
    EXPECT_EQ(begin[Frame::kCommand], 0x1A);
    EXPECT_EQ(begin[Frame::kParam2], 0x80);
    EXPECT_EQ(Frame::GetI32(begin.data(), 8), 42);
    EXPECT_EQ(Frame::GetI32(begin.data(), 12), 100000);
    // Nine start positions from byte 16, so axis 8 is at 16 + 32 = 48. On axis 0 the board stands
    // at 700 + 5 = 705, the same as the start given.
    EXPECT_EQ(Frame::GetI32(begin.data(), 16), 705);
    EXPECT_EQ(Frame::GetI32(begin.data(), 48), 9);
    EXPECT_EQ(Frame::GetI32(begin.data(), 52), 3);

    // The first segment is measured from the board's position and backlash.
    theSettings.deviceMaxPacket = 1;
    int16_t backlash[9] = {5};
    ASSERT_TRUE(driver->CmdMove(42, X(706).steps, backlash, 1, 1, kLine));
    EXPECT_EQ(Frame::GetI32(SentOf(0x20).back().data(), 28), 1);
    // The start gave 0 for axis 2 but the board stands at -30, so a target of 0 needs 30 steps. On
    // axis 0, 706 - 5 - 700 leaves 1.
    EXPECT_EQ(Frame::GetI32(SentOf(0x20).back().data(), 36), 30);
}

TEST_F(BoardTest, OtherMotionCommandsCarryTheirFields)
{
    ASSERT_TRUE(ConnectScripted());
    Target position;
    position.steps[1] = -77;
    ASSERT_TRUE(driver->CmdEnd());
    ASSERT_TRUE(driver->CmdSync(11));
    ASSERT_TRUE(driver->SetEStop(true));
    ASSERT_TRUE(driver->SetEStop(false));
    ASSERT_TRUE(driver->CmdSetPosition(12, 0x2, position.steps));
    ASSERT_TRUE(driver->CmdProbe(13, 3));
    // Rounding halves to even would give 2 instead of 3.
    ASSERT_TRUE(driver->CmdDelay(14, 0.0025)); // 2.5 ms: halves round away from zero
    const std::vector<Bytes>& sent = link->sent;
    // One frame per call: none of these commands is queued or split.
    ASSERT_EQ(sent.size(), 7u);
    EXPECT_EQ(sent[0][Frame::kCommand], 0x1A);
    EXPECT_EQ(sent[0][Frame::kParam2], 0x81);
    EXPECT_EQ(Frame::GetI32(sent[0].data(), 8), -1);
    EXPECT_EQ(sent[1][Frame::kCommand], 0xF0);
    EXPECT_EQ(Frame::GetI32(sent[1].data(), 8), 11);
    EXPECT_EQ(sent[2][Frame::kCommand], 0x03);
    EXPECT_EQ(sent[2][Frame::kParam2], 1);
    EXPECT_EQ(sent[3][Frame::kParam2], 2);
    EXPECT_EQ(sent[4][Frame::kCommand], 0x10);
    EXPECT_EQ(Frame::GetI32(sent[4].data(), 8), 12);
    EXPECT_EQ(Frame::GetI32(sent[4].data(), 12), 2);
    // Positions start at byte 16, so axis 1 is at 20.
    EXPECT_EQ(Frame::GetI32(sent[4].data(), 20), -77);
    EXPECT_EQ(sent[5][Frame::kCommand], 0x1F);
    EXPECT_EQ(Frame::GetI32(sent[5].data(), 12), 3);
    EXPECT_EQ(sent[6][Frame::kCommand], 0x30);
    EXPECT_EQ(Frame::GetI32(sent[6].data(), 8), 14);
    EXPECT_EQ(Frame::GetI32(sent[6].data(), 12), 3);
    EXPECT_EQ(board->Position(1), -77);
}

TEST_F(BoardTest, DelaysAreClampedAndEmptyOnesSendNothing)
{
    ASSERT_TRUE(ConnectScripted());
    // 3000000 s are 3e9 ms, more than a signed 32-bit field can hold, so the driver stops at
    // 2000000000.
    ASSERT_TRUE(driver->CmdDelay(1, 3000000.0));
    EXPECT_EQ(Frame::GetI32(SentOf(0x30).back().data(), 12), 2000000000);
    link->sent.clear();
    EXPECT_TRUE(driver->CmdDelay(1, 0.0));
    EXPECT_TRUE(driver->CmdDelay(1, -1.0));
    // NaN compares false with everything, so a check for "zero or less" alone would not catch it.
    // Nothing to wait for counts as success.
    EXPECT_TRUE(driver->CmdDelay(1, std::numeric_limits<double>::quiet_NaN()));
    EXPECT_TRUE(link->sent.empty());
}

TEST_F(BoardTest, AStepRateOutsideItsRangeDisconnects)
{
    // A rate of 0 would mean a division by zero in the timing, and 102000001 would push T from 2
    // down to 1.
    for (int32_t rate : {0, -5, 102000001}) {
        fakeboard::Identity identity;
        identity.stepRate = rate;
        ASSERT_TRUE(ConnectScripted(identity));
        // Connecting succeeds with such a rate; the refusal comes with the first motion command,
        // even for a short segment that would otherwise just wait.
        EXPECT_FALSE(driver->CmdMove(1, X(1).steps, nullptr, 1, 1, kLine)) << rate;
        EXPECT_FALSE(driver->IsConnected()) << rate;
        // The refused move dropped the link, so CmdBegin needs a new connection to be tested by
        // itself.
        ASSERT_TRUE(ConnectScripted(identity));
        const Target start;
        EXPECT_FALSE(driver->CmdBegin(1, start.steps, 0)) << rate;
        EXPECT_FALSE(driver->IsConnected()) << rate;
    }
}
