// The G-code user dialog without its window: layout, first values, the
// values handed back, and the shared wait record between a worker thread
// running the interpreter and the side that answers (as the dialog does).
#include "dialogs/machine/rules/GCodeDialogRules.h"

#include "interpreter/Interp.h"
#include "interpreter/InterpTestSupport.h"
#include "interpreter/params/NamedParams.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <mutex>

using GCodeDialogRules::LayoutFor;

TEST(GCodeDialogLayout, WidthColumnsAndButtonRowByItemCount)
{
    // From one item up the separator sits at 45 + 33 * rows, so 6 rows give 243; an empty dialog
    // uses 39. Above ten items the width doubles and the rows are half the count rounded up: 11
    // and 12 give 6, 13 gives 7.
    const struct {
        int items, width, rows, separatorY;
        bool two;
    } cases[] = {
        {0, 310, 0, 39, false},   {1, 310, 1, 78, false},   {2, 310, 2, 111, false},
        {10, 310, 10, 375, false}, {11, 620, 6, 243, true},  {12, 620, 6, 243, true},
        {13, 620, 7, 276, true},
    };
    for (const auto& c : cases) {
        const GCodeDialogRules::Layout layout = LayoutFor(c.items);
        EXPECT_EQ(c.width, layout.width) << c.items;
        EXPECT_EQ(c.rows, layout.firstColumnRows) << c.items;
        EXPECT_EQ(c.two, layout.twoColumns) << c.items;
        EXPECT_EQ(c.separatorY, layout.separatorY) << c.items;
        EXPECT_EQ(c.separatorY + 12, layout.buttonY) << c.items;
    }
    const GCodeDialogRules::Layout eleven = LayoutFor(11);
    // Rows start at y 39 and are 33 apart. With eleven items the first column holds indexes 0 to
    // 5, so index 6 starts again at the top, 310 further right (150 + 310 = 460), and index 10 is
    // the fifth row there.
    EXPECT_EQ((GCodeDialogRules::Position{150, 39 + 33 * 5}), GCodeDialogRules::FieldPosition(eleven, 5));
    EXPECT_EQ((GCodeDialogRules::Position{460, 39}), GCodeDialogRules::FieldPosition(eleven, 6));
    EXPECT_EQ((GCodeDialogRules::Position{460, 39 + 33 * 4}), GCodeDialogRules::FieldPosition(eleven, 10));
}

TEST(GCodeDialogValues, FirstValueFromTheParameterInTheProgramsUnits)
{
    // A new field has no current value, so the default is shown until one is set.
    GCodeDialogField field;
    field.defaultValue = 5;
    EXPECT_EQ(5, GCodeDialogRules::InitialValue(field, false)); // no entry
    field.current = 12.5;
    EXPECT_EQ(12.5, GCodeDialogRules::InitialValue(field, false));
    EXPECT_EQ(12.5, GCodeDialogRules::InitialValue(field, true)); // a plain number
    // The unit class decides the conversion: as a length, 25.4 mm is shown as 1 inch.
    field.current = 25.4;
    field.unitClass = Interpreter::kUnitLength;
    EXPECT_DOUBLE_EQ(1.0, GCodeDialogRules::InitialValue(field, true));
    EXPECT_DOUBLE_EQ(25.4, GCodeDialogRules::InitialValue(field, false));
    // Steps per length scale the opposite way: 100 steps per millimetre are 100 * 25.4 = 2540
    // steps per inch. Angles are not scaled.
    field.current = 100;
    field.unitClass = Interpreter::kUnitStepsPerLength;
    EXPECT_DOUBLE_EQ(2540, GCodeDialogRules::InitialValue(field, true));
    field.unitClass = Interpreter::kUnitAngle;
    EXPECT_EQ(100, GCodeDialogRules::InitialValue(field, true));
    // NaN counts as no value, so the default of 5 is used again, and without any unit conversion.
    field.current = std::nan("");
    EXPECT_EQ(5, GCodeDialogRules::InitialValue(field, true));
}

TEST(GCodeDialogValues, AnUntouchedValueGoesBackAsItWas)
{
    // StoredValue must be the exact inverse of InitialValue for each class, or pressing OK without
    // an edit would alter the parameter. In inch mode 25.4 steps per length are shown as 645.16
    // and must be divided back to 25.4. The comparison allows for the rounding of that round trip.
    for (const int unitClass : {Interpreter::kUnitPlain, Interpreter::kUnitLength, Interpreter::kUnitAngle,
                                Interpreter::kUnitStepsPerLength}) {
        for (const bool inch : {false, true}) {
            GCodeDialogField field;
            field.current = 25.4;
            field.unitClass = unitClass;
            const double shown = GCodeDialogRules::InitialValue(field, inch);
            EXPECT_DOUBLE_EQ(25.4, GCodeDialogRules::StoredValue(field, shown, inch)) << unitClass << inch;
        }
    }
}

TEST(GCodeDialogValues, RangeFromTheItem)
{
    GCodeDialogField field;
    // The interval is ten to the power of minus decimals: 0 gives 1 and 2 gives 0.01. The span
    // here is 50, the maximum, and not the 55 between the two ends.
    field.decimals = 0;
    field.minimum = -5;
    field.maximum = 50;
    GCodeDialogRules::FieldRange range = GCodeDialogRules::RangeOf(field);
    EXPECT_EQ(1.0, range.interval);
    EXPECT_EQ(1.0, range.step);
    EXPECT_EQ(-5, range.minimum);
    EXPECT_EQ(50, range.maximum);
    EXPECT_EQ(50, range.span);
    field.decimals = 2;
    range = GCodeDialogRules::RangeOf(field);
    EXPECT_DOUBLE_EQ(0.01, range.interval);
    EXPECT_DOUBLE_EQ(0.01, range.step);
    // Out-of-range decimals are clamped: -4 behaves like 0, and 99 like 7, which gives 1e-7.
    field.decimals = -4;
    EXPECT_EQ(1.0, GCodeDialogRules::RangeOf(field).interval);
    field.decimals = 99;
    EXPECT_DOUBLE_EQ(1e-7, GCodeDialogRules::RangeOf(field).interval);
}

namespace {

// The requests the interpreter's thread raised, for the test to answer as
// the dialog on the message thread would.
class Requests {
public:
    // Runs on the interpreter's thread through the opener. It only queues the session and returns;
    // the waiting for an answer happens in the interpreter afterwards.
    void Push(const std::shared_ptr<GCodeDialogSession>& session)
    {
        const std::lock_guard<std::mutex> guard(lock);
        pending.push_back(session);
        raised.notify_all();
    }
    // Returns null after 20 seconds without a request, so a broken run fails the test instead of
    // hanging it. The predicate also covers a request queued before this call, whose notification
    // would otherwise be missed.
    std::shared_ptr<GCodeDialogSession> Next()
    {
        std::unique_lock<std::mutex> guard(lock);
        raised.wait_for(guard, std::chrono::seconds(20), [this] { return !pending.empty(); });
        if (pending.empty())
            return nullptr;
        auto session = pending.front();
        pending.pop_front();
        return session;
    }

private:
    std::mutex lock;
    std::condition_variable raised;
    std::deque<std::shared_ptr<GCodeDialogSession>> pending;
};

// Runs lines on an interpreter of its own in dialog mode, the way the
// engine's thread runs a program.
class ProgramThread : public juce::Thread {
public:
    // The interpreter is created here and not in run, so a test can preset parameters before it
    // starts the thread.
    explicit ProgramThread(std::vector<std::string> programLines, bool inch = false)
        : juce::Thread("program"), lines(std::move(programLines))
    {
        interp = interptest::NewInterp();
        interp->setup.showDialogs = 1;
        if (inch)
            interp->runtime.modal.units = 1;
    }
    // A failing line does not stop the loop, so results gets one code per line and its last entry
    // belongs to the G0 line.
    void run() override
    {
        for (const std::string& line : lines)
            results.push_back(interp->reader.ReadLine(line.c_str(), false));
        done = true;
    }
    std::vector<std::string> lines;
    std::unique_ptr<Interpreter::InterpCls> interp;
    // Unguarded, so it may be read only after the thread has exited. Just done is atomic, because
    // a test reads it while the program is still running.
    std::vector<int> results;
    std::atomic<bool> done{false};
};

// The opener keeps a reference to the Requests object, which must therefore be declared before
// this guard. Reverse destruction then clears the opener first.
struct OpenerInstalled {
    explicit OpenerInstalled(Requests& requests)
    {
        SetGCodeDialogOpener([&requests](const std::shared_ptr<GCodeDialogSession>& s) { requests.Push(s); });
    }
    ~OpenerInstalled() { SetGCodeDialogOpener(nullptr); }
};

// The two dlg lines end up as two fields of one request. Name and labels form the parameter names
// in lower case: Pocket with Depth gives _pocket-depth, which the last line reads.
const std::vector<std::string> kPocket = {"(name,Pocket)", "(dlg,Depth,2,5,0,50)", "(dlg,Width)", "G0 X#<_pocket-depth>"};

} // namespace

TEST(GCodeDialogWait, TheWorkerWaitsUntilOkAndTakesTheShownValues)
{
    Requests requests;
    OpenerInstalled opener(requests);
    ProgramThread program(kPocket);
    program.startThread();
    auto session = requests.Next();
    ASSERT_NE(nullptr, session);
    EXPECT_FALSE(program.done.load()); // blocked in the dialog
    ASSERT_EQ(2u, session->request->fields.size());
    // Values are matched to fields by position: 12.5 goes to the depth and 3.0 to the width.
    // Accept also wakes the worker.
    GCodeDialogRules::Accept(*session, {12.5, 3.0});
    ASSERT_TRUE(program.waitForThreadToExit(20000));
    EXPECT_EQ((std::vector<int>{0, 0, 0, 0}), program.results);
    EXPECT_EQ(12.5, program.interp->runtime.systemParams.Get("_pocket-depth"));
    EXPECT_EQ(3.0, program.interp->runtime.systemParams.Get("_pocket-width"));
    EXPECT_TRUE(program.interp->runtime.dialogAccepted);
}

TEST(GCodeDialogWait, CancelOrCloseReleasesTheWorkerAndTheLineFails)
{
    Requests requests;
    OpenerInstalled opener(requests);
    ProgramThread program(kPocket);
    // A known value beforehand lets the test see that a cancelled dialog writes nothing.
    program.interp->runtime.systemParams.Set("_pocket-depth", 7.0);
    program.startThread();
    auto session = requests.Next();
    ASSERT_NE(nullptr, session);
    // Release without Accept wakes the worker with no answer: the last line returns 2 and
    // dialogAccepted stays false.
    GCodeDialogRules::Release(*session);
    ASSERT_TRUE(program.waitForThreadToExit(20000));
    EXPECT_EQ(2, program.results.back());
    EXPECT_EQ(7.0, program.interp->runtime.systemParams.Get("_pocket-depth")); // unchanged
    EXPECT_FALSE(program.interp->runtime.dialogAccepted);
}

TEST(GCodeDialogWait, AnInchLengthShownAsOneGoesBackAsMillimetresWithItsClass)
{
    Requests requests;
    OpenerInstalled opener(requests);
    ProgramThread program(kPocket, true);
    // The unit class must be stored with the value, since a plain 25.4 would be shown unconverted
    // even in an inch program.
    program.interp->runtime.systemParams.Set("_pocket-depth", 25.4, Interpreter::kSystemIdPlain, nullptr,
                                             Interpreter::kUnitLength);
    program.startThread();
    auto session = requests.Next();
    ASSERT_NE(nullptr, session);
    ASSERT_TRUE(session->request->inchUnits);
    std::vector<double> shown;
    for (const GCodeDialogField& field : session->request->fields)
        shown.push_back(GCodeDialogRules::InitialValue(field, session->request->inchUnits));
    EXPECT_DOUBLE_EQ(1.0, shown[0]);
    // The shown 1.0 is turned back into 25.4 before it reaches the parameter, and the length class
    // must survive that write.
    GCodeDialogRules::Accept(*session, shown); // OK without an edit
    ASSERT_TRUE(program.waitForThreadToExit(20000));
    const Interpreter::NamedParam* depth = program.interp->runtime.systemParams.Find("_pocket-depth");
    ASSERT_NE(nullptr, depth);
    EXPECT_DOUBLE_EQ(25.4, depth->value);
    EXPECT_EQ(Interpreter::kUnitLength, depth->unitClass);
}

TEST(GCodeDialogWait, AWorkerThatGivesUpLeavesTheRecordToTheDialog)
{
    Requests requests;
    OpenerInstalled opener(requests);
    // Held by pointer so that the test can destroy the program while the session lives on.
    auto program = std::make_unique<ProgramThread>(kPocket);
    program->startThread();
    auto session = requests.Next();
    ASSERT_NE(nullptr, session);
    // No answer is given here. The waiting worker has to notice the exit request by itself, fail
    // its line with 2 and mark the session abandoned.
    program->signalThreadShouldExit();
    ASSERT_TRUE(program->waitForThreadToExit(20000));
    EXPECT_EQ(2, program->results.back());
    EXPECT_TRUE(session->abandoned.load());
    program.reset(); // the interpreter and its thread are gone
    // The dialog still answers into the record it holds.
    GCodeDialogRules::Accept(*session, {1.0, 2.0});
    // A late answer is still recorded, and it lands in the request's own fields. The session must
    // therefore own its data and not point into the interpreter, which no longer exists.
    EXPECT_TRUE(session->accepted.load());
    EXPECT_EQ(1.0, session->request->fields.front().value);
}
