// Layout and grouping of a row of toggle options.
#include "kit/widgets/rules/RadioRowRules.h"

#include <gtest/gtest.h>

namespace {

TEST(RadioRowRules, TheLastOptionAddedDecidesTheRow)
{
    const struct { bool exclusive; int count; int group; } cases[] = {
        {true, 1, 0},  // one exclusive option is a plain check box
        {true, 2, 77}, {true, 5, 77}, {false, 2, 0}, {false, 1, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RadioRowRules::GroupForRow(c.exclusive, c.count, 77), c.group) << c.exclusive << " " << c.count;
}

TEST(RadioRowRules, OptionsSitInColumns)
{
    EXPECT_EQ(RadioRowRules::OptionBounds(0, 90, 0), (KitRect{0, 0, 90, 22}));
    EXPECT_EQ(RadioRowRules::OptionBounds(2, 90, 0), (KitRect{180, 0, 90, 22}));
    // The widget's own width, when set, is every option's width.
    EXPECT_EQ(RadioRowRules::OptionBounds(1, 90, 60), (KitRect{90, 0, 60, 22}));
    EXPECT_EQ(RadioRowRules::OptionBounds(1 << 20, 1 << 20, 0).x, 2147483647);
    EXPECT_TRUE(RadioRowRules::IsOptionIndex(0, 1));
    EXPECT_FALSE(RadioRowRules::IsOptionIndex(1, 1));
    EXPECT_FALSE(RadioRowRules::IsOptionIndex(-1, 3));
}

} // namespace
