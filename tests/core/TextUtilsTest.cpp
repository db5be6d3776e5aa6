/*
 * Covers the case-blind comparison of narrow and UTF-16 strings, and a linked list of C strings
 * from its first append until it is freed.
 */
#include "core/TextUtils.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

namespace {
int Sign(int v) { return (v > 0) - (v < 0); }
}

TEST(CompareNoCase, Table)
{
    struct Case { const char* a; const char* b; int n; int sign; };
    // A count of zero or less compares equal, and a NUL ends the comparison before the count does.
    // [ and { are 32 apart, just like A and a, yet must not fold.
    const Case cases[] = {
        {"g01", "G01", 3, 0}, {"G0", "G01", 3, -1}, {"G01", "G0", 3, 1}, {"G0", "G01", 2, 0},
        {"abc", "ABD", 3, -1}, {"abc", "ABD", 2, 0}, {"", "", 5, 0}, {"x", "y", 0, 0}, {"x", "y", -3, 0},
        {"_name", "_NAME", 100, 0}, {"[", "{", 1, -1}, {"\xE9", "\xC9", 1, 1}, {"a", nullptr, 2, 1},
        {"ab\0x", "AB\0y", 4, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Sign(CompareNoCase(c.a, c.b, c.n)), c.sign) << (c.a ? c.a : "null") << " / " << (c.b ? c.b : "null");
    EXPECT_EQ(CompareNoCase("a", "c", 1), 'A' - 'C');
}

TEST(CompareNoCaseW, ComparesAtMostTheFirst260Units)
{
    EXPECT_EQ(CompareNoCaseW(u"C:/Profiles/Default", u"c:/PROFILES/default"), 0);
    EXPECT_LT(CompareNoCaseW(u"abc", u"abd"), 0);
    EXPECT_GT(CompareNoCaseW(u"abcd", u"ABC"), 0);
    EXPECT_NE(CompareNoCaseW(u"\u00e9", u"\u00c9"), 0) << "only ASCII letters fold";
    // With 260 equal letters in front, x and y are unit 261 and ignored; with one letter less they
    // are unit 260 and still count.
    std::u16string a(260, u'a'), b(260, u'A');
    EXPECT_EQ(CompareNoCaseW((a + u"x").c_str(), (b + u"y").c_str()), 0);
    EXPECT_NE(CompareNoCaseW((a.substr(1) + u"x").c_str(), (b.substr(1) + u"y").c_str()), 0);
}

TEST(TextList, AppendKeepsOrderAndFreeEmptiesIt)
{
    TextListNode* list = nullptr;
    TextListNode* first = TextListAppendCopy(&list, "/usr/share/korv/Scripts");
    // The node keeps this very pointer instead of a copy, so the test does not free it. The 4
    // bytes include the terminating NUL.
    char* owned = static_cast<char*>(std::malloc(4));
    std::memcpy(owned, "sub", 4);
    TextListNode* second = TextListAppend(&list, owned);
    TextListAppendCopy(&list, "");
    ASSERT_EQ(list, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->text, owned);
    ASSERT_NE(second->next, nullptr);
    EXPECT_STREQ(second->next->text, "");
    EXPECT_EQ(second->next->next, nullptr);
    EXPECT_STREQ(first->text, "/usr/share/korv/Scripts");

    TextListFree(&list);
    EXPECT_EQ(list, nullptr);
    TextListFree(&list);  // an empty list stays empty
    EXPECT_EQ(list, nullptr);
    EXPECT_EQ(TextListAppend(nullptr, nullptr), nullptr);
}
