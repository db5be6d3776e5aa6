/*
 * Checks the splash lines for software and hardware, including versions that hold no full date.
 */
#include "kit/windows/rules/SplashTexts.h"

#include <gtest/gtest.h>

TEST(SplashTexts, SoftwareDateFromTheVersion)
{
    EXPECT_EQ(SplashTexts::SoftwareLine(SplashTexts::kApplicationVersion), "SW: 2018.09.17");
    EXPECT_EQ(SplashTexts::SoftwareLine("1.2"), "SW: 1.2");
}

TEST(SplashTexts, HardwareLine)
{
    EXPECT_EQ(SplashTexts::HardwareLine(258, 20180612), "HW: 2018.06.12");
    EXPECT_EQ(SplashTexts::HardwareLine(1, 20180612), "HW: ---");  // the simulator
    EXPECT_EQ(SplashTexts::HardwareLine(0, 20180612), "HW: ---");  // none
    EXPECT_EQ(SplashTexts::HardwareLine(258, 0), "HW: ---");
    // A short number is still cut at the date's fixed places: 123 fills the year, month and day
    // stay empty.
    EXPECT_EQ(SplashTexts::HardwareLine(258, 123), "HW: 123..");
}
