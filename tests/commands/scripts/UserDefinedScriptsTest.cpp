// The user-defined scripts: their headers, loading and reloading, the
// examples, and running them.
#include "ScriptsFixture.h"

#include "commands/scripts/BuiltInScripts.h"

namespace scripttest {
namespace {

TEST(ScriptHeader, ReadsTheLastHeaderBeforeTheFirstOtherLine)
{
    struct Case {
        const char* text;
        bool found;
        const char* title;
        int number;
    };
    const Case cases[] = {
        {"(name,Square, 0)\nG0 X1\n", true, "Square", 0},
        {"(NAME,Big One, 2)\n", true, "Big One", 2},                // the prefix in capitals
        {"; a comment\n\n(name,Probe)\nG0\n", true, "Probe", 0},     // no number
        {"G0 X1\n(name,Late, 1)\n", false, "", 0},                   // a header after G-code
        {"(name,First, 1)\n(name,Second, 2)\n", true, "Second", 2}, // the last of two
        {"(name,Title, 3) ;comment\n", true, "Title", 3},            // the number from the digits
        {"  (name, Blanks , 12xyz)  \r\n", true, " Blanks ", 12},    // the title keeps its blanks
        {"(name,\"a, b\", 1)\n", true, "\"a, b\"", 1},               // a quoted comma does not split
        {"(name,Ends))))\n", true, "Ends", 0},
        {"(name,, 1)\n", true, "", 1},
        {"(name,Old mac, 1)\r(name,New, 2)\rG0\r", true, "New", 2}, // carriage returns end lines too
        {"", false, "", 0},
    };
    for (const Case& c : cases) {
        const ScriptHeader header = ParseScriptHeader(c.text);
        EXPECT_EQ(header.found, c.found) << c.text;
        EXPECT_EQ(header.title, c.title) << c.text;
        EXPECT_EQ(header.number, c.number) << c.text;
    }
}

class UserDefined : public ScriptsFixture {
protected:
    void Write(int number, const std::string& text)
    {
        ASSERT_TRUE(Scripts().isDirectory() || Scripts().createDirectory());
        korvtest::writeFile(Scripts().getChildFile("UD" + juce::String(number) + ".gcode"), text);
    }
    juce::String Name(int number) { return command->GetEntry(1021 + number)->displayName; }
    std::vector<std::string> Names()
    {
        std::vector<std::string> names;
        for (const UserDefinedScript& script : scripts->GetUserDefinedScripts())
            names.push_back(script.name.toStdString() + "@" + std::to_string(script.slot + 1));
        return names;
    }
    void Run(int number)
    {
        Enable(1021 + number);
        scripts->RunUserDefined(number - 1);
    }
};

TEST_F(UserDefined, LoadingNamesTheCommandsAndAddsTheExamples)
{
    Write(1, "(name,Engrave, 2)\nG0 X0\n");
    Write(2, "; header without a number\n(name,Drill)\nG0\n");
    Write(3, "G0 X1\n(name,Late, 1)\n");
    Write(50, "(name,Far, 1)\n");
    Write(7, ""); // empty: no command, but the file is there
    scripts->ReloadUserDefined();
    EXPECT_EQ(Name(1), "Engrave");
    EXPECT_EQ(Name(2), "*Drill");
    EXPECT_EQ(Name(3), "*User Defined 3");
    EXPECT_EQ(Name(50), "Far");
    EXPECT_EQ(Names(), (std::vector<std::string>{"Engrave@1", "Drill@2", "User Defined 3@3", "Far@50", "Square@4",
                                                 "Rounded Square@5", "Pocket 1@6", "Pocket 2@8", "Pocket Rect@9"}));
    EXPECT_EQ(Name(4), "*Square");
    EXPECT_EQ(Name(5), "Rounded Square");
    EXPECT_EQ(Scripts().getChildFile("UD7.gcode").getSize(), 0); // never written over
    // After a reload the list is in slot order.
    scripts->ReloadUserDefined();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Engrave@1", "Drill@2", "User Defined 3@3", "Square@4",
                                                 "Rounded Square@5", "Pocket 1@6", "Pocket 2@8", "Pocket Rect@9",
                                                 "Far@50"}));
}

TEST_F(UserDefined, AnExampleIsAddedOnlyWhenNoScriptHasExactlyItsName)
{
    Write(1, "(name,Square, 0)\nG0 X5\n");
    Write(2, "(name,pocket 1, 1)\n");
    scripts->ReloadUserDefined();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Square@1", "pocket 1@2", "Rounded Square@3", "Pocket 1@4",
                                                 "Pocket 2@5", "Pocket Rect@6"}));
    EXPECT_EQ(korvtest::readFile(Scripts().getChildFile("UD1.gcode")), "(name,Square, 0)\nG0 X5\n");
    // All hundred slots in use: nothing is added.
    for (int n = 1; n <= 100; ++n)
        Write(n, "(name,Mine " + std::to_string(n) + ", 1)\n");
    scripts->ReloadUserDefined();
    EXPECT_EQ(scripts->GetUserDefinedScripts().size(), 100u);
    EXPECT_FALSE(scripts->AddUserDefinedScript("(name,More, 1)\n"));
}

TEST_F(UserDefined, RunningLoadingAndEditing)
{
    scripts->ReloadUserDefined(); // the examples: UD1 "Square" (0) and UD2 "Rounded Square" (1)
    Run(1);
    ASSERT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(machine.ran[0], ScriptFiles::ToFileBytes(BuiltInScripts::UserDefinedExamples()[0].text)); // as the file holds it
    EXPECT_EQ(machine.completions[0], &Done);
    Run(2);
    // Loaded as program text, not as the script's file.
    EXPECT_EQ(loadedPrograms,
              std::vector<std::string>{ScriptFiles::ToFileBytes(BuiltInScripts::UserDefinedExamples()[1].text)});
    EXPECT_EQ(machine.ran.size(), 1u);
    // Ctrl loads "Square" as the program; Ctrl and Alt open its file.
    keys = ScriptKeys::kCtrl;
    Run(1);
    EXPECT_EQ(loadedPrograms.size(), 2u);
    keys = ScriptKeys::kCtrl | ScriptKeys::kAlt;
    Run(1);
    EXPECT_EQ(opened, std::vector<std::string>{"UD1.gcode"});
    EXPECT_EQ(machine.ran.size(), 1u);
    EXPECT_EQ(loadedPrograms.size(), 2u);
    keys = 0;
    // A header with number 2 runs at once.
    Write(20, "(name,Now, 2)\nG0 X3\n");
    scripts->LoadUserDefinedSlot(19);
    EXPECT_EQ(Name(20), "Now");
    Run(20);
    EXPECT_EQ(machine.ran.back(), "(name,Now, 2)\nG0 X3\n");
}

TEST_F(UserDefined, WhenNothingRuns)
{
    scripts->ReloadUserDefined();
    rig.window.toolbar = {MainWindowPort::ToolbarItem{0, 0, 1022}};
    const auto refreshed = [&] {
        const bool seen = !rig.window.toolbarStates.empty();
        rig.window.toolbarStates.clear();
        return seen;
    };
    scripts->RunUserDefined(-1); // not even the refresh
    EXPECT_FALSE(refreshed());
    Enable(1022, false);
    scripts->RunUserDefined(0);
    EXPECT_TRUE(refreshed());
    rig.window.busy = true;
    Run(1);
    EXPECT_TRUE(refreshed());
    rig.window.busy = false;
    // A program dialog that leaves the machine free (the point pairs) still
    // holds the scripts back: neither run nor load, and the log says why.
    rig.window.programDialogOpen = true;
    Run(1);
    Run(2);
    EXPECT_TRUE(refreshed());
    EXPECT_TRUE(ShownLogs::Contains("\"Square\" was not run: close the program dialog first"));
    rig.window.programDialogOpen = false;
    Run(30); // no record
    EXPECT_TRUE(refreshed());
    machine.canRunCode = false;
    Run(1);
    EXPECT_TRUE(refreshed());
    EXPECT_TRUE(machine.ran.empty());
    EXPECT_TRUE(loadedPrograms.empty());
    // Loading while the machine runs does nothing.
    rig.machine.MakeReady();
    rig.machine.engineIdle = false;
    Run(2);
    EXPECT_TRUE(loadedPrograms.empty());
    rig.machine.engineIdle = true;
    // A refused run shows the alert.
    machine.canRunCode = true;
    machine.acceptRun = false;
    Run(1);
    EXPECT_EQ(ShownAlerts::Texts(), std::vector<std::string>{"Error in G-Code: Unknown error!"});
    // A file deleted since the last load runs as an empty text.
    machine.acceptRun = true;
    ASSERT_TRUE(Scripts().getChildFile("UD1.gcode").deleteFile());
    Run(1);
    ASSERT_EQ(machine.ran.size(), 2u);
    EXPECT_EQ(machine.ran[1], "");
}

} // namespace
} // namespace scripttest
