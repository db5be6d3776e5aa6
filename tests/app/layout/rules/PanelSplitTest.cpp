/*
 * Checks how an area is divided between two panels and a bar 3 pixels thick. A Split holds the
 * wanted size of its fixed side and both minimums; LayOut turns it and an area into a Placement
 * without changing the stored size. A drag goes the other way: SizeAfterDrag takes the bar as last
 * placed and the distance moved, and the caller stores the result in the Split before the next
 * LayOut.
 */
#include "app/layout/rules/PanelSplit.h"

#include <gtest/gtest.h>

using namespace PanelSplitRules;

namespace {

// The main layout's split: the left column keeps its width.
Split MainSplit(int size)
{
    // The fixed side is left at its default, which makes size the width of the first panel.
    Split split;
    split.firstMinimum = 250;
    split.secondMinimum = 100;
    split.size = size;
    return split;
}

// The right area's split: the listing keeps its width.
Split RightSplit(int size)
{
    Split split;
    split.fixed = FixedSide::Second;
    split.firstMinimum = 50;
    split.secondMinimum = 50;
    split.size = size;
    return split;
}

} // namespace

TEST(PanelSplit, MainSplitWidths)
{
    struct Case {
        int width, size;
        int first, second;
    };
    // The second minimum includes the bar: with 1000 and 950 the first panel is cut to 1000 - 100
    // = 900, and 97 remain after the bar's 3. The half in the second row is 300 / 2 = 150, which
    // leaves 147.
    const Case cases[] = {
        {400, 300, 300, 97},   // 400 - 300 - 3
        {300, 300, 150, 147},  // clamped to 200, below the minimum 250: half
        {1000, 100, 250, 747}, // below the first minimum: the minimum
        {1000, 950, 900, 97},  // the second keeps its minimum
        {1000, 260, 260, 737},
    };
    for (const Case& c : cases) {
        const Placement p = LayOut(MainSplit(c.size), {0, 0, c.width, 500});
        EXPECT_EQ(p.first.w, c.first) << c.width << " " << c.size;
        EXPECT_EQ(p.bar.x, c.first);
        EXPECT_EQ(p.bar.w, 3);
        EXPECT_EQ(p.second.x, c.first + 3);
        EXPECT_EQ(p.second.w, c.second) << c.width << " " << c.size;
        EXPECT_TRUE(p.showBar);
    }
}

TEST(PanelSplit, ClampingKeepsTheStoredSize)
{
    // Laid out at 300 wide, the first panel gets 150, but the 300 must survive so that the panel
    // regains its width when the area grows again.
    const Split split = MainSplit(300);
    LayOut(split, {0, 0, 300, 500});
    EXPECT_EQ(split.size, 300);
}

TEST(PanelSplit, SecondFixedKeepsTheListingWidthInAnOffsetArea)
{
    // The area spans x 10 to 810. The listing fills 550 to 810, the bar starts at 547 and the
    // first panel gets the remaining 537.
    const Placement p = LayOut(RightSplit(260), {10, 5, 800, 400});
    EXPECT_EQ(p.second.w, 260);
    EXPECT_EQ(p.second.x + p.second.w, 810);
    EXPECT_EQ(p.bar.x, 810 - 260 - 3);
    EXPECT_EQ(p.first.x, 10);
    EXPECT_EQ(p.first.w, 800 - 260 - 3);
    EXPECT_EQ(p.first.y, 5);
    EXPECT_EQ(p.first.h, 400);
}

TEST(PanelSplit, StackedPanels)
{
    Split split = MainSplit(120);
    split.orientation = Orientation::Stacked;
    split.firstMinimum = 100;
    split.secondMinimum = 50;
    const Placement p = LayOut(split, {0, 20, 300, 400});
    EXPECT_EQ(p.first.h, 120);
    EXPECT_EQ(p.first.y, 20);
    EXPECT_EQ(p.bar.y, 140);
    EXPECT_EQ(p.bar.h, 3);
    EXPECT_EQ(p.second.y, 143);
    EXPECT_EQ(p.second.h, 420 - 143);
}

TEST(PanelSplit, OnePanelTakesTheWholeAreaAndTheBarGoes)
{
    // A lone panel ignores size and minimums: the 260 has no effect while the other side is
    // hidden.
    Split split = RightSplit(260);
    split.secondVisible = false;
    Placement p = LayOut(split, {0, 0, 800, 400});
    EXPECT_TRUE(p.placeFirst);
    EXPECT_FALSE(p.placeSecond);
    EXPECT_FALSE(p.showBar);
    EXPECT_EQ(p.first, (KitRect{0, 0, 800, 400}));
    EXPECT_FALSE(BarVisible(split));

    split.secondVisible = true;
    split.firstVisible = false;
    p = LayOut(split, {0, 0, 800, 400});
    EXPECT_TRUE(p.placeSecond);
    EXPECT_EQ(p.second, (KitRect{0, 0, 800, 400}));

    split.secondVisible = false;
    p = LayOut(split, {0, 0, 800, 400});
    EXPECT_FALSE(p.placeFirst || p.placeSecond || p.showBar);
}

// Starting a drag and letting go without moving leaves both bars where they
// were; a drag moves a bar by exactly its distance.
TEST(PanelSplit, ADragNeverMovesTheBarByItself)
{
    const KitRect area{0, 0, 900, 400};
    for (Split split : {MainSplit(300), RightSplit(260)}) {
        // Repeating the drag of zero distance makes even a one-pixel error add up, for instance if
        // the bar's thickness were left out of the size.
        for (int round = 0; round < 5; ++round) {
            const Placement before = LayOut(split, area);
            split.size = SizeAfterDrag(split, area, before.bar, 0);
            const Placement after = LayOut(split, area);
            EXPECT_EQ(after.bar, before.bar) << "round " << round;
        }
        // The distances add up but stay clear of the minimums, where the bar would stop short: the
        // main split goes 300, 290, 307, 267, the right one 260, 270, 253, 293.
        for (int distance : {-10, 17, -40}) {
            const Placement before = LayOut(split, area);
            split.size = SizeAfterDrag(split, area, before.bar, distance);
            const Placement after = LayOut(split, area);
            EXPECT_EQ(after.bar.x, before.bar.x + distance);
        }
    }
}

TEST(PanelSplit, DraggingTheRightBarLeftWidensTheListingByTheDistance)
{
    Split split = RightSplit(260);
    const KitRect area{0, 0, 800, 400};
    const Placement before = LayOut(split, area);
    // The bar moves from 537 to 527, so the listing gets 800 - 527 - 3 = 270: with the second side
    // fixed, a negative distance enlarges it.
    split.size = SizeAfterDrag(split, area, before.bar, -10);
    EXPECT_EQ(split.size, 270);
    EXPECT_EQ(LayOut(split, area).second.w, before.second.w + 10);
}

TEST(PanelSplit, StackedDragFromTheBottom)
{
    Split split = RightSplit(100);
    split.orientation = Orientation::Stacked;
    const KitRect area{0, 50, 300, 400};
    // The area ends at 450, so the bar lies at 347. Moved down by 20 to 367, it leaves 450 - 370 =
    // 80. The result is not stored, so both calls start from 100.
    const Placement before = LayOut(split, area);
    EXPECT_EQ(SizeAfterDrag(split, area, before.bar, 0), 100);
    EXPECT_EQ(SizeAfterDrag(split, area, before.bar, 20), 80);
}
