/*
 * Checks SplitTextLines against a table of texts with LF, CR and CR LF ends, each decoded from
 * UTF-8 first.
 */
#include "core/TextLines.h"

#include <gtest/gtest.h>

TEST(TextLines, EveryLineEndSplitsAndIsDropped)
{
    struct Case {
        const char* text;
        const char* lines; // joined by '|'
        // One more than the line ends. It also tells an empty list from one empty line, since both
        // join to "".
        int count;
    };
    const Case cases[] = {
        {"", "", 1},
        {"a", "a", 1},
        {"a\r\nb", "a|b", 2},
        {"a\nb", "a|b", 2},
        {"a\rb\n", "a|b|", 3},
        {"a\n\rb", "a||b", 3},     // LF then CR: two ends
        {"a\r\r\nb", "a||b", 3},   // CR, then CR LF
        {"\n", "|", 2},
        {"G0 X1 ; \xc3\xa4\nG1", "G0 X1 ; \xc3\xa4|G1", 2},
    };
    for (const Case& c : cases) {
        const juce::StringArray lines = SplitTextLines(juce::String::fromUTF8(c.text));
        EXPECT_EQ(c.count, lines.size()) << c.text;
        EXPECT_EQ(juce::String::fromUTF8(c.lines), lines.joinIntoString("|")) << c.text;
    }
}
