#pragma once
// The moves of one preview on their way from its interpreter (the producer,
// on the preview thread) to its toolpath builder (the consumer, on a thread
// of its own), so that storing the points, the runs and the extents, and
// walking the chords of the arcs, runs beside the interpretation instead of
// after every move.
//
// The moves travel in blocks of at most kBlockMoves moves and kBlockArcs
// arcs: the producer fills a block without a lock and hands it over whole,
// the consumer takes whole blocks; the lock guards only the counts of blocks
// handed over and given back, so every move is written before its block is
// handed over and read before it is given back. At most kBlocks blocks are
// on their way; a producer that gets that far ahead waits for the consumer.
//
// Either side may stop: the stop flag (the preview's stop request) ends both
// at once, Finish() ends the moves after the last block, and
// StopConsuming() (the builder refused a move) makes every later push answer
// false. Every wait is a bounded one that looks at the stop flag again.
#include "core/AxisVector.h"
#include "interpreter/exec/ArcSegments.h"
#include "view3d/loader/ToolpathPoint.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

class PreviewMoveQueue {
public:
    static constexpr int kBlockMoves = 1024;
    static constexpr int kBlockArcs = 256;
    static constexpr int kBlocks = 8;

    // stop (may be null) ends both sides when it is set (not 0). Allocates
    // the blocks (throws std::bad_alloc without the memory).
    explicit PreviewMoveQueue(const std::atomic<int>* stop);
    PreviewMoveQueue(const PreviewMoveQueue&) = delete;
    PreviewMoveQueue& operator=(const PreviewMoveQueue&) = delete;

    // ---- Producer.
    // Queues one move (a kind of ToolpathMoveType); false when the stop flag
    // is set or the consumer has stopped (the move is then dropped).
    bool Push(int line, const double* position, int type, double feed)
    {
        Move* const move = NextMove(false);
        if (move == nullptr)
            return false;
        move->line = line;
        move->type = type;
        std::memcpy(move->position, position, sizeof move->position);
        move->feed = feed;
        return true;
    }
    // Queues the chords of an arc still to be walked, which the consumer
    // takes as moves of kind kMoveArcChord; false as for Push.
    bool PushArc(int line, const Interpreter::ArcSegmenter& chords, double feed)
    {
        Move* const move = NextMove(true);
        if (move == nullptr)
            return false;
        move->line = line;
        move->type = kArcEntry;
        move->feed = feed;
        *arcCursor++ = chords;
        return true;
    }
    // Hands over the last block, however full, and ends the moves.
    void Finish();

    // ---- Consumer.
    // Calls take(line, position, type, feed) for each move of the next block
    // in order, for an arc once for each chord, until take answers false.
    // False at the end of the moves, on a stop, or when take answered false.
    template <typename Take>
    bool TakeBlock(Take&& take);
    // The consumer takes no more moves: later pushes answer false.
    void StopConsuming();
    bool ConsumerStopped() const { return consumerStopped.load(std::memory_order_acquire); }

private:
    static constexpr int32_t kArcEntry = -1; // the move stands for the next arc of its block

    struct Move {
        int32_t line;
        int32_t type;
        double position[kAxisCount];
        double feed;
    };
    struct Block {
        Move moves[kBlockMoves];
        Interpreter::ArcSegmenter arcs[kBlockArcs];
        int moveCount; // written before the block is handed over
    };

    bool stopped() const { return stop != nullptr && stop->load(std::memory_order_relaxed) != 0; }
    // The slot of the next move (with room for an arc too); null when the
    // stop flag is set, the consumer has stopped, or a wait for room ended
    // on either.
    Move* NextMove(bool withArc)
    {
        if (stopped() || ConsumerStopped())
            return nullptr;
        if ((cursor == movesEnd || (withArc && arcCursor == arcsEnd)) && !HandOver())
            return nullptr;
        return cursor++;
    }
    // Hands over the block being filled and waits for room for the next one;
    // false when the wait ended on a stop.
    bool HandOver();
    void StartBlock(int64_t block);
    Block& BlockAt(int64_t block) const { return blocks[static_cast<std::size_t>(block % kBlocks)]; }
    // The next block to read, or null at the end of the moves or on a stop.
    const Block* NextBlock();

    const std::atomic<int>* stop;
    std::unique_ptr<Block[]> blocks;
    std::atomic<bool> consumerStopped{false};

    // The producer's alone: the block being filled and where its next move
    // and arc go.
    int64_t writeBlock = 0;
    Move* cursor = nullptr;
    Move* movesEnd = nullptr;
    Interpreter::ArcSegmenter* arcCursor = nullptr;
    Interpreter::ArcSegmenter* arcsEnd = nullptr;

    // The consumer's alone: it is reading block givenBack.
    bool holding = false;

    // Guarded by lock.
    std::mutex lock;
    std::condition_variable changed;
    int64_t handedOver = 0; // blocks handed over
    int64_t givenBack = 0;  // blocks read whole
    bool finished = false;
};

template <typename Take>
bool PreviewMoveQueue::TakeBlock(Take&& take)
{
    const Block* const block = NextBlock();
    if (block == nullptr)
        return false;
    const Interpreter::ArcSegmenter* arc = block->arcs;
    for (int i = 0; i < block->moveCount; ++i) {
        const Move& move = block->moves[i];
        if (move.type != kArcEntry) {
            if (!take(move.line, move.position, move.type, move.feed))
                return false;
            continue;
        }
        Interpreter::ArcSegmenter chords = *arc++;
        for (bool last = false; !last;) {
            AxisVector point;
            last = chords.Next(point);
            double position[kAxisCount];
            for (int a = 0; a < kAxisCount; ++a)
                position[a] = point.GetAxis(a);
            if (!take(move.line, position, static_cast<int>(kMoveArcChord), move.feed))
                return false;
        }
    }
    return true;
}
