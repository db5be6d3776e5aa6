// The fixed choices of the General and Shortcuts pages.
#include "settings_ui/pages/rules/GeneralPageRules.h"
#include "settings_ui/pages/rules/ShortcutPageRules.h"

#include <gtest/gtest.h>

// Compares the fixed lists and colours behind two settings pages with literal texts and numbers,
// so a changed id or a shifted entry fails here. The input list depends on the command id passed
// in, and the tests share no state.
TEST(GeneralPageRules, TheMachineTypes)
{
    const auto& types = GeneralPageRules::MachineTypes();
    ASSERT_EQ(types.size(), 18u);
    EXPECT_STREQ(types[0].text, "CNC");
    EXPECT_EQ(types[0].id, 1);
    EXPECT_STREQ(types[2].text, "Mill");
    EXPECT_EQ(types[2].id, 2000);
    EXPECT_STREQ(types[16].text, "Pick'n'Place");
    EXPECT_EQ(types[16].id, 12000);
    EXPECT_STREQ(types[17].text, "Other");
    EXPECT_EQ(types[17].id, 999999);
    for (const auto& type : types)
        EXPECT_NE(type.id, 1500);
}

TEST(ShortcutPageRules, TheInputsOfACommandAndOfAJogCommand)
{
    const auto plain = ShortcutPageRules::PinItemsFor(230);
    ASSERT_EQ(plain.size(), 9u);
    EXPECT_EQ(plain[0].text, "---");
    EXPECT_EQ(plain[0].id, -1);
    EXPECT_EQ(plain[1].text, "Input 1");
    EXPECT_EQ(plain[1].id, 0x101);
    EXPECT_EQ(plain[8].id, 0x108);

    // The 36 entries are one leading item, four blocks of eight inputs and three separators, so
    // the blocks start at 1, 10, 19 and 28. A block adds its own high bit to the input number: Jog
    // 8+A1 is 0x4000 + 8.
    for (int id : {1146, 1189}) {
        const auto jog = ShortcutPageRules::PinItemsFor(id);
        ASSERT_EQ(jog.size(), 1u + 32u + 3u) << id;
        EXPECT_EQ(jog[1].text, "Jog 1");
        EXPECT_EQ(jog[1].id, 0x1001);
        EXPECT_TRUE(jog[9].IsSeparator());
        EXPECT_TRUE(jog[27].IsSeparator());
        EXPECT_EQ(jog[10].text, "Jog 1+S");
        EXPECT_EQ(jog[10].id, 0x2001);
        EXPECT_EQ(jog[26].text, "Jog 8+A1");
        EXPECT_EQ(jog[26].id, 0x4008);
        EXPECT_EQ(jog[35].text, "Jog 8+A2");
        EXPECT_EQ(jog[35].id, 0x8008);
    }
    EXPECT_EQ(ShortcutPageRules::PinItemsFor(1190).size(), 9u);
}

TEST(ShortcutPageRules, RowColours)
{
    // The first flag wins over the second, and both win over the striping by row number, where row
    // 1 is grey and row 2 gets 0.
    EXPECT_EQ(ShortcutPageRules::RowFill(true, true, 1), 0xFFFFA07Au);
    EXPECT_EQ(ShortcutPageRules::RowFill(false, true, 1), 0xFFADD8E6u);
    EXPECT_EQ(ShortcutPageRules::RowFill(false, false, 1), 0xFFEEEEEEu);
    EXPECT_EQ(ShortcutPageRules::RowFill(false, false, 2), 0u);
    EXPECT_EQ(ShortcutPageRules::ActionTextX(2), 14);
}
