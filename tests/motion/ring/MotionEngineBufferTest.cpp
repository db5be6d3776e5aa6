/*
 * Drives the command ring from a single thread, so that slot numbers can be predicted, and checks
 * how motion records enter, wait, are read and are freed. Write holds a move pending until the
 * next direction or a stop point settles its corner angle, then commits it to a slot; Read steps
 * through committed slots, and the freeing calls give back slots already read. Many tests
 * therefore run a fixed sequence of calls and compare the free, read and write indices. The global
 * settings and the attempts list outlive a test, so tests that depend on them set them first.
 */
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"

#include "motion/ring/RingTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace ringtest;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr const char* kFailure = "WARNING!!! --- WRITE BUFFER FAILURE ---";
const double kX[3] = {1, 0, 0};
const double kY[3] = {0, 1, 0};

// The records committed so far, in slot order from freeIdx.
std::vector<const MotionCmd::Data*> Committed(const MotionEngineBuffer& ring)
{
    std::vector<const MotionCmd::Data*> out;
    for (int i = 0, slot = ring.GetFreeIdx(); i < ring.GetUsed(); ++i, slot = (slot + 1) % ring.GetSize())
        out.push_back(ring.Peek(slot));
    return out;
}

// Writes count stop points (Delay records) with lines first, first + 1, ...
void WriteStops(MotionEngineBuffer& ring, int count, int first = 0)
{
    // A Delay is a stop point and does not stay pending, so each call takes one slot at once. The
    // ASSERT_ macros need a void function, which is why these helpers return nothing.
    for (int i = 0; i < count; ++i)
        ASSERT_TRUE(ring.Write(Of(MotionCmd::Delay, first + i)));
}

void ReadCount(MotionEngineBuffer& ring, int count)
{
    for (int i = 0; i < count; ++i)
        ASSERT_NE(ring.Read(), nullptr) << i;
}

} // namespace

TEST(RingConstruction, SizeIsClampedAndAnEmptyRingHasOneSlotNotFree)
{
    struct Case {
        int requested;
        int size;
    };
    for (const Case& c : {Case{32, 32}, Case{10, 32}, Case{-5, 32}, Case{131072, 131072}, Case{5000000, 1048576}}) {
        MotionEngineBuffer ring(c.requested);
        EXPECT_EQ(ring.GetSize(), c.size) << c.requested;
        EXPECT_TRUE(ring.IsAllocated());
        EXPECT_TRUE(ring.GetAllocationError().isEmpty());
    }
    MotionEngineBuffer ring(32);
    EXPECT_EQ(ring.GetUsed(), 0);
    EXPECT_EQ(ring.GetUnread(), 0);
    // One slot stays empty so that a full ring can be told from an empty one, which leaves 31 of
    // 32 for records.
    EXPECT_EQ(ring.GetFree(), 31);
    EXPECT_EQ(ring.Read(), nullptr);
    for (double d : ring.nextDir)
        EXPECT_TRUE(std::isnan(d));
}

namespace {
// Sizes asked of the allocator, in order. The allocators are plain functions without a user
// argument, so they record into this shared list, and a test has to clear it before building its
// ring.
std::vector<int> attempts;
MotionEngineBuffer::Slot* FailAbove64(int count)
{
    attempts.push_back(count);
    return count > 64 ? nullptr : MotionEngineBuffer::AllocateSlots(count);
}
MotionEngineBuffer::Slot* AlwaysFail(int count)
{
    attempts.push_back(count);
    return nullptr;
}
} // namespace

TEST(RingConstruction, SizeIsHalvedWhileTheSlotsCannotBeAllocated)
{
    attempts.clear();
    // 300 halves to 150, 75 and then 37, the first size not above 64. The odd 75 loses its
    // remainder, so a ring size need not be a power of two.
    MotionEngineBuffer ring(300, &FailAbove64);
    EXPECT_EQ(ring.GetSize(), 37);
    EXPECT_EQ(attempts, std::vector<int>({300, 150, 75, 37}));
}

TEST(RingConstruction, NoSlotsAtTheSmallestSizeIsAClearErrorAndEveryOperationIsHarmless)
{
    // The capture has to exist before the ring, because the constructor itself logs the failure.
    LogCapture log;
    attempts.clear();
    MotionEngineBuffer ring(100, &AlwaysFail);
    // Half of 50 would be 25, below the smallest size, so the last attempt asks for 32; when that
    // fails too, the ring stays without slots.
    EXPECT_EQ(attempts, std::vector<int>({100, 50, 32}));
    EXPECT_FALSE(ring.IsAllocated());
    EXPECT_EQ(ring.GetSize(), 0);
    EXPECT_TRUE(ring.GetAllocationError().contains("could not be allocated"));
    ASSERT_EQ(log.Collected().size(), 1u);
    EXPECT_EQ(log.Collected()[0], ring.GetAllocationError());

    // With a size of 0, a step modulo the size would divide by zero, so the calls below must not
    // reach such arithmetic. Writes report false, and lookups answer null or -1.
    EXPECT_FALSE(ring.Write(Of(MotionCmd::Delay, 1)));
    EXPECT_FALSE(ring.Write(Line(2, kX)));
    EXPECT_EQ(ring.Read(), nullptr);
    EXPECT_EQ(ring.Peek(0), nullptr);
    EXPECT_EQ(ring.GetLineAtIndex(0), -1);
    ring.Free(0);
    ring.FreeUnread();
    ring.FreeExecuted(0);
    ring.SetReadIdx(0);
    EXPECT_EQ(ring.GetUsed() + ring.GetUnread() + ring.GetFree(), 0);
    EXPECT_FALSE(ring.HasRoomFor(0));
}

TEST(RingPending, LineWaitsForTheNextDirectionAndGetsItsCornerAngle)
{
    MotionEngineBuffer ring(32);
    ASSERT_TRUE(ring.Write(LineBetween(1, {0, 0, 0}, {10, 0, 0})));
    EXPECT_EQ(ring.GetUsed(), 0);
    EXPECT_EQ(ring.GetPendingCount(), 1);
    ASSERT_TRUE(ring.Write(LineBetween(2, {10, 0, 0}, {10, 10, 0})));

    const auto committed = Committed(ring);
    ASSERT_EQ(committed.size(), 1u);
    EXPECT_EQ(committed[0]->line, 1);
    EXPECT_EQ(committed[0]->ringIndex, 0);
    EXPECT_NEAR(committed[0]->move.angleToNext[0], kPi / 2, 1e-12);
    EXPECT_EQ(committed[0]->move.angleToNext[1], 0.0);
    EXPECT_EQ(committed[0]->move.angleToNext[2], 0.0);
    EXPECT_EQ(ring.GetPendingCount(), 1); // the second line waits
    EXPECT_EQ(ring.pending[0]->line, 2);
    EXPECT_EQ(ring.pending[0]->ringIndex, -1);
}

TEST(RingPending, CommandsBehindAPendingMoveKeepTheirOrder)
{
    struct Case {
        const char* name;
        std::vector<MotionCmd::Data> written;
        std::vector<int> committedLines;
        std::vector<double> firstAngle; // XYZ angle of the first committed record
        int pending;
    };
    MotionCmd::Data optionalPause = Of(MotionCmd::Pause, 2);
    optionalPause.pause.optional = 1;
    // A stop point commits what is pending together with itself, so a line before a pause or delay
    // gets angle 0. A following line commits the earlier move with the angle between the two, but
    // then waits itself. Outputs and spindle records go straight in when no move is pending and
    // queue behind one otherwise. The stop-point move has no successor: its quarter turn lies
    // between its own start and end directions.
    const Case cases[] = {
        {"line, output, line", {Line(1, kX), Of(MotionCmd::Output, 2), Line(3, kY)}, {1, 2}, {kPi / 2}, 1},
        {"line, pause", {Line(1, kX), Of(MotionCmd::Pause, 2)}, {1, 2}, {0.0}, 0},
        {"line, optional pause (enabled)", {Line(1, kX), optionalPause}, {1, 2}, {0.0}, 0},
        {"output, spindle, then a line", {Of(MotionCmd::Output, 1), Of(MotionCmd::Spindle, 2), Line(3, kY)},
         {1, 2}, {}, 1},
        {"line, delay, line", {Line(1, kX), Of(MotionCmd::Delay, 2), Line(3, kY)}, {1, 2}, {0.0}, 1},
        {"stop-point move", {Move(1, kX, kY, true)}, {1}, {kPi / 2}, 0},
        {"straight on", {Line(1, kX), Line(2, kX), Line(3, kX)}, {1, 2}, {0.0}, 1},
        {"reversal", {Line(1, kX), Line(2, {-1, 0, 0})}, {1}, {kPi}, 1},
    };
    // Decides whether an optional pause counts as a stop point. It is set here because the
    // settings are global and the next test switches it off.
    theSettings.pauseOptionalEnabled = 1;
    for (const Case& c : cases) {
        MotionEngineBuffer ring(32);
        for (const MotionCmd::Data& d : c.written)
            ASSERT_TRUE(ring.Write(d)) << c.name;
        const auto committed = Committed(ring);
        std::vector<int> lines;
        for (const MotionCmd::Data* d : committed)
            lines.push_back(d->line);
        EXPECT_EQ(lines, c.committedLines) << c.name;
        for (size_t i = 0; i < committed.size(); ++i)
            EXPECT_EQ(committed[i]->ringIndex, static_cast<int>(i)) << c.name;
        if (!c.firstAngle.empty() && !committed.empty()) {
            EXPECT_NEAR(committed[0]->move.angleToNext[0], c.firstAngle[0], 1e-12) << c.name;
        }
        EXPECT_EQ(ring.GetPendingCount(), c.pending) << c.name;
    }
}

TEST(RingPending, OptionalPauseWhileOptionalStopsAreOffDoesNotStopThePath)
{
    theSettings.pauseOptionalEnabled = 0;
    MotionEngineBuffer ring(32);
    MotionCmd::Data optionalPause = Of(MotionCmd::Pause, 2);
    optionalPause.pause.optional = 1;
    ASSERT_TRUE(ring.Write(Line(1, kX)));
    ASSERT_TRUE(ring.Write(optionalPause));
    EXPECT_EQ(ring.GetUsed(), 0);
    EXPECT_EQ(ring.GetPendingCount(), 2);
    theSettings.pauseOptionalEnabled = 1;
}

TEST(RingPending, CornerAnglesNeverBecomeNaN)
{
    // Unit vectors whose cosine with themselves rounds to just above 1 (and
    // with their reverse to just below -1).
    const double v[3] = {0.2910454843926746, 0.5543240301804152, -0.7797547021847162};
    const double reversed[3] = {-v[0], -v[1], -v[2]};
    const double zero[3] = {0, 0, 0};
    struct Case {
        const double* end;
        const double* next;
        double angle;
    };
    const Case cases[] = {{v, v, 0.0}, {v, reversed, kPi}, {zero, v, 0.0}, {v, zero, 0.0}};
    for (const Case& c : cases) {
        MotionEngineBuffer ring(32);
        // The table holds pointers, while Move takes references to arrays of three. The cast works
        // because each pointer comes from the start of such an array.
        const double (&end)[3] = *reinterpret_cast<const double(*)[3]>(c.end);
        const double (&next)[3] = *reinterpret_cast<const double(*)[3]>(c.next);
        ASSERT_TRUE(ring.Write(Move(1, end, end)));
        ASSERT_TRUE(ring.Write(Move(2, next, next)));
        const MotionCmd::Data* first = ring.Peek(0);
        ASSERT_NE(first, nullptr);
        EXPECT_FALSE(std::isnan(first->move.angleToNext[0]));
        // The arc cosine is steep near 1 and -1: a rounding error of 1e-16 in the cosine moves the
        // angle by about 1.4e-8, hence a wider tolerance than the 1e-12 used for right angles.
        EXPECT_NEAR(first->move.angleToNext[0], c.angle, 1e-7);
    }
}

TEST(RingWrite, FullRingWithoutARoomWaitDropsTheRecordAndLeavesTheRingUnchanged)
{
    LogCapture log;
    MotionEngineBuffer ring(32);
    WriteStops(ring, 31);
    EXPECT_EQ(ring.GetFree(), 0);
    const MotionCmd::Data* firstRecord = ring.Peek(0);

    // No room wait is set on this ring, so the write fails at once and logs one line.
    EXPECT_FALSE(ring.Write(Of(MotionCmd::Delay, 99)));
    EXPECT_EQ(ring.GetWriteIdx(), 31);
    EXPECT_EQ(ring.GetUsed(), 31);
    EXPECT_EQ(ring.Peek(0), firstRecord); // nothing overwritten
    EXPECT_EQ(ring.Peek(31), nullptr);    // the one slot that stays empty
    EXPECT_EQ(log.Collected(), std::vector<juce::String>({kFailure}));
    EXPECT_FALSE(ring.HasRoomFor(1));
}

namespace {
// Takes the place of a reading thread: the ring calls back from inside Write, so reading and
// freeing happen on the writer's own thread. The count in waits includes a call that gives up.
struct Consumer {
    MotionEngineBuffer* ring = nullptr;
    int waits = 0;
    int giveUpAfter = 1000;
};
// Reads and frees one record each time the writer waits for room.
bool ReadAndFreeOne(void* user)
{
    Consumer& c = *static_cast<Consumer*>(user);
    if (++c.waits > c.giveUpAfter)
        return false;
    // The free target is exclusive, so it has to be the slot after the record just read for that
    // record's own slot to become free.
    if (MotionCmd::Data* d = c.ring->Read())
        c.ring->Free((d->ringIndex + 1) % c.ring->GetSize());
    return true;
}
} // namespace

TEST(RingWrite, FullRingWaitsForRoomInsteadOfLosingTheCommand)
{
    LogCapture log;
    MotionEngineBuffer ring(32);
    Consumer consumer;
    consumer.ring = &ring;
    ring.SetRoomWait(&ReadAndFreeOne, &consumer);
    // A pending move with more queued behind it than the ring can hold at once.
    ASSERT_TRUE(ring.Write(Line(0, kX)));
    for (int i = 1; i <= 40; ++i)
        ASSERT_TRUE(ring.Write(Of(MotionCmd::Output, i)));
    // The End commits the whole queue: 42 records against 31 usable slots, so at least 11 must be
    // read and freed during this one call. The earlier writes returned true while their records
    // were still only queued.
    ASSERT_TRUE(ring.Write(Of(MotionCmd::End, 41)));

    std::vector<int> lines;
    for (int i = 0; i < consumer.waits; ++i)
        lines.push_back(i); // consumed in order by the wait, lines 0 .. waits - 1
    while (const MotionCmd::Data* d = ring.Read())
        lines.push_back(d->line);
    std::vector<int> expected;
    for (int i = 0; i <= 41; ++i)
        expected.push_back(i);
    EXPECT_EQ(lines, expected);
    EXPECT_GT(consumer.waits, 0);
    EXPECT_TRUE(log.Collected().empty());
}

TEST(RingWrite, RoomWaitThatGivesUpDropsWhatWasNotCommittedWithALogLine)
{
    LogCapture log;
    MotionEngineBuffer ring(32);
    Consumer consumer;
    consumer.ring = &ring;
    consumer.giveUpAfter = 0; // a stop was requested
    ring.SetRoomWait(&ReadAndFreeOne, &consumer);
    WriteStops(ring, 30);
    ASSERT_TRUE(ring.Write(Line(30, kX)));
    ASSERT_TRUE(ring.Write(Of(MotionCmd::Output, 31)));
    EXPECT_FALSE(ring.Write(Of(MotionCmd::End, 32))); // the line commits, the output finds no room
    EXPECT_EQ(ring.GetUsed(), 31);
    EXPECT_EQ(ring.Peek(30)->line, 30);
    // The output is dropped, not kept for a later write, and the End is lost with it; the two lost
    // records give one log line.
    EXPECT_EQ(ring.GetPendingCount(), 0);
    EXPECT_EQ(log.Collected(), std::vector<juce::String>({kFailure}));
}

TEST(RingRead, ReadsInOrderAcrossTheWrapAndRefusesAReadIndexOutsideTheRecords)
{
    MotionEngineBuffer ring(32);
    int expected = 0;
    // Five rounds of 20 put 100 records through 32 slots, so the indices wrap three times; record
    // 40, for example, lands in slot 8. Freeing up to the read index empties the ring after each
    // round.
    for (int round = 0; round < 5; ++round) {
        WriteStops(ring, 20, round * 20);
        while (MotionCmd::Data* d = ring.Read()) {
            EXPECT_EQ(d->line, expected);
            EXPECT_EQ(d->ringIndex, expected % 32);
            ++expected;
        }
        ring.Free(ring.GetReadIdx());
        EXPECT_EQ(ring.GetUsed(), 0);
    }
    EXPECT_EQ(expected, 100);

    WriteStops(ring, 3, 500);
    const int read = ring.GetReadIdx();
    ring.SetReadIdx(32);
    ring.SetReadIdx(-1);
    EXPECT_EQ(ring.GetReadIdx(), read);
    // The three records sit in slots 4 to 6 with the write index on 7, so this asks for slot 12.
    // Read must answer null there and not hand out a record from an earlier round.
    ring.SetReadIdx((ring.GetWriteIdx() + 5) % 32); // outside the records held
    EXPECT_EQ(ring.Read(), nullptr);
    EXPECT_EQ(ring.Peek(-1), nullptr);
    EXPECT_EQ(ring.Peek(32), nullptr);
}

TEST(RingFree, GetLineAtIndexFreesWhatTheControllerPassedAndCachesItsAnswer)
{
    MotionEngineBuffer ring(32);
    WriteStops(ring, 8, 100);
    ReadCount(ring, 3);
    // Slot 5 alone would allow freeing up to slot 4, but only three records have been read, so the
    // free index stops at 3.
    EXPECT_EQ(ring.GetLineAtIndex(5), 105);
    EXPECT_EQ(ring.GetFreeIdx(), 3); // freeing never passes the read index

    ReadCount(ring, 5);
    EXPECT_EQ(ring.GetLineAtIndex(5), 105); // from the cache, without freeing
    EXPECT_EQ(ring.GetFreeIdx(), 3);
    // Slot 6 is not the cached one, so this call frees again: slots 3 and 4 go, and slot 5, the
    // predecessor of the slot asked for, stays.
    EXPECT_EQ(ring.GetLineAtIndex(6), 106);
    EXPECT_EQ(ring.GetFreeIdx(), 5);
    EXPECT_EQ(ring.GetLineAtIndex(5), 105); // slot 5 is still held
    EXPECT_EQ(ring.GetFreeIdx(), 5);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_EQ(ring.Peek(slot), nullptr) << slot;
    EXPECT_NE(ring.Peek(5), nullptr);

    EXPECT_EQ(ring.GetLineAtIndex(20), 105); // an empty slot answers the line cached before
    EXPECT_EQ(ring.GetLineAtIndex(-1), -1);
    EXPECT_EQ(ring.GetLineAtIndex(32), -1);
    EXPECT_EQ(ring.GetLineAtIndex(6), 106); // asked anew after an index outside the ring
}

TEST(RingFree, GetLineAtIndexOfSlotFiveFreesUpToSlotThree)
{
    MotionEngineBuffer ring(32);
    WriteStops(ring, 8, 100);
    ReadCount(ring, 8);
    EXPECT_EQ(ring.GetLineAtIndex(5), 105);
    EXPECT_EQ(ring.GetFreeIdx(), 4);
    EXPECT_EQ(ring.Peek(3), nullptr);
    EXPECT_NE(ring.Peek(4), nullptr);
}

TEST(RingFree, FreeStopsAtTheReadIndexTheTargetAndTheEnginesRecords)
{
    // The target itself is not freed: a target of 2 releases slots 0 and 1. A target outside the
    // held records frees nothing, but the write index is accepted and releases everything read.
    // Freeing also stops one slot before lastSent, so 6 leaves the free index at 5. That limit
    // falls away when lastSent is -1 or outside the records, and for 0, whose predecessor, slot
    // 31, holds no record here.
    struct Case {
        const char* name;
        int read;
        int target;
        int lastSent;
        int freeIdx;
    };
    const Case cases[] = {
        {"target beyond the read index", 4, 8, -1, 4},
        {"target before the read index", 8, 2, -1, 2},
        {"target at the write index", 10, 10, -1, 10},
        {"target outside the records", 10, 20, -1, 0},
        {"target outside the ring", 10, 40, -1, 0},
        {"the slot before the last sent one is kept", 10, 10, 6, 5},
        {"last sent slot outside the records", 10, 10, 25, 10},
        {"last sent slot 0 keeps nothing back", 10, 10, 0, 10},
    };
    for (const Case& c : cases) {
        MotionEngineBuffer ring(32);
        WriteStops(ring, 10);
        ReadCount(ring, c.read);
        ring.lastSentIdx = c.lastSent;
        ring.Free(c.target);
        EXPECT_EQ(ring.GetFreeIdx(), c.freeIdx) << c.name;
        EXPECT_EQ(ring.GetUsed(), 10 - c.freeIdx) << c.name;
    }
}

TEST(RingFree, FreeUnreadDropsTheUnreadAndPendingRecords)
{
    MotionEngineBuffer ring(32);
    WriteStops(ring, 15);
    ReadCount(ring, 10);
    ring.Free(2);
    ASSERT_TRUE(ring.Write(Line(15, kX))); // pending
    ring.FreeUnread();
    EXPECT_EQ(ring.GetWriteIdx(), 10);
    EXPECT_EQ(ring.GetReadIdx(), 10);
    EXPECT_EQ(ring.GetFreeIdx(), 2);
    EXPECT_EQ(ring.GetPendingCount(), 0);
    for (int slot = 10; slot < 15; ++slot)
        EXPECT_EQ(ring.Peek(slot), nullptr) << slot;
    EXPECT_NE(ring.Peek(9), nullptr);

    // With nothing read left to free, the unread records go as well.
    ring.Free(10);
    WriteStops(ring, 4, 50);
    ring.FreeUnread();
    EXPECT_EQ(ring.GetUsed(), 0);
    EXPECT_EQ(ring.GetWriteIdx(), 10);
    EXPECT_EQ(ring.Read(), nullptr);
}

TEST(RingFree, FreeExecutedFreesBeforeThePredecessorOfTheExecutingSlot)
{
    MotionEngineBuffer ring(32);
    WriteStops(ring, 31);
    ReadCount(ring, 31);
    ring.FreeExecuted(-1); // no command executing
    EXPECT_EQ(ring.GetFreeIdx(), 0);
    ring.FreeExecuted(12);
    EXPECT_EQ(ring.GetFreeIdx(), 11);
    // Everything has been read and 31 is the write index, so this empties the ring and the next
    // record goes into slot 31.
    ring.Free(31);
    WriteStops(ring, 2, 200); // slots 31 and 0
    ReadCount(ring, 2);
    ring.FreeExecuted(0); // predecessor of slot 0 is slot 31
    EXPECT_EQ(ring.GetFreeIdx(), 31);
}

TEST(RingFree, FreeExecutedOfTheOldestRecordFreesNothingInAFullRing)
{
    // freeIdx 11 and a full ring: slot 10 (the write slot) is the predecessor
    // of the oldest record, which must not read as "everything before it".
    MotionEngineBuffer ring(32);
    WriteStops(ring, 31);
    ReadCount(ring, 31);
    ring.FreeExecuted(12);
    ASSERT_EQ(ring.GetFreeIdx(), 11);
    // These records take slot 31 and slots 0 to 9, which puts the write index on 10, directly
    // before the oldest record in slot 11.
    WriteStops(ring, 11, 100);
    ASSERT_EQ(ring.GetFree(), 0);
    ReadCount(ring, 5);
    // The predecessor is slot 10, the write index. As a plain target for Free it would release
    // everything read, including slot 11, which is the one executing.
    ring.FreeExecuted(11);
    EXPECT_EQ(ring.GetFreeIdx(), 11);
    ring.FreeExecuted(12);
    EXPECT_EQ(ring.GetFreeIdx(), 11);
    ring.FreeExecuted(13);
    EXPECT_EQ(ring.GetFreeIdx(), 12);
    ring.FreeExecuted(10); // the write slot holds no record: nothing
    EXPECT_EQ(ring.GetFreeIdx(), 12);
}

TEST(RingCallback, InterpreterOutputWritesIntoTheRingGivenAsUser)
{
    MotionEngineBuffer ring(32);
    const MotionCmd::Data record = Of(MotionCmd::End, 7);
    EXPECT_FALSE(InterpreterOutputCB(nullptr, &record));
    EXPECT_FALSE(InterpreterOutputCB(&ring, nullptr));
    // End is a stop point, so the copy reaches slot 0 at once and can be looked up there.
    EXPECT_TRUE(InterpreterOutputCB(&ring, &record));
    ASSERT_NE(ring.Peek(0), nullptr);
    EXPECT_EQ(ring.Peek(0)->line, 7);
    EXPECT_NE(ring.Peek(0), &record); // a copy
}

TEST(RingCallback, RoomForALineCountsThePendingRecords)
{
    MotionEngineBuffer ring(32);
    WriteStops(ring, 28);
    EXPECT_TRUE(ring.HasRoomFor(3));
    // Three slots are still free, but the pending line will take one when it is committed, so
    // there is room for only two more.
    ASSERT_TRUE(ring.Write(Line(28, kX)));
    EXPECT_FALSE(ring.HasRoomFor(3));
    EXPECT_TRUE(ring.HasRoomFor(2));
}
