// The keyboard jog's rules: the jog key table, held keys with exact
// modifiers, the step latch, the focus block and the dead-man timer.
#include "app/menus/rules/JogKeys.h"

#include "platform/KeyCodes.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

using JogKeys::Action;

constexpr int64_t kLeft = 0x10025, kRight = 0x10027, kUp = 0x10026;

// A keyboard: bindings by command, the keys down now (codes without
// modifiers) and the modifiers held.
struct Keyboard {
    std::map<int, int64_t> bindings;
    std::set<int64_t> down;
    int modifiers = 0;

    JogKeys::Held Read() const
    {
        return JogKeys::ReadHeld(
            [this](int id) {
                const auto found = bindings.find(id);
                return found != bindings.end() ? found->second : int64_t{0};
            },
            [this](int64_t binding) { return down.count(binding & 0xFFFFFFFF) != 0; }, modifiers);
    }
};

Keyboard DefaultKeyboard()
{
    Keyboard k;
    k.bindings[1146] = MakeKeyPress(kLeft, kKeyModCtrl);                 // X- continuous
    k.bindings[1147] = MakeKeyPress(kRight, kKeyModCtrl);                // X+
    k.bindings[1149] = MakeKeyPress(kUp, kKeyModCtrl);                   // Y+
    k.bindings[1172] = MakeKeyPress(kLeft, kKeyModCtrl | kKeyModShift);  // X- step
    k.bindings[1159] = MakeKeyPress('A', 0);                             // U+ on a plain letter
    return k;
}

} // namespace

TEST(JogKeyTable, EveryRowHasItsDirectionBits)
{
    struct Case {
        int id;
        JogKeys::Kind kind;
        int bits;
    };
    const Case cases[] = {
        {1146, JogKeys::Kind::Continuous, 0x1},     {1147, JogKeys::Kind::Continuous, 0x2},
        {1163, JogKeys::Kind::Continuous, 1 << 17}, {1164, JogKeys::Kind::Continuous, 0x5},
        {1165, JogKeys::Kind::Continuous, 0x9},     {1166, JogKeys::Kind::Continuous, 0x6},
        {1167, JogKeys::Kind::Continuous, 0xA},     {1168, JogKeys::Kind::Continuous, 0x5000},
        {1171, JogKeys::Kind::Continuous, 0xA000},  {1172, JogKeys::Kind::Step, 0x1},
        {1189, JogKeys::Kind::Step, 1 << 17},       {1190, JogKeys::Kind::Step, 0x5},
        {1193, JogKeys::Kind::Step, 0xA},           {1194, JogKeys::Kind::Step, 0x5000},
        {1197, JogKeys::Kind::Step, 0xA000},
    };
    for (const Case& c : cases) {
        const JogKeys::Row* row = JogKeys::Find(c.id);
        ASSERT_NE(row, nullptr) << c.id;
        EXPECT_EQ(row->id, c.id);
        EXPECT_EQ(row->kind, c.kind) << c.id;
        EXPECT_EQ(row->bits, c.bits) << c.id;
    }
    EXPECT_EQ(JogKeys::Table().size(), 52u);
    EXPECT_EQ(JogKeys::Find(1145), nullptr);
    EXPECT_EQ(JogKeys::Find(1198), nullptr);
}

TEST(JogKeysHeld, ModifiersMustMatchExactly)
{
    struct Case {
        const char* what;
        std::set<int64_t> down;
        int modifiers;
        int mask;
        bool step;
    };
    const Case cases[] = {
        {"Ctrl+Left: X-", {kLeft}, kKeyModCtrl, 0x1, false},
        {"Ctrl+Shift+Left: the X- step, not X-", {kLeft}, kKeyModCtrl | kKeyModShift, 0x1, true},
        {"Shift+Ctrl+Alt+Left: nothing", {kLeft}, kKeyModCtrl | kKeyModShift | kKeyModAlt, 0, false},
        {"Left alone: nothing", {kLeft}, 0, 0, false},
        {"Shift+A on a key bound without Shift: nothing", {'A'}, kKeyModShift, 0, false},
        {"A: U+", {'A'}, 0, 1 << 13, false},
        {"Ctrl+Left+Up: X- and Y+", {kLeft, kUp}, kKeyModCtrl, 0x1 | 0x8, false},
        {"Ctrl+Left+Right: both bits", {kLeft, kRight}, kKeyModCtrl, 0x3, false},
        {"mouse-button flags are dropped", {kLeft}, kKeyModCtrl | 0x10 | 0x20, 0x1, false},
        {"Ctrl without a key: nothing", {}, kKeyModCtrl, 0, false},
    };
    for (const Case& c : cases) {
        Keyboard k = DefaultKeyboard();
        k.down = c.down;
        k.modifiers = c.modifiers;
        const JogKeys::Held held = k.Read();
        EXPECT_EQ(held.mask, c.mask) << c.what;
        EXPECT_EQ(held.step, c.step) << c.what;
    }
}

TEST(JogKeysPoller, DecidesByTheJogThatRuns)
{
    struct Case {
        const char* what;
        JogKeys::Held held;
        bool running;
        Action action;
    };
    const Case cases[] = {
        {"nothing held, nothing runs", {0, false}, false, Action::None},
        {"a key starts a jog", {0x1, false}, false, Action::Jog},
        {"a held key steers and renews", {0x2, false}, true, Action::Jog},
        {"the last key let go stops at once", {0, false}, true, Action::Stop},
        {"a step key stops a continuous jog", {0x1, true}, true, Action::Stop},
        {"a step key steps when nothing runs", {0x1, true}, false, Action::Step},
    };
    for (const Case& c : cases) {
        JogKeys::Poller poller;
        const JogKeys::Decision d = poller.Poll(c.held, true, c.running);
        EXPECT_EQ(d.action, c.action) << c.what;
        EXPECT_EQ(d.mask, c.held.mask) << c.what;
    }
}

// Holding a step key gives one step; the next needs every jog key let go.
TEST(JogKeysPoller, HoldingAStepKeyGivesOneStep)
{
    JogKeys::Poller poller;
    const JogKeys::Held step{0x1, true};
    EXPECT_EQ(poller.Poll(step, true, false).action, Action::Step);
    poller.StepStarted();
    for (int tick = 0; tick < 5; ++tick)
        EXPECT_EQ(poller.Poll(step, true, false).action, Action::None) << tick;
    EXPECT_TRUE(poller.WantsTimer());
    EXPECT_EQ(poller.Poll({}, true, false).action, Action::None);
    EXPECT_FALSE(poller.IsStepLatched());
    EXPECT_FALSE(poller.WantsTimer());
    EXPECT_EQ(poller.Poll(step, true, false).action, Action::Step);
}

// A step the engine refused (a continuous jog still ramping down) is asked
// for again on the next poll: the step key that stopped a jog still steps once.
TEST(JogKeysPoller, AStepKeyThatStoppedAJogStepsOnceTheJogHasEnded)
{
    JogKeys::Poller poller;
    const JogKeys::Held step{0x1, true};
    EXPECT_EQ(poller.Poll(step, true, true).action, Action::Stop);
    EXPECT_EQ(poller.Poll(step, true, false).action, Action::Step); // refused: not latched
    EXPECT_EQ(poller.Poll(step, true, false).action, Action::Step);
    poller.StepStarted();
    EXPECT_EQ(poller.Poll(step, true, false).action, Action::None);
}

// Losing the focus stops the jog; when it comes back no jog starts until
// every jog key was read released (the release may have gone elsewhere).
TEST(JogKeysPoller, TheFocusLostStopsAndBlocksUntilTheKeysAreReleased)
{
    JogKeys::Poller poller;
    const JogKeys::Held left{0x1, false};
    EXPECT_EQ(poller.Poll(left, true, false).action, Action::Jog);
    EXPECT_TRUE(poller.WantsTimer());
    const JogKeys::Decision lost = poller.Poll(left, false, true);
    EXPECT_EQ(lost.action, Action::Stop);
    EXPECT_EQ(lost.mask, 0);
    EXPECT_FALSE(poller.WantsTimer());
    EXPECT_EQ(poller.Poll(left, false, false).action, Action::None);
    // Back with the key state still standing: nothing starts.
    EXPECT_EQ(poller.Poll(left, true, false).action, Action::None);
    EXPECT_TRUE(poller.IsBlocked());
    EXPECT_EQ(poller.Poll({}, true, false).action, Action::None);
    EXPECT_FALSE(poller.IsBlocked());
    EXPECT_EQ(poller.Poll(left, true, false).action, Action::Jog);
}

// The timer renews the dead-man well inside its time, also at its shortest.
TEST(JogKeysDeadMan, TheTimerRenewsWithinTheDeadManTime)
{
    for (int timeout : {1000, 5000, 30000, 0, -5}) {
        const int interval = JogKeys::DeadManIntervalMs(timeout);
        EXPECT_GE(interval, 20) << timeout;
        EXPECT_LE(interval, 250) << timeout;
        if (timeout >= 1000)
            EXPECT_LE(interval * 4, timeout) << timeout;
    }
}
