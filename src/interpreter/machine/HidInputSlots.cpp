/*
 * Publishes slots to readers without a lock through the count: its release store in AddSlot pairs
 * with the acquire load in GetCount, so whoever sees a new index also sees its zeroed value.
 */
#include "interpreter/machine/HidInputSlots.h"

HidInputSlots theHidInputSlots;

int HidInputSlots::GetCount() const
{
    return count.load(std::memory_order_acquire);
}

int32_t HidInputSlots::GetValue(int slot) const
{
    if (slot < 0 || slot >= GetCount())
        return 0;
    return values[slot].load(std::memory_order_relaxed);
}

int HidInputSlots::AddSlot()
{
    // Reading the count and storing it back are separate steps, so slots may be added from one
    // thread at a time.
    const int slot = GetCount();
    if (slot >= kMaxSlots)
        return -1;
    // The value is zero before the slot becomes visible.
    values[slot].store(0, std::memory_order_relaxed);
    count.store(slot + 1, std::memory_order_release);
    return slot;
}

void HidInputSlots::SetValue(int slot, int32_t value)
{
    if (slot < 0 || slot >= GetCount())
        return;
    values[slot].store(value, std::memory_order_relaxed);
}

void HidInputSlots::Clear()
{
    count.store(0, std::memory_order_release);
    for (auto& value : values)
        value.store(0, std::memory_order_relaxed);
}
