// The program start commands and the end of their runs, through the
// dispatcher, on fakes of the machine and the engine.
#include "OperationsRig.h"

#include "interpreter/record/MotionCmd.h"

namespace opstest {
namespace {

// Records the starts and answers as the engine would.
class FakeRun : public RunPort {
public:
    // One accepted start with its exact arguments. The equality lets a test compare the whole
    // list, so the number and the order of starts are checked along with their values.
    struct Started {
        int first, last, runs;
        bool operator==(const Started& o) const { return first == o.first && last == o.last && runs == o.runs; }
    };
    std::vector<Started> started;
    int loopCount = 0;
    int endOutcome = MotionEngine::InterpFinished;
    int ctrl = 0;
    bool refuse = false;

    bool StartProgram(MotionEngine::CompletionFn done, int first, int last, int runs) override
    {
        // The completion is only compared, not called: this fake never ends a round by itself, the
        // tests do that through EndRound.
        EXPECT_EQ(&ProgramDoneCB, done);
        if (refuse)
            return false;
        started.push_back({first, last, runs});
        // The count begins at the full number of runs and EndRound lowers it, so GetLoopCount
        // answers with the rounds still to go.
        loopCount = runs;
        return true;
    }
    int GetLoopCount() override { return loopCount; }
    int GetEndOutcome() override { return endOutcome; }
    int GetCtrl() override { return ctrl; }
};

class FakeLoops : public LoopCountDialog {
public:
    int asked = 0;
    std::function<void(int)> answer;
    // Keeps the callback instead of calling it, so a test decides when and what the user answers.
    // A start loop command has to come first, because calling an empty std::function throws.
    void Ask(std::function<void(int)> a) override
    {
        ++asked;
        answer = std::move(a);
    }
};

class ProgramStartsTest : public OperationsRig {
protected:
    void Adjust(ProgramOperationsSetup& setup) override
    {
        setup.run = &run;
        setup.loops = &loops;
    }
    void LoadAndReady()
    {
        ASSERT_TRUE(operations->Files().LoadProgramLines("G0 X1\nG1 Y2 F100\nG1 X3\nM30"));
        ASSERT_TRUE(Loaded());
        rig.machine.MakeReady();
    }
    // The engine ended a round: one run fewer, then the posted AfterRun.
    void EndRound(bool reload = false)
    {
        // Lowered before AfterRun, which therefore sees what is left: a loop of 3 shows 2, 1 and
        // then 0. The guard keeps a count of 0 from going negative.
        if (run.loopCount > 0)
            --run.loopCount;
        operations->Starts().AfterRun(reload);
    }

    FakeRun run;
    FakeLoops loops;
};

using Started = FakeRun::Started;

TEST_F(ProgramStartsTest, StartWithoutAPreviewOnlyRefreshesAndWithABusyMachineDoesNothing)
{
    rig.machine.MakeReady();
    command->Execute(230);
    EXPECT_TRUE(run.started.empty());

    LoadAndReady();
    // Each obstacle is tried alone: the buffer is empty again before the connection is dropped.
    rig.machine.bufferEmpty = false;
    command->Execute(230);
    rig.machine.bufferEmpty = true;
    rig.machine.connected = false;
    command->Execute(230);
    EXPECT_TRUE(run.started.empty());

    rig.machine.connected = true;
    command->Execute(230);
    // Exactly one entry also shows that the blocked attempts were not kept and started later.
    EXPECT_EQ((std::vector<Started>{{0, 0, 1}}), run.started);
}

TEST_F(ProgramStartsTest, TheLinesOfEachStartComeFromTheSelectionAndTheBookmarks)
{
    LoadAndReady();
    const struct {
        std::vector<int> bookmarks;
        int selected;
        int id;
        Started expected;
    } cases[] = {
        {{}, -1, 258, {-1, 0, 1}}, {{}, 5, 258, {5, 0, 1}},
        {{7}, -1, 259, {7, 7, 1}}, {{7}, -1, 260, {0, 7, 1}}, {{7}, -1, 261, {7, 0, 1}},
        {{3, 9}, -1, 259, {3, 9, 1}}, {{3, 9}, -1, 260, {0, 9, 1}}, {{3, 9}, -1, 261, {3, 0, 1}},
        {{}, -1, 259, {0, 0, 1}}, {{}, -1, 260, {0, 0, 1}}, {{}, -1, 261, {0, 0, 1}},
    };
    for (const auto& c : cases) {
        run.started.clear();
        rig.listing.bookmarks = c.bookmarks;
        rig.listing.selected = c.selected;
        command->Execute(c.id);
        EXPECT_EQ((std::vector<Started>{c.expected}), run.started) << c.id;
    }
}

TEST_F(ProgramStartsTest, StartLoopAsksAndALoopOfThreeRunsThreeRounds)
{
    LoadAndReady();
    command->Execute(256);
    ASSERT_EQ(1, loops.asked);
    loops.answer(0); // Cancel
    EXPECT_TRUE(run.started.empty());

    command->Execute(256);
    loops.answer(3);
    // Each restart is a new StartProgram with the remaining count: 3 at first, then 2, then 1. The
    // third end leaves 0 and starts nothing, hence three starts but two restarts.
    EndRound();
    EndRound();
    EndRound();
    EXPECT_EQ((std::vector<Started>{{0, 0, 3}, {0, 0, 2}, {0, 0, 1}}), run.started);
    EXPECT_EQ(2, operations->Starts().GetRestarts());

    // A single start never restarts.
    run.started.clear();
    command->Execute(230);
    EndRound();
    EXPECT_EQ(1u, run.started.size());
}

TEST_F(ProgramStartsTest, AStoppedOrFailedRoundEndsTheLoop)
{
    LoadAndReady();
    // Either sign alone must end the loop: a bad outcome with no control set, or a finished
    // outcome with a stop pending.
    const struct {
        int outcome;
        int ctrl;
    } cases[] = {
        {MotionEngine::InterpSoftStopped, 0},
        {MotionEngine::InterpHardStopped, 0},
        {MotionEngine::InterpSignalUnexpected, 0},
        {MotionEngine::InterpLimit, 0},
        {MotionEngine::InterpFinished, static_cast<int>(MotionCmd::Ctrl::StopSoftBegin)},
        {MotionEngine::InterpFinished, static_cast<int>(MotionCmd::Ctrl::StopHard)},
    };
    for (const auto& c : cases) {
        run.started.clear();
        // The fake still holds the previous case's failure, so it is set back before the new loop
        // starts. The case's own values go in after the start, since they describe how that round
        // ended.
        run.endOutcome = MotionEngine::InterpFinished;
        run.ctrl = 0;
        command->Execute(256);
        loops.answer(5);
        run.endOutcome = c.outcome;
        run.ctrl = c.ctrl;
        // Four of the five rounds are still to go here, so a missing restart cannot come from the
        // count running out.
        EndRound();
        EXPECT_EQ(1u, run.started.size()) << c.outcome << " " << c.ctrl;
    }
}

TEST_F(ProgramStartsTest, AMachineStillBusyAfterARoundIsAskedAgainOnATimer)
{
    LoadAndReady();
    command->Execute(256);
    loops.answer(2);
    rig.machine.engineIdle = false;
    EndRound();
    EXPECT_EQ(1u, run.started.size()); // no restart into a busy engine
    ASSERT_EQ(1u, delayed.size());
    EXPECT_EQ(ProgramStarts::kBusyRetryMs, delayed[0].first);
    for (int i = 0; i < 30; ++i) { // longer than the old 26 waits of 10 ms
        // Taken out and the list cleared before the call, because the retry adds its own successor
        // to the same list. Clearing afterwards would drop that successor.
        auto next = std::move(delayed.back().second);
        delayed.clear();
        next();
        ASSERT_EQ(1u, delayed.size());
    }
    // The waiting has not used up any rounds: the first retry on an idle engine starts the one
    // that is left and posts no further timer.
    rig.machine.engineIdle = true;
    auto next = std::move(delayed.back().second);
    delayed.clear();
    next();
    EXPECT_TRUE(delayed.empty());
    EXPECT_EQ((std::vector<Started>{{0, 0, 2}, {0, 0, 1}}), run.started);
    EXPECT_TRUE(messages().empty());
}

TEST_F(ProgramStartsTest, AReloadingEndRebuildsThePreviewOnlyWithTheSetting)
{
    LoadAndReady();
    theSettings.displayAutoReload2 = 1;
    const int starts = preview->starts;
    operations->Starts().AfterRun(true);
    EXPECT_EQ(starts + 1, preview->starts);
    ASSERT_TRUE(Loaded());
    // With the setting at 0 neither argument adds a preview start, so the count stays one above
    // the value read at the beginning.
    theSettings.displayAutoReload2 = 0;
    operations->Starts().AfterRun(true);
    operations->Starts().AfterRun(false);
    EXPECT_EQ(starts + 1, preview->starts);
}

} // namespace
} // namespace opstest
