/*
 * Tests the line for manual commands: typed text is normalised, Return runs it as G-code or as an
 * aliased command, and what ran goes into a history that can be opened, picked from and saved. The
 * port records what would have reached the machine, so a test compares lists instead of moving
 * anything. Text changes are handled through the message loop, so a test lets that loop run before
 * it reads text that was only typed or set.
 */
#include "panels/mdi/Comp_MDI.h"

#include "settings/MySettings.h"
#include "support/gui/GuiTestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <utility>

namespace {

class RecordingPort final : public MdiRules::Port {
public:
    bool connected = true;
    std::vector<juce::String> ran;
    std::vector<int> executed;
    juce::String alert;

    bool IsConnected() override { return connected; }
    bool IsFirmwareAccepted() override { return true; }
    bool CanRunCode() override { return true; }
    // An empty answer means no error, so each line passes the check.
    juce::String CheckGCode(const juce::String&) override { return {}; }
    bool RunCode(const juce::String& text) override
    {
        ran.push_back(text);
        return true;
    }
    int FindAliasCommand(const juce::String& line) override
    {
        // Leading slashes and letter case are ignored, so "/HOME" gives 42. "//Home All" leaves
        // "Home All", which is no alias and gives 0.
        return line.trimCharactersAtStart("/").equalsIgnoreCase("home") ? 42 : 0;
    }
    // 0 is the id stored with plain G-code, so it has to count as known as well.
    bool HasCommand(int id) override { return id == 0 || id == 42; }
    bool RefreshAndIsEnabled(int id) override { return id == 42; }
    void ExecuteCommand(int id) override { executed.push_back(id); }
    void Alert(const juce::String&, const juce::String& message) override { alert = message; }
};

struct MdiFixture : ::testing::Test {
    juce::ScopedJuceInitialiser_GUI gui;
    RecordingPort port;
    // Holds a reference to the port and is therefore declared after it, so that it is destroyed
    // first.
    Comp_MDI mdi{port};

    MdiFixture() { mdi.setBounds(0, 0, 400, 30); }
    // The editor reports changes through the message loop.
    void Settle() { juce::MessageManager::getInstance()->runDispatchLoopUntil(20); }
};

TEST_F(MdiFixture, TypingNormalisesTheLine)
{
    mdi.insertTextAtCaret("g1 x1,5");
    Settle();
    // The comma between two digits became a decimal point, and the letters became capitals.
    EXPECT_EQ(mdi.getText(), "G1 X1.5");
    mdi.setText("(comment, text)", true);
    Settle();
    EXPECT_EQ(mdi.getText(), "(comment, text)");
    // Here the comma separates two arguments inside brackets and must stay, or the expression
    // would change its meaning. The comment keeps its commas and its small letters.
    mdi.setText("g1 x[atan2[1,2]] (msg,a,b)", true);
    Settle();
    EXPECT_EQ(mdi.getText(), "G1 X[ATAN2[1,2]] (msg,a,b)");
}

TEST_F(MdiFixture, ReturnRunsGCodeAndAliases)
{
    mdi.setText("g0 x10", true);
    // The message loop has not run since the text was set, so Return itself has to deliver the
    // normalised line.
    EXPECT_TRUE(mdi.KeyDown(juce::KeyPress(juce::KeyPress::returnKey)));
    EXPECT_EQ(port.ran, std::vector<juce::String>{"G0 X10"});
    EXPECT_TRUE(mdi.getText().isEmpty());

    mdi.setText("/HOME", true);
    mdi.KeyDown(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(port.executed, std::vector<int>{42});
    ASSERT_EQ(mdi.GetHistory().Size(), 2);
    // The newest entry comes first, and an alias is kept with the text as typed and its command
    // id.
    EXPECT_EQ(mdi.GetHistory().Entries()[0], (MdiRules::Entry{"/HOME", 42}));
}

TEST_F(MdiFixture, DisconnectedControllerAlertsAndKeepsNoHistory)
{
    port.connected = false;
    mdi.setText("G0 X1", true);
    mdi.KeyDown(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(port.alert, "Controller is not connected!");
    // A line that was refused is not remembered, as the history holds what was run.
    EXPECT_EQ(mdi.GetHistory().Size(), 0);
    EXPECT_TRUE(port.ran.empty());
}

TEST_F(MdiFixture, ShiftReturnStopsAtTwentyFiveLines)
{
    juce::String text = "G0";
    // Starts at 1 because the text already has its first line; 24 more make 25.
    for (int i = 1; i < 25; ++i)
        text << "\nG0";
    mdi.setText(text, true);
    Settle();
    EXPECT_EQ(mdi.GetLineCount(), 25);
    // The key counts as handled although no line is added, so it does not go on to insert a line
    // break.
    EXPECT_TRUE(mdi.KeyDown(juce::KeyPress(juce::KeyPress::returnKey, juce::ModifierKeys::shiftModifier, 0)));
    EXPECT_EQ(mdi.getText(), text);
}

TEST_F(MdiFixture, UpOpensTheHistoryOnlyWithEntries)
{
    KORV_REQUIRE_DISPLAY(); // the history is a window of its own
    // Without entries the key is not taken, which leaves it free for its usual use.
    EXPECT_FALSE(mdi.KeyDown(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_FALSE(mdi.IsHistoryOpen());
    mdi.AddToHistory("G0 X1", 0);
    EXPECT_TRUE(mdi.KeyDown(juce::KeyPress(juce::KeyPress::upKey)));
    EXPECT_TRUE(mdi.IsHistoryOpen());
    mdi.ClearHistory();
    // The window closes through the message loop, so the loop has to run before the check.
    juce::MessageManager::getInstance()->runDispatchLoopUntil(50);
    EXPECT_FALSE(mdi.IsHistoryOpen());
}

TEST_F(MdiFixture, HistoryRowsAreNamedByWhatTheyShow)
{
    Comp_MDIHistory history({{"G0 X1", 0}, {"G1 X2\nG1 Y3", 0}}, nullptr, mdi.HistoryFont());
    // Rows 2 and -1 lie outside the two entries and give an empty text. An entry of several lines
    // is shown in one row, joined by " | ".
    const std::pair<int, const char*> rows[] = {{0, "G0 X1"}, {1, "G1 X2 | G1 Y3"}, {2, ""}, {-1, ""}};
    for (const auto& [row, shown] : rows)
        EXPECT_EQ(history.RowText(row), shown) << row;
    // The row's accessible title, which the window's description shows.
    juce::ListBoxModel* list = history.List().getModel();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->getNameForRow(1), "G1 X2 | G1 Y3");
}

TEST_F(MdiFixture, PickedLoggedCommandRunsOnReturn)
{
    // The picked entry brings its command id along. The text alone would not do, since the fake
    // finds no alias for it.
    mdi.historyItemChosen("//Home All", 42);
    EXPECT_EQ(mdi.getText(), "//Home All");
    mdi.KeyDown(juce::KeyPress(juce::KeyPress::returnKey));
    EXPECT_EQ(port.executed, std::vector<int>{42});
    // Typed, the same line runs nothing.
    mdi.setText("//Home All", true);
    mdi.KeyDown(juce::KeyPress(juce::KeyPress::returnKey));
    // Still a single 42: setting the text anew drops the id that came with the picked entry.
    EXPECT_EQ(port.executed, std::vector<int>{42});
}

TEST_F(MdiFixture, HistoryPersistsAcrossARestart)
{
    const juce::File file = juce::File::createTempFile(".settings");
    for (int i = 0; i < 3; ++i)
        mdi.AddToHistory("G0 X" + juce::String(i), 0);
    // Added last, so it must come back as entry 0, while the first of the four, "G0 X0", comes
    // back as entry 3.
    mdi.AddToHistory("/home", 42);
    {
        // This store is closed before the file is opened again, so the second one can know the
        // history only from the file.
        MySettings store(file, "Settings");
        SaveMdiHistory(mdi.GetHistory(), store);
        EXPECT_FALSE(store.doNotSave);
        ASSERT_TRUE(store.Save());
    }
    MySettings reopened(file, "Settings");
    const MdiRules::History loaded = LoadMdiHistory(reopened);
    ASSERT_EQ(loaded.Size(), 4);
    EXPECT_EQ(loaded.Entries()[0], (MdiRules::Entry{"/home", 42}));
    EXPECT_EQ(loaded.Entries()[3], (MdiRules::Entry{"G0 X0", 0}));
    file.deleteFile();
}

} // namespace
