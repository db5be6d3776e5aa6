// The default layout of a settings page.
#include "settings_ui/registry/rules/PageLayout.h"

#include <gtest/gtest.h>

using namespace SettingsPageLayout;
using Kind = Child::Kind;

namespace {

// A width of 0 asks for automatic width: the row then fills the value area, which starts at x 150
// and ends 20 short of the page's right edge, so 430 on a page 600 wide.
Child Kit(int width, int height = 22, int leftOffset = 0, int spaceAbove = 0)
{
    Child child;
    child.kind = Kind::Kit;
    child.preferredWidth = width;
    child.height = height;
    child.leftOffset = leftOffset;
    child.spaceAbove = spaceAbove;
    return child;
}
// Goes through Kit for the height of 22, so only the kind differs from a plain row; that alone
// shortens the gap below it from 11 to 6.
Child Label() { Child c = Kit(0); c.kind = Kind::KitLabel; return c; }
Child Separator() { return Kit(0, 6); }
Child Hidden(Child c) { c.visible = false; return c; }
Child Title() { Child c; c.kind = Kind::PlainLabel; c.current = {1, 2, 3, 4}; return c; }

} // namespace

TEST(SettingsPageLayout, TheSeparatorIsTheFirstRowAndThePageRowsStartAt65)
{
    // The separator at 48 is 6 high and followed by a gap of 11, hence 65; a row of 22 and its gap
    // of 11 then give 98. The last row's gap counts in the page height as well.
    const Result r = LayOut(600, {Title(), Separator(), Kit(0), Kit(150)});
    EXPECT_EQ(r.title, (Box{150, 15, 430, 22}));
    EXPECT_FALSE(r.children[0].placed); // the title label is left where it is
    EXPECT_EQ(r.children[1].bounds, (Box{150, 48, 430, 6}));
    EXPECT_EQ(r.children[2].bounds, (Box{150, 65, 430, 22}));
    EXPECT_EQ(r.children[3].bounds, (Box{150, 98, 150, 22}));
    EXPECT_EQ(r.pageHeight, 98 + 22 + 11);
}

TEST(SettingsPageLayout, GapsAfterALabelAndAfterOtherRows)
{
    const Result r = LayOut(600, {Separator(), Label(), Kit(0), Kit(0, 40)});
    EXPECT_EQ(r.children[1].bounds.y, 65);
    EXPECT_EQ(r.children[2].bounds.y, 65 + 22 + 6);
    EXPECT_EQ(r.children[3].bounds.y, 65 + 22 + 6 + 22 + 11);
    // The page's height: the rows and gaps plus 48 for the title and its gap.
    EXPECT_EQ(r.pageHeight, 48 + (6 + 11) + (22 + 6) + (22 + 11) + (40 + 11));
}

TEST(SettingsPageLayout, ANegativeSpaceAboveJoinsThePreviousLine)
{
    // The -33 takes back exactly one row and its gap (22 + 11), from 98 to 65, and the left offset
    // of 150 keeps the two fields from overlapping. The next row continues from the joined line,
    // at 98.
    const Result r = LayOut(1000, {Separator(), Kit(150), Kit(120, 22, 150, -33), Kit(150)});
    EXPECT_EQ(r.children[1].bounds, (Box{150, 65, 150, 22}));
    EXPECT_EQ(r.children[2].bounds, (Box{300, 65, 120, 22}));
    EXPECT_EQ(r.children[3].bounds.y, 65 + 33);
}

TEST(SettingsPageLayout, APositiveSpaceAboveMovesTheRowDown)
{
    const Result r = LayOut(600, {Separator(), Kit(150, 22, 0, 20)});
    EXPECT_EQ(r.children[1].bounds.y, 85);
    // Automatic width ignores the space above and the offset.
    const Result automatic = LayOut(600, {Separator(), Kit(0, 22, 40, 20)});
    EXPECT_EQ(automatic.children[1].bounds, (Box{150, 65, 430, 22}));
}

TEST(SettingsPageLayout, TheWidthIsClampedToTheArea)
{
    // The room is the page width less 170 and the left offset: 400 leaves 230, or 130 with an
    // offset of 100. An offset of 300 would leave -70, which becomes 0. A preferred width within
    // the room is kept.
    const struct {
        int pageWidth, preferred, leftOffset, width;
    } cases[] = {{400, 300, 0, 230}, {1000, 300, 0, 300}, {400, 300, 100, 130}, {400, 100, 300, 0}, {400, 230, 0, 230}};
    for (const auto& c : cases) {
        const Result r = LayOut(c.pageWidth, {Kit(c.preferred, 22, c.leftOffset)});
        EXPECT_EQ(r.children[0].bounds.width, c.width) << c.pageWidth << " " << c.preferred << " " << c.leftOffset;
        EXPECT_EQ(r.children[0].bounds.x, 150 + c.leftOffset);
    }
}

TEST(SettingsPageLayout, AHiddenChildTakesNoRoom)
{
    // Had the hidden label taken its 22 and gap of 6, the last row would stand at 126 instead of
    // 98.
    const Result r = LayOut(600, {Separator(), Hidden(Kit(0, 88)), Kit(0), Hidden(Label()), Kit(150)});
    EXPECT_FALSE(r.children[1].placed);
    EXPECT_EQ(r.children[2].bounds.y, 65);
    EXPECT_FALSE(r.children[3].placed);
    EXPECT_EQ(r.children[4].bounds.y, 98);
}

TEST(SettingsPageLayout, TheUnitLabelStandsRightOfTheValueArea)
{
    Child field = Kit(150, 22, 20);
    field.hasUnitLabel = true;
    const Result r = LayOut(600, {Separator(), field});
    // An assertion that ends the test, since the label's box means nothing unless it was placed.
    ASSERT_TRUE(r.children[1].unitLabelPlaced);
    EXPECT_EQ(r.children[1].unitLabel, (Box{150 + 20 + 150 - 4, 65, 100, 22}));
}

TEST(SettingsPageLayout, OtherChildrenKeepTheirColumn)
{
    Child other;
    other.kind = Kind::Other;
    // The y of 999 is meant to be replaced by the running position, while x, width and height must
    // survive.
    other.current = {50, 999, 500, 300};
    const Result r = LayOut(600, {Separator(), other, Kit(0)});
    EXPECT_EQ(r.children[1].bounds, (Box{50, 65, 500, 300}));
    EXPECT_EQ(r.children[2].bounds.y, 65 + 300 + 11);
}

TEST(SettingsPageLayout, RowsBeyondTheAreaAreCutToWhatIsLeft)
{
    // Uncut, the row with i = 89 would run from 3002 to 3024, past the end at 3015, and many more
    // follow it.
    std::vector<Child> rows{Separator()};
    for (int i = 0; i < 200; ++i)
        rows.push_back(Kit(0, 22));
    const Result r = LayOut(600, rows);
    // The area is 3000 high from y 15: nothing ends below it.
    for (const Placement& p : r.children)
        EXPECT_LE(p.bounds.y + p.bounds.height, 3015);
    EXPECT_EQ(r.pageHeight, 3015);
}
