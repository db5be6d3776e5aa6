// Where a page goes in the ordered registry and what the list and a title
// show of a page's name.
#include "settings_ui/registry/rules/PageOrder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

namespace {

// Serves as both input and expected result, so it must stay in string order: a key comes before
// the longer keys that begin with it, as 02 before 021.
const std::vector<juce::String> kKeys = {"00",  "01",  "02",  "021", "022", "023", "024", "10",  "101", "102",
                                         "103", "104", "105", "106", "20",  "201", "202", "203", "204", "30",
                                         "301", "40",  "401", "402", "403", "50",  "501", "502", "503", "60"};

// Inserts the keys one by one as the registry does.
std::vector<juce::String> InsertAll(const std::vector<juce::String>& keys)
{
    std::vector<juce::String> list;
    for (const juce::String& key : keys) {
        // The index is computed from the count and a way to read each key, so the list itself is
        // never handed over. Inserting at that index keeps the list ordered for the next call.
        const int at = SettingsPageOrder::InsertionIndex(
            static_cast<int>(list.size()), [&list](int i) { return list[static_cast<size_t>(i)]; }, key);
        list.insert(list.begin() + at, key);
    }
    return list;
}

} // namespace

TEST(SettingsPageOrder, TheOrderDoesNotDependOnTheOrderOfRegistration)
{
    EXPECT_EQ(InsertAll(kKeys), kKeys);
    std::vector<juce::String> reversed(kKeys.rbegin(), kKeys.rend());
    EXPECT_EQ(InsertAll(reversed), kKeys);
    // The fixed seed repeats the same shuffles on each run with a given standard library, so a
    // failing round can be reproduced.
    std::mt19937 random(45);
    for (int round = 0; round < 50; ++round) {
        std::vector<juce::String> shuffled = kKeys;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
        ASSERT_EQ(InsertAll(shuffled), kKeys) << "round " << round;
    }
}

TEST(SettingsPageOrder, KeysCompareAsStrings)
{
    // A sub-page sorts right after its parent, before the next top-level page.
    EXPECT_EQ(InsertAll({"10", "024", "021", "02"}), (std::vector<juce::String>{"02", "021", "024", "10"}));
    // As numbers 20 would come first; as strings '1' sorts before '2'.
    EXPECT_EQ(InsertAll({"20", "106"}), (std::vector<juce::String>{"106", "20"}));
    // Case-sensitive, code point by code point: 'B' (0x42) before 'a' (0x61).
    EXPECT_EQ(InsertAll({"a", "B"}), (std::vector<juce::String>{"B", "a"}));
}

TEST(SettingsPageOrder, AnEqualKeyGoesBehindTheOnesThere)
{
    // Equal keys look alike in the list, so a parallel list of tags, inserted at the same index,
    // shows which came first. The three 02 entries keep their order 1, 3, 5, and the late 01 with
    // tag 6 lands behind tag 2 but before all of them.
    std::vector<int> tags;
    std::vector<juce::String> list;
    const struct {
        const char* key;
        int tag;
    } adds[] = {{"02", 1}, {"01", 2}, {"02", 3}, {"03", 4}, {"02", 5}, {"01", 6}};
    for (const auto& add : adds) {
        const int at = SettingsPageOrder::InsertionIndex(
            static_cast<int>(list.size()), [&list](int i) { return list[static_cast<size_t>(i)]; }, add.key);
        list.insert(list.begin() + at, add.key);
        tags.insert(tags.begin() + at, add.tag);
    }
    EXPECT_EQ(tags, (std::vector<int>{2, 6, 1, 3, 5, 4}));
}

TEST(SettingsPageOrder, TheRememberedRowIsLimitedToTheList)
{
    // The result lies between 0 and count - 1, so 57 of 30 gives 29. An empty list gives 0 rather
    // than -1, although no such row exists.
    const struct {
        int remembered, count, row;
    } cases[] = {{-3, 30, 0}, {57, 30, 29}, {5, 30, 5}, {0, 30, 0}, {29, 30, 29}, {30, 30, 29}, {3, 0, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(SettingsPageOrder::ClampPageNumber(c.remembered, c.count), c.row) << c.remembered << " of " << c.count;
}

TEST(SettingsPageOrder, TitlesAndListRows)
{
    // Only the first colon splits the name, so A:B:C leaves B:C, and a slash does not split at
    // all. The title keeps the spaces around the rest while the list row trims them. A name with a
    // colon is indented to x 36, one without stays at 6.
    const struct {
        const char* name;
        const char* title;
        const char* row;
        int x;
    } cases[] = {
        {"General", "General", "General", 6},
        {"User Interface:Colors", "Colors", "Colors", 36},
        {"Input/Output", "Input/Output", "Input/Output", 6},
        {"Input/Output:I2C, TX, Enc, RC", "I2C, TX, Enc, RC", "I2C, TX, Enc, RC", 36},
        {"Motoren: Geschwindigkeit ", " Geschwindigkeit ", "Geschwindigkeit", 36},
        {"A:B:C", "B:C", "B:C", 36},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SettingsPageOrder::TitleText(c.name), c.title) << c.name;
        const SettingsPageOrder::ListRowText row = SettingsPageOrder::ListRow(c.name);
        EXPECT_EQ(row.text, c.row) << c.name;
        EXPECT_EQ(row.x, c.x) << c.name;
    }
}
