/*
 * Tests the two functions that look after the UI expression lines. BoundedExpressions limits the
 * length and number of lines and reports what it left out, and EvaluateExpressions runs the list,
 * removes each line that fails from the caller's array and returns how many it removed.
 */
#include "app/refresh/rules/UiExpressionList.h"

#include <gtest/gtest.h>

TEST(UiExpressionList, AFailingLineIsDroppedAndTheNextTakesItsPlace)
{
    juce::StringArray lines{"good1", "bad", "bad2", "good2"};
    juce::StringArray seen;
    const auto evaluate = [&](const juce::String& text) {
        seen.add(text);
        return text.startsWith("good");
    };
    // Two failures in a row are the hard case. Once "bad" is removed, "bad2" moves into its place,
    // so the position must not advance or "bad2" would be skipped.
    EXPECT_EQ(UiTick::EvaluateExpressions(lines, evaluate), 2);
    EXPECT_EQ(lines, (juce::StringArray{"good1", "good2"}));
    EXPECT_EQ(seen, (juce::StringArray{"good1", "bad", "bad2", "good2"}));
    seen.clear();
    EXPECT_EQ(UiTick::EvaluateExpressions(lines, evaluate), 0);
    EXPECT_EQ(seen, (juce::StringArray{"good1", "good2"}));
}

TEST(UiExpressionList, NothingToEvaluate)
{
    juce::StringArray lines;
    int calls = 0;
    EXPECT_EQ(UiTick::EvaluateExpressions(lines, [&](const juce::String&) { return ++calls > 0; }), 0);
    EXPECT_EQ(calls, 0);
}

TEST(UiExpressionList, LongAndSurplusLinesAreLeftOutWithAReason)
{
    juce::StringArray lines;
    // Repeating two characters gives twice the allowed length. This line is dropped first and
    // takes up none of the places, so exactly 3 of the kMaxLines + 3 short lines are surplus.
    lines.add(juce::String::repeatedString("1+", UiTick::kMaxLineLength));
    for (int i = 0; i < UiTick::kMaxLines + 3; ++i)
        lines.add("#1=" + juce::String(i));
    juce::String dropped;
    const juce::StringArray kept = UiTick::BoundedExpressions(lines, &dropped);
    EXPECT_EQ(kept.size(), UiTick::kMaxLines);
    EXPECT_EQ(kept[0], "#1=0");
    EXPECT_TRUE(dropped.contains("1 line(s) longer"));
    EXPECT_TRUE(dropped.contains("3 line(s) beyond"));
    // Starts non-empty to show that the reason is cleared when nothing is dropped.
    juce::String none = "x";
    UiTick::BoundedExpressions({"a", "b"}, &none);
    EXPECT_TRUE(none.isEmpty());
}
