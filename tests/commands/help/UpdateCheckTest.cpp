// What the server's answer means, and the header lines of the request.
#include "commands/help/UpdateCheck.h"

#include "settings/SettingsData.h"

#include <gtest/gtest.h>

TEST(UpdateCheck, TheBuiltInVersion)
{
    // The verdicts in the next test are relative to this date, so a change of the built-in version
    // means revising those cases too.
    EXPECT_EQ(BuiltInVersionText(), "Korvander Lumo 2018.09.17");
}

TEST(UpdateCheck, OnlyALaterVersionIsAnnounced)
{
    struct Case {
        bool received;
        int status;
        const char* body;
        UpdateVerdict verdict;
    };
    // Versions compare field by field as numbers: 2019 is later by its first field, 2018.09.17.1
    // by its extra one, while 20 is less than 2018. Blanks and line breaks are trimmed at the end
    // but not at the start, and an empty field or trailing text makes the answer unusable.
    const Case cases[] = {
        {true, 200, "Korvander Lumo 2018.09.17", UpdateVerdict::Latest},
        {true, 200, "Korvander Lumo 2018.09.17\n", UpdateVerdict::Latest},    // trimmed
        {true, 200, "Korvander Lumo 2018.09.17 \r\n", UpdateVerdict::Latest},
        {true, 200, "Korvander Lumo 2018.09.16", UpdateVerdict::Latest},      // older: nothing to get
        {true, 200, "Korvander Lumo 2017.12.31", UpdateVerdict::Latest},
        {true, 200, "Korvander Lumo 2018.09.18", UpdateVerdict::Newer},
        {true, 200, "Korvander Lumo 2018.10.01\n", UpdateVerdict::Newer},
        {true, 200, "Korvander Lumo 2019", UpdateVerdict::Newer},
        {true, 200, "Korvander Lumo 2018.09.17.1", UpdateVerdict::Newer},
        {true, 200, "korvander Lumo 2018.09.18", UpdateVerdict::Unable},      // prefix case differs
        {true, 200, "Korvander Lumo 2018.9x", UpdateVerdict::Unable},         // no version
        {true, 200, "Korvander Lumo 20", UpdateVerdict::Latest},              // the year 20
        {true, 200, "Korvander Lumo 2018.09.17 beta", UpdateVerdict::Unable},
        {true, 200, "Korvander Lumo 2018..17", UpdateVerdict::Unable},
        {true, 200, " Korvander Lumo 2018.09.18", UpdateVerdict::Unable},
        {true, 200, "", UpdateVerdict::Unable},
        {true, 404, "Korvander Lumo 2018.09.18", UpdateVerdict::Unable},
        {false, 0, "Korvander Lumo 2018.09.18", UpdateVerdict::Unable},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JudgeUpdateAnswer(c.received, c.status, c.body), c.verdict) << c.body << " " << c.status;
    EXPECT_EQ(UpdateVerdictText(UpdateVerdict::Newer), "New version is available!");
    EXPECT_EQ(UpdateVerdictText(UpdateVerdict::Latest), "You have latest version!");
    EXPECT_EQ(UpdateVerdictText(UpdateVerdict::Unable), "Unable to check for updates!");
}

TEST(UpdateCheck, HeaderLinesInOrderWithoutControlCharacters)
{
    SettingsData settings{};
    settings.serial = 0; // no controller ever connected
    settings.cnt = 12;
    settings.tim = 345;
    settings.mem = 16001;
    // The line break, the tab and the DEL character are dropped with nothing in their place, so
    // "Linux" and "X-Injected" run together in the expected value and no second header can arise.
    SetSettingText(settings.os, juce::String("Linux\r\nX-Injected: 1\t(64 bit)\x7f"));
    const auto headers = UpdateRequestHeaders(settings);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"Pc-Ver", "Korvander Lumo 2018.09.17"}, {"Pc-Ser", "0"},  {"Pc-Cnt", "12"}, {"Pc-Tim", "345"},
        {"Pc-Os", "LinuxX-Injected: 1(64 bit)"}, {"Pc-Mem", "16001"},
    };
    // Comparing the vectors checks the order of the lines as well as their content.
    EXPECT_EQ(headers, expected);
    // The bytes C2 85 are the control character U+0085 and disappear, while C3 A9 is an accented
    // letter and stays. The blanks at both ends go too, including the one behind the control
    // character.
    EXPECT_EQ(CleanHeaderValue(juce::String::fromUTF8("  caf\xC3\xA9\xC2\x85 ")), "caf\xC3\xA9");
}
