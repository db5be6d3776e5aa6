/*
 * Pins down how start arguments are read: what starts the program hidden, what names a file to
 * open, and what goes on as text for the protocol. Classify takes the whole command line and a
 * working folder, and returns a kind and a text. The file cases use a real file in a temporary
 * folder, since the outcome depends on what exists there.
 */
#include "app/shell/rules/CommandLine.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using CommandLine::Action;

// The word must match exactly, in case and with nothing after it. Without it the number decides:
// 1000 hides, 1 does not.
TEST(CommandLine, HiddenStart)
{
    EXPECT_TRUE(CommandLine::StartsHidden(0, "hide"));
    EXPECT_FALSE(CommandLine::StartsHidden(0, "HIDE"));
    EXPECT_FALSE(CommandLine::StartsHidden(0, "hide now"));
    EXPECT_TRUE(CommandLine::StartsHidden(1000, ""));
    EXPECT_FALSE(CommandLine::StartsHidden(1, ""));
}

TEST(CommandLine, SettingsPathsHandTheRestToTheProtocol)
{
    const juce::File none;
    EXPECT_EQ(CommandLine::Classify("/m/Mill.settings start", none).text, "start");
    // The extension matches in either case. After a quoted path the space stays in the text; after
    // a bare one it is dropped.
    EXPECT_EQ(CommandLine::Classify("\"/m/Mill.SETTINGS\" start", none).text, " start");
    EXPECT_EQ(CommandLine::Classify("/m/Mill.settings", none).text, "");
    EXPECT_EQ(CommandLine::Classify("/m/Mill.settings", none).kind, Action::Kind::Text);
}

TEST(CommandLine, ExistingFilesAreOpened)
{
    korvtest::TempDir dir;
    const juce::File program = dir.file("a program.gcode");
    program.replaceWithText("G0 X1\n");

    Action action = CommandLine::Classify("\"" + program.getFullPathName() + "\"", {});
    EXPECT_EQ(action.kind, Action::Kind::OpenFile);
    EXPECT_EQ(action.text, program.getFullPathName());

    // Without quotes the whole line, spaces included, is tried as one name in the working folder.
    action = CommandLine::Classify("a program.gcode", dir.dir());
    EXPECT_EQ(action.kind, Action::Kind::OpenFile);
    EXPECT_EQ(action.text, program.getFullPathName());

    // A folder is not opened: the text goes to the protocol as given.
    action = CommandLine::Classify("\"" + dir.dir().getFullPathName() + "\"", {});
    EXPECT_EQ(action.kind, Action::Kind::Text);
    EXPECT_EQ(action.text, "\"" + dir.dir().getFullPathName() + "\"");

    // A relative name without a working folder names nothing.
    EXPECT_EQ(CommandLine::Classify("a program.gcode", {}).kind, Action::Kind::Text);
    EXPECT_EQ(CommandLine::Classify("hide", dir.dir()).text, "hide");
    EXPECT_EQ(CommandLine::Classify("", dir.dir()).text, "");
}

// Quotes are added only around an argument with a space, and not a second time.
TEST(CommandLine, ArgumentsJoinAsTheFrameworkJoinsThem)
{
    EXPECT_EQ(CommandLine::JoinArguments({"hide"}), "hide");
    EXPECT_EQ(CommandLine::JoinArguments({"-P", "my mill", "start"}), "-P \"my mill\" start");
    EXPECT_EQ(CommandLine::JoinArguments({"\"a b\""}), "\"a b\"");
    EXPECT_EQ(CommandLine::JoinArguments({}), "");
}
