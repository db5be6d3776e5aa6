// The queue between the preview's interpreter and its builder: every move
// arrives once and in order across blocks, an arc as its chords in its
// place, a builder that stops refuses later moves, and the stop flag ends a
// side that waits on the other.
#include "view3d/loader/PreviewMoveQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = PreviewMoveQueue::kBlockMoves;
constexpr int kCapacity = PreviewMoveQueue::kBlocks * kBlock;

struct Taken {
    int line;
    double position[kAxisCount];
    int type;
    double feed;
};

// Move i: line i, type 2 + i % 5, axis a at i * 10 + a, feed i / 2.
bool PushMove(PreviewMoveQueue& queue, int i)
{
    double position[kAxisCount];
    for (int a = 0; a < kAxisCount; ++a)
        position[a] = i * 10.0 + a;
    return queue.Push(i, position, 2 + i % 5, i / 2.0);
}

// Everything the consumer's side is given, in order.
std::vector<Taken> TakeAll(PreviewMoveQueue& queue)
{
    std::vector<Taken> taken;
    const auto take = [&](int line, const double* position, int type, double feed) {
        Taken t{line, {}, type, feed};
        std::copy(position, position + kAxisCount, t.position);
        taken.push_back(t);
        return true;
    };
    while (queue.TakeBlock(take)) {
    }
    return taken;
}

// A quarter circle of radius 10 about the origin in XY, from (10, 0), with
// a chord tolerance that gives it several chords.
Interpreter::ArcSegmenter QuarterCircle()
{
    AxisVector start;
    start.Zero();
    start.X = 10.0;
    AxisVector end;
    end.Zero();
    end.Y = 10.0;
    Interpreter::ArcSegmenter arc{};
    EXPECT_GT(arc.InitArc(start, end, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}, 3.14159265358979323846 / 2, 10.0, 0.01), 1);
    return arc;
}

} // namespace

TEST(PreviewMoveQueue, EveryMoveArrivesOnceInOrderWhateverTheBlocks)
{
    // Empty, part of a block, a block exactly and one more, and many times
    // as many as the queue holds, so that the producer waits for room.
    for (const int n : {0, 1, kBlock - 1, kBlock, kBlock + 1, 3 * kCapacity + 5}) {
        PreviewMoveQueue queue(nullptr);
        std::vector<Taken> taken;
        std::thread consumer([&] { taken = TakeAll(queue); });
        bool pushed = true;
        for (int i = 0; i < n; ++i)
            pushed = PushMove(queue, i) && pushed;
        queue.Finish();
        consumer.join();
        EXPECT_TRUE(pushed) << n;
        ASSERT_EQ(static_cast<int>(taken.size()), n);
        for (int i = 0; i < n; ++i) {
            const Taken& t = taken[i];
            ASSERT_EQ(t.line, i) << n;
            ASSERT_EQ(t.type, 2 + i % 5) << i;
            ASSERT_EQ(t.feed, i / 2.0) << i;
            for (int a = 0; a < kAxisCount; ++a)
                ASSERT_EQ(t.position[a], i * 10.0 + a) << i;
        }
    }
}

TEST(PreviewMoveQueue, AnArcArrivesAsItsChordsInItsPlace)
{
    // More arcs than a block has room for, each between two moves.
    const Interpreter::ArcSegmenter arc = QuarterCircle();
    std::vector<AxisVector> chords;
    Interpreter::ArcSegmenter walk = arc;
    for (bool last = false; !last;) {
        AxisVector point;
        last = walk.Next(point);
        chords.push_back(point);
    }
    const int arcs = PreviewMoveQueue::kBlockArcs * 2 + 3;
    PreviewMoveQueue queue(nullptr);
    std::vector<Taken> taken;
    std::thread consumer([&] { taken = TakeAll(queue); });
    for (int i = 0; i < arcs; ++i) {
        ASSERT_TRUE(PushMove(queue, i));
        ASSERT_TRUE(queue.PushArc(i, arc, 600.0 + i));
    }
    ASSERT_TRUE(PushMove(queue, arcs));
    queue.Finish();
    consumer.join();
    const std::size_t perArc = 1 + chords.size();
    ASSERT_EQ(taken.size(), arcs * perArc + 1);
    for (int i = 0; i < arcs; ++i) {
        ASSERT_EQ(taken[i * perArc].line, i);
        ASSERT_EQ(taken[i * perArc].type, 2 + i % 5);
        for (std::size_t c = 0; c < chords.size(); ++c) {
            const Taken& t = taken[i * perArc + 1 + c];
            ASSERT_EQ(t.line, i);
            ASSERT_EQ(t.type, kMoveArcChord);
            ASSERT_EQ(t.feed, 600.0 + i);
            for (int a = 0; a < kAxisCount; ++a)
                ASSERT_EQ(t.position[a], chords[c].GetAxis(a)) << c;
        }
    }
    EXPECT_EQ(taken.back().line, arcs);
}

TEST(PreviewMoveQueue, AConsumerThatStopsMakesLaterPushesFail)
{
    PreviewMoveQueue queue(nullptr);
    std::atomic<int> firstLine{-1};
    std::thread consumer([&] {
        queue.TakeBlock([&](int line, const double*, int, double) {
            firstLine = line;
            return false;
        });
        queue.StopConsuming();
    });
    // However far the producer gets before it learns of the stop, it ends
    // with a refused move, even when it waits for room in a full queue.
    int pushed = 0;
    while (PushMove(queue, pushed))
        ++pushed;
    consumer.join();
    EXPECT_TRUE(queue.ConsumerStopped());
    EXPECT_EQ(firstLine.load(), 0);
    EXPECT_GE(pushed, kBlock);
    EXPECT_FALSE(PushMove(queue, pushed));
    EXPECT_FALSE(queue.PushArc(pushed, QuarterCircle(), 600.0));
    queue.Finish();
}

TEST(PreviewMoveQueue, TheStopFlagEndsAConsumerWaitingForMovesAndAProducerWaitingForRoom)
{
    std::atomic<int> stop{0};
    {
        PreviewMoveQueue queue(&stop);
        std::atomic<bool> ended{false};
        std::thread consumer([&] {
            TakeAll(queue);
            ended = true;
        });
        stop = 1;
        consumer.join();
        EXPECT_TRUE(ended.load()) << "no moves came, nor the end";
    }
    stop = 0;
    {
        PreviewMoveQueue queue(&stop);
        // Nobody reads: the producer fills the queue and then waits for
        // room until the stop comes.
        std::thread producer([&] {
            int i = 0;
            while (PushMove(queue, i))
                ++i;
        });
        stop = 1;
        producer.join();
        EXPECT_FALSE(PushMove(queue, 0));
        EXPECT_TRUE(TakeAll(queue).empty());
    }
}
