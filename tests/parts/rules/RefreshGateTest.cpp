#include "parts/rules/RefreshGate.h"

#include <gtest/gtest.h>

TEST(RefreshGate, ATickIsNotReenteredNorRunDuringAnApply)
{
    UiTick::RefreshGate gate;
    {
        UiTick::TickScope outer(gate);
        EXPECT_TRUE(outer.Entered());
        // A modal loop inside the tick lets the timer fire again.
        UiTick::TickScope inner(gate);
        EXPECT_FALSE(inner.Entered());
    }
    EXPECT_FALSE(gate.IsTicking());
    gate.BeginApply();
    gate.BeginApply();
    EXPECT_FALSE(UiTick::TickScope(gate).Entered());
    gate.EndApply();
    EXPECT_FALSE(UiTick::TickScope(gate).Entered());
    gate.EndApply();
    EXPECT_TRUE(UiTick::TickScope(gate).Entered());
    gate.EndApply(); // more ends than begins do not underflow
    EXPECT_FALSE(gate.IsApplying());
}
