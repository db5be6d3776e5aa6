// Jogs from the controller: the binding of jog commands to jog-input pins,
// the modifiers, the potentiometer speed and the handwheel decode as tables;
// then the engine with the built-in interpolator on a recording driver whose
// jog inputs, potentiometer, control word and handwheel the test sets: jogs
// start, are steered and end from the inputs, and stop on the dead-man, an
// emergency stop and a lost controller.
#include "EngineTestSupport.h"
#include "RecordingDriver.h"
#include "StubInterpolator.h"

#include "hooks/CommandHooks.h"
#include "motion/engine/JogInputs.h"

#include <chrono>
#include <cmath>
#include <limits>
#include <map>

namespace enginetest {
namespace {

using MotionCmd::Ctrl;
using JogInputs::Handwheel;

constexpr int kXMinus = 0x1;
constexpr int kXPlus = 0x2;

// The input pins of the command table as a test sets them.
std::map<int, int>& Pins()
{
    static std::map<int, int> pins;
    return pins;
}
int PinOf(int commandId)
{
    const auto found = Pins().find(commandId);
    return found != Pins().end() ? found->second : 0;
}

// ---------------------------------------------------------------------------
// Tables

TEST(JogInputs, PinsStandForBitsOfTheCombinedJogWord)
{
    const struct {
        int pin;
        uint32_t mask;
    } cases[] = {
        { 0x1001, 0x1 },       { 0x1008, 0x80 },       { 0x2002, 0x200 },     { 0x4003, 0x40000 },
        { 0x8008, 0x80000000 }, { 0x103, 0 },           { 0x1000, 0 },         { 0x1009, 0 },
        { 0x3001, 0 },         { 0, 0 },               { -1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(JogInputs::PinMask(c.pin), c.mask) << std::hex << c.pin;
}

TEST(JogInputs, AStampsAgeIsCountedSignedAcrossTheWrap)
{
    struct Case {
        uint32_t now, stamp;
        int timeout;
        bool expired;
    } cases[] = {
        { 1000, 0, 500, true },            // older than the time-out
        { 1000, 600, 500, false },         // younger
        { 1000, 500, 500, false },         // exactly the time-out
        { 1000, 1001, 500, false },        // stamped after now was read
        { 5, 0xFFFFFFF0u, 500, false },    // across the clock's wrap: 21 ms
        { 600, 0xFFFFFFF0u, 500, true },   // across the wrap: 616 ms
        { 1000000, 0, 0, false },          // no time-out
    };
    for (const Case& c : cases)
        EXPECT_EQ(JogInputs::StampOlderThan(c.now, c.stamp, c.timeout), c.expired) << c.now << " " << c.stamp;
}

TEST(JogInputs, JogCommandsCarryTheirDirections)
{
    const struct {
        int id;
        int bits;
        bool step;
    } cases[] = {
        { 1146, 0x1, false },     { 1147, 0x2, false },    { 1163, 0x20000, false }, { 1164, 0x5, false },
        { 1165, 0x9, false },     { 1166, 0x6, false },    { 1167, 0xA, false },     { 1168, 0x5000, false },
        { 1171, 0xA000, false },  { 1172, 0x1, true },     { 1173, 0x2, true },      { 1189, 0x20000, true },
        { 1145, 0, false },       { 1190, 0, false },      { 1197, 0, false },       { 5, 0, false },
    };
    for (const auto& c : cases) {
        EXPECT_EQ(JogInputs::CommandDirBits(c.id), c.bits) << c.id;
        EXPECT_EQ(JogInputs::IsStepCommand(c.id), c.step) << c.id;
    }
}

TEST(JogInputs, OnlyJogCommandsOnJogPinsAreBound)
{
    Pins() = { { 1147, 0x1002 }, { 1173, 0x2002 }, { 1150, 0x103 }, { 1190, 0x1001 }, { 5, 0x1001 },
               { 1148, 0x1009 }, { 1149, 0 } };
    const std::vector<JogBinding> bindings = JogInputs::BuildBindings(&PinOf);
    ASSERT_EQ(bindings.size(), 2u);
    EXPECT_EQ(bindings[0].commandId, 1147);
    EXPECT_EQ(bindings[0].inputMask, 0x2u);
    EXPECT_EQ(bindings[0].dirBits, kXPlus);
    EXPECT_EQ(bindings[0].step, 0);
    EXPECT_EQ(bindings[1].commandId, 1173);
    EXPECT_EQ(bindings[1].inputMask, 0x200u);
    EXPECT_EQ(bindings[1].step, 1);
    EXPECT_TRUE(JogInputs::BuildBindings(nullptr).empty());
}

TEST(JogInputs, TheModifiersSelectTheirBindings)
{
    const struct {
        uint32_t word;
        bool withShift;
        uint32_t selected;
    } cases[] = {
        { 0x02, true, 0x2 },         { 0x402, true, 0x200 },      { 0x402, false, 0x2 },
        { 0x202, true, 0x20000 },    { 0x102, true, 0x2000000 },  { 0x702, true, 0x200 },
        { 0x302, false, 0x20000 },   { 0x400, true, 0 },          { 0x00, true, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(JogInputs::SelectInputs(c.word, c.withShift), c.selected) << std::hex << c.word;

    Pins() = { { 1147, 0x1002 }, { 1149, 0x1002 }, { 1173, 0x2002 }, { 1146, 0x4001 } };
    const std::vector<JogBinding> b = JogInputs::BuildBindings(&PinOf);
    EXPECT_EQ(JogInputs::Select(b, 0x2, false).dirBits, 0xA); // X+ and Y+ on one input
    EXPECT_FALSE(JogInputs::Select(b, 0x2, false).step);
    EXPECT_EQ(JogInputs::Select(b, 0x200, false).dirBits, kXPlus);
    EXPECT_TRUE(JogInputs::Select(b, 0x200, false).step);
    EXPECT_EQ(JogInputs::Select(b, 0x200, true).dirBits, 0);
    EXPECT_EQ(JogInputs::Select(b, 0x10000, false).dirBits, kXMinus);
    EXPECT_EQ(JogInputs::Select(b, 0x4, false).dirBits, 0);
}

TEST(JogInputs, ThePotentiometerGivesFullHalfAndNoSpeed)
{
    LoadSettings();
    SettingsData s = theSettings;
    s.speedTraverse = 600; // 10 per second
    ASSERT_EQ(s.jogPotCenter, 167);
    EXPECT_NEAR(JogInputs::PotentiometerSpeed(0, s), 10.0, 1e-12);
    EXPECT_NEAR(JogInputs::PotentiometerSpeed(167, s), 5.0, 1e-9);
    EXPECT_EQ(JogInputs::PotentiometerSpeed(1023, s), 0.0); // below 0, clamped
    EXPECT_EQ(JogInputs::PotentiometerSpeed(65535, s), 0.0);
    EXPECT_NEAR(JogInputs::PotentiometerSpeed(-5, s), 10.0, 1e-12);
    EXPECT_NEAR(JogInputs::PotentiometerSpeed(std::numeric_limits<double>::quiet_NaN(), s), 10.0, 1e-12);
}

TEST(JogInputs, EveryCentreGivesAFiniteSpeed)
{
    LoadSettings();
    SettingsData s = theSettings;
    s.speedTraverse = 600;
    for (const int centre : { 1, 2, 100, 341, 342, 400, 511, 600, 1022, 1023, 5000, -3 }) {
        s.jogPotCenter = centre;
        // Constants as a settings record that was never loaded may hold them.
        for (const double r0 : { 0.0, std::numeric_limits<double>::infinity(), -1.0, 100.0 }) {
            s.jogPotCenterR0 = r0;
            s.jogPotCenterR1 = r0 == 100.0 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
            for (const double reading : { 0.0, 1.0, 167.0, 341.0, 512.0, 1022.0, 1023.0 }) {
                const double v = JogInputs::PotentiometerSpeed(reading, s);
                EXPECT_TRUE(std::isfinite(v)) << centre << " " << reading;
                EXPECT_GE(v, 0.0);
                EXPECT_LE(v, 10.0);
            }
            EXPECT_NEAR(JogInputs::PotentiometerSpeed(0, s), 10.0, 1e-12) << centre;
        }
    }
}

TEST(JogInputs, TheHandwheelsAxisDirectionAndMode)
{
    const struct {
        uint32_t ctrl;
        int direction;
        int bits;
        int mode;
    } cases[] = {
        { 0x08, 1, 0x2, 0 },            // X+
        { 0x10, -1, 0x4, 0 },           // Y-
        { 0x18, 1, 0x20, 0 },           // Z+
        { 0x808, 1, 0x80, 0 },          // A+
        { 0x818, -1, 0x400, 0 },        // C-
        { 0x00, 1, 0, 0 },              // no axis
        { 0x800, 1, 0, 0 },             // no axis
        { 0x08 | 0x2, 1, 0x2, 1 },      { 0x08 | 0x4, 1, 0x2, 2 },    { 0x08 | 0x6, 1, 0x2, 3 },
        { 0x08 | 0x402, 1, 0x2, 4 },    { 0x08 | 0x404, 1, 0x2, 5 },  { 0x08 | 0x406, 1, 0x2, 6 },
        { 0x08 | 0x400, 1, 0x2, 0 },    // bit 10 alone keeps mode 0
        { 0xFFFFFFFF, 5, 0x800, 6 },    // every bit: C+, mode 6
    };
    for (const auto& c : cases) {
        const Handwheel h = JogInputs::Decode(c.ctrl, c.direction);
        EXPECT_EQ(h.dirBits, c.bits) << std::hex << c.ctrl;
        EXPECT_EQ(h.mode, c.mode) << std::hex << c.ctrl;
    }
    EXPECT_FALSE(JogInputs::Turning(0, 50));
    EXPECT_FALSE(JogInputs::Turning(1, 1.0));
    EXPECT_TRUE(JogInputs::Turning(-1, -1.5));
    EXPECT_FALSE(JogInputs::Turning(1, std::numeric_limits<double>::quiet_NaN()));

    LoadSettings();
    SettingsData s = theSettings;
    s.speedTraverse = 600;
    EXPECT_EQ(JogInputs::ContinuousSpeed(50, 0, s), 0.0);  // mode 0: factor 0
    EXPECT_NEAR(JogInputs::ContinuousSpeed(50, 3, s), 5.0, 1e-12);
    EXPECT_NEAR(JogInputs::ContinuousSpeed(-50, 3, s), 5.0, 1e-12);
    EXPECT_EQ(JogInputs::ContinuousSpeed(1e9, 3, s), 10.0); // never above traverse
    EXPECT_EQ(JogInputs::ContinuousSpeed(50, 7, s), 0.0);
}

// ---------------------------------------------------------------------------
// The engine

class EngineJog : public MachineEnvironment {
protected:
    void SetUp() override
    {
        MachineEnvironment::SetUp();
        QuickMachine(theSettings);
        LimitsOff(theSettings);
        theSettings.speedTraverse = 600; // 10 per second
        Pins().clear();
        CommandHooks::SetGetInputPin(&PinOf);
        RecordingDriver::Register();
        machine->ConnectConfigured();
        ASSERT_TRUE(machine->isinit);
        SetInputs(0, 0);
        StartEngine(Interp());
    }
    void TearDown() override
    {
        MachineEnvironment::TearDown();
        CommandHooks::SetGetInputPin(nullptr);
    }
    virtual MotionInterp* Interp() { return nullptr; }

    void Bind(std::map<int, int> pins)
    {
        Pins() = std::move(pins);
        engine->SetBindingsChanged();
        Passes(5);
    }
    void SetInputs(uint16_t jog, uint16_t pot)
    {
        machine->jogpot = pot;
        machine->jog = jog;
    }
    void SetWheel(uint32_t ctrl, int8_t direction, double rpm)
    {
        machine->ctrl = ctrl;
        machine->mpg_rpm = rpm;
        machine->mpg_dir = direction;
    }
    // Lets the engine make n more passes.
    void Passes(uint32_t n)
    {
        const uint32_t until = engine->GetPassCount() + n;
        ASSERT_TRUE(WaitFor([&] { return engine->GetPassCount() >= until; }));
    }
    // Jog runs begun so far: each starts with a Begin to the controller.
    int Runs()
    {
        if (RecordingDriver* d = RecordingDriver::current)
            for (const DriverCall& c : d->TakeCalls()) {
                begins += c.op == "Begin" ? 1 : 0;
                lastMoveX = c.op == "Move" ? c.steps[0] : lastMoveX;
            }
        return begins;
    }
    int JogDir()
    {
        double speed = 0.0;
        return engine->GetJogDir(speed);
    }
    double JogSpeed()
    {
        double speed = 0.0;
        engine->GetJogDir(speed);
        return speed;
    }
    bool Jogging() { return engine->GetState() == MotionEngine::Jogging; }

    int begins = 0;
    int32_t lastMoveX = 0;
};

TEST_F(EngineJog, AnInputStartsAContinuousJogThatFollowsItsPotentiometerAndItsRelease)
{
    Bind({ { 1147, 0x1002 } }); // X+ on "Jog 2"
    SetInputs(0x2, 0);
    ASSERT_TRUE(WaitFor([&] { return Jogging() && JogDir() == kXPlus; }));
    EXPECT_NEAR(JogSpeed(), 10.0, 1e-9); // potentiometer at 0: traverse
    SetInputs(0x2, 167);
    ASSERT_TRUE(WaitFor([&] { return std::fabs(JogSpeed() - 5.0) < 1e-9; })); // at its centre: half
    EXPECT_FALSE(engine->StartJog(kXMinus, 3.0)); // the inputs jog
    ASSERT_TRUE(WaitFor([&] { return Runs() == 1 && lastMoveX > 0; }));
    SetInputs(0, 167);
    ASSERT_TRUE(WaitFor([&] { return JogDir() == 0; }));
    ASSERT_TRUE(WaitIdle());
    Passes(20);
    EXPECT_EQ(Runs(), 1);
    EXPECT_TRUE(Shown::Get().Alerts().empty());
}

TEST_F(EngineJog, AStepInputGivesOneStepPerPress)
{
    Bind({ { 1173, 0x2002 } }); // X+ step on "Jog 2+S"
    for (int press = 1; press <= 2; ++press) {
        SetInputs(0x402, 0);
        ASSERT_TRUE(WaitFor([&] { return Runs() == press && engine->GetState() == MotionEngine::Idle; }));
        Passes(50); // held: no further step
        EXPECT_EQ(Runs(), press);
        SetInputs(0, 0);
        Passes(5);
    }
    // Without S the same input has no binding.
    SetInputs(0x2, 0);
    Passes(50);
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
}

TEST_F(EngineJog, InputsWithoutAJogBindingDoNothing)
{
    Bind({ { 1147, 0x103 }, { 1190, 0x1002 } }); // "Input 3", and a command that gets no jog binding
    SetInputs(0x6, 0);
    Passes(50);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
    EXPECT_EQ(Runs(), 0);
    // and they do not stand in the way of a jog from the user interface
    ASSERT_TRUE(engine->StartJog(kXPlus, 5.0));
    EXPECT_TRUE(Jogging());
    ASSERT_TRUE(engine->StartJog(0, 0.0));
    ASSERT_TRUE(WaitIdle());
}

TEST_F(EngineJog, TheHandwheelJogsContinuouslyInItsSelectedMode)
{
    theSettings.ioMPGEnabled = 1;
    SetWheel(0x18, 1, 50); // Z, mode 0: factor 0
    Passes(50);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
    SetWheel(0x08 | 0x6, 1, 50); // X+, mode 3: continuous at factor 1
    ASSERT_TRUE(WaitFor([&] { return Jogging() && JogDir() == kXPlus; }));
    EXPECT_NEAR(JogSpeed(), 5.0, 1e-9);
    SetWheel(0x08 | 0x6, -1, 1e9); // out of range: never above traverse
    ASSERT_TRUE(WaitFor([&] { return JogDir() == kXMinus; }));
    EXPECT_EQ(JogSpeed(), 10.0);
    SetWheel(0x08 | 0x6, 0, 0);
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(JogDir(), 0);
}

TEST_F(EngineJog, ATurningHandwheelInStepModeStepsAtMostEvery600ms)
{
    theSettings.ioMPGEnabled = 1;
    SetWheel(0x08 | 0x2, 1, 50); // X+, mode 1: steps of 0.1
    // The steps as the engine's thread began them, not as this thread
    // happens to see them.
    const auto begins = [&] {
        const MachineLock::ScopedLock held(machine->lock);
        return RecordingDriver::current->begins;
    };
    const size_t before = begins().size();
    ASSERT_TRUE(WaitFor([&] { return begins().size() >= before + 3; }));
    SetWheel(0x08 | 0x2, 1, 0);
    const std::vector<std::chrono::steady_clock::time_point> starts = begins();
    for (size_t i = before + 1; i < starts.size(); ++i)
        EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(starts[i] - starts[i - 1]).count(), 590);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(EngineJog, AContinuousJogWithoutKeepAliveEndsOnItsDeadMan)
{
    theSettings.jogTimeout = 1000;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(engine->StartJog(kXPlus, 5.0));
    while (std::chrono::steady_clock::now() - start < std::chrono::milliseconds(1500)) {
        engine->KeepJogAlive(); // the button is held
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_TRUE(Jogging());
    EXPECT_EQ(JogDir(), kXPlus);
    // The last stamp is the release (a late wake-up of the loop above must
    // not shorten the time measured from it).
    engine->KeepJogAlive();
    const auto released = std::chrono::steady_clock::now();
    ASSERT_TRUE(WaitIdle()); // the stamp ages
    EXPECT_GE(std::chrono::steady_clock::now() - released, std::chrono::milliseconds(950));
    EXPECT_EQ(JogDir(), 0);
}

TEST_F(EngineJog, NoJogDuringAnEmergencyStopAndAHeldInputWaitsForItsRelease)
{
    ASSERT_TRUE(engine->StartJog(kXPlus, 5.0));
    ASSERT_TRUE(WaitFor([&] { return Runs() == 1; }));
    ASSERT_TRUE(engine->SetCtrlStopHardBegin());
    ASSERT_TRUE(WaitIdle());
    EXPECT_FALSE(engine->StartJog(kXPlus, 5.0));
    EXPECT_FALSE(engine->StartJogStep(kXPlus, 1.0, 5.0));
    EXPECT_TRUE(engine->StartJog(0, 0.0)); // a release always gets through
    ASSERT_TRUE(engine->SetCtrlStopHardNone());

    Bind({ { 1147, 0x1002 } });
    SetInputs(0x2, 0);
    ASSERT_TRUE(WaitFor([&] { return Runs() == 2 && Jogging(); }));
    ASSERT_TRUE(engine->SetCtrlStopHardBegin());
    ASSERT_TRUE(WaitIdle());
    ASSERT_TRUE(engine->SetCtrlStopHardNone());
    Passes(50); // still held after the stop: nothing starts
    EXPECT_EQ(Runs(), 2);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
    SetInputs(0, 0);
    Passes(5);
    SetInputs(0x2, 0);
    ASSERT_TRUE(WaitFor([&] { return Runs() == 3 && Jogging(); }));
    SetInputs(0, 0);
    ASSERT_TRUE(WaitIdle());
}

TEST_F(EngineJog, ALostControllerEndsTheJogAndAHeldInputWaitsForItsRelease)
{
    Bind({ { 1147, 0x1002 } });
    SetInputs(0x2, 0);
    ASSERT_TRUE(WaitFor([&] { return Runs() == 1 && Jogging(); }));
    RecordingDriver::current->connected = false;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(JogDir(), 0);
    machine->ConnectConfigured();
    ASSERT_TRUE(machine->isinit);
    begins = 0;
    SetInputs(0x2, 0); // still held on the new connection
    Passes(50);
    EXPECT_EQ(Runs(), 0);
    EXPECT_EQ(engine->GetState(), MotionEngine::Idle);
    SetInputs(0, 0);
    Passes(5);
    SetInputs(0x2, 0);
    ASSERT_TRUE(WaitFor([&] { return Runs() == 1 && Jogging(); }));
    SetInputs(0, 0);
    ASSERT_TRUE(WaitIdle());
}

// With a run held in the running state.
class EngineJogBesideARun : public EngineJog {
protected:
    MotionInterp* Interp() override
    {
        stub = new StubInterpolator();
        return stub;
    }
    StubInterpolator* stub = nullptr;
};

TEST_F(EngineJogBesideARun, NoJogStartsWhileARunIsArmedOrRunning)
{
    Bind({ { 1147, 0x1002 } });
    ASSERT_TRUE(engine->StartProgram(&CountCompletion, 0, 0, 1, "G0 X1"));
    EXPECT_FALSE(engine->StartJog(kXPlus, 5.0)); // armed
    ASSERT_TRUE(WaitFor([&] { return engine->GetState() == MotionEngine::Running; }));
    EXPECT_FALSE(engine->StartJog(kXPlus, 5.0));
    EXPECT_FALSE(engine->StartJogStep(kXPlus, 1.0, 5.0));
    EXPECT_EQ(JogDir(), 0);
    SetInputs(0x2, 0);
    Passes(50);
    EXPECT_EQ(engine->GetState(), MotionEngine::Running);
    EXPECT_EQ(JogDir(), 0);
    SetInputs(0, 0);
    stub->state = MotionEngine::InterpFinished;
    ASSERT_TRUE(WaitIdle());
    EXPECT_EQ(completions, 1);
}

} // namespace
} // namespace enginetest
