// The preview loader as the application drives it: runs of real programs on
// its thread, what it posts, the limits, failures and aborts that keep the
// program, the time estimate, and the program writers that stop and restart
// it.
#include "LoaderTestImporter.h"
#include "LoaderTestSupport.h"
#include "support/TestSupport.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/loader/PreviewPortAdapter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using loadertest::kEndlessProgram;
using loadertest::kSafetyWaitMs;
using loadertest::LoaderEnvironment;
using loadertest::PostRecorder;
using loadertest::WriteProgram;

namespace {

// Drives the loader on its own thread with short programs and an endless one, and compares what it
// publishes, what it posts and what text the program still holds. Most tests write a program, wait
// for idle and read a snapshot; those that act on a running preview first wait for a sign of
// progress. Writers, held-off changes, load requests and aborts can each meet a run in progress,
// and the tests pin down how it ends. In the posts, s1 ends a loaded run, s2 a failed one and s3
// an aborted one.
std::string Lines(std::initializer_list<const char*> lines)
{
    std::string text;
    for (const char* line : lines)
        text += std::string(line) + "\n";
    return text;
}

class Loader : public ::testing::Test {
protected:
    // Writes the program and waits for its preview.
    void Preview(const std::string& text)
    {
        // A failed assert leaves this helper but not the test that called it, so the checks after
        // a Preview still run and may report more.
        ASSERT_TRUE(WriteProgram(text));
        ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    }
    // Gives what is published at the moment of the call. While a run is going, two calls can give
    // different toolpaths, so a test that compares several values keeps one snapshot.
    ToolpathSnapshot Shown() const { return loader.Snapshot(); }

    // The order matters: members are destroyed in reverse, so the loader goes first, while the
    // recorder and the environment are still there.
    LoaderEnvironment environment;
    PostRecorder posts;
    GCode_Loader loader;
};

// A clock that moves on ten seconds every time it is read.
std::atomic<int> clockReads{0};
// Gives 10, 20, 30 and so on. The counter is atomic because the loader works on a thread of its
// own.
double TenSecondsPerRead()
{
    return 10.0 * ++clockReads;
}

} // namespace

TEST_F(Loader, ARunPostsBusyResetClearedThenResetProgressAndLoaded)
{
    // Then::Nothing keeps the writer from starting a run, and the recorder is emptied after it, so
    // the sequence below comes from StartLoading alone.
    ASSERT_TRUE(WriteProgram(Lines({"G21 G90 F600", "G0 X1", "G1 X2 Y3", "M30"}), ProgramWriteScope::Then::Nothing));
    posts.Clear();
    loader.StartLoading();
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    EXPECT_EQ(posts.Sequence(), "p100 p100 s4 s0 s4 p0 s1");
    EXPECT_TRUE(loader.IsLoaded());
    EXPECT_EQ(loader.GetOutcome(), PreviewOutcome::Loaded);
    EXPECT_EQ(loader.StartRefusal(), "");
    const ToolpathSnapshot t = Shown();
    // A G0 followed by a G1 makes three points, while the two G0 moves of the reader test below
    // make two.
    EXPECT_EQ(t->PointCount(), 3);
    EXPECT_EQ(t->Figures().maxAll.Y, 3.0);
    EXPECT_EQ(t->LineCount(), 4);
    // Program lines count from 0, so 3 is the M30.
    EXPECT_EQ(t->RunCount(3), 1) << "M30 shows the move before it";
}

TEST_F(Loader, ClearPreviewPostsItsSequenceAndPublishesAnEmptyPreview)
{
    Preview(Lines({"G0 X1", "M30"}));
    const uint64_t before = loader.PublishedGeneration();
    posts.Clear();
    loader.ClearPreview();
    // No wait comes before these checks: the posts and the empty preview must be in place when
    // ClearPreview returns.
    EXPECT_EQ(posts.Sequence(), "p100 s4 p0 s0");
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(Shown()->PointCount(), 0);
    // A clear is a publication too, so a reader that compares generations notices it.
    EXPECT_GT(loader.PublishedGeneration(), before);
}

TEST_F(Loader, AReaderKeepsItsToolpathWhileTheLoaderStartsAgain)
{
    Preview(Lines({"G0 X1", "G0 X2", "M30"}));
    // Held across the second run, which has to publish a toolpath of its own and leave this one as
    // it was.
    const ToolpathSnapshot held = Shown();
    Preview(Lines({"G0 Y7", "M30"}));
    EXPECT_EQ(held->PointCount(), 2);
    EXPECT_EQ(held->Point(1)->position[0], 2.0f);
    EXPECT_EQ(Shown()->Point(0)->position[1], 7.0f);
}

TEST_F(Loader, AFailedPreviewKeepsTheProgramAndRefusesStartUntilOneSucceeds)
{
    // The arc goes from X10 to X20, a chord of 10, while a radius of 2 spans at most 4. No such
    // arc exists, so the run fails on that line.
    Preview(Lines({"G21 G90 F600", "G1 X10", "G2 X20 Y0 R2", "M30"}));
    EXPECT_EQ(posts.CountStates(2), 1);
    EXPECT_EQ(loader.GetOutcome(), PreviewOutcome::Failed);
    // The error text counts lines from 1 and GetProgramLine from 0: the same G2 is Line (3) here
    // and index 2 below.
    EXPECT_TRUE(loader.GetErrorText().contains("\n\nLine (3):\nG2 X20 Y0 R2")) << loader.GetErrorText();
    EXPECT_EQ(theProgram.GetLineCount(), 4) << "the program text stays";
    EXPECT_EQ(theProgram.GetProgramLine(2), "G2 X20 Y0 R2");
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(Shown()->PointCount(), 0);
    // The move to X10 came before the failure, so extents kept from it would show 10.
    EXPECT_EQ(Shown()->Figures().maxAll.X, 0.0) << "no partial extents";
    EXPECT_TRUE(loader.StartRefusal().startsWith("The program preview failed:\n")) << loader.StartRefusal();
    EXPECT_TRUE(loader.StartRefusal().contains("Line (3)"));

    Preview(Lines({"G21 G90 F600", "G1 X10", "M30"}));
    EXPECT_TRUE(loader.IsLoaded());
    EXPECT_EQ(loader.StartRefusal(), "");
}

TEST_F(Loader, AnEmptyProgramFailsAndNoProgramRefusesStart)
{
    // Asked before a program is written, so this refusal is about a missing program and not about
    // a failed preview.
    EXPECT_EQ(loader.StartRefusal(), "No program is loaded");
    Preview("");
    EXPECT_EQ(loader.GetErrorText(), "Program is empty");
    EXPECT_EQ(posts.CountStates(2), 1);
}

TEST_F(Loader, AnAbortedPreviewKeepsTheProgramAndSaysSo)
{
    // A limit of 0 is no limit, so the endless program is still running when the abort comes.
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ASSERT_TRUE(WriteProgram(kEndlessProgram));
    ASSERT_TRUE(posts.WaitForFraction());
    EXPECT_EQ(loader.StartRefusal(), "The program preview is still being made");
    // Aborted once a sketch of the growing preview is shown: the sketch goes.
    ASSERT_TRUE(korvtest::WaitFor([&] { return Shown()->PointCount() > 0; }, kSafetyWaitMs));
    PreviewPortAdapter port(loader);
    EXPECT_TRUE(port.IsLoading());
    port.RequestAbort();
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    ASSERT_TRUE(posts.WaitForState(3));
    const std::vector<loadertest::Post> all = posts.Posts();
    EXPECT_EQ(all.back().text, "Operation was aborted.");
    EXPECT_EQ(loader.GetOutcome(), PreviewOutcome::Aborted);
    EXPECT_EQ(theProgram.GetLineCount(), loadertest::kEndlessProgramLines);
    EXPECT_FALSE(port.IsLoaded());
    EXPECT_TRUE(port.StartRefusal().contains("aborted"));
    EXPECT_EQ(Shown()->PointCount(), 0);
}

// A preview that takes long shows what it has made so far: a sketch,
// published again every second while it grows, of at most kSketchPoints
// points of its moves in the program's lines, never loaded, with no runs.
// A clear ends the sketches at once.
TEST_F(Loader, ALongPreviewPublishesASketchAsItGrows)
{
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ASSERT_TRUE(WriteProgram(kEndlessProgram));
    // Raised to the size of each sketch seen, so the second round waits for a larger one and shows
    // that the sketch grows.
    int previous = 0;
    for (int sketch = 0; sketch < 2; ++sketch) {
        ASSERT_TRUE(korvtest::WaitFor([&] { return Shown()->PointCount() > previous; }, kSafetyWaitMs));
        const ToolpathSnapshot shown = Shown();
        EXPECT_TRUE(loader.IsBusy());
        EXPECT_FALSE(shown->IsLoaded());
        EXPECT_FALSE(loader.IsLoaded());
        EXPECT_LE(shown->PointCount(), GCode_Loader::kSketchPoints);
        EXPECT_EQ(shown->RunCount(4), 0);
        // Samples about one point in a thousand. The step is odd, so the samples fall on even and
        // odd indexes in turn; an even step would miss every other point of a path that alternates
        // in Y.
        for (int i = 0; i < shown->PointCount(); i += 997) {
            EXPECT_EQ(shown->Point(i)->line, 4) << i;
            EXPECT_TRUE(shown->Point(i)->position[1] == 0.0f || shown->Point(i)->position[1] == 1.0f) << i;
        }
        previous = shown->PointCount();
    }
    loader.ClearPreview();
    EXPECT_EQ(Shown()->PointCount(), 0);
    // The clear must end the run as well, since the endless program would not go idle by itself.
    // The count is looked at again afterwards to catch a sketch published late by the run being
    // stopped.
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    EXPECT_EQ(Shown()->PointCount(), 0);
}

TEST(LoaderSketches, TheNextSketchComesAfterHalfTheRunSoFarAndAtLeastASecondLater)
{
    using namespace std::chrono;
    // The pause is the larger of one second and half the elapsed time. The two meet at 2000 ms; at
    // 3000 ms the half, 1500 ms, has taken over.
    const struct Case {
        milliseconds elapsed;
        milliseconds pause;
    } cases[] = {{0ms, 1000ms}, {1000ms, 1000ms}, {2000ms, 1000ms}, {3000ms, 1500ms}, {10000ms, 5000ms}};
    for (const Case& c : cases)
        EXPECT_EQ(GCode_Loader::SketchPause(c.elapsed), c.pause) << c.elapsed.count();
}

TEST_F(Loader, OutOfMemoryEndsThePreviewAsFailedNotAsAPartialSuccess)
{
    // With the loop limit off the repeat is not cut short: 40000 rounds of two moves ask for about
    // 80000 points, more than the one chunk allowed below.
    theSettings.displayLoopLimit = 0;
    loader.SetChunkLimit(1);
    Preview(Lines({"G21 G91 F600", "o1 repeat [40000]", "G1 X0.001 Y1", "G1 X0.001 Y-1", "o1 endrepeat", "M30"}));
    EXPECT_EQ(loader.GetOutcome(), PreviewOutcome::Failed);
    EXPECT_TRUE(loader.GetErrorText().startsWith("Out of memory")) << loader.GetErrorText();
    EXPECT_EQ(Shown()->PointCount(), 0);
    // Moves stored before the memory ran out must not count either, as a partial length would pass
    // for that of a shorter program.
    EXPECT_EQ(Shown()->Figures().totalLength, 0.0);
    EXPECT_EQ(theProgram.GetLineCount(), 6);
    EXPECT_FALSE(loader.StartRefusal().isEmpty());
}

TEST_F(Loader, AMoveTheStoreCannotTakeEndsARunWithoutLimitsByItself)
{
    // The builder refuses the first move beyond one chunk of points; the
    // interpreter, a thread of its own, would otherwise go on for ever.
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    loader.SetChunkLimit(1);
    Preview(kEndlessProgram);
    EXPECT_EQ(loader.GetOutcome(), PreviewOutcome::Failed);
    EXPECT_EQ(loader.GetErrorText(), "Out of memory: the preview stopped after " +
                                         juce::String(ToolpathPointStore::kChunkPoints) +
                                         " points (line 5), so it is incomplete");
    EXPECT_EQ(Shown()->PointCount(), 0);
}

TEST_F(Loader, TheLineLimitIsTestedBetweenLinesAndZeroMeansNone)
{
    const std::string program =
        Lines({"G0 X1", "G0 X2", "G0 X3", "G0 X4", "(a)", "(b)", "G0 X5", "M30"});
    struct Case {
        int limit;
        int points;
        bool stopped;
        int stopLine;
    } cases[] = {{1, 1, true, 1}, {3, 3, true, 3}, {0, 5, false, 0}, {100, 5, false, 0}};
    // A limit of 3 stops after three lines and three points. Both 0 and 100 let the eight lines
    // run to the end, and five of them are moves.
    for (const Case& c : cases) {
        theSettings.displayLineLimit = c.limit;
        Preview(program);
        const ToolpathFigures& f = Shown()->Figures();
        // Stopping at the limit is a result and not a failure: the preview counts as loaded with
        // the points made so far.
        EXPECT_TRUE(f.loaded) << c.limit;
        EXPECT_EQ(Shown()->PointCount(), c.points) << c.limit;
        EXPECT_EQ(f.limitStopped, c.stopped) << c.limit;
        EXPECT_EQ(f.stopLine, c.stopLine) << c.limit;
    }
}

TEST_F(Loader, NoRunsAreCopiedToLinesAfterALimitStop)
{
    const std::string program = Lines({"G0 X1", "(a)", "G0 X2", "(b)", "(c)", "G0 X3", "M30"});
    theSettings.displayLineLimit = 3;
    Preview(program);
    const ToolpathSnapshot t = Shown();
    ASSERT_EQ(t->Figures().stopLine, 3);
    EXPECT_EQ(t->RunCount(1), 1) << "a comment before the stop shows the move before it";
    EXPECT_EQ(t->RunCount(3), 0);
    EXPECT_EQ(t->RunCount(4), 0);
    EXPECT_EQ(t->RunCount(6), 0);

    theSettings.displayLineLimit = 0;
    Preview(program);
    EXPECT_EQ(Shown()->RunCount(4), 1);
    EXPECT_EQ(Shown()->RunCount(6), 1);
}

TEST_F(Loader, TheTimeLimitIsTestedBetweenLinesSoTheFirstLineAlwaysRuns)
{
    const std::string program = Lines({"G0 X1", "G0 X2", "G0 X3", "M30"});
    loader.SetClockForTesting(&TenSecondsPerRead);
    theSettings.displayTimeLimit = 1;
    Preview(program);
    EXPECT_TRUE(Shown()->Figures().limitStopped);
    EXPECT_EQ(Shown()->PointCount(), 1);
    EXPECT_EQ(Shown()->Figures().stopLine, 1);

    theSettings.displayTimeLimit = 0;
    Preview(program);
    EXPECT_FALSE(Shown()->Figures().limitStopped);
    EXPECT_EQ(Shown()->PointCount(), 3);
    loader.SetClockForTesting(nullptr);
}

TEST_F(Loader, TheEstimateOfALimitStoppedPreviewScalesByTheProgramLinesRead)
{
    // A zigzag of ten traverses of 10 mm, timed at the feed of 600 mm/min:
    // a second each (the first has no known start). Stopped after six of
    // twelve lines: 4 s.
    std::string program = "G21 G90 G94 F600\n";
    // Steps of 6 in X and 8 in Y give the 10 mm, as 36 + 64 = 100.
    for (int i = 1; i <= 10; ++i)
        program += "G0 X" + std::to_string(6 * i) + " Y" + std::to_string(i % 2 == 1 ? 8 : 0) + "\n";
    program += "M30\n";
    theSettings.displayLineLimit = 6;
    theSettings.displayRunTimeCorrection = 1.5;
    Preview(program);
    const ToolpathFigures& f = Shown()->Figures();
    ASSERT_TRUE(f.limitStopped);
    ASSERT_EQ(f.stopLine, 6);
    EXPECT_DOUBLE_EQ(f.totalTime, 4.0);
    EXPECT_EQ(theInterp.runtime.linesRead, 0) << "the machine has run nothing";
    // Six lines read are the header and five moves, four of them timed. Scaled to twelve lines, 4
    // s become 8 s, and the correction of 1.5 makes 12 s.
    EXPECT_DOUBLE_EQ(loader.GetEstimatedTime(), 1.5 * 4.0 * 12 / 6);

    theSettings.displayLineLimit = 0;
    Preview(program);
    // A complete run is not scaled: nine timed moves give 9 s, corrected to 13.5 s.
    EXPECT_DOUBLE_EQ(loader.GetEstimatedTime(), 1.5 * 9.0);
}

TEST_F(Loader, ALoopCutByTheLoopLimitIsAPreviewWithoutTime)
{
    theSettings.displayLoopLimit = 100;
    theSettings.displayLineLimit = 0;
    // The loop has no end of its own. The limit cuts it after 100 rounds of one move each, hence
    // the 100 points.
    Preview(Lines({"G21 G90 F600", "#1=1", "#2=0", "o1 while [1]", "G1 X[#1] Y[#2]", "#1=[#1+1]", "#2=[1-#2]",
                   "o1 endwhile", "M30"}));
    const ToolpathFigures& f = Shown()->Figures();
    EXPECT_TRUE(f.loaded);
    EXPECT_EQ(f.loopsCut, 1);
    EXPECT_EQ(Shown()->PointCount(), 100);
    EXPECT_GT(f.totalTime, 0.0);
    // The time of the rounds that were kept says nothing about the whole loop, so the estimate is
    // 0 although totalTime is not.
    EXPECT_EQ(loader.GetEstimatedTime(), 0.0);
}

TEST_F(Loader, ProgressFractionsGrowAndStayBetweenZeroAndOne)
{
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ASSERT_TRUE(WriteProgram(kEndlessProgram));
    ASSERT_TRUE(posts.WaitForFraction());
    loader.RequestAbort();
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    double last = 0.0;
    for (const loadertest::Post& p : posts.Posts()) {
        if (!p.IsFraction())
            continue;
        // Strictly greater, starting from 0, so neither a fraction of 0 nor the same value twice
        // may be posted.
        EXPECT_GT(p.value, last);
        last = p.value;
    }
    EXPECT_DOUBLE_EQ(last, 4.0 / loadertest::kEndlessProgramLines) << "the line of the moves over the line count";
}

// ---- Program writers

TEST_F(Loader, AProgramWriterStopsARunningPreviewWaitsAndPreviewsTheNewProgram)
{
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ASSERT_TRUE(WriteProgram(kEndlessProgram));
    ASSERT_TRUE(posts.WaitForFraction());
    {
        // Taking the scope stops the run and waits for its end; leaving the block starts the
        // preview of the new text. Hence the braces: the wait for idle has to come after the scope
        // has closed.
        ProgramWriteScope write(ProgramWriteScope::Then::Preview);
        ASSERT_TRUE(write.Granted());
        EXPECT_FALSE(loader.IsBusy()) << "the run has ended before the text changes";
        EXPECT_FALSE(loader.IsLoaded());
        theProgram.Clear();
        const std::string text = Lines({"G0 X5", "M30"});
        theProgram.SetText(text.data(), text.size());
        // Built from the text just set and still inside the scope, so that the preview started at
        // its end finds the new lines.
        theProgram.BuildLineIndex();
    }
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    EXPECT_TRUE(loader.IsLoaded());
    EXPECT_EQ(Shown()->Point(0)->position[0], 5.0f);
    EXPECT_EQ(posts.CountStates(3), 0) << "a run stopped for a writer is not an abort";
    EXPECT_EQ(posts.CountStates(2), 0);
}

TEST_F(Loader, AClosingWriterClearsThePreview)
{
    Preview(Lines({"G0 X1", "M30"}));
    posts.Clear();
    // Previewing an empty text would post a failure. Then::ClearPreview gives the posts of a plain
    // ClearPreview instead, and no run follows.
    ASSERT_TRUE(WriteProgram("", ProgramWriteScope::Then::ClearPreview));
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    EXPECT_EQ(posts.Sequence(), "p100 s4 p0 s0");
    EXPECT_FALSE(loader.IsLoaded());
    EXPECT_EQ(Shown()->PointCount(), 0);
    EXPECT_EQ(posts.CountStates(2), 0) << "no \"Program is empty\" after a close";
}

TEST_F(Loader, ALoadRequestMadeWhileAWriterIsAtWorkRunsAfterIt)
{
    Preview(Lines({"G0 X1", "M30"}));
    {
        // Then::Nothing leaves the request made below as the one cause of a run after the block.
        ProgramWriteScope write(ProgramWriteScope::Then::Nothing);
        ASSERT_TRUE(write.Granted());
        theProgram.Clear();
        const std::string text = Lines({"G0 X9", "M30"});
        theProgram.SetText(text.data(), text.size());
        theProgram.BuildLineIndex();
        loader.StartLoading();
        EXPECT_TRUE(loader.IsBusy()) << "waiting for the writer";
        // A wait of 0 ms asks without blocking, and a pending request counts as busy. A long wait
        // here would hold up the very writer that the request is waiting for.
        EXPECT_FALSE(loader.WaitUntilIdle(0));
    }
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    EXPECT_TRUE(loader.IsLoaded());
    EXPECT_EQ(Shown()->Point(0)->position[0], 9.0f);
}

TEST_F(Loader, ASecondLoadRequestDuringARunIsNotLost)
{
    // The run is held inside its first progress post while the second
    // request, with another display origin, comes in. The first run has no
    // line limit, so that it reaches that post however fast it goes; the
    // second request's limit ends the second run.
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ASSERT_TRUE(WriteProgram(kEndlessProgram, ProgramWriteScope::Then::Nothing));
    // Set before the run starts, so that its first progress post cannot slip past.
    posts.HoldAtNextFraction();
    loader.StartLoading();
    ASSERT_TRUE(posts.WaitUntilHeld());
    // Index 1 shifts Y, so the first point has to come out at 100, which a result made with the
    // first request's settings would not show.
    theSettings.displayAxisOrigin[1] = 100.0;
    // Lines count as they are run, rounds of the loop included; the program's own few lines would
    // not reach this number.
    theSettings.displayLineLimit = 300000;
    loader.StartLoading();
    posts.Release();
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    ASSERT_TRUE(loader.IsLoaded());
    EXPECT_EQ(Shown()->Point(0)->position[1], 100.0f) << "the newer request's settings";
    EXPECT_EQ(posts.CountStates(1), 1) << "the first run ended without a result of its own";
    EXPECT_EQ(posts.CountStates(3), 0);
}

TEST_F(Loader, TheProgressFractionComparesTheMachineLinesWithThePreviewLines)
{
    Preview(Lines({"G0 X1", "G0 X2", "G0 X3", "M30"}));
    // theInterp outlives the test, so its counter is put back at the end for the tests that
    // follow.
    const int saved = theInterp.runtime.linesRead;
    theInterp.runtime.linesRead = 0;
    EXPECT_EQ(loader.GetProgressFraction(), 0.0);
    theInterp.runtime.linesRead = 2;
    EXPECT_DOUBLE_EQ(loader.GetProgressFraction(), 0.5);
    // Nine lines against the preview's four would be 2.25, so the fraction is held at 1.
    theInterp.runtime.linesRead = 9;
    EXPECT_EQ(loader.GetProgressFraction(), 1.0);
    theInterp.runtime.linesRead = saved;
}

TEST_F(Loader, TheSelectionIsHandedOutWhole)
{
    // Before a selection is made the list is empty but not null, so a reader can use it without a
    // test.
    EXPECT_TRUE(loader.GetSelectedLines()->empty());
    loader.SetSelectedLines({2, 5, 9});
    const auto selection = loader.GetSelectedLines();
    loader.SetSelectedLines({1});
    EXPECT_EQ(*selection, (std::vector<int32_t>{2, 5, 9})) << "a reader's copy does not change";
    EXPECT_EQ(*loader.GetSelectedLines(), std::vector<int32_t>{1});
}

TEST_F(Loader, ThePortAnswersFromTheLoader)
{
    PreviewPortAdapter port(loader);
    EXPECT_FALSE(port.IsLoaded());
    port.Reload();
    EXPECT_FALSE(port.IsLoading()) << "nothing to reload";
    Preview(Lines({"G0 X3 Y4", "G0 X0 Y0", "M30"}));
    EXPECT_TRUE(port.IsLoaded());
    // The way back from X3 Y4 to zero is 5 long. The first move has no known start and adds
    // nothing, or the total would be 10.
    EXPECT_DOUBLE_EQ(port.GetTotalLength(), 5.0);
    EXPECT_EQ(port.GetLoopsCut(), 0);
    posts.Clear();
    port.Reload();
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    // These are the posts of ClearPreview followed by those of a run: Reload clears first and then
    // loads.
    EXPECT_EQ(posts.Sequence(), "p100 s4 p0 s0 p100 p100 s4 s0 s4 p0 s1");
    port.ClearPreview();
    EXPECT_FALSE(port.IsLoaded());
}

TEST_F(Loader, AnImportCommitStopsTheRunningPreviewAndPreviewsTheImportedProgram)
{
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ASSERT_TRUE(WriteProgram(kEndlessProgram));
    ASSERT_TRUE(posts.WaitForFraction());
    loadertest::TestImporter importer;
    ASSERT_TRUE(importer.Start({"G21 G90 F300", "G0 X7 Y7", "G1 X8", "M30"}));
    ASSERT_TRUE(importer.WaitUntilDone(kSafetyWaitMs));
    EXPECT_EQ(importer.LastResult().state, 5) << importer.LastResult().error;
    // A second wait is needed, because the preview that the commit starts can still be running
    // when the importer is done.
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    EXPECT_TRUE(loader.IsLoaded());
    EXPECT_EQ(theProgram.GetLineCount(), 4);
    const ToolpathSnapshot t = Shown();
    ASSERT_EQ(t->PointCount(), 3);
    EXPECT_EQ(t->Point(0)->position[0], 7.0f);
    EXPECT_EQ(t->Point(2)->position[0], 8.0f);
    // The run that the import stopped is not posted as an abort, and the import posts its own end,
    // state 5, once.
    EXPECT_EQ(posts.CountStates(3), 0);
    EXPECT_EQ(posts.CountStates(5), 1);
}

// ---- Changes of what a preview copies from theInterp

TEST_F(Loader, AChangeHeldOffKeepsALoadedPreviewAndStartsNothing)
{
    Preview(Lines({"G0 X1", "M30"}));
    const uint64_t generation = loader.PublishedGeneration();
    posts.Clear();
    bool ran = false;
    // The change has run by the time the call returns, so it may capture locals by reference.
    EXPECT_TRUE(loader.RunHeldOff([&] { ran = true; }));
    EXPECT_TRUE(ran);
    EXPECT_TRUE(loader.IsLoaded());
    // With no run to stop, the preview on show stays the published one, and no post tells the
    // application of a change.
    EXPECT_EQ(loader.PublishedGeneration(), generation);
    EXPECT_FALSE(loader.IsBusy());
    EXPECT_EQ(posts.Sequence(), "");
}

TEST_F(Loader, AChangeHeldOffStopsARunningPreviewAndPreviewsAgainWithTheChangedState)
{
    // The program reads #100 from theInterp's parameters, which the change
    // sets while no preview runs. The first preview runs until it is
    // stopped, so that it is still running when its first progress shows
    // however fast it goes; the line limit the change sets ends the next.
    theSettings.displayLineLimit = 0;
    theSettings.displayTimeLimit = 0;
    theSettings.displayLoopLimit = 0;
    ASSERT_TRUE(WriteProgram(Lines({"G21 G90 F600", "G0 X[#100]", "#1=0", "o1 while [1]", "G1 X[#100+#1] Y[#1 MOD 2]",
                                    "#1=[#1+1]", "o1 endwhile", "M30"})));
    ASSERT_TRUE(posts.WaitForFraction());
    bool ranAlone = false;
    ASSERT_TRUE(loader.RunHeldOff([&] {
        theSettings.displayLineLimit = 300000;
        // Requests made now wait for the change.
        loader.StartLoading();
        // The request just made is held back until the change returns, so a wait of 0 ms finds the
        // loader still busy.
        ranAlone = !loader.WaitUntilIdle(0);
        theInterp.runtime.numbered[100] = 42.0;
    }));
    EXPECT_TRUE(ranAlone);
    ASSERT_TRUE(loader.WaitUntilIdle(kSafetyWaitMs));
    // Put back once the second preview has finished; any sooner, that run could pick up 0 instead
    // of the 42 its first move is checked for.
    theInterp.runtime.numbered[100] = 0.0;
    ASSERT_TRUE(loader.IsLoaded());
    EXPECT_EQ(Shown()->Point(0)->position[0], 42.0f);
    EXPECT_EQ(posts.CountStates(1), 1) << "the stopped run ended without a result of its own";
    EXPECT_EQ(posts.CountStates(3), 0);
}
