#include "app/mainform/rules/MainFormRules.h"

#include <gtest/gtest.h>

TEST(MainFormRules, StatusRowInTheTabStrip)
{
    const MainFormRules::StatusRow row = MainFormRules::PlaceStatusRow(1000, 700);
    EXPECT_EQ(row.lamp, (KitRect{979, 679, 19, 19}));
    EXPECT_EQ(row.buffer, (KitRect{949, 679, 28, 19}));
    EXPECT_EQ(row.progress, (KitRect{847, 679, 90, 19}));
    EXPECT_EQ(row.status, (KitRect{100, 679, 747, 19}));
    EXPECT_EQ(MainFormRules::PlaceStatusRow(120, 50).status.w, 0);
}
