/*
 * Checks a list of at most 50 input values: AddSlot returns the new index, or -1 when the list is
 * full, SetValue ignores an index that was not added, GetValue reads 0 for it, and Clear drops the
 * values along with the count.
 */
#include "interpreter/machine/HidInputSlots.h"

#include <gtest/gtest.h>

TEST(HidInputSlots, MissingSlotsReadZero)
{
    HidInputSlots slots;
    EXPECT_EQ(slots.GetCount(), 0);
    for (int index : { -1, 0, 1, 49, 50 })
        EXPECT_EQ(slots.GetValue(index), 0) << index;

    EXPECT_EQ(slots.AddSlot(), 0);
    slots.SetValue(0, -2);
    slots.SetValue(1, 99); // not configured: ignored
    EXPECT_EQ(slots.GetValue(0), -2);
    EXPECT_EQ(slots.GetValue(1), 0);
    EXPECT_EQ(slots.GetValue(-1), 0);
}

TEST(HidInputSlots, HoldsAtMostFiftySlots)
{
    HidInputSlots slots;
    for (int i = 0; i < HidInputSlots::kMaxSlots; ++i) {
        ASSERT_EQ(slots.AddSlot(), i);
        slots.SetValue(i, 1000 + i);
    }
    EXPECT_EQ(slots.AddSlot(), -1);
    EXPECT_EQ(slots.GetCount(), 50);
    EXPECT_EQ(slots.GetValue(49), 1049);
    EXPECT_EQ(slots.GetValue(50), 0);
}

TEST(HidInputSlots, ClearedSlotsComeBackAtZero)
{
    HidInputSlots slots;
    slots.AddSlot();
    slots.AddSlot();
    slots.SetValue(1, 4660);
    slots.Clear();
    EXPECT_EQ(slots.GetCount(), 0);
    EXPECT_EQ(slots.GetValue(1), 0);
    // With a count of 0 GetValue(1) reads 0 anyway; only after both slots are added again does it
    // show that 4660 is gone.
    slots.AddSlot();
    slots.AddSlot();
    EXPECT_EQ(slots.GetValue(1), 0);
}

TEST(HidInputSlots, GlobalRecordStartsEmpty)
{
    EXPECT_EQ(theHidInputSlots.GetCount(), 0);
    EXPECT_EQ(theHidInputSlots.GetValue(0), 0);
}
