/*
 * Runs SettingsApplier against FakeApplyPort and checks what the end of the settings dialog does
 * to the live record and to the port. Result 2 applies the dialog's copy, while 0 and 1 drop it.
 * Two things can delay an apply: a running machine holds it back before the copy is taken over,
 * and a buffer that is not empty pauses it after the interpreter step and before the tabs. Both
 * continue through posted calls, so those tests must pump the port before they look at the
 * outcome.
 */
#include "settings_ui/apply/rules/SettingsApplier.h"
#include "settings_ui/apply/rules/SettingsChanges.h"

#include "ApplyFakes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SettingsApply;

namespace {

// The applier is given the port, the gate and the live record, so it is declared last: it is then
// built after them and destroyed before them. An applier destroyed during a wait still releases
// the gate.
struct Apply : ::testing::Test {
    FakeApplyPort port;
    UiTick::RefreshGate gate;
    SettingsData live{};
    SettingsApplier applier{port, gate, live};

    void SetUp() override
    {
        // These values reappear in the recorded "timers 150 250". Kinematics 1 equals the port's
        // default answer, so an unchanged record causes no fallback message.
        live.displayRefresh = 150;
        live.display3DRefresh = 250;
        live.motionKinematics = 1;
    }
    // Returned by value, like the dialog's own record: edits reach live only through the applier.
    SettingsData Copy() const { return live; }
};

} // namespace

TEST_F(Apply, TheStepsRunInTheirOrder)
{
    SettingsData copy = Copy();
    // The upper 16 bits are the kind and the lower 16 the model, so this is recorded as "connect
    // 1/3/77" together with the serial below.
    copy.connectionPrimaryDevice = static_cast<int32_t>((1u << 16) | 3u);
    copy.connectionPrimarySerial = 77;
    SetSettingText(copy.description, "Mill");
    bool done = false;
    applier.ApplyDialogResult(2, copy, [&] { done = true; });
    EXPECT_TRUE(done);
    // The buffer is empty, so the whole sequence finishes inside the call, without pumping. There
    // is no "rebuild" because no scene setting differs, and the kinematics only gets its
    // parameters because its id is the same.
    EXPECT_EQ(port.calls, (juce::StringArray{"close", "save", "connect 1/3/77", "camera", "timers 150 250", "colours",
                                             "title Mill", "kinematics parameters", "interpreter", "tabs", "sizes", "recent"}));
    EXPECT_EQ(GetSettingText(live.description), "Mill");
    EXPECT_FALSE(gate.IsApplying());
}

TEST_F(Apply, CancelTouchesNothing)
{
    SettingsData copy = Copy();
    copy.displayRefresh = 500;
    bool done = false;
    // The callback runs after a cancel too, so a caller waiting for the end is not left hanging.
    applier.ApplyDialogResult(1, copy, [&] { done = true; });
    applier.ApplyDialogResult(0, copy);
    EXPECT_TRUE(done);
    EXPECT_TRUE(port.calls.isEmpty());
    EXPECT_EQ(live.displayRefresh, 150);
}

TEST_F(Apply, ARefreshPeriodChangeRestartsTheTimerWithoutASceneRebuild)
{
    SettingsData copy = Copy();
    copy.displayRefresh = 400;
    applier.ApplyDialogResult(2, copy);
    EXPECT_TRUE(port.Has("timers 400 250"));
    EXPECT_FALSE(port.Has("rebuild"));
    EXPECT_TRUE(port.Has("kinematics parameters"));
}

TEST_F(Apply, AKinematicsChangeReplacesItAndRebuildsTheScene)
{
    SettingsData copy = Copy();
    copy.motionKinematics = 4;
    // The port must answer with the requested id, otherwise the applier would report a fallback.
    port.knownKinematics = 4;
    applier.ApplyDialogResult(2, copy);
    EXPECT_TRUE(port.Has("rebuild"));
    EXPECT_TRUE(port.Has("kinematics new"));
    EXPECT_FALSE(port.HasPrefix("log Kinematics"));
}

TEST_F(Apply, AnUnknownKinematicsFallsBackToTheFirstAndSaysSo)
{
    SettingsData copy = Copy();
    copy.motionKinematics = 999;
    applier.ApplyDialogResult(2, copy);
    // The port answered 1 to a request for 999; that difference is what brings up the message.
    EXPECT_TRUE(port.Has("log Kinematics 999 is not known: kinematics 1 is used."));
}

TEST_F(Apply, SceneSettingsRebuild)
{
    // Compares two zeroed records that differ only in what change sets, so each line below tests
    // one field on its own.
    const auto changed = [](auto&& change) {
        SettingsData a{}, b{};
        change(b);
        return SettingsChanges::SceneChanged(a, b);
    };
    EXPECT_TRUE(changed([](SettingsData& s) { s.color3DGrid = 1; }));
    EXPECT_TRUE(changed([](SettingsData& s) { s.color3DToolpathHistory = 1; }));
    EXPECT_TRUE(changed([](SettingsData& s) { s.displayCameraScaleZ = 2; }));
    EXPECT_TRUE(changed([](SettingsData& s) { s.displayNumberOfPosRows = 3; }));
    EXPECT_TRUE(changed([](SettingsData& s) { s.displayAxisOrientation[8] = -1; }));
    EXPECT_TRUE(changed([](SettingsData& s) { s.motionLimitPos[0] = 100; }));
    EXPECT_TRUE(changed([](SettingsData& s) { s.motionLimitNeg[4] = -5; }));
    EXPECT_FALSE(changed([](SettingsData& s) { s.displayRefresh = 400; }));
    EXPECT_FALSE(changed([](SettingsData& s) { s.color3DToolpathLine = 1; }));
    // A NaN never equals itself.
    SettingsData nan{};
    nan.displayHandleSize = std::nan("");
    // Both arguments are the same record, so a comparison of bytes would find no change; the
    // fields are compared as numbers.
    EXPECT_TRUE(SettingsChanges::SceneChanged(nan, nan));
}

TEST_F(Apply, TheCameraGoesToTheViewAsSinglePrecision)
{
    SettingsData copy = Copy();
    copy.displayCameraRotationX = 0.1;
    copy.displayCameraScaleY = 2.5;
    applier.ApplyDialogResult(2, copy);
    // 0.1 has no exact binary form: the float nearest to it differs from the double, so the
    // expected value must be a float as well.
    EXPECT_EQ(port.rotation[0], 0.1f);
    EXPECT_EQ(port.scale[1], 2.5f);
    EXPECT_TRUE(port.Has("rebuild")); // rotation is a scene setting too
}

TEST_F(Apply, TheBufferWaitGoesThroughTheMessageLoopAndEndsAfter500Ms)
{
    port.bufferEmpty = false;
    bool done = false;
    applier.ApplyDialogResult(2, Copy(), [&] { done = true; });
    EXPECT_FALSE(done);
    EXPECT_TRUE(gate.IsApplying());
    EXPECT_TRUE(applier.IsActive());
    EXPECT_FALSE(port.Has("tabs"));
    // No tick runs while the apply waits.
    EXPECT_FALSE(UiTick::TickScope(gate).Entered());
    port.Pump();
    EXPECT_TRUE(done);
    // Only the polls move the clock, so the wait overshoots its limit by part of a poll period;
    // the upper bound leaves room for less than two.
    EXPECT_GE(port.now, kBufferWaitMs);
    EXPECT_LT(port.now, kBufferWaitMs + 2 * kBufferPollMs);
    EXPECT_TRUE(port.Has("tabs"));
    EXPECT_FALSE(gate.IsApplying());
}

TEST_F(Apply, AnEmptyBufferEndsTheWaitEarly)
{
    port.bufferEmpty = false;
    bool done = false;
    applier.ApplyDialogResult(2, Copy(), [&] { done = true; });
    // Three polls find the buffer still in use. It is then emptied between polls, and the very
    // next one must finish the apply.
    port.Pump(3);
    EXPECT_FALSE(done);
    port.bufferEmpty = true;
    port.Pump(1);
    EXPECT_TRUE(done);
    EXPECT_LT(port.now, 100);
}

TEST_F(Apply, WhileTheMachineRunsTheApplyIsHeldBackUntilItStops)
{
    port.running = true;
    SettingsData copy = Copy();
    copy.displayRefresh = 300;
    bool done = false;
    applier.ApplyDialogResult(2, copy, [&] { done = true; });
    EXPECT_TRUE(applier.IsHeldBack());
    EXPECT_TRUE(applier.IsActive());
    // The held copy must not show in the live record while the machine still works with the old
    // values.
    EXPECT_EQ(live.displayRefresh, 150);
    EXPECT_FALSE(port.HasPrefix("connect"));
    EXPECT_FALSE(port.Has("interpreter"));
    // A later OK replaces the held record.
    copy.displayRefresh = 350;
    applier.ApplyDialogResult(2, copy, [&] { done = true; });
    // Stepped by hand because a held apply keeps posting itself while the machine runs; a plain
    // Pump would go on to its limit of 10000 calls.
    for (int i = 0; i < 5; ++i)
        port.Pump(1);
    EXPECT_FALSE(done);
    EXPECT_FALSE(port.Has("interpreter"));
    port.running = false;
    port.Pump();
    EXPECT_TRUE(done);
    EXPECT_FALSE(applier.IsActive());
    EXPECT_EQ(live.displayRefresh, 350);
    // The period is 350, not 300: the first held copy was dropped, not applied before the second.
    EXPECT_EQ(port.calls.indexOf("timers 350 250") >= 0, true);
    // One message is expected although there were two OKs and several checks in between.
    int logs = 0;
    for (const juce::String& c : port.calls)
        logs += c.startsWith("log The machine is running") ? 1 : 0;
    EXPECT_EQ(logs, 1);
}

// The title stays the window's name: the title bar adds "(R)" to it while
// the settings are for this run only.
TEST_F(Apply, TheRunOnlyMarkStaysAndTheTitleIsTheNameAlone)
{
    live.noSave = 1;
    SettingsData copy = Copy();
    copy.noSave = 0;
    applier.ApplyDialogResult(2, copy);
    // The copy's 0 must not win, or a later save would write settings meant for this run only.
    EXPECT_EQ(live.noSave, 1);
    EXPECT_TRUE(port.Has("title Korvander"));
}

TEST_F(Apply, AControllerThatDoesNotConnectIsReportedAndTheApplyEnds)
{
    port.connects = false;
    port.bufferEmpty = false;
    SettingsData copy = Copy();
    copy.connectionPrimaryDevice = static_cast<int32_t>(258u << 16);
    bool done = false;
    applier.ApplyDialogResult(2, copy, [&] { done = true; });
    // The buffer never empties here, so a wait can end only by its time limit.
    port.Pump();
    EXPECT_TRUE(done);
    EXPECT_TRUE(port.Has("log The controller named in the settings did not connect."));
    EXPECT_TRUE(port.Has("sizes"));
}

TEST_F(Apply, ConnectTargetOfTheDeviceWord)
{
    SettingsData s{};
    // The upper half, 0xffff, is read as a signed 16-bit number and gives -1; the lower half gives
    // 5.
    s.connectionPrimaryDevice = static_cast<int32_t>(0xffff0005u);
    s.connectionPrimaryIP = 0x0a000001;
    s.connectionPrimaryPort = 502;
    const ConnectTarget t = ConnectTargetOf(s);
    EXPECT_EQ(t.kind, -1);
    EXPECT_EQ(t.model, 5);
    EXPECT_EQ(t.ip, 0x0a000001);
    EXPECT_EQ(t.port, 502);
}

TEST_F(Apply, APostedWaitAfterTheApplierIsGoneDoesNothing)
{
    port.bufferEmpty = false;
    // On the heap so that it can be destroyed while its wait is still posted; the fixture's own
    // applier stays idle.
    auto* owned = new SettingsApplier(port, gate, live);
    bool done = false;
    owned->ApplyDialogResult(2, Copy(), [&] { done = true; });
    delete owned;
    EXPECT_FALSE(gate.IsApplying());
    // The queue still holds the function of the deleted applier, which must notice this and
    // neither use the object nor report the end.
    port.Pump();
    EXPECT_FALSE(done);
}
