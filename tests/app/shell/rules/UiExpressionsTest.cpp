/*
 * Checks that expression text is cut into clean lines and that Load puts them into the global
 * theUIExpressions, returning an empty string unless it refuses the file.
 */
#include "app/shell/rules/UiExpressions.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

TEST(UiExpressions, TrimmedLinesWithoutCommentsAndBlanks)
{
    EXPECT_EQ(UiExpressions::ParseText("   ; indented comment\n\n  #<_a> = [1 + 2]  \r\n\t\n"),
              juce::StringArray({"#<_a> = [1 + 2]"}));
    EXPECT_TRUE(UiExpressions::ParseText("").isEmpty());
}

TEST(UiExpressions, LoadFromTheProfile)
{
    korvtest::TempDir dir;
    // The old entry shows that a missing file clears the list without being an error.
    theUIExpressions = {"old"};
    EXPECT_EQ(UiExpressions::Load(dir.file(UiExpressions::kFileName)), "");
    EXPECT_TRUE(theUIExpressions.isEmpty());

    dir.file(UiExpressions::kFileName).replaceWithText("a\n;b\n c \n");
    EXPECT_EQ(UiExpressions::Load(dir.file(UiExpressions::kFileName)), "");
    EXPECT_EQ(theUIExpressions, juce::StringArray({"a", "c"}));

    // 600000 lines of two bytes make 1200000 bytes; the refusal also drops the lines loaded
    // before.
    dir.file(UiExpressions::kFileName).replaceWithText(juce::String::repeatedString("x\n", 600000));
    EXPECT_TRUE(UiExpressions::Load(dir.file(UiExpressions::kFileName)).contains("too large"));
    EXPECT_TRUE(theUIExpressions.isEmpty());
}
