#pragma once
// Keeps the interface tick and the settings apply apart. The tick runs
// commands and may open a modal alert, whose loop dispatches messages: the
// timer then fires again inside the running tick, and an apply may start
// while a tick is half done. The gate lets a tick in only when no tick and
// no apply runs; an apply holds it from its first step to its last, also
// across the waits it spends on the message loop. Message thread only.
namespace UiTick {

class RefreshGate {
public:
    // True when the tick may run now (it then holds the gate until
    // LeaveTick); false while a tick or an apply runs.
    bool TryEnterTick();
    void LeaveTick();
    bool IsTicking() const { return ticking; }

    // Applies nest (an import that runs the apply's steps).
    void BeginApply() { ++applying; }
    void EndApply();
    bool IsApplying() const { return applying > 0; }

private:
    bool ticking = false;
    int applying = 0;
};

// Holds the gate for one tick; Entered() tells whether the tick may run.
class TickScope {
public:
    explicit TickScope(RefreshGate& gate) : gate(gate), entered(gate.TryEnterTick()) {}
    ~TickScope()
    {
        if (entered)
            gate.LeaveTick();
    }
    TickScope(const TickScope&) = delete;
    TickScope& operator=(const TickScope&) = delete;
    bool Entered() const { return entered; }

private:
    RefreshGate& gate;
    bool entered;
};

} // namespace UiTick
