// The converter thread frame: start, progress, state 5 or 6, the program
// replaced only on success, one import at a time with a bounded stop,
// restart, the export frame and the stop at shutdown.
#include "hooks/MainFormHooks.h"
#include "converters/ConverterTestSupport.h"
#include "converters/threads/ConverterThreads.h"
#include "converters/writer/ImportMessages.h"

#include <gmock/gmock.h>

#include <algorithm>
#include <mutex>
#include <string>
#include <vector>

namespace {

// What the workers posted, in order: "P100", "P0", "S5 text" ...
class PostedMessages {
public:
    // The recording functions below are plain functions without a context argument, so they reach
    // the list through this one process-wide instance. It outlives the tests, which is why the
    // fixture clears it before each one.
    static PostedMessages& Get()
    {
        static PostedMessages messages;
        return messages;
    }

    void Clear()
    {
        const std::lock_guard<std::mutex> guard(lock);
        events.clear();
    }

    void Add(const std::string& event)
    {
        {
            // The inner block gives the lock back before the signal, so a waiter that wakes up and
            // reads the list does not run into a lock still held here.
            const std::lock_guard<std::mutex> guard(lock);
            events.push_back(event);
        }
        // Progress events wake nobody, because WaitForStates counts state events alone.
        if (event[0] == 'S')
            stateSeen.signal();
    }

    // Gives a copy taken under the lock, so a test can walk or compare it while a worker is still
    // adding events.
    std::vector<std::string> Events()
    {
        const std::lock_guard<std::mutex> guard(lock);
        return events;
    }

    // Waits (bounded) until count state messages have arrived.
    bool WaitForStates(size_t count)
    {
        // 200 rounds of at most 50 ms bound the wait to about 10 seconds. The count is read again
        // in each round, so a signal left over from an earlier state costs one extra round and
        // never gives a false success.
        for (int i = 0; i < 200; ++i) {
            if (States().size() >= count)
                return true;
            stateSeen.wait(50);
        }
        // One last look catches a state that arrived during the final wait.
        return States().size() >= count;
    }

    std::vector<std::string> States()
    {
        std::vector<std::string> states;
        for (const std::string& e : Events())
            if (e[0] == 'S')
                states.push_back(e);
        return states;
    }

private:
    std::mutex lock;
    std::vector<std::string> events;
    juce::WaitableEvent stateSeen;
};

// Values between the two ends are dropped, since how many of them arrive depends on the run; the
// expected lists stay fixed that way. Both ends are exact as doubles, so comparing with == is
// enough.
void RecordProgress(double value, const juce::String&)
{
    if (value == 100 || value == 0)
        PostedMessages::Get().Add("P" + std::to_string(static_cast<int>(value)));
}

void RecordState(int state, const juce::String& text)
{
    // State 6 with the text "no file" is recorded as "S6 no file", while an empty text gives a
    // bare "S5" without a trailing blank. The tests compare these strings exactly.
    PostedMessages::Get().Add("S" + std::to_string(state) + (text.isEmpty() ? "" : " " + text.toStdString()));
}

// An importer whose conversion is told from the test: it writes lines,
// fails, or waits for a release (bounded), honouring the stop or not.
class TestImport final : public ImportThread {
public:
    explicit TestImport(const char* name) : ImportThread(name) {}
    // The release comes first, so that a conversion which ignores the stop can still leave its
    // wait. The thread must end here and not in the base class: Convert uses members of this
    // class, which are gone once the base destructor runs.
    ~TestImport() override
    {
        release.signal();
        StopBeforeDestruction();
    }

    // The worker reads these settings without a lock. Tests change them while the import is not
    // running, or in the callback handed to StartImportThread.
    bool succeed = true;
    bool wait = false;
    bool honourStop = true;
    std::vector<juce::String> leftOut; // handed to PostMessages, as a converter does
    // Signalled on entry to Convert. A test that waits for it knows the worker is inside the
    // conversion, which a successful start alone does not tell.
    juce::WaitableEvent started;
    juce::WaitableEvent release;
    std::string lines = "%\nG01 X1\n%";

private:
    bool Convert(Interpreter::LineListCls& staged, juce::String& error) override
    {
        started.signal();
        // At most 400 waits of 25 ms, about 10 seconds, so a forgotten release cannot hang the
        // test run. With honourStop a stop is noticed within about 25 ms; without it the release
        // or the bound ends the loop. After a stop the lines are still written and succeed is
        // still returned, so the "S6 The import was stopped" that tests expect comes from the
        // thread frame and not from here.
        for (int i = 0; wait && i < 400; ++i) {
            if (release.wait(25) || (honourStop && StopRequested()))
                break;
        }
        // Cuts the text at its newlines, which are not handed on. The default text of 10
        // characters gives "%" from 0, "G01 X1" from 2 and "%" from 9; start is then 11 and the
        // loop ends. Because of <=, a text that ends in a newline gives one more, empty line.
        for (size_t start = 0; start <= lines.size();) {
            size_t end = lines.find('\n', start);
            if (end == std::string::npos)
                end = lines.size();
            staged.AddLine(static_cast<int>(end - start), lines.data() + start);
            start = end + 1;
        }
        PostMessages(leftOut);
        if (!succeed)
            error = "the test conversion failed";
        // Set on a failing run too. AFailedImportKeepsThePreviousProgramAndTellsWhy relies on this
        // to show that the path reaches theSourceFilePath only with a success.
        SetSourcePath("/tmp/source.test");
        return succeed;
    }
};

class TestExport final : public ExportThread {
public:
    TestExport() : ExportThread("TestExport") {}
    // Segment and the other overrides use this class's members, so the worker has to end before
    // they are destroyed.
    ~TestExport() override { StopBeforeDestruction(); }

    // Atomic, because the worker uses these while the test thread may set or read them. The string
    // opened has no such protection and is read after the thread has exited.
    std::atomic<int> segments{0};
    std::atomic<bool> openOk{true};
    juce::String opened;
    std::atomic<int> waitPerSegmentMs{0};

private:
    bool OpenTarget(const juce::String& path) override
    {
        opened = path;
        return openOk.load();
    }
    bool Segment(int, const double*, int, double) override
    {
        // Stretches the export, so that a second start or a stop meets it while it is still
        // running.
        if (waitPerSegmentMs.load() > 0)
            juce::Thread::sleep(waitPerSegmentMs.load());
        ++segments;
        return true;
    }
    void FinishOutput(bool) override {}
};

// Starts an export, waits for its completion hook and gives its success flag:
// 1 or 0, or -1 when it did not start or its hook was not called in time.
int ExportAndWait(TestExport& exporter, const juce::String& target)
{
    // Shared with the hook, because the wait below is bounded: a hook called after this function
    // has returned still finds both objects alive.
    auto done = std::make_shared<juce::WaitableEvent>();
    auto success = std::make_shared<std::atomic<int>>(-1);
    if (!StartExportThread(exporter, target, [done, success](bool ok) {
            *success = ok ? 1 : 0;
            done->signal();
        }))
        return -1;
    // A timeout needs no check of its own, since success then still holds -1.
    done->wait(5000);
    // The hook can be called before the thread has ended. Waiting for the exit as well lets the
    // caller read the exporter's plain fields.
    exporter.waitForThreadToExit(5000);
    return success->load();
}

void SetProgram(const std::string& text)
{
    theProgram.Clear();
    theProgram.SetText(text.data(), text.size());
    // The line index belongs to the text, so it is rebuilt after the program changes, here as well
    // as after a bare Clear in the tests.
    theProgram.BuildLineIndex();
}

// Puts the globals shared by the converters into a known state around each test: the start
// permission, the hooks, the program and the source path. The settings are a member, so they are
// in place before the constructor body runs and last until the destructor body is done.
struct ConverterThreads : ::testing::Test {
    convtest::DefaultSettings settings;

    ConverterThreads()
    {
        // Lifts the refusal that StopConverterThreads leaves behind, so that the order of the
        // tests does not matter.
        AllowConverterStarts();
        PostedMessages::Get().Clear();
        MainFormHooks::SetProgress(&RecordProgress);
        MainFormHooks::SetState(&RecordState);
        // The program a failed or refused import has to leave in place; several tests compare with
        // this text.
        SetProgram("G00 X5\n");
        theSourceFilePath.Clear();
    }
    ~ConverterThreads() override
    {
        // The importers and exporters are locals of the test body, so their destructors have run
        // by now and the globals can be reset.
        MainFormHooks::SetProgress(nullptr);
        MainFormHooks::SetState(nullptr);
        theProgram.Clear();
        theProgram.BuildLineIndex();
        theSourceFilePath.Clear();
        AllowConverterStarts();
    }
};

TEST_F(ConverterThreads, AnImportPostsProgressThenFinishedAndReplacesTheProgram)
{
    TestImport import("TestImportA");
    ASSERT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(1));
    // The state can arrive before the thread is done, so its exit is awaited separately before the
    // results are read.
    ASSERT_TRUE(import.waitForThreadToExit(5000));
    const std::vector<std::string> expected = {"P100", "P0", "S5"};
    EXPECT_EQ(expected, PostedMessages::Get().Events());
    EXPECT_EQ("%\nG01 X1\n%\n", convtest::ProgramText(theProgram));
    EXPECT_EQ(juce::String("/tmp/source.test"), theSourceFilePath.Get());
    EXPECT_EQ(5, import.LastResult().state);
}

TEST_F(ConverterThreads, AFailedImportKeepsThePreviousProgramAndTellsWhy)
{
    TestImport import("TestImportA");
    import.succeed = false;
    ASSERT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(1));
    ASSERT_TRUE(import.waitForThreadToExit(5000));
    // P0 comes before the state on a failure too, so the progress display does not stay behind.
    const std::vector<std::string> expected = {"P100", "P0", "S6 the test conversion failed"};
    EXPECT_EQ(expected, PostedMessages::Get().Events());
    EXPECT_EQ("G00 X5\n", convtest::ProgramText(theProgram));
    EXPECT_TRUE(theSourceFilePath.Get().isEmpty());
    EXPECT_EQ(6, import.LastResult().state);
}

TEST_F(ConverterThreads, WhatAnImportLeftOutGoesToTheLogTheFinalMessageAndTheProgramComment)
{
    std::vector<std::string> log;
    // The hook is given a lambda without captures. A static pointer can be used inside it without
    // one and is set anew on each run of the test.
    static std::vector<std::string>* logLines = nullptr;
    logLines = &log;
    MainFormHooks::SetPostLog([](const juce::String& text) { logLines->push_back(text.toStdString()); });
    TestImport import("TestImportA");
    // As a converter hands them over, an ImportMessages' texts among them.
    ImportMessages messages;
    messages.AddLeftOut(12, "G85 slot not drilled");
    messages.AddLeftOut(40, "G85 slot not drilled");
    messages.AddMessage("SPLINE skipped: too many points");
    import.leftOut = messages.Messages();
    ASSERT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(1));
    ASSERT_TRUE(import.waitForThreadToExit(5000));
    // The log vector is a local, so the hook is taken away once the worker has ended and before
    // the vector goes out of scope.
    MainFormHooks::SetPostLog(nullptr);
    // Still a finished import, with the items as its message.
    const std::string warning = "The import left out what it does not build:\nline 12 and 1 more: G85 slot not "
                                "drilled\nSPLINE skipped: too many points";
    EXPECT_EQ((std::vector<std::string>{"P100", "P0", "S5 " + warning}), PostedMessages::Get().Events());
    EXPECT_EQ(juce::String(warning), import.LastResult().warning);
    EXPECT_EQ((std::vector<std::string>{"TestImportA: line 12 and 1 more: G85 slot not drilled",
                                        "TestImportA: SPLINE skipped: too many points"}),
              log);
    // The comment block stands after the opening "%" and before the first program line.
    EXPECT_EQ("%\n;  Left out by the import:\n;  - line 12 and 1 more: G85 slot not drilled\n"
              ";  - SPLINE skipped: too many points\nG01 X1\n%\n",
              convtest::ProgramText(theProgram));
    // The next run starts without them.
    import.leftOut.clear();
    // Without this the state of the first run would satisfy WaitForStates at once.
    PostedMessages::Get().Clear();
    ASSERT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(1));
    ASSERT_TRUE(import.waitForThreadToExit(5000));
    EXPECT_EQ(std::vector<std::string>{"S5"}, PostedMessages::Get().States());
    EXPECT_EQ("%\nG01 X1\n%\n", convtest::ProgramText(theProgram));
}

TEST_F(ConverterThreads, AProgramLineTooLongToRunFailsTheImportAndKeepsTheLoadedProgram)
{
    // Past a 256 KB mark of the text, so that the program store itself
    // would refuse it as well.
    TestImport import("TestImportA");
    // The loop adds 13 characters at a time to the first 2 and stops after 20162 lines, at 262108.
    // The 600 characters that follow then run across the 256 KB mark at 262144.
    std::string lines = "%\n";
    while (lines.size() < 262100)
        lines += "G01 X1 Y2 Z3\n";
    const std::string longLine = "Line " + std::to_string(std::count(lines.begin(), lines.end(), '\n') + 1) + " ";
    lines += std::string(600, 'X') + "\n%";
    import.lines = lines;
    ASSERT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(1));
    ASSERT_TRUE(import.waitForThreadToExit(5000));
    const std::vector<std::string> states = PostedMessages::Get().States();
    ASSERT_EQ(1u, states.size());
    EXPECT_NE(std::string::npos, states[0].find("S6 " + longLine)) << states[0];
    EXPECT_NE(std::string::npos, states[0].find("has 600 characters, more than the 511 a program line holds"))
        << states[0];
    EXPECT_EQ("G00 X5\n", convtest::ProgramText(theProgram));
}

TEST_F(ConverterThreads, ASecondStartStopsTheRunningImportWhichFailsAndThenRestarts)
{
    TestImport import("TestImportA");
    import.wait = true;
    ASSERT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(import.started.wait(5000));
    // The callback clears the flag between the two runs. Cleared before this call, the first run
    // could leave its loop by itself and finish with S5 instead of being stopped.
    ASSERT_TRUE(StartImportThread(import, [&] { import.wait = false; }));
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(2));
    ASSERT_TRUE(import.waitForThreadToExit(5000));
    const std::vector<std::string> expected = {"S6 The import was stopped", "S5"};
    EXPECT_EQ(expected, PostedMessages::Get().States());
    EXPECT_EQ("%\nG01 X1\n%\n", convtest::ProgramText(theProgram));
}

TEST_F(ConverterThreads, OneImportAtATimeAcrossKinds)
{
    TestImport first("TestImportA");
    TestImport second("TestImportB");
    first.wait = true;
    second.lines = "%\nG01 Y2\n%";
    ASSERT_TRUE(StartImportThread(first, {}));
    // Makes sure the first import is inside its conversion, so the second start has something to
    // stop.
    ASSERT_TRUE(first.started.wait(5000));
    ASSERT_TRUE(StartImportThread(second, {}));
    EXPECT_FALSE(first.isThreadRunning()); // stopped before the second one started
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(2));
    ASSERT_TRUE(second.waitForThreadToExit(5000));
    const std::vector<std::string> expected = {"S6 The import was stopped", "S5"};
    EXPECT_EQ(expected, PostedMessages::Get().States());
    EXPECT_EQ("%\nG01 Y2\n%\n", convtest::ProgramText(theProgram));
}

TEST_F(ConverterThreads, AnImportThatDoesNotStopInTimeRefusesTheNewStart)
{
    TestImport stubborn("TestImportA");
    stubborn.wait = true;
    stubborn.honourStop = false;
    TestImport next("TestImportB");
    ASSERT_TRUE(StartImportThread(stubborn, {}));
    ASSERT_TRUE(stubborn.started.wait(5000));
    bool copied = false;
    // The importer ignores the stop and 50 ms is far below its 10 second bound, so the start gives
    // up. The callback must not run then, as it would change data the old import may still be
    // reading.
    EXPECT_FALSE(StartImportThread(next, [&] { copied = true; }, 50));
    EXPECT_FALSE(copied);
    EXPECT_FALSE(next.isThreadRunning());
    // This first state comes from the refused start, as the stubborn import is still waiting for
    // its release.
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(1));
    EXPECT_EQ(std::vector<std::string>{"S6 The previous import could not be stopped"}, PostedMessages::Get().States());
    stubborn.release.signal();
    ASSERT_TRUE(stubborn.waitForThreadToExit(5000));
    // It was asked to exit, so it reports a failure and keeps the program.
    ASSERT_TRUE(PostedMessages::Get().WaitForStates(2));
    EXPECT_EQ("S6 The import was stopped", PostedMessages::Get().States()[1]);
    EXPECT_EQ("G00 X5\n", convtest::ProgramText(theProgram));
}

TEST_F(ConverterThreads, AnExportRunsThePrivatePassAndCallsItsHookLast)
{
    SetProgram("G00 X0 Y0\nG01 X10 F100\nG02 X20 Y0 I5 J0\n");
    TestExport exporter;
    EXPECT_EQ(1, ExportAndWait(exporter, "/tmp/a.csv"));
    EXPECT_EQ(juce::String("/tmp/a.csv"), exporter.opened);
    EXPECT_GT(exporter.segments.load(), 3); // the traverse, the line and the arc's chords
    // An export reports through its completion hook and posts no state.
    EXPECT_EQ((std::vector<std::string>{"P100", "P0"}), PostedMessages::Get().Events());
    EXPECT_TRUE(PostedMessages::Get().States().empty());
}

TEST_F(ConverterThreads, ExportStartsNothingWithoutAProgramOrWhileRunning)
{
    TestExport exporter;
    theProgram.Clear();
    theProgram.BuildLineIndex();
    EXPECT_FALSE(StartExportThread(exporter, "/tmp/a.csv"));
    EXPECT_TRUE(PostedMessages::Get().Events().empty());

    SetProgram("G01 X1 F100\nG01 X2\nG01 X3\nG01 X4\n");
    // Four moves at 50 ms each keep the first export busy for about 200 ms, long enough for the
    // second start to find it running.
    exporter.waitPerSegmentMs = 50;
    juce::WaitableEvent done;
    ASSERT_TRUE(StartExportThread(exporter, "/tmp/first.csv", [&](bool) { done.signal(); }));
    EXPECT_FALSE(StartExportThread(exporter, "/tmp/second.csv", [&](bool) { done.signal(); }));
    ASSERT_TRUE(done.wait(5000));
    ASSERT_TRUE(exporter.waitForThreadToExit(5000));
    EXPECT_EQ(juce::String("/tmp/first.csv"), exporter.opened);
    EXPECT_EQ(juce::String("/tmp/second.csv"), exporter.GetTarget()); // kept for the next start
}

TEST_F(ConverterThreads, AnExportWhoseTargetDoesNotOpenOnlyHidesTheProgress)
{
    SetProgram("G01 X1 F100\n");
    TestExport exporter;
    exporter.openOk = false;
    // The result is 0 and not -1: the start succeeds and the hook is called, since the target is
    // opened later, on the worker. P100 is missing because the failure comes before the progress
    // is shown.
    EXPECT_EQ(0, ExportAndWait(exporter, "/nonexistent/a.csv"));
    EXPECT_EQ(0, exporter.segments.load());
    EXPECT_EQ(std::vector<std::string>{"P0"}, PostedMessages::Get().Events());
}

TEST_F(ConverterThreads, AnExportOfAProgramWithAnErrorFails)
{
    // From X1 Y0 to X5 Y5 the chord is about 6.4 long, so an arc would need a radius of at least
    // 3.2.
    SetProgram("G01 X1 F100\nG02 X5 Y5 R0.1\n"); // an arc radius too small for its chord
    TestExport exporter;
    EXPECT_EQ(0, ExportAndWait(exporter, "/tmp/a.csv"));
}

TEST_F(ConverterThreads, StopAtShutdownEndsEveryWorkerAndRefusesLaterStarts)
{
    std::string program;
    // With 5 ms per segment, 2000 lines take about 10 seconds, twice the limit given to the stop.
    // The export therefore cannot reach its end by itself before it is stopped.
    for (int i = 0; i < 2000; ++i)
        program += "G01 X" + std::to_string(i % 50) + " F100\n";
    SetProgram(program);
    TestExport exporter;
    exporter.waitPerSegmentMs = 5;
    TestImport import("TestImportA");
    import.wait = true;
    ASSERT_TRUE(StartExportThread(exporter, "/tmp/a.csv"));
    ASSERT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(import.started.wait(5000));
    EXPECT_TRUE(StopConverterThreads(5000));
    EXPECT_FALSE(exporter.isThreadRunning());
    EXPECT_FALSE(import.isThreadRunning());
    EXPECT_FALSE(exporter.LastSuccess()); // stopped between two lines
    EXPECT_LT(exporter.segments.load(), 2000);
    // The refusal lasts until AllowConverterStarts is called, even though both workers have ended.
    EXPECT_FALSE(StartImportThread(import, {}));
    EXPECT_FALSE(StartExportThread(exporter, "/tmp/a.csv"));
    AllowConverterStarts();
    import.wait = false;
    EXPECT_TRUE(StartImportThread(import, {}));
    ASSERT_TRUE(import.waitForThreadToExit(5000));
}

} // namespace
