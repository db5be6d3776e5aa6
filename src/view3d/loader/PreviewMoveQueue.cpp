/*
 * Passes blocks round a ring: the producer fills block writeBlock, HandOver publishes it by
 * raising handedOver, and NextBlock lends the consumer block givenBack. Both counts only grow, and
 * a block's place is its number modulo kBlocks. Finish belongs after the last push, because it
 * publishes the partly filled block.
 */
#include "view3d/loader/PreviewMoveQueue.h"

#include <chrono>

namespace {

// The longest a side waits before it looks at the stop flag again.
constexpr std::chrono::milliseconds kWaitSlice{20};

} // namespace

PreviewMoveQueue::PreviewMoveQueue(const std::atomic<int>* stopFlag)
    : stop(stopFlag), blocks(new Block[kBlocks])
{
    StartBlock(0);
}

void PreviewMoveQueue::StartBlock(int64_t block)
{
    writeBlock = block;
    Block& b = BlockAt(block);
    cursor = b.moves;
    movesEnd = b.moves + kBlockMoves;
    arcCursor = b.arcs;
    arcsEnd = b.arcs + kBlockArcs;
}

bool PreviewMoveQueue::HandOver()
{
    BlockAt(writeBlock).moveCount = static_cast<int>(cursor - BlockAt(writeBlock).moves);
    std::unique_lock<std::mutex> guard(lock);
    // With writeBlock 7 and givenBack 0 the loop below waits, since block 8 would use the place of
    // block 0.
    handedOver = writeBlock + 1;
    changed.notify_all();
    // The next block is free once the consumer has given back the one that
    // used its place before.
    while (writeBlock + 1 - givenBack >= kBlocks) {
        if (stopped() || ConsumerStopped())
            return false;
        changed.wait_for(guard, kWaitSlice);
    }
    StartBlock(writeBlock + 1);
    return true;
}

void PreviewMoveQueue::Finish()
{
    Block& last = BlockAt(writeBlock);
    const int count = static_cast<int>(cursor - last.moves);
    const std::lock_guard<std::mutex> guard(lock);
    // After a HandOver that ended on a stop this block is already counted in handedOver and must
    // not be handed over twice.
    if (count > 0 && handedOver == writeBlock) {
        last.moveCount = count;
        handedOver = writeBlock + 1;
    }
    finished = true;
    changed.notify_all();
}

const PreviewMoveQueue::Block* PreviewMoveQueue::NextBlock()
{
    std::unique_lock<std::mutex> guard(lock);
    // The block lent by the previous call is given back only now, so its moves stay untouched
    // while TakeBlock reads them.
    if (holding) {
        holding = false;
        ++givenBack;
        changed.notify_all();
    }
    while (givenBack == handedOver && !finished) {
        if (stopped())
            return nullptr;
        changed.wait_for(guard, kWaitSlice);
    }
    if (stopped() || givenBack == handedOver)
        return nullptr;
    holding = true;
    return &BlockAt(givenBack);
}

void PreviewMoveQueue::StopConsuming()
{
    const std::lock_guard<std::mutex> guard(lock);
    consumerStopped.store(true, std::memory_order_release);
    changed.notify_all();
}
