#pragma once
// The periodic interface refresh: one timer on the message thread (period
// displayRefresh) whose tick runs the commands bound to controller inputs 1
// to 8 on a rising edge, evaluates the user's expressions of
// "Expressions.txt" and asks every registered panel, and last the main
// form's status row, to refresh itself from the shared state.
//
// The tick never re-enters itself (a modal alert opened by a command it runs
// pumps the timer again) and never runs while settings are being applied
// (the refresh gate). It reads the machine status without waiting for any
// lock but the engine's short jog lock.
//
// Owner: the main window (through ShellParts::UiRefresh), from before the
// main form to the teardown; theUIStateManager points to it meanwhile.
// Message thread only.
#include "app/refresh/rules/InputEdges.h"
#include "parts/rules/RefreshGate.h"
#include "parts/ShellParts.h"

#include <juce_events/juce_events.h>

#include <memory>
#include <vector>

class Command;
class MainFormStatus;

// What the tick reads; the program's own by default, fakes in the tests.
class UiTickSources {
public:
    virtual ~UiTickSources() = default;
    // The controller status (valid flag, connection stamp, input word).
    virtual UiTick::InputSample ReadInputs() = 0;
    // Input commands may run: the main form not busy, no settings window,
    // apply or program dialog, no continuous jog.
    virtual bool InputCommandsAllowed() = 0;
    virtual Command* GetCommand() = 0;
    virtual bool Evaluate(const juce::String& expression) = 0;
    // The main form's status row; null while there is no main form.
    virtual UIState* MainFormState() = 0;
};

std::unique_ptr<UiTickSources> MakeProgramTickSources();

class UIStateManager : public juce::Timer, public ShellParts::UiRefresh {
public:
    explicit UIStateManager(std::unique_ptr<UiTickSources> sources = MakeProgramTickSources());
    ~UIStateManager() override;

    // Appends state unless it is listed; Unregister removes it.
    void Register(UIState* state) override;
    void Unregister(UIState* state) override;
    int GetStateCount() const { return static_cast<int>(states.size()); }

    // ShellParts::UiRefresh
    void Start(int milliseconds) override;
    void Stop() override;
    void Clear() override;
    void MarkDirty() override { dirty = true; }

    void timerCallback() override;

    // The expressions the tick runs: theUIExpressions, bounded at the first
    // tick and shortened by every line that fails.
    const juce::StringArray& GetExpressions() const;

private:
    void RebuildPins(Command& command);
    std::vector<UiTick::PinBinding> CurrentPins() const;
    void TakeExpressions();

    std::unique_ptr<UiTickSources> sources;
    std::vector<UIState*> states;
    bool dirty = true;
    int pinsGeneration = -1;
    std::vector<int> pinIds; // commands bound to an input, id order
    Command* pinsOf = nullptr;
    UiTick::InputEdges edges;
    bool expressionsTaken = false;
};

// The manager while it exists (message thread), else null.
extern UIStateManager* theUIStateManager;

// The gate the tick and the settings apply share.
UiTick::RefreshGate& TheRefreshGate();
