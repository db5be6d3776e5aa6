// One line through the protocol's interpreter: which actions are posted,
// what is answered and printed, and what is dropped without a word.
#include "commands/text/TextProcessor.h"

#include "ControlTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

// Runs whole protocol lines through ProcessText and checks what comes out on each side.
// FakeEnvironment supplies the enabled commands, parameter values and status from plain fields,
// and records posted actions, parameter accesses and printed text. A test fills the fields,
// processes lines, then compares the reply and the records. Posted actions are only recorded, not
// carried out. The records grow over the life of an environment, so later checks in a test count
// the earlier lines too.
class FakeEnvironment : public TextEnvironment {
public:
    // Empty at first, so a line that depends on a command is refused until the test adds its id.
    std::set<int> enabled;
    std::vector<TextAction> posted;
    std::vector<std::string> params;
    std::vector<juce::String> printed;
    std::map<juce::String, double> values;
    controltest::FakeStatus status;

    bool IsCommandEnabled(int id) override { return enabled.count(id) > 0; }
    void PostAction(const TextAction& action) override { posted.push_back(action); }
    // The access is recorded before the lookup, so an unanswered read shows up in params as well.
    // A name without a value returns nullopt, which ProcessText turns into an empty reply.
    std::optional<double> ReadParameter(const ParamArgument& argument) override
    {
        params.push_back("read " + argument.name.toStdString());
        const auto found = values.find(argument.name);
        if (found == values.end())
            return std::nullopt;
        return found->second;
    }
    // A write is recorded but doesn't change values, so a later read finds only what the test put
    // there.
    void WriteParameter(const ParamArgument& argument) override
    {
        params.push_back("write " + argument.name.toStdString() + "=" + juce::String(argument.value).toStdString());
    }
    ControlStatusSource& Status() override { return status; }
    void PrintToStdout(const juce::String& text) override { printed.push_back(text); }
};

// Puts number, order and arguments of the actions into one string, so a single comparison covers
// them all; an action without an argument ends in ":;".
std::string Describe(const std::vector<TextAction>& actions)
{
    std::string text;
    for (const TextAction& action : actions)
        text += std::to_string(static_cast<int>(action.keyword)) + ":" + action.argument.toStdString() + ";";
    return text;
}

} // namespace

TEST(TextProcessor, ActionsArePostedOnlyWhileTheirCommandIsEnabled)
{
    struct Case {
        const char* line;
        int command;
        TextKeyword keyword;
    };
    const Case cases[] = {
        {"start", 230, TextKeyword::Start}, {"stop", 231, TextKeyword::Stop},   {"pause", 232, TextKeyword::Pause},
        {"close", 2, TextKeyword::Close},   {"exit", 154, TextKeyword::Exit},  {"gcode G0", 226, TextKeyword::GCode},
    };
    for (const Case& c : cases) {
        FakeEnvironment environment;
        // The refusal names the keyword without its argument: "gcode G0" is reported as "gcode".
        const juce::String keyword = juce::String(c.line).upToFirstOccurrenceOf(" ", false, false);
        EXPECT_EQ(ProcessText(c.line, environment), kNotTakenPrefix + ("\"" + keyword + "\" is disabled now"));
        EXPECT_TRUE(environment.posted.empty()) << c.line << " while " << c.command << " is disabled";
        // The same environment is used again, so the count of one below also shows that the
        // refused line was not kept and posted later.
        environment.enabled = {c.command};
        EXPECT_EQ(ProcessText(c.line, environment), kTakenReply); // acknowledged on the socket
        ASSERT_EQ(environment.posted.size(), 1u) << c.line;
        EXPECT_EQ(environment.posted[0].keyword, c.keyword);
        EXPECT_TRUE(environment.printed.empty()); // nothing on standard output
    }
}

TEST(TextProcessor, EmergencyStopWindowAndMdiAreAlwaysPosted)
{
    FakeEnvironment environment; // nothing enabled
    // The outer quote at the end of the MDI line is removed and the inner one stays, so G1 X"2" is
    // posted as G1 X"2.
    for (const char* line : {"estop", "estop off", "show", "hide", "mdi G1 X\"2\""})
        EXPECT_EQ(ProcessText(line, environment), kTakenReply) << line;
    EXPECT_EQ(Describe(environment.posted),
              std::to_string(static_cast<int>(TextKeyword::EStop)) + ":;"
                  + std::to_string(static_cast<int>(TextKeyword::EStopOff)) + ":;"
                  + std::to_string(static_cast<int>(TextKeyword::Show)) + ":;"
                  + std::to_string(static_cast<int>(TextKeyword::Hide)) + ":;"
                  + std::to_string(static_cast<int>(TextKeyword::Mdi)) + ":G1 X\"2;");
}

// A line of 1023 bytes may name a file of 1000 characters that take two
// or three bytes each in UTF-8: the refusal still fits the reply buffer.
TEST(TextProcessor, ARefusalNamingALongNameFitsTheReplyBuffer)
{
    FakeEnvironment environment;
    // With the command of "open" enabled, the line gets as far as the file check, whose refusal
    // quotes the name.
    environment.enabled = {3};
    // The first character takes two bytes and the second three, so the names come to about 2000
    // and 3000 bytes. A cut counted in characters instead of bytes would not hold for both.
    const juce::String wide = juce::String::repeatedString(juce::String::fromUTF8("\xc3\xa5"), 1000);
    const juce::String widest = juce::String::repeatedString(juce::String::fromUTF8("\xe2\x82\xac"), 1000);
    for (const juce::String& name : {wide, widest}) {
        const juce::String reply = ProcessText("open /" + name, environment);
        EXPECT_TRUE(reply.startsWith(juce::String(kNotTakenPrefix) + "no file \"/"));
        EXPECT_TRUE(reply.endsWith("..."));
        EXPECT_LT(reply.getNumBytesAsUTF8(), static_cast<size_t>(kReplyBufferBytes));
        // The lower bound keeps the cut from being needlessly early. A few bytes of slack are
        // needed because a character of several bytes can't be split to fill the buffer exactly.
        EXPECT_GT(reply.getNumBytesAsUTF8(), static_cast<size_t>(kReplyBufferBytes) - 8);
    }
    EXPECT_TRUE(environment.posted.empty());
}

TEST(TextProcessor, OpenNeedsAnExistingFile)
{
    korvtest::TempDir folder;
    const juce::File program = folder.file("part one.gcode");
    ASSERT_TRUE(program.replaceWithText("G0 X1\n"));
    FakeEnvironment environment;
    environment.enabled = {3};
    // A folder exists but is not a file, so it is turned down like the missing name and the empty
    // argument after it.
    ProcessText("open \"" + folder.dir().getFullPathName() + "\"", environment); // a folder
    EXPECT_EQ(ProcessText("open " + folder.file("missing.gcode").getFullPathName(), environment),
              kNotTakenPrefix + ("no file \"" + folder.file("missing.gcode").getFullPathName() + "\""));
    ProcessText("open ", environment);
    EXPECT_TRUE(environment.posted.empty());

    ProcessText("open \"" + program.getFullPathName() + "\"", environment);
    ASSERT_EQ(environment.posted.size(), 1u);
    EXPECT_EQ(environment.posted[0].argument, program.getFullPathName());

    // Relative to the current folder.
    const juce::File before = juce::File::getCurrentWorkingDirectory();
    // The current folder belongs to the whole process. It is put back before the next ASSERT,
    // which would leave the test on failure and strand later tests in the temporary folder.
    ASSERT_TRUE(folder.dir().setAsCurrentWorkingDirectory());
    ProcessText("open part one.gcode", environment);
    before.setAsCurrentWorkingDirectory();
    ASSERT_EQ(environment.posted.size(), 2u);
    // The full path is posted although the line was relative, so a later change of the current
    // folder can't redirect the action.
    EXPECT_EQ(environment.posted[1].argument, program.getFullPathName());

    // The file still exists; only the disabled command keeps the count at two.
    environment.enabled.clear();
    ProcessText("open \"" + program.getFullPathName() + "\"", environment);
    EXPECT_EQ(environment.posted.size(), 2u);
}

TEST(TextProcessor, GCodeIsPostedAsNewlineJoinedLines)
{
    FakeEnvironment environment;
    environment.enabled = {226};
    ProcessText("gcode \"G0 X1|G1 X2\\G1 Y3\"", environment);
    ASSERT_EQ(environment.posted.size(), 1u);
    // The split happens before posting, so whoever carries out the action gets finished program
    // text without quotes or bars.
    EXPECT_EQ(environment.posted[0].argument, "G0 X1\nG1 X2\nG1 Y3");
}

TEST(TextProcessor, QueriesPrintWithALineEndAndReplyWithout)
{
    FakeEnvironment environment;
    environment.status.sample.machine[0] = 1.5;
    EXPECT_EQ(ProcessText("posmachinex", environment), "1.500000");
    const juce::String nine = ProcessText("posmachine", environment);
    EXPECT_TRUE(nine.startsWith("X: 1.500000\nY: 0.000000\n"));
    EXPECT_TRUE(nine.endsWith("W: 0.000000")); // the last line has no line end on the socket
    // Two queries make two entries: the nine axis lines are printed in one call.
    ASSERT_EQ(environment.printed.size(), 2u);
    EXPECT_EQ(environment.printed[0], "1.500000\n");
    EXPECT_TRUE(environment.printed[1].endsWith("W: 0.000000\n"));
}

TEST(TextProcessor, ParametersAreReadAndWrittenThroughTheEnvironment)
{
    FakeEnvironment environment;
    // Set by hand, because the write below is only recorded by the fake.
    environment.values["100"] = 2.5;
    EXPECT_EQ(ProcessText("param 100=2.5", environment), kTakenReply); // a write is acknowledged
    EXPECT_EQ(ProcessText("param 100", environment), "2.500000");
    const juce::String malformed = kNotTakenPrefix + juce::String("a parameter line is \"param NAME\" or \"param NAME=VALUE\"");
    EXPECT_EQ(ProcessText("param a=1=2", environment), malformed);
    EXPECT_EQ(ProcessText("param =1", environment), malformed);
    EXPECT_EQ(ProcessText("param unanswered", environment), ""); // the read was not done in time
    // The two malformed lines are missing here: they were refused before reaching the environment.
    EXPECT_EQ(environment.params,
              (std::vector<std::string>{"write 100=2.5", "read 100", "read unanswered"}));
    // Only the answered read is printed; acknowledgements, refusals and the unanswered read leave
    // standard output alone.
    EXPECT_EQ(environment.printed, (std::vector<juce::String>{"2.500000\n"}));
}

TEST(TextProcessor, UnknownLinesAndProfileOptionsDoNothingAtAll)
{
    FakeEnvironment environment;
    // The commands used in these tests are all enabled, so the silence below can't come from a
    // disabled one.
    environment.enabled = {2, 3, 154, 226, 230, 231, 232};
    // The last two entries hold a line end inside the text. ProcessText takes its input as one
    // line and doesn't split it, so neither half runs.
    for (const char* line : {"", "START", " start", "start\r", "pos x", "Profile x", "/P x", "-P x", "posx\r",
                             "start\nstop", "pos\nspeed"})
        EXPECT_EQ(ProcessText(line, environment), "") << line;
    EXPECT_TRUE(environment.posted.empty());
    EXPECT_TRUE(environment.printed.empty());
    EXPECT_TRUE(environment.params.empty());
}
