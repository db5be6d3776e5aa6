/*
 * Checks the length limit of a text field in three parts: counting text in UTF-16 units, judging
 * an insert by the length it would leave, and wording the refusal.
 */
#include "settings_ui/registry/rules/TextFieldRules.h"

#include <gtest/gtest.h>

TEST(TextFieldRules, UnitsCountAsTheRecordStoresThem)
{
    EXPECT_EQ(TextFieldRules::Utf16Length(""), 0);
    EXPECT_EQ(TextFieldRules::Utf16Length("abc"), 3);
    // Five UTF-8 bytes, but two characters of one unit each.
    EXPECT_EQ(TextFieldRules::Utf16Length(juce::String::fromUTF8("\xC3\xA4\xE2\x80\xA2")), 2);
    EXPECT_EQ(TextFieldRules::Utf16Length(juce::String::fromUTF8("a\xF0\x9F\x98\x80")), 3); // U+1F600 takes two
}

TEST(TextFieldRules, AnInsertFitsOnlyWhenTheWholeResultFits)
{
    const juce::String thirty = juce::String::repeatedString("x", 30);
    // The resulting length is the current text less the selection plus the insert, against a limit
    // of 31. Replacing 5 of 30 with 6 gives 31 and fits. The backward selection from 10 to 0 still
    // removes 10, so 30 - 10 + 11 fits too.
    const struct {
        const char* why;
        juce::String current;
        int start, end;
        juce::String inserted;
        bool fits;
    } cases[] = {
        {"one more to the limit", thirty, 30, 30, "y", true},
        {"two more is too long", thirty, 30, 30, "yz", false},
        {"replacing a selection", thirty, 0, 5, "abcdef", true},
        {"a long paste", "", 0, 0, juce::String::repeatedString("p", 40), false},
        {"a paste of exactly the limit", "", 0, 0, juce::String::repeatedString("p", 31), true},
        {"a selection given backwards", thirty, 10, 0, juce::String::repeatedString("q", 11), true},
        {"a selection beyond the text", "ab", 5, 9, "c", true},
        {"a character of two units at the limit", thirty, 30, 30, juce::String::fromUTF8("\xF0\x9F\x98\x80"), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TextFieldRules::FitsAfterInsert(c.current, c.start, c.end, c.inserted, 31), c.fits) << c.why;
}

TEST(TextFieldRules, TheMessageNamesTheFieldNeverTheText)
{
    EXPECT_EQ(TextFieldRules::TooLongMessage("Password", 31),
              "Password takes at most 31 characters; the text was not taken.");
}
