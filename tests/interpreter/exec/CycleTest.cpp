// Canned cycles from program text: what the modal state keeps, repeats, the
// spindle around G86, machine coordinates, refused lines (checked before
// anything moves) and the limits that keep a line from running for hours.
// The record streams of whole cycle programs are the golden programs'
// cycles_*.gcode.
#include "interpreter/ProgramRunSupport.h"

#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

using namespace Interpreter;
using runtest::ProgramRun;

namespace {

// The tests count on this start: it holds the one move that happens before the cycle, leaves the
// tool at X0 Y0 Z10, above the R levels used below, and sets the feed of 300 that a pocket must
// not change.
const std::string kHead = "G21 G90 G17 G94 F300\nG0 X0 Y0 Z10\n";

// The settings are a global object shared by all tests in the process. Each test works on freshly
// loaded settings, and the earlier ones are put back afterwards, also when an assertion has ended
// the test early.
class CycleTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The copy has to be taken before LoadSettings, which writes to the same global object.
        saved = std::make_unique<SettingsData>(theSettings);
        LoadSettings();
    }
    void TearDown() override { theSettings = *saved; }

    std::unique_ptr<SettingsData> saved;
};

// The Z of every feed move's end, in order.
std::vector<double> FeedDepths(const ProgramRun& run)
{
    std::vector<double> out;
    // OfType picks records of this one type, so rapids and other kinds of moves don't count. A
    // drilling cycle that feeds down once per hole thus gives one entry per hole.
    for (const MotionCmd::Data& r : run.OfType(MotionCmd::MoveLine))
        out.push_back(r.move.end[2]);
    return out;
}

// Gives the spindle records in program order as 1 for M3, -1 for M4 and 0 for stopped. The modal
// state uses other numbers: there M4 is 2.
std::vector<int> SpindleStates(const ProgramRun& run)
{
    std::vector<int> out;
    for (const MotionCmd::Data& r : run.OfType(MotionCmd::Spindle))
        out.push_back(r.spindle.state);
    return out;
}

} // namespace

TEST_F(CycleTest, BoringWithG86TurnsTheSpindleOnAgainForTheNextHole)
{
    const ProgramRun run(kHead + "S1000 M3\nG86 X10 Z-5 R2 L2 G91\nG90 G80\nM30\n");
    // A run that reaches its end without an error gives -1; a refused line gives 1, and a stop by
    // the receiver of the records gives 2.
    ASSERT_EQ(run.result, -1) << run.Message();
    // The first 1 is the M3. Each of the two holes then adds a stop at the bottom and a start
    // after the retract.
    EXPECT_EQ(SpindleStates(run), (std::vector<int>{1, 0, 1, 0, 1}));
    EXPECT_EQ(run.interp->runtime.modal.spindle, 1);
    // The second bore starts after the spindle runs again.
    const auto& records = run.sink.records;
    // Finds the second start of the spindle, the one after the first hole. The counter lives in
    // the lambda, which find_if calls once per record in order. From there on exactly one feed
    // move may follow, that of the second hole.
    const auto secondOn = std::find_if(records.begin() + 1, records.end(), [n = 0](const MotionCmd::Data& r) mutable {
        return r.type == MotionCmd::Spindle && r.spindle.state == 1 && ++n == 2;
    });
    ASSERT_NE(secondOn, records.end());
    EXPECT_EQ(std::count_if(secondOn, records.end(), [](const MotionCmd::Data& r) { return r.type == MotionCmd::MoveLine; }),
              1);
}

TEST_F(CycleTest, BoringWithG86KeepsTheDirectionAndAStoppedSpindle)
{
    const ProgramRun reverse(kHead + "S500 M4\nG86 X10 Z-5 R2\nM30\n");
    EXPECT_EQ(SpindleStates(reverse), (std::vector<int>{-1, 0, -1}));
    EXPECT_EQ(reverse.interp->runtime.modal.spindle, 2);
    const ProgramRun stopped(kHead + "M5\nG86 X10 Z-5 R2\nM30\n");
    // The first 0 is the M5 and the second the cycle's own stop. No start follows, because the
    // spindle was not turning before the cycle.
    EXPECT_EQ(SpindleStates(stopped), (std::vector<int>{0, 0}));
    // G88 leaves the spindle off for the manual retract.
    const ProgramRun manual(kHead + "S500 M3\nG88 X10 Z-5 R2\nM30\n");
    EXPECT_EQ(SpindleStates(manual), (std::vector<int>{1, 0}));
}

// L is rounded first and then raised to at least 1: 0.4 becomes 0 and so one hole, and 2.6 becomes
// three. In G91 each repeat steps another 5 in X, so three holes end at X15, which shows that the
// repeats move on and don't drill in place.
TEST_F(CycleTest, RepeatsAreLRoundedAndAtLeastOne)
{
    const struct {
        const char* L;
        int holes;
    } cases[] = {{"", 1}, {"L0", 1}, {"L-2", 1}, {"L0.4", 1}, {"L2.6", 3}, {"L4", 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.L);
        const ProgramRun run(kHead + "G91 G81 X5 Z-1 R1 " + c.L + "\nG90 G80\nM30\n");
        ASSERT_EQ(run.result, -1) << run.Message();
        const std::vector<double> depths = FeedDepths(run);
        EXPECT_EQ(static_cast<int>(depths.size()), c.holes);
        // Keeps back() from being called on an empty vector when the count above has already
        // failed.
        if (!depths.empty()) {
            EXPECT_EQ(run.OfType(MotionCmd::MoveLine).back().move.end[0], 5.0 * c.holes);
        }
    }
}

TEST_F(CycleTest, TheCycleStaysModalUntilAnotherMotionOrG80)
{
    const ProgramRun run(kHead + "G91 G81 X10 Y5 Z-3 R2\nX20\nG0 X0\n");
    const RuntimeState& runtime = run.interp->runtime;
    // Distance mode back to incremental after the absolute cycle moves.
    EXPECT_EQ(runtime.modal.distanceMode, 1);
    // The G0 ends the cycle: its code is cleared and its remembered words go back to unset, so a
    // later cycle can't pick up an old Z.
    EXPECT_EQ(runtime.modal.motionMode, 0);
    EXPECT_EQ(runtime.cycle.code, kCycleNone);
    EXPECT_TRUE(std::isnan(runtime.cycle.Z));
    const std::vector<MotionCmd::Data> feeds = run.OfType(MotionCmd::MoveLine);
    ASSERT_EQ(feeds.size(), 2u);
    // The second line reuses Y5, Z and R: incremental steps from hole 1.
    EXPECT_EQ(feeds[1].move.end[0], 30.0);
    EXPECT_EQ(feeds[1].move.end[1], 10.0);

    // No G80 here, so the cycle is still active when the program ends. The line with Y4 alone
    // drills a second hole with the remembered Z, R, Q and P.
    const ProgramRun kept(kHead + "G83 X10 Z-3 R2 Q1 P0.5\nY4\n");
    EXPECT_EQ(kept.interp->runtime.modal.motionMode, 830);
    EXPECT_EQ(kept.interp->runtime.cycle.code, 830);
    EXPECT_EQ(kept.interp->runtime.cycle.Q, 1.0);
    // One dwell per hole and not one per peck: from R2 to Z-3 in steps of 1 there are five pecks.
    EXPECT_EQ(kept.OfType(MotionCmd::Delay).size(), 2u);
}

TEST_F(CycleTest, MachineCoordinatesDrillAtMachinePositions)
{
    const ProgramRun run(kHead + "G10 L2 P1 X100 Y50\nG54\nG0 Z10\nG53 G81 X10 Y10 Z-5 R2\nM30\n");
    ASSERT_EQ(run.result, -1) << run.Message();
    const std::vector<MotionCmd::Data> feeds = run.OfType(MotionCmd::MoveLine);
    ASSERT_EQ(feeds.size(), 1u);
    // The offset of X100 Y50 is active, so without G53 the hole would be at X110 Y60.
    EXPECT_EQ(feeds[0].move.end[0], 10.0);
    EXPECT_EQ(feeds[0].move.end[1], 10.0);
    EXPECT_EQ(feeds[0].move.end[2], -5.0);
}

TEST_F(CycleTest, APocketStepOverWiderThanThePathStaysInsideThePocket)
{
    // R3 D2: the tool centre may go 2 from the centre; a step-over of 5
    // must not carry it out to 5.
    const ProgramRun run(kHead + "G12.1 X0 Y0 R3 D2 P1 K1 I5 E50\nM30\n");
    ASSERT_EQ(run.result, -1) << run.Message();
    // The pocket is centred on X0 Y0, so the length of a move's end is its distance from the
    // centre. The limit is 3 - 2 / 2 = 2; the check near 2 also fails if the path stops short of
    // the wall.
    double farthest = 0.0;
    for (const MotionCmd::Data& r : run.sink.records) {
        if (r.IsMove())
            farthest = std::max(farthest, std::hypot(r.move.end[0], r.move.end[1]));
    }
    EXPECT_NEAR(farthest, 2.0, 1e-12);
    runtest::ExpectNoUnsetPositions(run.sink.records);
}

TEST_F(CycleTest, APocketLeavesTheModalFeedAndDistanceModeAsTheyWere)
{
    const ProgramRun run(kHead + "G91 G13.1 R6 D4 P1 K0.5 E60\n");
    ASSERT_EQ(run.result, -1) << run.Message();
    // E60 is the feed of the pocket alone, and the modal F300 has to outlast it.
    EXPECT_DOUBLE_EQ(run.interp->runtime.modal.feedPerMinute, 300.0);
    EXPECT_EQ(run.interp->runtime.modal.distanceMode, 1);
    EXPECT_EQ(run.interp->runtime.modal.motionMode, 131);
}

TEST_F(CycleTest, ARefusedMoveEndsTheCycleWithTheStop)
{
    // Records: Begin, the G0, then the cycle's rapid to the hole is refused.
    const ProgramRun run(kHead + "G81 X10 Y10 Z-5 R2 L5\nM30\n", 2);
    EXPECT_EQ(run.result, 2);
    EXPECT_EQ(run.sink.records.size(), 2u);
    bool traced = false;
    // The refusal has to travel back through the cycle's own function, which adds itself to the
    // trace. No further record follows, although four more holes were due.
    for (const ErrorEntry& e : run.interp->error.GetTrace())
        traced = traced || std::string(e.functionName) == "Interpreter::LineExecCls::Cmd_CycleDrilling";
    EXPECT_TRUE(traced);
}

// ---------------------------------------------------------------------------
// Refused cycle lines: the message, and nothing moved by the line itself.

struct CycleErrorCase {
    // May hold several lines; those before the last one prepare the state and must not move
    // anything themselves, since the test allows for a single move.
    const char* lines;
    const char* message;
};

class CycleErrors : public CycleTest, public ::testing::WithParamInterface<CycleErrorCase> {};

TEST_P(CycleErrors, FailBeforeTheirFirstMove)
{
    const CycleErrorCase& c = GetParam();
    const ProgramRun run(kHead + c.lines + "\nM30\n");
    EXPECT_EQ(run.result, 1);
    EXPECT_EQ(run.Message(), c.message);
    // The G0 of the head is the only move.
    EXPECT_EQ(std::count_if(run.sink.records.begin(), run.sink.records.end(),
                            [](const MotionCmd::Data& r) { return r.IsMove(); }),
              1);
    // An unset word that slipped into a position would show up as NaN in a record.
    runtest::ExpectNoUnsetPositions(run.sink.records);
}

// The limits look at the work a line would cause. From R1 to Z-10 is 11, so Q0.00001 would mean
// 1,100,000 pecks, and Q0.001 with L1000 means 11,000 pecks in each of 1000 holes. The longest L
// doesn't fit a 64-bit integer and must still give the ordinary message. G74, G76 and G84 are
// refused with or without their words, so that comes before any check for missing ones.
INSTANTIATE_TEST_SUITE_P(
    Drilling, CycleErrors,
    ::testing::Values(CycleErrorCase{"G81 X10 Y10 Z-5", "Cycle is invalid without R word"},
                      CycleErrorCase{"G81 X10 Y10 R2", "Cycle is invalid without Z word"},
                      CycleErrorCase{"G82 X10 Z5 R2", "Cycle is invalid when R is less than Z"},
                      CycleErrorCase{"G93 G81 X10 Z-5 R2", "Feed mode G93 in not valid with G81"},
                      CycleErrorCase{"G95 G83 X10 Z-5 R2 Q1", "Feed mode G95 in not valid with G81"},
                      CycleErrorCase{"G19 G81 X10 Z-5 R2", "Cycle is invalid in YZ plane"},
                      CycleErrorCase{"G18 G85 X10 Z-5 R2", "Cycle is invalid in ZX plane"},
                      CycleErrorCase{"G83 X10 Z-10 R1 Q0.00001", "Cycle with too small value Q is invalid"},
                      CycleErrorCase{"G73 X10 Z-10 R1 Q0.001 L1000", "Cycle with too small value Q is invalid"},
                      CycleErrorCase{"G81 X10 Z-10 R1 L1000000", "Cycle with too large value L is invalid"},
                      CycleErrorCase{"G81 X10 Z-10 R1 L99999999999999999999", "Cycle with too large value L is invalid"},
                      CycleErrorCase{"G74", "Not implemented in this version"},
                      CycleErrorCase{"G76", "Not implemented in this version"},
                      CycleErrorCase{"G84", "Not implemented in this version"},
                      CycleErrorCase{"G84 X10 Y10 Z-5 R2 F100", "Not implemented in this version"},
                      CycleErrorCase{"G74 X10 Y10 Z-5 R2 F100", "Not implemented in this version"},
                      CycleErrorCase{"G76 X10 Z-5 P1 I1 J1 K2", "Not implemented in this version"},
                      CycleErrorCase{"G84 R2", "Not implemented in this version"}));

// Each case spoils one thing in an otherwise complete line, so the message shows which check
// refused it. P300 in steps of K0.0001 would be 3,000,000 levels. With P30 K0.001 and R100 D4
// I0.01 it is the product that counts: 30,000 levels of about 9800 turns each.
INSTANTIATE_TEST_SUITE_P(
    SpiralPocket, CycleErrors,
    ::testing::Values(
        CycleErrorCase{"G12.1 D4 P3 K1 I2 E100", "Spiral pocket with zero value R is invalid"},
        CycleErrorCase{"G12.1 R0 D4 P3 K1 I2 E100", "Spiral pocket with zero value R is invalid"},
        CycleErrorCase{"G12.1 R-10 D4 P3 K1 I2 E100", "Spiral pocket with negative value R is invalid"},
        CycleErrorCase{"G12.1 R10 D-4 P3 K1 I2 E100", "Spiral pocket with negative value D is invalid"},
        CycleErrorCase{"G12.1 R10 D16 P3 K1 I2 E100", "Spiral pocket value D is invalid"},
        CycleErrorCase{"G12.1 R10 D4 K1 I2 E100", "Spiral pocket with zero value P is invalid"},
        CycleErrorCase{"G13.1 R10 P3 K1 E100", "Spiral pocket with zero value I is invalid"},
        CycleErrorCase{"G13.1 R10 D4 P3 K1 I0 E100", "Spiral pocket with zero value I is invalid"},
        CycleErrorCase{"G12.1 R10 D4 P3 I2 E100", "Spiral pocket with zero value K is invalid"},
        CycleErrorCase{"G12.1 R10 D4 P3 K1 I2", "Spiral pocket with zero value E is invalid"},
        CycleErrorCase{"G12.1 R10 D4 P3 K1 I2 E-5", "Spiral pocket with negative value E is invalid"},
        CycleErrorCase{"G41.1 D2\nG12.1 R10 D4 P3 K1 I2 E100", "Spiral pocket is invalid with tool compensation"},
        CycleErrorCase{"G18 G12.1 R10 D4 P3 K1 I2 E100", "Spiral pocket is invalid in ZX plane"},
        CycleErrorCase{"G93 G13.1 R10 D4 P3 K1 I2 E100", "Feed mode G93 in not valid with G13.1"},
        CycleErrorCase{"G12.1 R100 D4 P3 K1 I0.0001 E100", "Spiral pocket with too small value I is invalid"},
        CycleErrorCase{"G12.1 R10 D4 P300 K0.0001 I2 E100", "Spiral pocket with too small value K is invalid"},
        CycleErrorCase{"G12.1 R100 D4 P30 K0.001 I0.01 E100", "Spiral pocket with too small value K is invalid"},
        CycleErrorCase{"G12.1 R10 D4 P3 K1 I2 E100 H1000000", "Spiral pocket with too large value H is invalid"}));
