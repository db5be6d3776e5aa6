/*
 * Tests the status row's logic without a form: StatusRefresh gets an Inputs struct on each tick
 * and acts through the Outputs interface, which FakeRow implements by recording. The object keeps
 * state between ticks, such as the start-up count, the last output word and the last line shown,
 * so most results depend on the ticks before. Tests of the normal behaviour therefore begin with
 * Started, which uses up the start-up ticks and wipes the record.
 */
#include "app/refresh/rules/StatusRefresh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace StatusRow;

namespace {

// Records each call. The starting values -1 and "unset" are ones the row would not set itself, so
// a test can tell "never touched" from "set to 0" or "set to empty".
struct FakeRow : Outputs {
    std::vector<uint32_t> colours;
    int texts = 0;
    double buffer = -1;
    int bufferSets = 0;
    int refreshes = 0;
    int checks = 0;
    std::vector<int> lookedUp;
    std::vector<int> shown;
    // The answer to every lookup, whatever the index. A test changes it to say which line the next
    // index belongs to.
    int lineOfIndex = 7;
    double progress = -1;
    juce::String progressText = "unset";
    bool percentage = false;

    void SetLampColour(uint32_t argb) override { colours.push_back(argb); }
    void SetLampText(const juce::String&) override { ++texts; }
    void SetBufferValue(double value) override
    {
        buffer = value;
        ++bufferSets;
    }
    double GetBufferValue() override { return buffer; }
    void RefreshCommands() override { ++refreshes; }
    int LineAtIndex(int index) override
    {
        lookedUp.push_back(index);
        return lineOfIndex;
    }
    void PostShowLine(int line) override { shown.push_back(line); }
    void SetProgress(double value) override { progress = value; }
    void SetProgressText(const juce::String& text, bool pct) override
    {
        progressText = text;
        percentage = pct;
    }
    void RunStartupChecks() override { ++checks; }
};

// A machine that is connected with accepted firmware and at rest; tests change single fields from
// here.
Inputs Connected(double buffer = 0)
{
    Inputs in;
    in.machineExists = true;
    in.connected = true;
    in.firmwareAccepted = true;
    in.bufferUtilisation = buffer;
    return in;
}

// A refresh whose start-up ticks have passed.
StatusRefresh Started(FakeRow& row)
{
    StatusRefresh refresh;
    for (int i = 0; i < kStartupTicks; ++i)
        refresh.Tick(Inputs{}, row);
    // Forgets what the start-up ticks did, so a test counts only its own ticks. The refresh object
    // keeps its state.
    row = FakeRow{};
    return refresh;
}

} // namespace

TEST(StatusRefresh, TheFirstNineTicksTouchNothingAndTheChecksRunOnTheTenth)
{
    StatusRefresh refresh;
    FakeRow row;
    // Counts from 1 to stay one tick short of kStartupTicks; the tick after the loop is the one
    // that sets the lamp and runs the checks.
    for (int i = 1; i < kStartupTicks; ++i) {
        refresh.Tick(Connected(0.5), row);
        EXPECT_TRUE(row.colours.empty()) << i;
        EXPECT_EQ(row.bufferSets, 0) << i;
        EXPECT_EQ(row.checks, 0) << i;
    }
    refresh.Tick(Connected(0.5), row);
    EXPECT_EQ(row.checks, 1);
    EXPECT_EQ(row.colours, std::vector<uint32_t>{kLampBuffer});
    // Many more ticks, to show that the checks run once and not every ten ticks.
    for (int i = 0; i < 30; ++i)
        refresh.Tick(Connected(0.5), row);
    EXPECT_EQ(row.checks, 1);
}

TEST(StatusRefresh, BufferBarAndLamp)
{
    struct Case {
        double utilisation;
        double bar;
        uint32_t lamp;
    };
    // A fill above 0 shows as at least 0.01 and at most 0.9999, so 0.004 is raised and both 1.0
    // and 7.0 are cut. Not-a-number counts as an empty buffer, for the bar and the lamp alike.
    const Case cases[] = {
        {0.004, 0.01, kLampBuffer},
        {0.5, 0.5, kLampBuffer},
        {1.0, 0.9999, kLampBuffer},
        {7.0, 0.9999, kLampBuffer},
        {0.0, 0.0, kLampConnected},
        {std::nan(""), 0.0, kLampConnected},
    };
    for (const Case& c : cases) {
        FakeRow row;
        // A new object for each case, so the lamp colour of one case cannot hide a missing change
        // in the next.
        StatusRefresh refresh = Started(row);
        refresh.Tick(Connected(c.utilisation), row);
        EXPECT_DOUBLE_EQ(row.buffer, c.bar) << c.utilisation;
        ASSERT_FALSE(row.colours.empty());
        EXPECT_EQ(row.colours.back(), c.lamp) << c.utilisation;
    }
}

TEST(StatusRefresh, WhileBusyTheBarKeepsItsValueAndTheLampIsNotRed)
{
    FakeRow row;
    StatusRefresh refresh = Started(row);
    refresh.Tick(Connected(0.3), row);
    EXPECT_DOUBLE_EQ(row.buffer, 0.3);
    Inputs busy = Connected(0.8);
    busy.busy = true;
    // The number of sets is compared, not the value alone: while busy the bar must not be written
    // at all, not even with its old 0.3.
    const int sets = row.bufferSets;
    refresh.Tick(busy, row);
    EXPECT_EQ(row.bufferSets, sets);
    EXPECT_EQ(row.colours.back(), kLampConnected);
    // Busy hides the buffer colour but not a firmware problem.
    busy.firmwareAccepted = false;
    refresh.Tick(busy, row);
    EXPECT_EQ(row.colours.back(), kLampBadFirmware);
}

TEST(StatusRefresh, TheLampChangesOnlyOnAChangeAndAnOutputChangeForcesOne)
{
    FakeRow row;
    StatusRefresh refresh = Started(row);
    refresh.Tick(Connected(), row);
    EXPECT_EQ(row.colours, std::vector<uint32_t>{kLampConnected});
    EXPECT_EQ(row.refreshes, 1);
    refresh.Tick(Connected(), row);
    refresh.Tick(Connected(), row);
    EXPECT_EQ(row.refreshes, 1);
    Inputs output = Connected();
    // The colour stays the same, but a new output word still sets the lamp and refreshes the
    // commands once. The next tick with the same word does neither. A change of model acts in the
    // same way.
    output.outputs = 0x4;
    refresh.Tick(output, row);
    EXPECT_EQ(row.refreshes, 2);
    EXPECT_EQ(row.colours.size(), 2u);
    refresh.Tick(output, row);
    EXPECT_EQ(row.refreshes, 2);
    Inputs model = output;
    model.model = 3;
    refresh.Tick(model, row);
    EXPECT_EQ(row.refreshes, 3);
    // Inputs{true} sets the first field and leaves the others at their defaults, so the row loses
    // its connection and the lamp goes off.
    refresh.Tick(Inputs{true}, row);
    EXPECT_EQ(row.colours.back(), kLampOff);
}

TEST(StatusRefresh, WithoutAMachineStateOnlyTheLampGoesGrey)
{
    FakeRow row;
    StatusRefresh refresh = Started(row);
    Inputs none;
    // Running is set on purpose: without a machine it must not reach the progress bar, which still
    // holds the -1 of an untouched row.
    none.running = true;
    refresh.Tick(none, row);
    EXPECT_EQ(row.colours, std::vector<uint32_t>{kLampOff});
    EXPECT_EQ(row.refreshes, 0);
    EXPECT_TRUE(row.lookedUp.empty());
    EXPECT_DOUBLE_EQ(row.progress, -1);
}

TEST(StatusRefresh, TheListingFollowsTheExecutingLine)
{
    FakeRow row;
    StatusRefresh refresh = Started(row);
    Inputs in = Connected();
    in.executingIndex = 5;
    row.lineOfIndex = 12;
    refresh.Tick(in, row);
    refresh.Tick(in, row); // same index: not looked up again
    EXPECT_EQ(row.lookedUp, std::vector<int>{5});
    EXPECT_EQ(row.shown, std::vector<int>{12});
    in.executingIndex = 6; // same line: not shown again
    refresh.Tick(in, row);
    EXPECT_EQ(row.shown, std::vector<int>{12});
    in.executingIndex = 7;
    // A negative line means the index has no known line. The listing stays where it was and
    // follows again at the next known one.
    row.lineOfIndex = -1; // unknown: not followed
    refresh.Tick(in, row);
    in.executingIndex = 8;
    row.lineOfIndex = 13;
    refresh.Tick(in, row);
    EXPECT_EQ(row.shown, (std::vector<int>{12, 13}));
    // Lines count from 0: a run that starts again on the program's first
    // line marks it.
    in.executingIndex = 9;
    row.lineOfIndex = 0;
    refresh.Tick(in, row);
    EXPECT_EQ(row.shown, (std::vector<int>{12, 13, 0}));
}

TEST(StatusRefresh, RemainingTimeWhileRunningAndPercentageAfter)
{
    FakeRow row;
    StatusRefresh refresh = Started(row);
    Inputs in = Connected();
    in.running = true;
    // A quarter of 100 s is done, which leaves 75 s, shown as "01:15".
    in.progressFraction = 0.25;
    in.estimatedSeconds = 100;
    refresh.Tick(in, row);
    EXPECT_DOUBLE_EQ(row.progress, 0.25);
    EXPECT_EQ(row.progressText, "01:15");
    EXPECT_FALSE(row.percentage);
    // With no estimate there is no time to show. The text is empty, and the percentage stays off
    // as long as the run lasts.
    in.estimatedSeconds = 0;
    refresh.Tick(in, row);
    EXPECT_EQ(row.progressText, "");
    EXPECT_FALSE(row.percentage);
    in.running = false;
    refresh.Tick(in, row);
    EXPECT_DOUBLE_EQ(row.progress, 0.0);
    EXPECT_TRUE(row.percentage);
    // Puts the marker back, so a second reset of the bar after the run would show.
    row.progress = -1;
    refresh.Tick(in, row);
    EXPECT_DOUBLE_EQ(row.progress, -1); // only once after the run
}

TEST(StatusRefresh, RemainingTimeText)
{
    // The whole 30 s are left and show with one decimal; two hours show as hours, minutes and
    // seconds. A finished run or an estimate that is not a number gives an empty text.
    EXPECT_EQ(RemainingTimeText(0.0, 30.0), "30.0s");
    EXPECT_EQ(RemainingTimeText(1.0, 30.0), "");
    EXPECT_EQ(RemainingTimeText(0.5, std::nan("")), "");
    EXPECT_EQ(RemainingTimeText(0.0, 7200.0), "2:00:00");
}
