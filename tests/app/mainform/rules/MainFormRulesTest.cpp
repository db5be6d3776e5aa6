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

TEST(MainFormRules, EveryProgramDialogButThePointPairsMakesTheWindowBusy)
{
    const struct {
        int kind;
        bool busy;
    } cases[] = {
        {-1, false}, // none open
        {0, true},   // transformation matrix
        {1, true},   // shift
        {2, true},   // scale
        {3, true},   // rotate
        {4, true},   // mirror
        {5, false},  // point pairs: the machine jogs to the points
        {6, true},   // warp
        {7, true},   // tool table
        {8, false},  // no such dialog
    };
    for (const auto& c : cases)
        EXPECT_EQ(MainFormRules::ProgramDialogMakesBusy(c.kind), c.busy) << c.kind;
}
