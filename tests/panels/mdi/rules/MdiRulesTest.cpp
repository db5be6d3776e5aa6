/*
 * Pins down how a typed MDI line is tidied, executed, remembered and stored. Normalise fixes the
 * text, Execute asks a Port whether the line may run and enters it in a History on success, and
 * StoredForm and Load carry that History through a string list. ReturnPressed adds a condition for
 * lines starting with two slashes. FakePort replaces the machine, so each refusal can be switched
 * on alone.
 */
#include "panels/mdi/rules/MdiRules.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using namespace MdiRules;

TEST(MdiNormalise, Table)
{
    struct Row {
        const char* typed;
        const char* kept;
    };
    // A comma becomes a decimal point between digits outside brackets and comments: 1,5 turns into
    // 1.5, while the comma in [1,2] still separates arguments and a trailing one stays. Lines
    // starting with a comment, an exclamation mark or a slash keep their case too.
    const Row rows[] = {
        {"g1 x1,5", "G1 X1.5"},
        {"  g0 x0\ng1 y2,25", "G0 X0\nG1 Y2.25"},
        {"g0\r\nm3\rm5", "G0\nM3\nM5"},
        {"(comment, text)", "(comment, text)"},
        {"!print(1,2)", "!print(1,2)"},
        {"/home", "/home"},
        // Function arguments and comments inside a line stay as typed.
        {"g1 x[atan2[[1+1], 2]]", "G1 X[ATAN2[[1+1], 2]]"},
        {"g1 x[atan2[1,2]]", "G1 X[ATAN2[1,2]]"},
        {"g1 x1 (msg,Hello, world)", "G1 X1 (msg,Hello, world)"},
        {"g1 x1 ; note 1,5", "G1 X1 ; note 1,5"},
        {"g1 x1,", "G1 X1,"},
        {"", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Normalise(row.typed), juce::String(row.kept)) << row.typed;
}

TEST(MdiNormalise, SettlesAfterOnePass)
{
    // The first pass gives G1 X1.5 (a,b) Y[1,2]; a second must not take the bracketed 1,2 for a
    // decimal.
    const juce::String once = Normalise("g1 x1,5 (a,b) y[1,2]");
    EXPECT_EQ(Normalise(once), once);
}

std::vector<juce::String> Texts(const History& history)
{
    std::vector<juce::String> texts;
    for (const Entry& entry : history.Entries())
        texts.push_back(entry.text);
    return texts;
}

TEST(MdiHistory, DeduplicatesAmongTheNewestThree)
{
    History history;
    for (int i = 0; i < 3; ++i)
        history.Add("G0 X10", 0);
    EXPECT_EQ(history.Size(), 1);

    history.Clear();
    for (const char* t : {"A", "B", "C", "A"})
        history.Add(t, 0);
    // The second A is dropped rather than moved to the front, since the newest three are C, B, A
    // and hold it already.
    EXPECT_EQ(Texts(history), (std::vector<juce::String>{"C", "B", "A"}));

    history.Clear();
    for (const char* t : {"A", "B", "C", "D", "A"})
        history.Add(t, 0);
    // With D added, A is the fourth newest and out of reach of the check, so it is entered again.
    EXPECT_EQ(Texts(history), (std::vector<juce::String>{"A", "D", "C", "B", "A"}));
}

TEST(MdiHistory, CapOfFifty)
{
    History history;
    for (int i = 0; i < 51; ++i)
        history.Add("G0 X" + juce::String(i), 0);
    ASSERT_EQ(history.Size(), 50);
    EXPECT_EQ(history.Entries().front().text, "G0 X50");
    // Entries are newest first, so the 51st line pushes out G0 X0 at the back.
    EXPECT_EQ(history.Entries().back().text, "G0 X1");
}

bool Names(int id, juce::String& name)
{
    static const std::map<int, juce::String> table = {{3, "Open"}, {42, "Home All"}};
    auto it = table.find(id);
    if (it == table.end())
        return false;
    name = it->second;
    return true;
}

TEST(MdiHistory, StoredFormsReloadAsTheyWere)
{
    History history;
    history.Add("G1 X1", 0);
    history.Add("//Open", 3);
    history.Add("/home", 42);
    juce::StringArray values;
    for (const Entry& entry : history.Entries())
        values.add(StoredForm(entry));
    // Entries with id 0 are stored as bare text, the others as text, bar and id.
    EXPECT_EQ(values, juce::StringArray({"/home|42", "//Open|3", "G1 X1"}));

    // The command name need not match a line with a single slash: /home loads although Names calls
    // 42 Home All.
    const History loaded = Load(values, &Names);
    ASSERT_EQ(loaded.Size(), 3);
    // The alias line comes back as the alias, not as text holding "|42".
    EXPECT_EQ(loaded.Entries()[0], (Entry{"/home", 42}));
    EXPECT_EQ(loaded.Entries()[1], (Entry{"//Open", 3}));
    EXPECT_EQ(loaded.Entries()[2], (Entry{"G1 X1", 0}));
}

TEST(MdiHistory, LoggedCommandsOfAnotherNameOrIdAreDropped)
{
    // Dropped in turn: a name that is not the one of id 3, an unknown id, no id, a surplus field
    // and an empty value. The last two are equal and collapse into one entry.
    const History loaded =
        Load({"//Öffnen|3", "//Open|99", "//Open", "//Open|3|4", "", "//Open|3", "//Open|3"}, &Names);
    ASSERT_EQ(loaded.Size(), 1);
    EXPECT_EQ(loaded.Entries()[0], (Entry{"//Open", 3}));
}

TEST(MdiHistory, PopupSize)
{
    EXPECT_EQ(PopupSize(200, 1), (Size{250, 88}));
    EXPECT_EQ(PopupSize(600, 30), (Size{580, 440}));
    EXPECT_EQ(PopupSize(600, 0).height, 88);
}

// Accepts everything until a test flips one of its flags, and records what reaches it for later
// comparison.
class FakePort final : public Port {
public:
    bool connected = true, firmware = true, canRun = true, runs = true;
    juce::String checkError;
    std::vector<juce::String> ran;
    std::vector<int> executed;
    juce::String alertTitle, alertMessage;
    std::map<juce::String, int> aliases{{"home", 42}};
    std::map<int, bool> enabled{{42, true}, {7, false}};

    bool IsConnected() override { return connected; }
    bool IsFirmwareAccepted() override { return firmware; }
    bool CanRunCode() override { return canRun; }
    juce::String CheckGCode(const juce::String&) override { return checkError; }
    bool RunCode(const juce::String& text) override
    {
        ran.push_back(text);
        return runs;
    }
    int FindAliasCommand(const juce::String& line) override
    {
        // All leading slashes go and case is ignored, so /HOME and //home both look up home and
        // give 42; 0 means no alias.
        auto it = aliases.find(line.trimCharactersAtStart("/").toLowerCase());
        return it == aliases.end() ? 0 : it->second;
    }
    bool HasCommand(int id) override { return id == 0 || enabled.count(id) != 0; }
    bool RefreshAndIsEnabled(int id) override { return id != 0 && enabled[id]; }
    void ExecuteCommand(int id) override { executed.push_back(id); }
    void Alert(const juce::String& title, const juce::String& message) override
    {
        alertTitle = title;
        alertMessage = message;
    }
};

TEST(MdiExecute, GCodeRunsAndEntersTheHistory)
{
    FakePort port;
    History history;
    EXPECT_EQ(Execute("G0 X1", port, history), Outcome::Ran);
    EXPECT_EQ(port.ran, std::vector<juce::String>{"G0 X1"});
    EXPECT_EQ(history.Entries().front(), (Entry{"G0 X1", 0}));
}

TEST(MdiExecute, RefusalsAlertAndLeaveNoHistory)
{
    struct Row {
        void (*set)(FakePort&);
        const char* title;
        const char* message;
    };
    // Each row breaks one condition. The last passes CanRunCode and fails in RunCode itself, and
    // must show the same alert.
    const Row rows[] = {
        {[](FakePort& p) { p.connected = false; }, "Error", "Controller is not connected!"},
        {[](FakePort& p) { p.firmware = false; }, "Error", "Firmware version is not correct!"},
        {[](FakePort& p) { p.canRun = false; }, "Machine is running!", "Can not execute MDI if machine is running."},
        {[](FakePort& p) { p.checkError = "Line 1: unknown G code"; }, "Error in G-Code", "Line 1: unknown G code"},
        {[](FakePort& p) { p.runs = false; }, "Machine is running!", "Can not execute MDI if machine is running."},
    };
    for (const Row& row : rows) {
        FakePort port;
        row.set(port);
        History history;
        EXPECT_EQ(Execute("G0 X1", port, history), Outcome::Refused) << row.message;
        EXPECT_EQ(port.alertTitle, juce::String(row.title));
        EXPECT_EQ(port.alertMessage, juce::String(row.message));
        EXPECT_EQ(history.Size(), 0);
    }
}

TEST(MdiExecute, AliasesRunTheirCommand)
{
    FakePort port;
    History history;
    EXPECT_EQ(Execute("/home", port, history), Outcome::RanCommand);
    EXPECT_EQ(Execute("/HOME", port, history), Outcome::RanCommand);
    EXPECT_EQ(port.executed, (std::vector<int>{42, 42}));
    // The history compares text, so /HOME is entered in front although /home ran the same command.
    EXPECT_EQ(history.Entries().front(), (Entry{"/HOME", 42}));
    EXPECT_EQ(Execute("/nothing", port, history), Outcome::Nothing);
    EXPECT_TRUE(port.alertTitle.isEmpty());
    EXPECT_TRUE(port.ran.empty());
}

TEST(MdiExecute, DoubleSlashLineRunsOnlyWhenPicked)
{
    FakePort port;
    History history;
    // Typed with nothing picked, so it does not run although FindAliasCommand would find it.
    EXPECT_EQ(ReturnPressed("//home", Entry{}, port, history), Outcome::Nothing);
    EXPECT_EQ(ReturnPressed("//Home All", Entry{"//Home All", 42}, port, history), Outcome::RanCommand);
    // The picked entry must match the line's text; the same id 42 is not enough.
    EXPECT_EQ(ReturnPressed("//Home All", Entry{"//Other", 42}, port, history), Outcome::Nothing);
    EXPECT_EQ(port.executed, std::vector<int>{42});
    // Handed to Execute directly (the control socket), "//home" is an alias.
    EXPECT_EQ(Execute("//home", port, history), Outcome::RanCommand);
}

} // namespace
