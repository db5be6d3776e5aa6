/*
 * Keeps the latest machine positions in a fixed ring and hands them out as flat strips of
 * coordinates. AddPosition writes at writeIndex and moves it on, and CopyStrip reads backwards
 * from there. Reset replaces the whole ring, so the slots, the count and the index change together
 * under the exclusive lock. The colour is a separate atomic and needs no lock.
 */
#include "view3d/scene/ToolpathHistory.h"

#include <mutex>
#include <new>

namespace Scene {

namespace {

std::unique_ptr<ToolpathHistory::Slot[]> AllocateSlots(int count)
{
    return std::unique_ptr<ToolpathHistory::Slot[]>(new (std::nothrow) ToolpathHistory::Slot[static_cast<std::size_t>(count)]);
}

} // namespace

ToolpathHistory::ToolpathHistory(SlotAllocator allocator) : allocate(std::move(allocator))
{
    if (!allocate)
        allocate = &AllocateSlots;
    Reset(kDefaultSlots);
    // Reset has just set the flag; a new, empty history starts with nothing to report.
    dirty = false;
}

void ToolpathHistory::Reset(int count)
{
    const std::unique_lock<std::shared_mutex> hold(lock);
    dirty = true;
    // The old ring is freed first, so its memory is available to the new one.
    slots.reset();
    slotCount = 0;
    writeIndex = 0;
    // A count of 10 tries 10, 5 and 2, then gives up; a count of 0 or less leaves no slots.
    for (int n = count; n > 0; n /= 2) {
        std::unique_ptr<Slot[]> made = allocate(n);
        if (made != nullptr) {
            slots = std::move(made);
            slotCount = n;
            return;
        }
        if (n < 4)
            return;
    }
}

void ToolpathHistory::AddPosition(const double (&position)[9], const double (&origin)[9])
{
    const std::unique_lock<std::shared_mutex> hold(lock);
    if (slots == nullptr || slotCount <= 0)
        return;
    // Set while the lock is held: a reader that clears the flag now still waits in CopyStrip until
    // the slot below is written.
    dirty = true;
    Slot& slot = slots[static_cast<std::size_t>(writeIndex)];
    for (int i = 0; i < 9; ++i)
        slot.position[i] = static_cast<float>(position[i] + origin[i]);
    slot.used = true;
    writeIndex = writeIndex + 1 >= slotCount ? 0 : writeIndex + 1;
}

int ToolpathHistory::SlotCount() const
{
    const std::shared_lock<std::shared_mutex> hold(lock);
    return slotCount;
}

int ToolpathHistory::Size() const
{
    const std::shared_lock<std::shared_mutex> hold(lock);
    int used = 0;
    for (int i = 0; i < slotCount; ++i)
        used += slots[static_cast<std::size_t>(i)].used ? 1 : 0;
    return used;
}

std::vector<float> ToolpathHistory::CopyStrip(int group) const
{
    std::vector<float> strip;
    if (group < 0 || group > 2)
        return strip;
    const std::shared_lock<std::shared_mutex> hold(lock);
    if (slots == nullptr)
        return strip;
    strip.reserve(static_cast<std::size_t>(slotCount) * 3);
    auto take = [&](int i) {
        const Slot& slot = slots[static_cast<std::size_t>(i)];
        if (!slot.used)
            return;
        strip.insert(strip.end(), slot.position + 3 * group, slot.position + 3 * group + 3);
    };
    // With 4 slots and five positions added, writeIndex is 1: this loop takes slot 0, the newest,
    // and the next takes 3, 2, 1. Until the ring has wrapped, the second loop meets only unused
    // slots.
    for (int i = writeIndex - 1; i >= 0; --i)
        take(i);
    for (int i = slotCount - 1; i >= writeIndex; --i)
        take(i);
    return strip;
}

void ToolpathHistory::SetColour(uint32_t argb)
{
    colour = argb;
}

void ToolpathHistory::GetColour(float (&rgba)[4]) const
{
    // Read once, so the four channels come from the same colour even if SetColour runs meanwhile.
    const uint32_t c = colour;
    rgba[0] = static_cast<float>((c >> 16) & 0xff) / 255.0f;
    rgba[1] = static_cast<float>((c >> 8) & 0xff) / 255.0f;
    rgba[2] = static_cast<float>(c & 0xff) / 255.0f;
    rgba[3] = static_cast<float>((c >> 24) & 0xff) / 255.0f;
}

} // namespace Scene
