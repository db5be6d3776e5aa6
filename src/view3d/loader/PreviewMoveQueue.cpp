#include "view3d/loader/PreviewMoveQueue.h"

#include <chrono>

namespace {

// The longest a side waits before it looks at the stop flag again.
constexpr std::chrono::milliseconds kWaitSlice{20};

} // namespace

PreviewMoveQueue::PreviewMoveQueue(const std::atomic<int>* stopFlag)
    : stop(stopFlag), blocks(new Move[static_cast<std::size_t>(kBlocks) * kBlockMoves])
{
}

bool PreviewMoveQueue::HandOver()
{
    std::unique_lock<std::mutex> guard(lock);
    handedOver = writeBlock + 1;
    changed.notify_all();
    ++writeBlock;
    fill = 0;
    while (writeBlock - givenBack >= kBlocks) {
        if (stopped() || ConsumerStopped())
            return false;
        changed.wait_for(guard, kWaitSlice);
    }
    return true;
}

void PreviewMoveQueue::Finish()
{
    const std::lock_guard<std::mutex> guard(lock);
    if (fill > 0) {
        handedOver = writeBlock + 1;
        lastFill = fill;
    } else {
        lastFill = kBlockMoves;
    }
    finished = true;
    changed.notify_all();
}

bool PreviewMoveQueue::Next(const Move*& moves, int& count)
{
    std::unique_lock<std::mutex> guard(lock);
    if (holding) {
        holding = false;
        ++givenBack;
        changed.notify_all();
    }
    while (givenBack == handedOver && !finished) {
        if (stopped())
            return false;
        changed.wait_for(guard, kWaitSlice);
    }
    if (stopped() || givenBack == handedOver)
        return false;
    holding = true;
    moves = &blocks[static_cast<std::size_t>(givenBack % kBlocks) * kBlockMoves];
    count = finished && givenBack == handedOver - 1 ? lastFill : kBlockMoves;
    return true;
}

void PreviewMoveQueue::StopConsuming()
{
    const std::lock_guard<std::mutex> guard(lock);
    consumerStopped.store(true, std::memory_order_release);
    changed.notify_all();
}
