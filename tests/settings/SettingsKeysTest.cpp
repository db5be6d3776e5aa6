/*
 * Checks that the settings table describes the settings record completely and consistently. One
 * group of tests goes through the raw rows of SettingKeys, whose offsets and sizes must tile the
 * record. The rest go through SettingEntries and FindSettingEntry, where an array row appears as
 * one entry per element, with its own key and field address. The global theSettings serves for
 * sizes and addresses; its values are not read here.
 */
#include "settings/SettingsKeys.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

// Bytes of the record that a row takes up. A count of 0 is raised to 1, so a Real row with count 0
// takes 8 bytes and one with count 9 takes 72.
size_t FieldSize(const SettingKey& row)
{
    switch (row.type)
    {
        case SettingType::Real: return sizeof(double) * std::max<size_t>(row.count, 1);
        case SettingType::Text: return sizeof(char16_t) * row.textCapacity;
        // A size of 0 makes claim mark no bytes for these rows.
        case SettingType::RecentFiles:
        case SettingType::SaveStamps: return 0;
        default: return sizeof(int32_t) * std::max<size_t>(row.count, 1);
    }
}

} // namespace

// Every byte of the record belongs to exactly one table row or to one of the
// fields that have no key; what is left can only be alignment padding.
TEST(SettingsKeys, TableCoversEveryFieldOfTheRecordOnce)
{
    std::vector<int> owner(sizeof(SettingsData), 0);
    // A failed ASSERT_LT returns from this lambda only, so the remaining rows are still claimed
    // and checked.
    auto claim = [&](size_t offset, size_t size, const char* name) {
        for (size_t i = offset; i < offset + size; ++i)
        {
            ASSERT_LT(i, owner.size()) << name;
            EXPECT_EQ(owner[i], 0) << name << " overlaps another field at byte " << i;
            owner[i] = 1;
        }
    };
    for (const auto& row : SettingKeys())
        claim(row.offset, FieldSize(row), row.name);
    // A field without a table row has to be claimed by hand here, otherwise its bytes count as
    // unclaimed below.
    claim(offsetof(SettingsData, noSave), sizeof(theSettings.noSave), "noSave");
    claim(offsetof(SettingsData, profileName), sizeof(theSettings.profileName), "profileName");
    claim(offsetof(SettingsData, profilesFolder), sizeof(theSettings.profilesFolder), "profilesFolder");
    claim(offsetof(SettingsData, passwordEntered), sizeof(theSettings.passwordEntered), "passwordEntered");

    for (size_t i = 0; i < owner.size();)
    {
        if (owner[i] != 0)
        {
            ++i;
            continue;
        }
        // Measures the whole run of unclaimed bytes, which may be at most 7 long and must stop at
        // a multiple of 4 or at the end of the record.
        size_t end = i;
        while (end < owner.size() && owner[end] == 0)
            ++end;
        // Padding only ever fills up to the next aligned field.
        EXPECT_LT(end - i, 8u) << "unclaimed bytes at " << i;
        EXPECT_TRUE(end == owner.size() || end % 4 == 0) << "unclaimed bytes at " << i;
        i = end;
    }
}

TEST(SettingsKeys, KeysAreUniqueAndPlainXmlNames)
{
    std::set<std::string> seen;
    for (const auto& entry : SettingEntries())
    {
        const auto key = entry.key.toStdString();
        // insert reports false in second when the key is already in the set, which is how a
        // duplicate shows up.
        EXPECT_TRUE(seen.insert(key).second) << key;
        ASSERT_FALSE(key.empty());
        // The cast matters because isalpha and isalnum are undefined for negative char values.
        EXPECT_TRUE(std::isalpha(static_cast<unsigned char>(key[0]))) << key;
        for (char c : key)
            EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '_') << key;
    }
}

TEST(SettingsKeys, ArraysExpandToStemAndIndex)
{
    // Indexes start at 0: nine elements give the suffixes 0 to 8, while 9 and the bare stem find
    // nothing.
    ASSERT_NE(FindSettingEntry("motorStepsPerUnit0"), nullptr);
    ASSERT_NE(FindSettingEntry("motorStepsPerUnit8"), nullptr);
    EXPECT_EQ(FindSettingEntry("motorStepsPerUnit9"), nullptr);
    EXPECT_EQ(FindSettingEntry("motorStepsPerUnit"), nullptr);
    ASSERT_NE(FindSettingEntry("ioJogInvert10"), nullptr);
    ASSERT_NE(FindSettingEntry("displayTabStateScroll19"), nullptr);
    ASSERT_NE(FindSettingEntry("refSensorPin1"), nullptr);
    EXPECT_EQ(FindSettingEntry("refSensorPin2"), nullptr);
    const auto* e = FindSettingEntry("homePos4");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Field(theSettings), &theSettings.homePos[4]);
    e = FindSettingEntry("ioMPGMode6");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->Field(theSettings), &theSettings.ioMPGMode[6]);
}

// The limits of one axis are listed together: Neg, NegAct, Pos, PosAct.
TEST(SettingsKeys, SoftLimitKeysOfAnAxisStandTogether)
{
    std::vector<juce::String> keys;
    for (const auto& entry : SettingEntries())
        if (entry.key.startsWith("motorLimit"))
            keys.push_back(entry.key);
    // 9 axes with 4 keys each; the last one, 35 = 8 * 4 + 3, is therefore PosAct of axis 8.
    ASSERT_EQ(keys.size(), 36u);
    EXPECT_EQ(keys[0], "motorLimitNeg0");
    EXPECT_EQ(keys[1], "motorLimitNegAct0");
    EXPECT_EQ(keys[2], "motorLimitPos0");
    EXPECT_EQ(keys[3], "motorLimitPosAct0");
    EXPECT_EQ(keys[4], "motorLimitNeg1");
    EXPECT_EQ(keys[35], "motorLimitPosAct8");
}

TEST(SettingsKeys, RangesContainTheirDefaults)
{
    for (const auto& entry : SettingEntries())
        if (entry.row->hasRange)
        {
            // Both limits are inclusive, so a default may sit exactly on one.
            EXPECT_LE(entry.row->minValue, entry.Default()) << entry.key;
            EXPECT_GE(entry.row->maxValue, entry.Default()) << entry.key;
        }
}
