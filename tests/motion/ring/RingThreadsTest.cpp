// A generated program streamed through a small ring while another thread
// reads and frees: every record arrives once, complete and in order.
#include "motion/ring/MotionEngineBuffer.h"

#include "motion/ring/RingTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>

using namespace ringtest;

namespace {

constexpr int kMoves = 1000000;
constexpr int kRingSize = 64;

struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<int> waits{0};
};

bool YieldUntilStopped(void* user)
{
    Shared& shared = *static_cast<Shared*>(user);
    shared.waits.fetch_add(1, std::memory_order_relaxed);
    std::this_thread::yield();
    return !shared.stop.load();
}

// Move i: a unit step that turns by a quarter every fourth move, so that
// corner angles of 0 and pi/2 alternate; the line number carries i.
MotionCmd::Data GeneratedMove(int i)
{
    static const double dirs[4][3] = {{1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}};
    const double (&dir)[3] = dirs[(i / 4) % 4];
    MotionCmd::Data d = Line(i, dir);
    d.move.speed = i; // a payload field checked on arrival
    return d;
}

} // namespace

TEST(RingThreads, MillionMovesThroughSixtyFourSlotsArriveCompleteAndInOrder)
{
    LogCapture log;
    MotionEngineBuffer ring(kRingSize);
    Shared shared;
    ring.SetRoomWait(&YieldUntilStopped, &shared);

    std::atomic<int> received{0};
    std::atomic<int> faults{0};
    std::thread consumer([&] {
        int expected = 0;
        int idle = 0;
        while (expected <= kMoves && idle < 50000000) {
            MotionCmd::Data* d = ring.Read();
            if (d == nullptr) {
                ++idle;
                std::this_thread::yield();
                continue;
            }
            idle = 0;
            bool ok = d->line == expected && d->ringIndex == expected % kRingSize;
            if (expected < kMoves) {
                // The last move is committed by the End, a stop point: no corner.
                const bool turnsNext = (expected + 1) % 4 == 0 && expected + 1 < kMoves;
                const double angle = turnsNext ? M_PI / 2 : 0.0;
                ok = ok && d->type == MotionCmd::MoveLine && d->move.speed == expected &&
                     std::fabs(d->move.angleToNext[0] - angle) < 1e-12;
            } else {
                ok = ok && d->type == MotionCmd::End;
            }
            if (!ok)
                faults.fetch_add(1);
            ++expected;
            received.store(expected);
            // The controller has passed everything before this record.
            ring.FreeExecuted(d->ringIndex);
        }
        shared.stop = true;
    });

    int written = 0;
    for (int i = 0; i < kMoves; ++i) {
        const MotionCmd::Data d = GeneratedMove(i);
        if (!InterpreterOutputCB(&ring, &d))
            break;
        ++written;
    }
    const MotionCmd::Data end = Of(MotionCmd::End, kMoves);
    const bool endWritten = InterpreterOutputCB(&ring, &end);
    consumer.join();

    EXPECT_EQ(written, kMoves);
    EXPECT_TRUE(endWritten);
    EXPECT_EQ(received.load(), kMoves + 1);
    EXPECT_EQ(faults.load(), 0);
    EXPECT_GT(shared.waits.load(), 0); // the ring was full at times
    EXPECT_TRUE(log.Collected().empty());
    // What is left is the last record and the one before it.
    EXPECT_LE(ring.GetUsed(), 2);
}
