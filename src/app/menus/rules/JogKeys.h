#pragma once
// The keyboard jog of the main window, without the window: which jog
// commands' keys are held, and what a poll of the keys asks of the engine.
//
// Held: a jog command is held when its bound key is down and the binding's
// modifiers equal the keyboard modifiers exactly (Shift with a key bound
// without Shift is not that binding). The held commands' direction bits
// make the mask; a held step command makes the poll a step.
//
// The poller keeps what lies between polls: the step latch (one step per
// press: all jog keys must be let go before the next) and the focus block
// (after the window lost the keyboard focus no jog starts until every jog
// key reads released, because a key let go in another window leaves its
// state standing). While any jog key is held the caller polls again from a
// timer (DeadManIntervalMs), which renews the engine's dead-man; key repeat
// plays no part.
#include <cstdint>
#include <functional>
#include <vector>

namespace JogKeys {

enum class Kind { Continuous, Step };

struct Row {
    int id;
    Kind kind;
    int bits; // two per axis, minus then plus, X in bits 0 and 1
};

// The 52 jog commands 1146 .. 1197 in id order.
const std::vector<Row>& Table();
// The row of a jog command; null for another id.
const Row* Find(int id);

// Keyboard modifier bits as bindings store them in bits 32 .. 34.
inline constexpr int kModifierMask = 7;
inline int ModifiersOf(int64_t binding)
{
    return static_cast<int>((static_cast<uint64_t>(binding) >> 32) & kModifierMask);
}

struct Held {
    int mask = 0;
    bool step = false;
};

// keyOf: the binding of a command id (0 unbound); isKeyDown: whether the key
// of a binding is down now (its modifiers left aside); modifiers: the
// keyboard's modifier bits (1 Shift, 2 Ctrl, 4 Alt; others are dropped).
Held ReadHeld(const std::function<int64_t(int id)>& keyOf, const std::function<bool(int64_t binding)>& isKeyDown,
              int modifiers);

enum class Action {
    None,  // nothing to do
    Stop,  // end the continuous jog: StartJog(0, 0)
    Jog,   // start or steer the continuous jog (renews its dead-man): StartJog(mask, jogSpeed)
    Step,  // one step: StartJogStep(mask, jogStep, jogSpeed)
};

struct Decision {
    Action action = Action::None;
    int mask = 0; // the mask the poll acted on (0 while blocked)
};

class Poller {
public:
    // One poll. held: what ReadHeld gave; hasFocus: the window has the
    // keyboard focus; continuousJogRuns: the engine's jog direction is not 0.
    Decision Poll(Held held, bool hasFocus, bool continuousJogRuns);
    // The engine took the step the last decision asked for.
    void StepStarted() { stepLatched = true; }
    // Whether the caller should poll again from its timer: a jog key is
    // held (a jog to renew, a step still to start, a block to lift).
    bool WantsTimer() const { return lastHeld; }

    bool IsStepLatched() const { return stepLatched; }
    bool IsBlocked() const { return blocked; }

private:
    bool stepLatched = false;
    bool blocked = false;
    bool lastHeld = false;
};

// How often a held jog key renews the engine's dead-man: a quarter of the
// dead-man time (jogTimeout, ms), at most 250 ms, at least 20 ms.
int DeadManIntervalMs(int jogTimeoutMs);

} // namespace JogKeys
