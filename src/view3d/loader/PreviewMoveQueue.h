#pragma once
// The moves of one preview on their way from its interpreter (the producer,
// on the preview thread) to its toolpath builder (the consumer, on a thread
// of its own), so that storing the points, the runs and the extents runs
// beside the interpretation instead of after every move.
//
// The moves travel in blocks of kBlockMoves: the producer fills a block
// without a lock and hands it over whole, the consumer takes whole blocks;
// the lock guards only the counts of blocks handed over and given back, so
// every move is written before its block is handed over and read before it
// is given back. At most kBlocks blocks are on their way; a producer that
// gets that far ahead waits for the consumer.
//
// Either side may stop: the stop flag (the preview's stop request) ends both
// at once, Finish() ends the moves after the last block, and
// StopConsuming() (the builder refused a move) makes every later Push answer
// false. Every wait is a bounded one that looks at the stop flag again.
#include "core/AxisVector.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>

class PreviewMoveQueue {
public:
    struct Move {
        int32_t line;
        int32_t type;
        double position[kAxisCount];
        double feed;
    };
    static constexpr int kBlockMoves = 1024;
    static constexpr int kBlocks = 16;

    // stop (may be null) ends both sides when it is set (not 0). Allocates
    // the blocks (throws std::bad_alloc without the memory).
    explicit PreviewMoveQueue(const std::atomic<int>* stop);
    PreviewMoveQueue(const PreviewMoveQueue&) = delete;
    PreviewMoveQueue& operator=(const PreviewMoveQueue&) = delete;

    // ---- Producer.
    // Queues one move; false when the stop flag is set or the consumer has
    // stopped (the move is then dropped).
    bool Push(int line, const double* position, int type, double feed)
    {
        if (stopped() || ConsumerStopped())
            return false;
        if (fill == kBlockMoves && !HandOver())
            return false;
        Move& move = blocks[static_cast<std::size_t>(writeBlock % kBlocks) * kBlockMoves + fill++];
        move.line = line;
        move.type = type;
        for (int a = 0; a < kAxisCount; ++a)
            move.position[a] = position[a];
        move.feed = feed;
        return true;
    }
    // Hands over the last block, however full, and ends the moves.
    void Finish();

    // ---- Consumer.
    // The moves of the next block (count > 0); false at the end of the moves
    // or when the stop flag is set. The block stays valid until the next
    // call.
    bool Next(const Move*& moves, int& count);
    // The consumer takes no more moves: later pushes answer false.
    void StopConsuming();
    bool ConsumerStopped() const { return consumerStopped.load(std::memory_order_acquire); }

private:
    bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed) != 0; }
    // Hands over the full block and waits for room for the next one; false
    // when the wait ended on a stop.
    bool HandOver();

    const std::atomic<int>* stop;
    std::unique_ptr<Move[]> blocks;
    std::atomic<bool> consumerStopped{false};

    // The producer's alone.
    int64_t writeBlock = 0; // the block being filled
    int fill = 0;           // moves in it

    // The consumer's alone: it is reading block givenBack.
    bool holding = false;

    // Guarded by lock.
    std::mutex lock;
    std::condition_variable changed;
    int64_t handedOver = 0; // blocks handed over
    int64_t givenBack = 0;  // blocks read whole
    int lastFill = 0;       // moves in the last block handed over, once finished
    bool finished = false;
};
