/*
 * Checks that SelectLanguage stores the chosen file name in the live settings and then calls the
 * port in a fixed order, and that FirstButtonOfEachCommand picks one toolbar button for each
 * command. FakeLanguages records the actions but not the queries about the list.
 */
#include "settings_ui/apply/rules/LanguageSwitch.h"

#include <gtest/gtest.h>

using namespace SettingsApply;

namespace {

struct FakeLanguages : LanguagePort {
    std::vector<juce::String> files{"", "Deutsch.txt", "Polski.txt"};
    juce::StringArray calls;
    int LanguageCount() override { return static_cast<int>(files.size()); }
    bool LanguageFile(int n, juce::String& file) override
    {
        // There is no range check here, so SelectLanguage must turn away a bad index before it
        // asks for the file.
        file = files[static_cast<size_t>(n)];
        return true;
    }
    void LoadLanguage(const juce::String& file) override { calls.add("load " + file); }
    void RetitleCommands() override { calls.add("commands"); }
    void RetitleTabsAndMenus() override { calls.add("tabs"); }
    void ApplyUISizes() override { calls.add("sizes"); }
    void RefreshCommands() override { calls.add("refresh"); }
};

} // namespace

TEST(LanguageSwitch, SelectingALanguage)
{
    FakeLanguages port;
    SettingsData live{};
    SelectLanguage(1, port, live);
    EXPECT_EQ(GetSettingText(live.lang), "Deutsch.txt");
    EXPECT_EQ(port.calls, (juce::StringArray{"load Deutsch.txt", "commands", "tabs", "sizes", "refresh"}));
    SelectLanguage(0, port, live);
    EXPECT_EQ(GetSettingText(live.lang), "");
    // The first selection filled entries 0 to 4, so 5 is the first call of the second one.
    EXPECT_EQ(port.calls[5], "load ");
}

TEST(LanguageSwitch, AnEntryBeyondTheListChangesNothing)
{
    FakeLanguages port;
    SettingsData live{};
    SetSettingText(live.lang, "Polski.txt");
    // With three files the last valid index is 2.
    SelectLanguage(3, port, live);
    SelectLanguage(-1, port, live);
    EXPECT_TRUE(port.calls.isEmpty());
    EXPECT_EQ(GetSettingText(live.lang), "Polski.txt");
}

TEST(LanguageSwitch, OnlyTheFirstButtonOfACommandTakesItsPath)
{
    const std::vector<ToolbarButton> buttons{
        {2, 0, 230},                 // bottom
        {0, 1, 231},                 // top, second
        {0, 0, 230 | 0x10000000},    // top, first, with a flag bit
        {1, 0, -1},                  // a separator
        {3, 0, 231},                 // right
        {0, 2, 5000},                // outside the table
    };
    // The results are indices into buttons. Command 230 is at 0 and 2, and index 2 wins because
    // its first field is lower once the flag bit is ignored. Command 231 is at 1 and 4, and index
    // 1 wins although its second field is higher.
    EXPECT_EQ(FirstButtonOfEachCommand(buttons), (std::vector<size_t>{2, 1}));
}
