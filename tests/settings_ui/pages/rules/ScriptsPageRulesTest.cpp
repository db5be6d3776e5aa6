// The Scripts page's groups and its script files: where each lives, and the
// built-in or default text a missing or empty file gets before it opens.
#include "settings_ui/pages/rules/KinematicPageRules.h"
#include "settings_ui/pages/rules/ScriptsPageRules.h"

#include "commands/scripts/BuiltInScripts.h"
#include "settings/kinematics/KinematicsItem.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <set>

namespace scripts_page_rules_test {

void MakeEntry(CommandEntry& entry, int id, const char* path)
{
    entry.id = id;
    entry.path = path;
}

} // namespace scripts_page_rules_test

using namespace scripts_page_rules_test;

TEST(ScriptsPageRules, TheNineGroups)
{
    const auto& groups = ScriptsPageRules::Groups();
    ASSERT_EQ(groups.size(), 9u);
    const int headings[9] = {276, 881, 904, 925, 945, 961, 979, 1006, 0};
    const size_t counts[9] = {2, 2 + 17, 2 + 15, 2 + 15, 2 + 11, 2 + 13, 11 + 11, 5, 8};
    for (size_t g = 0; g < 9; ++g) {
        EXPECT_EQ(groups[g].headingId, headings[g]) << g;
        EXPECT_EQ(groups[g].items.size(), counts[g]) << g;
    }
    EXPECT_EQ(groups[7].secondHeadingId, 1007);
    // Not offered: the "To Value" commands, the Axis To Zero submenus,
    // Camera To Selected Line XY (903) and Reset THC (924).
    std::set<int> offered;
    for (const auto& group : groups)
        if (group.headingId != 0)
            offered.insert(group.items.begin(), group.items.end());
    for (int hidden : {884, 907, 928, 948, 964, 993, 885, 908, 929, 949, 965, 994, 903, 924, 980, 981, 1007})
        EXPECT_EQ(offered.count(hidden), 0u) << hidden;
    for (int shown : {278, 579, 882, 902, 923, 944, 960, 978, 982, 1005, 1006, 1011})
        EXPECT_EQ(offered.count(shown), 1u) << shown;
    EXPECT_EQ(groups[8].items.front(), 2);
    EXPECT_EQ(groups[8].items.back(), 9);
}

TEST(ScriptsPageRules, AnMScriptGetsItsDefaultTextOnceAndKeepsTheUsersText)
{
    korvtest::TempDir profile;
    const juce::File m3 = ScriptsPageRules::PrepareMScript(profile.dir(), 3);
    EXPECT_EQ(m3, profile.file("Scripts/M3.gcode"));
    ASSERT_TRUE(m3.existsAsFile());
    EXPECT_EQ(m3.loadFileAsString().replace("\r\n", "\n"), BuiltInScripts::DefaultMScriptText(3));
    ASSERT_TRUE(m3.replaceWithText("M3 (mine)"));
    EXPECT_EQ(ScriptsPageRules::PrepareMScript(profile.dir(), 3), m3);
    EXPECT_EQ(m3.loadFileAsString(), "M3 (mine)");

    // M7 has no default text: an empty file, written again while empty.
    const juce::File m7 = ScriptsPageRules::PrepareMScript(profile.dir(), 7);
    ASSERT_TRUE(m7.existsAsFile());
    EXPECT_EQ(m7.getSize(), 0);
    EXPECT_EQ(ScriptsPageRules::PrepareMScript(profile.dir(), 7), m7);
    EXPECT_EQ(m7.getSize(), 0);
}

TEST(ScriptsPageRules, ACommandScriptGetsTheBuiltInText)
{
    korvtest::TempDir profile;
    CommandEntry home;
    MakeEntry(home, 1006, "Machine/Home");
    const juce::File file = profile.file("Scripts/_Home.gcode");
    ASSERT_TRUE(file.getParentDirectory().createDirectory());
    ASSERT_TRUE(file.create()); // an empty file is replaced
    EXPECT_EQ(ScriptsPageRules::PrepareCommandScript(profile.dir(), home), file);
    EXPECT_EQ(file.loadFileAsString().replace("\r\n", "\n"), BuiltInScripts::CommandText(1006));
    EXPECT_TRUE(BuiltInScripts::CommandText(1006).isNotEmpty());

    CommandEntry toZero;
    MakeEntry(toZero, 882, "Machine/Move/To Zero");
    EXPECT_EQ(ScriptsPageRules::CommandScriptFile(profile.dir(), toZero), profile.file("Scripts/_Move.To_Zero.gcode"));

    // A command without a built-in text writes nothing and opens nothing.
    CommandEntry change;
    MakeEntry(change, 278, "Machine/Tools/Change");
    if (BuiltInScripts::CommandText(278).isEmpty()) {
        EXPECT_EQ(ScriptsPageRules::PrepareCommandScript(profile.dir(), change), juce::File());
        EXPECT_FALSE(ScriptsPageRules::CommandScriptFile(profile.dir(), change).exists());
    }

    // A folder where the file should be: nothing is written, nothing opens.
    CommandEntry measure;
    MakeEntry(measure, 1011, "Machine/Measure/Measure Surface");
    ASSERT_TRUE(ScriptsPageRules::CommandScriptFile(profile.dir(), measure).createDirectory());
    EXPECT_EQ(ScriptsPageRules::PrepareCommandScript(profile.dir(), measure), juce::File());
}

TEST(KinematicPageRules, TheTrivialKindIsOfferedAndTheFallback)
{
    const auto choices = KinematicPageRules::Choices();
    ASSERT_FALSE(choices.empty());
    EXPECT_EQ(choices.front().id, 1);
    EXPECT_EQ(choices.front().text, "Direct axis to motor mapping");
    ASSERT_NE(KinematicPageRules::KindToShow(77), nullptr);
    EXPECT_EQ(KinematicPageRules::KindToShow(77)->GetId(), 1);
}
