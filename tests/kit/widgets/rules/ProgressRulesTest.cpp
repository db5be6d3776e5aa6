// When a progress bar has to keep drawing, and what it shows on its way.
#include "kit/widgets/rules/ProgressRules.h"

#include <gtest/gtest.h>

#include <limits>

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A value strictly between 0 and 1 needs frames only until the bar reaches it. From 1 upwards or
// below 0 the bar is busy and never comes to rest. NaN must not count as busy, or such a bar would
// redraw for ever.
TEST(ProgressRules, OnlyAMovingValueOrABarOnItsWayUpKeepsDrawing)
{
    const struct { double shown, value; bool drawing; const char* what; } cases[] = {
        {0.0, 0.0, false, "empty and still"},
        {0.4, 0.4, false, "at its value"},
        {0.2, 0.4, true, "on its way up"},
        {1.0, 1.0, true, "busy"},
        {100.0, 100.0, true, "busy, any value above 1"},
        {-1.0, -1.0, true, "without a value"},
        {0.0, kNaN, false, "no number"},
        {kNaN, kNaN, false, "no number, shown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ProgressRules::KeepsDrawing(c.shown, c.value), c.drawing) << c.what;
}

// The bar climbs 0.08 per 100 ms. From 0.45 that would give 0.53, so it stops at 0.5. Only a climb
// between ordinary values is eased.
TEST(ProgressRules, ABarEasesUpAndDropsAtOnce)
{
    const struct { double shown, value; int elapsedMs; double next; const char* what; } cases[] = {
        {0.0, 0.5, 100, 0.08, "eases up"},
        {0.45, 0.5, 100, 0.5, "reaches its value, no further"},
        {0.5, 0.2, 100, 0.2, "drops at once"},
        {0.3, 1.0, 100, 1.0, "busy at once"},
        {1.0, 0.5, 100, 0.5, "from busy to a value at once"},
        {0.0, 0.5, -5, 0.0, "a clock that went back eases nothing"},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(ProgressRules::NextShown(c.shown, c.value, c.elapsedMs), c.next) << c.what;
}

} // namespace
