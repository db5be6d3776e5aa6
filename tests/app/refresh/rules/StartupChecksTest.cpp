/*
 * Checks the start-up rules as plain functions over a Facts struct, with no form or real computer
 * behind them. Warnings turns the facts into a fixed order of texts, each passed through an
 * optional translate function, and Describe shortens the facts into the strings and figures kept
 * as the computer's description.
 */
#include "app/refresh/rules/StartupChecks.h"

#include <gtest/gtest.h>

using StartupChecks::Facts;

namespace {

// A computer that gives no warning; each test then spoils the one fact it is about.
Facts Good()
{
    Facts f;
    f.processors = 8;
    f.memoryMegabytes = 16000;
    return f;
}

} // namespace

TEST(StartupChecks, MemoryOf998MegabytesWarnsAnd999DoesNot)
{
    Facts f = Good();
    f.memoryMegabytes = 998;
    EXPECT_EQ(StartupChecks::Warnings(f, {}),
              juce::StringArray{"Computer with at least 1GB memory is recommended for this software!"});
    f.memoryMegabytes = 999;
    EXPECT_TRUE(StartupChecks::Warnings(f, {}).isEmpty());
}

TEST(StartupChecks, WarningsInOrderAndTranslated)
{
    Facts f;
    f.settingsWritable = false;
    f.processors = 1;
    f.memoryMegabytes = 10;
    f.machineExists = true;
    f.connected = true;
    f.firmwareAccepted = false;
    // The brackets show which pieces are translated on their own. The settings warning is two
    // pieces joined by a line break, and the second is left out for an administrator.
    const auto translate = [](const juce::String& text) { return "[" + text + "]"; };
    const juce::StringArray warnings = StartupChecks::Warnings(f, translate);
    ASSERT_EQ(warnings.size(), 4);
    EXPECT_EQ(warnings[0], "[There is a problem accessing settings file.]\n[Administrator permission is required.]");
    EXPECT_EQ(warnings[1], "[Computer with at least dual core CPU is recommended for this software!]");
    EXPECT_EQ(warnings[3], "[Firmware version is not correct!]");
    f.isAdmin = true;
    EXPECT_EQ(StartupChecks::Warnings(f, translate)[0], "[There is a problem accessing settings file.]");
}

TEST(StartupChecks, NoFirmwareWarningWhileDisconnected)
{
    // The connected flag is left at its default, so the rejected firmware must not count.
    Facts f = Good();
    f.machineExists = true;
    f.firmwareAccepted = false;
    EXPECT_TRUE(StartupChecks::Warnings(f, {}).isEmpty());
}

TEST(StartupChecks, TheDescriptionFitsItsFields)
{
    Facts f = Good();
    f.osName = "Linux";
    f.cpuVendor = juce::String::repeatedString("x", 40);
    f.glVendor = juce::String::repeatedString("v", 40);
    f.glRenderer = "r";
    f.glVersion = "4.5";
    const auto d = StartupChecks::Describe(f);
    EXPECT_EQ(d.os, "Linux (64 bit)");
    // 40 characters are cut to 31 here, while the graphics vendor below is cut to 30 before the
    // parts are joined with semicolons. Empty parts keep their separators, hence ";;".
    EXPECT_EQ(d.cpu.length(), 31);
    EXPECT_EQ(d.mem, 16001);
    EXPECT_EQ(d.gfx, juce::String::repeatedString("v", 30) + ";r;4.5");
    EXPECT_EQ(StartupChecks::Describe(Facts{}).gfx, ";;");
}
