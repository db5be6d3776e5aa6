/*
 * Turns the held jog keys into one decision per poll. ReadHeld walks the command table and joins
 * the direction bits of each held binding; Poll weighs that mask against the focus, the step latch
 * and a running jog. Only StepStarted sets the latch, so a step the engine did not take is asked
 * for again while the key stays down.
 */
#include "app/menus/rules/JogKeys.h"

#include <algorithm>

namespace JogKeys {

namespace {

constexpr int kFirstContinuous = 1146;
constexpr int kFirstStep = 1172;
constexpr int kAxisBits = 18;
// X-Y-, X-Y+, X+Y-, X+Y+ and the same for U and V.
constexpr int kXyPairs[4] = {0x5, 0x9, 0x6, 0xA};
constexpr int kUvPairs[4] = {0x5000, 0x9000, 0x6000, 0xA000};

void AddKind(std::vector<Row>& rows, int first, Kind kind)
{
    for (int i = 0; i < kAxisBits; ++i)
        rows.push_back({first + i, kind, 1 << i});
    // Pairs follow the 18 single directions: from 1146 the X-Y pairs are 1164 to 1167 and the U-V
    // pairs 1168 to 1171, so the step rows start at 1172 without a gap, which Find's index relies
    // on.
    for (int i = 0; i < 4; ++i)
        rows.push_back({first + kAxisBits + i, kind, kXyPairs[i]});
    for (int i = 0; i < 4; ++i)
        rows.push_back({first + kAxisBits + 4 + i, kind, kUvPairs[i]});
}

} // namespace

const std::vector<Row>& Table()
{
    static const std::vector<Row> rows = [] {
        std::vector<Row> made;
        AddKind(made, kFirstContinuous, Kind::Continuous);
        AddKind(made, kFirstStep, Kind::Step);
        return made;
    }();
    return rows;
}

const Row* Find(int id)
{
    const std::vector<Row>& rows = Table();
    const int index = id - kFirstContinuous;
    return index >= 0 && index < static_cast<int>(rows.size()) ? &rows[static_cast<size_t>(index)] : nullptr;
}

Held ReadHeld(const std::function<int64_t(int)>& keyOf, const std::function<bool(int64_t)>& isKeyDown, int modifiers)
{
    Held held;
    const int m = modifiers & kModifierMask;
    for (const Row& row : Table()) {
        const int64_t binding = keyOf(row.id);
        if (binding == 0 || ModifiersOf(binding) != m || !isKeyDown(binding))
            continue;
        held.mask |= row.bits;
        if (row.kind == Kind::Step)
            held.step = true;
    }
    return held;
}

Decision Poller::Poll(Held held, bool hasFocus, bool continuousJogRuns)
{
    if (!hasFocus)
        blocked = true;
    else if (blocked && held.mask == 0)
        blocked = false;
    // Taken before the block empties the mask, so the timer keeps polling until the keys are
    // released and the block lifts.
    lastHeld = hasFocus && held.mask != 0;
    if (blocked)
        held = Held{};
    if (held.mask == 0)
        stepLatched = false;

    Decision decision;
    decision.mask = held.mask;
    // A step key held during a continuous jog first stops it; a later poll, once no jog runs, asks
    // for the step.
    if (continuousJogRuns)
        decision.action = held.mask == 0 || held.step ? Action::Stop : Action::Jog;
    else if (held.mask == 0)
        decision.action = Action::None;
    else if (held.step)
        decision.action = stepLatched ? Action::None : Action::Step;
    else
        decision.action = Action::Jog;
    return decision;
}

int DeadManIntervalMs(int jogTimeoutMs)
{
    return std::clamp(jogTimeoutMs / 4, 20, 250);
}

} // namespace JogKeys
