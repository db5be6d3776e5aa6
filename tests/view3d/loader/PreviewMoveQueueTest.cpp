// The queue between the preview's interpreter and its builder: every move
// arrives once and in order across blocks, a builder that stops refuses
// later moves, and the stop flag ends a side that waits on the other.
#include "view3d/loader/PreviewMoveQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

constexpr int kBlock = PreviewMoveQueue::kBlockMoves;
constexpr int kCapacity = PreviewMoveQueue::kBlocks * kBlock;

// Move i: line i, type i % 7, axis a at i * 10 + a, feed i / 2.
bool PushMove(PreviewMoveQueue& queue, int i)
{
    double position[kAxisCount];
    for (int a = 0; a < kAxisCount; ++a)
        position[a] = i * 10.0 + a;
    return queue.Push(i, position, i % 7, i / 2.0);
}

// The consumer's side: every move it is given, as the index it was pushed
// with; -1 for a move whose fields do not belong to one index.
std::vector<int> ReadAll(PreviewMoveQueue& queue)
{
    std::vector<int> seen;
    const PreviewMoveQueue::Move* moves = nullptr;
    int count = 0;
    while (queue.Next(moves, count)) {
        for (int m = 0; m < count; ++m) {
            const PreviewMoveQueue::Move& move = moves[m];
            bool whole = move.type == move.line % 7 && move.feed == move.line / 2.0;
            for (int a = 0; a < kAxisCount; ++a)
                whole = whole && move.position[a] == move.line * 10.0 + a;
            seen.push_back(whole ? move.line : -1);
        }
    }
    return seen;
}

} // namespace

TEST(PreviewMoveQueue, EveryMoveArrivesOnceInOrderWhateverTheBlocks)
{
    // Empty, part of a block, a block exactly and one more, and many times
    // as many as the queue holds, so that the producer waits for room.
    for (const int n : {0, 1, kBlock - 1, kBlock, kBlock + 1, 3 * kCapacity + 5}) {
        PreviewMoveQueue queue(nullptr);
        std::vector<int> seen;
        std::thread consumer([&] { seen = ReadAll(queue); });
        bool pushed = true;
        for (int i = 0; i < n; ++i)
            pushed = PushMove(queue, i) && pushed;
        queue.Finish();
        consumer.join();
        EXPECT_TRUE(pushed) << n;
        ASSERT_EQ(static_cast<int>(seen.size()), n);
        for (int i = 0; i < n; ++i)
            ASSERT_EQ(seen[i], i) << n;
    }
}

TEST(PreviewMoveQueue, AConsumerThatStopsMakesLaterPushesFail)
{
    PreviewMoveQueue queue(nullptr);
    std::atomic<int> firstLine{-1};
    std::thread consumer([&] {
        const PreviewMoveQueue::Move* moves = nullptr;
        int count = 0;
        if (queue.Next(moves, count))
            firstLine = moves[0].line;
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
    queue.Finish();
}

TEST(PreviewMoveQueue, TheStopFlagEndsAConsumerWaitingForMovesAndAProducerWaitingForRoom)
{
    std::atomic<int> stop{0};
    {
        PreviewMoveQueue queue(&stop);
        std::atomic<bool> ended{false};
        std::thread consumer([&] {
            const PreviewMoveQueue::Move* moves = nullptr;
            int count = 0;
            while (queue.Next(moves, count)) {
            }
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
        const PreviewMoveQueue::Move* moves = nullptr;
        int count = 0;
        EXPECT_FALSE(queue.Next(moves, count));
    }
}
