// The main window's keys and keyboard jog in this process, through the real
// window on the simulated controller: the key state, the modifiers and the
// focus come from the test (the key handler's port; other test programs'
// windows on the same display may take the real focus at any time), focus
// changes and key presses through the window's own handlers.
#include "app/shell/MainWindow.h"

#include "app/exports/korvander.h"
#include "motion/lifecycle/ExportGate.h"
#include "app/mainform/MainForm.h"
#include "app/menus/MainWindowKeys.h"
#include "app/shell/entry/StartLib.h"
#include "commands/dispatch/Command.h"
#include "interpreter/machine/MachineState.h"
#include "motion/engine/MotionEngine.h"
#include "panels/listing/ListingPanel.h"
#include "platform/KeyCodes.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"
#include "support/LogCapture.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

namespace windowkeys {

class KeysPartsGuard {
public:
    KeysPartsGuard() : saved(ShellParts::Get()) {}
    ~KeysPartsGuard() { ShellParts::Get() = saved; }

private:
    ShellParts::Parts saved;
};

constexpr int64_t kLeft = 0x10025;

std::atomic<int> dispatched{0};
void CountDispatch(int) { ++dispatched; }

class MainWindowKeysFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        theSettings.displayX = theSettings.displayY = theSettings.displayW = theSettings.displayH = 0;
        theSettings.displayState = 0;
        theSettings.connectionPrimaryDevice = 0; // the simulator
        theSettings.jogStep = 1.0;
        theSettings.jogSpeed = 20.0;
        ShellParts::Get().makeListing = &MakeShellListing;
    }
    void TearDown() override
    {
        window.reset();
        korvtest::gui::DrainMessages();
    }

    // The window with the test's keyboard: held keys by code (modifiers
    // aside) and the modifiers; the focus stays JUCE's.
    void Build()
    {
        window = std::make_unique<MainWindow>();
        ASSERT_NE(window->GetKeys(), nullptr);
        MainWindowKeys::Port& port = window->GetKeys()->GetPort();
        port.isBindingKeyDown = [this](int64_t binding) { return down.count(binding & 0xFFFFFFFF) != 0; };
        port.keyboardModifiers = [this] { return modifiers; };
        port.hasFocus = [this] { return focused; };
        engine = theMotionEngine.load();
        ASSERT_NE(engine, nullptr);
        ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return engine->GetPassCount() >= 2; }));
    }

    bool Focus()
    {
        focused = true;
        window->focusGained(juce::Component::focusChangedDirectly);
        return true;
    }

    void LoseFocus()
    {
        focused = false;
        window->focusLost(juce::Component::focusChangedDirectly);
    }

    bool Key(const juce::KeyPress& key) { return window->keyPressed(key, window.get()); }

    // The keys change: as the window hears it from the framework.
    void Hold(std::set<int64_t> keys, int mods)
    {
        down = std::move(keys);
        modifiers = mods;
        window->keyStateChanged(!down.empty(), window.get());
    }

    int JogDir()
    {
        double speed = 0.0;
        return engine->GetJogDir(speed);
    }

    bool WaitIdle() { return korvtest::gui::PumpUntil([&] { return engine->GetState() == MotionEngine::Idle; }, 20000); }

    double MotorX() { return theMachineState.load()->motor[0]; }

    double SettledXWithoutMessages()
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        double last = MotorX();
        for (int same = 0; same < 3 && std::chrono::steady_clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
            const double now = MotorX();
            same = now == last && engine->GetState() == MotionEngine::Idle ? same + 1 : 0;
            last = now;
        }
        EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
        return last;
    }

    // The position once the engine is idle and the controller's reports
    // have stopped changing.
    double SettledX()
    {
        EXPECT_TRUE(WaitIdle());
        double last = MotorX();
        for (int same = 0, tries = 0; same < 3 && tries < 200; ++tries) {
            Pump(50);
            const double now = MotorX();
            same = now == last ? same + 1 : 0;
            last = now;
        }
        return last;
    }

    // Pumps messages for a while (the key timer runs meanwhile).
    void Pump(int ms)
    {
        korvtest::gui::PumpUntil([] { return false; }, ms);
    }

    Comp_MDI& Mdi() { return GetShellListing()->Listing().GetMdi(); }

    korvtest::ShellProfile profile;
    KeysPartsGuard parts;
    korvtest::LogCapture log;
    std::unique_ptr<MainWindow> window;
    MotionEngine* engine = nullptr;
    std::set<int64_t> down;
    int modifiers = 0;
    bool focused = true;
};

} // namespace windowkeys
using namespace windowkeys;

// Ctrl+Left jogs X minus and letting go stops it at once; with Shift (or
// Alt) added the binding is another one, and Left alone is none.
TEST_F(MainWindowKeysFixture, CtrlLeftJogsXMinusUntilReleasedAndModifiersMatchExactly)
{
    KORV_REQUIRE_DISPLAY();
    Build();
    ASSERT_TRUE(Focus());
    Hold({kLeft}, kKeyModCtrl);
    EXPECT_EQ(JogDir(), 0x1);
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return MotorX() < -0.05; }));
    Hold({}, 0);
    EXPECT_EQ(JogDir(), 0); // at once, not after the dead-man time
    ASSERT_TRUE(WaitIdle());

    for (int mods : {0, int(kKeyModShift), int(kKeyModAlt), int(kKeyModCtrl | kKeyModAlt),
                     int(kKeyModCtrl | kKeyModShift | kKeyModAlt)}) {
        Hold({kLeft}, mods);
        EXPECT_EQ(JogDir(), 0) << mods;
        EXPECT_EQ(engine->GetState(), MotionEngine::Idle) << mods;
        Hold({}, 0);
    }
}

// A step key while a continuous jog runs stops it; holding the step key
// then gives exactly one step, the next needs the keys let go.
TEST_F(MainWindowKeysFixture, AStepKeyStopsAJogAndHoldingItStepsOnce)
{
    KORV_REQUIRE_DISPLAY();
    Build();
    ASSERT_TRUE(Focus());
    Hold({kLeft}, kKeyModCtrl);
    ASSERT_EQ(JogDir(), 0x1);
    Hold({kLeft}, kKeyModCtrl | kKeyModShift); // the X- step binding
    EXPECT_EQ(JogDir(), 0);
    // Settled without running the message loop, so the key timer cannot
    // ask for the step yet.
    const double stopped = SettledXWithoutMessages();
    // The timer asks for the step once the jog has ended.
    ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return window->GetKeys()->GetPoller().IsStepLatched(); }, 20000));
    const double stepped = SettledX();
    EXPECT_NEAR(stepped, stopped - 1.0, 1e-6);
    Pump(1000); // still held: no second step
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
    EXPECT_NEAR(SettledX(), stepped, 1e-6);
    Hold({}, 0);
    Hold({kLeft}, kKeyModCtrl | kKeyModShift);
    EXPECT_NEAR(SettledX(), stepped - 1.0, 1e-6);
    Hold({}, 0);
}

// While the key is held the timer renews the dead-man, without any key
// event; the jog outlives several dead-man times.
TEST_F(MainWindowKeysFixture, AHeldKeyKeepsTheJogAliveFromTheTimer)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.jogTimeout = 1000;
    theSettings.jogSpeed = 1.0;
    Build();
    ASSERT_TRUE(Focus());
    Hold({kLeft}, kKeyModCtrl);
    ASSERT_EQ(JogDir(), 0x1);
    Pump(3000);
    EXPECT_EQ(JogDir(), 0x1);
    EXPECT_EQ(engine->GetState(), MotionEngine::Jogging);
    Hold({}, 0);
    EXPECT_EQ(JogDir(), 0);
}

// Taking the keyboard focus away stops the jog; back in the window, the key
// state left standing starts nothing until the keys were let go.
TEST_F(MainWindowKeysFixture, LosingTheFocusStopsTheJog)
{
    KORV_REQUIRE_DISPLAY();
    Build();
    ASSERT_TRUE(Focus());
    Hold({kLeft}, kKeyModCtrl);
    ASSERT_EQ(JogDir(), 0x1);
    LoseFocus();
    EXPECT_EQ(JogDir(), 0);
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(Focus());
    window->keyStateChanged(true, window.get()); // the stale key state
    EXPECT_EQ(JogDir(), 0);
    Pump(500);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
    Hold({}, 0);
    Hold({kLeft}, kKeyModCtrl);
    EXPECT_EQ(JogDir(), 0x1);
    Hold({}, 0);
    ASSERT_TRUE(WaitIdle());

    // A jog the keys did not start (the jog buttons') outlives a focus change.
    ASSERT_TRUE(engine->StartJog(0x2, 5.0));
    LoseFocus();
    EXPECT_EQ(JogDir(), 0x2);
    engine->StartJog(0, 0.0);
}

// An unused key types into the MDI line; a bound key runs its command and
// with the history on leaves "//" + its name; the jog and MDI commands
// leave nothing; while a continuous jog runs no key runs a command but the
// emergency stop.
TEST_F(MainWindowKeysFixture, KeysRunCommandsOrTypeIntoTheMdiLine)
{
    KORV_REQUIRE_DISPLAY();
    theSettings.displayCommandHistory = 1;
    Build();
    ASSERT_TRUE(Focus());
    Command* command = theCommand.load();
    ASSERT_NE(command, nullptr);
    Mdi().clear();

    // 'g' is bound to nothing: typed, and the MDI line takes the focus.
    EXPECT_TRUE(Key(juce::KeyPress('g', {}, 'g')));
    EXPECT_TRUE(Mdi().getText().equalsIgnoreCase("g")) << Mdi().getText();

    // F5 runs its command (161) and writes it into the history.
    const int before = static_cast<int>(Mdi().GetHistory().Entries().size());
    command->SetHook(&CountDispatch);
    dispatched = 0;
    const int f5 = JuceKeyFromStoredKey(command->GetKeyOfCommand(161)).keyCode;
    ASSERT_NE(f5, 0);
    EXPECT_TRUE(Key(juce::KeyPress(f5)));
    EXPECT_EQ(dispatched.load(), 1);
    ASSERT_EQ(static_cast<int>(Mdi().GetHistory().Entries().size()), before + 1);
    EXPECT_EQ(Mdi().GetHistory().Entries().front().text, "//" + command->GetEntry(161)->displayName);
    EXPECT_EQ(Mdi().GetHistory().Entries().front().commandId, 161);
    EXPECT_TRUE(Mdi().getText().equalsIgnoreCase("g")) << Mdi().getText();

    // The MDI history's own commands are never written.
    EXPECT_TRUE(window->ExecuteCommand(201) || true);
    EXPECT_EQ(static_cast<int>(Mdi().GetHistory().Entries().size()), before + 1);

    // While a continuous jog runs: no command, no typing.
    Hold({kLeft}, kKeyModCtrl);
    ASSERT_EQ(JogDir(), 0x1);
    dispatched = 0;
    EXPECT_TRUE(Key(juce::KeyPress(f5)));
    EXPECT_TRUE(Key(juce::KeyPress('h', {}, 'h')));
    EXPECT_EQ(dispatched.load(), 0);
    EXPECT_TRUE(Mdi().getText().equalsIgnoreCase("g")) << Mdi().getText();
    // The emergency stop alone still gets through.
    EXPECT_TRUE(Key(juce::KeyPress(juce::KeyPress::escapeKey)));
    EXPECT_EQ(dispatched.load(), 1);
    EXPECT_TRUE(korvtest::gui::PumpUntil([&] { return JogDir() == 0; }));
    Hold({}, 0);
    command->SetHook(nullptr);
}

TEST_F(MainWindowKeysFixture, ABusyFormOpensEmptyMenus)
{
    KORV_REQUIRE_DISPLAY();
    Build();
    for (int top = 0; top < 5; ++top)
        EXPECT_GT(window->getMenuForIndex(top, {}).getNumItems(), 0) << top;
    window->GetForm()->SetBusy(true);
    for (int top = 0; top < 5; ++top)
        EXPECT_EQ(window->getMenuForIndex(top, {}).getNumItems(), 0) << top;
    window->GetForm()->SetBusy(false);
}

namespace windowkeys {

// Every export a host may call at any time, with what it answers while its
// object is absent checked when absent is true.
void CallEveryExport(bool absent, int round)
{
    double speed = 1.0;
    wchar_t name[KORV_KINEMATICS_NAME_SIZE] = {};
    const double in[9] = {};
    double out[9] = {};
    const bool ready = GetIsReady();
    const int size = eng_GetBufferSize();
    const int results[] = {eng_GetBufferFull(), eng_GetBufferFree(), eng_GetBufferUnread(), eng_GetWriteIdx(),
                           eng_GetFreeIdx(), eng_GetReadIdx(), eng_GetJogDir(&speed), eng_GetCtrl(),
                           eng_GetCtrlAbort(), machine_GetControllerType(), machine_GetControllerSerial(),
                           machine_GetControllerVersion(), kinematics_GetIdx(), kinematics_GetName(name)};
    const bool flags[] = {machine_IsControllerBufferAvailable(), machine_IsControllerBufferEmpty(),
                          kinematics_Forward(in, out), kinematics_Inverse(in, out), kinematics_Limits(0, 0, 0, 0)};
    const void* pointers[] = {eng_Read(), eng_Peek(0), eng_Peek(-1), eng_Peek(size),
                              reinterpret_cast<const void*>(eng_GetInterpolatorOutputCB())};
    const double rpm = eng_GetSpindleRPM();
    eng_SetReadIdx(-1);
    eng_SetReadIdx(size);
    eng_Free(0);
    machine_Update();
    cmd_Refresh();
    cmd_RegisterCallback(nullptr);
    kinematics_GetName(nullptr);
    kinematics_Forward(nullptr, out);
    eng_GetJogDir(nullptr);
    if (round % 64 == 0)
        eng_RegisterInterpolator(nullptr);
    EXPECT_NE(GetSettings(), nullptr);
    if (!absent)
        return;
    EXPECT_FALSE(ready);
    EXPECT_EQ(size, 0);
    for (int r : results)
        EXPECT_EQ(r, 0);
    EXPECT_EQ(speed, 0.0);
    for (bool f : flags)
        EXPECT_FALSE(f);
    for (const void* p : pointers)
        EXPECT_EQ(p, nullptr);
    EXPECT_EQ(rpm, 0.0);
}

} // namespace windowkeys
using namespace windowkeys;

// A host thread calls every export before, during and after the main
// window's life, and through its construction and teardown.
TEST_F(MainWindowKeysFixture, AHostThreadCallsEveryExportThroughTheWindowsLife)
{
    KORV_REQUIRE_DISPLAY();
    CallEveryExport(true, 1);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::thread host([&] {
        while (!stop.load())
            CallEveryExport(false, ++rounds);
    });
    for (int life = 0; life < 2; ++life) {
        window = std::make_unique<MainWindow>();
        EXPECT_TRUE(window->IsReady());
        const int seen = rounds.load();
        ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return rounds.load() > seen + 20; }));
        window.reset();
        const int after = rounds.load();
        ASSERT_TRUE(korvtest::gui::PumpUntil([&] { return rounds.load() > after + 20; }));
    }
    stop = true;
    host.join();
    EXPECT_EQ(ExportGate::CallsInside(), 0);
    EXPECT_TRUE(ExportGate::IsOpen());
    CallEveryExport(true, 1);
}
