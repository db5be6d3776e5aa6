/*
 * Runs the interface tick on a timer: input pins first, then the user's expressions, then the
 * registered panels and last the main form. What the tick reads from the program comes through its
 * sources; the ids of the pin commands are cached and rebuilt when the command object or its
 * bindings change. One gate shared by the program keeps a tick from running inside another.
 */
#include "app/refresh/UIStateManager.h"

#include "hooks/MainFormHooks.h"
#include "app/refresh/rules/UiExpressionList.h"
#include "app/shell/rules/UiExpressions.h"
#include "commands/dispatch/Command.h"

#include <algorithm>

UIStateManager* theUIStateManager = nullptr;

UiTick::RefreshGate& TheRefreshGate()
{
    static UiTick::RefreshGate gate;
    return gate;
}

UIStateManager::UIStateManager(std::unique_ptr<UiTickSources> tickSources) : sources(std::move(tickSources))
{
    theUIStateManager = this;
    ShellParts::SetRunningUiRefresh(this);
}

UIStateManager::~UIStateManager()
{
    stopTimer();
    // A newer manager may have taken these pointers over, so each is cleared only if it still
    // points here.
    if (theUIStateManager == this)
        theUIStateManager = nullptr;
    if (ShellParts::RunningUiRefresh() == this)
        ShellParts::SetRunningUiRefresh(nullptr);
}

void UIStateManager::Register(UIState* state)
{
    // Null and a second registration are ignored, so a single erase in Unregister is enough.
    if (state != nullptr && std::find(states.begin(), states.end(), state) == states.end())
        states.push_back(state);
}

void UIStateManager::Unregister(UIState* state)
{
    const auto found = std::find(states.begin(), states.end(), state);
    if (found != states.end())
        states.erase(found);
}

void UIStateManager::Start(int milliseconds)
{
    startTimer(std::max(1, milliseconds));
}

void UIStateManager::Stop()
{
    stopTimer();
}

void UIStateManager::Clear()
{
    states.clear();
    pinIds.clear();
    pinsOf = nullptr;
    dirty = true;
}

void UIStateManager::RebuildPins(Command& command)
{
    pinIds.clear();
    for (const CommandEntry* entry : command.GetInputPinCommands())
        pinIds.push_back(entry->id);
    pinsOf = &command;
    pinsGeneration = command.GetBindingsGeneration();
    dirty = false;
}

std::vector<UiTick::PinBinding> UIStateManager::CurrentPins() const
{
    std::vector<UiTick::PinBinding> pins;
    if (pinsOf == nullptr)
        return pins;
    // Pin and enabled state are read live, as only the ids are cached; an id without an entry is
    // skipped.
    for (int id : pinIds)
        if (const CommandEntry* entry = pinsOf->GetEntry(id))
            pins.push_back({id, entry->pin.load(), entry->enabled.load()});
    return pins;
}

const juce::StringArray& UIStateManager::GetExpressions() const
{
    return theUIExpressions;
}

void UIStateManager::TakeExpressions()
{
    expressionsTaken = true;
    juce::String dropped;
    theUIExpressions = UiTick::BoundedExpressions(theUIExpressions, &dropped);
    if (dropped.isNotEmpty())
        MainFormHooks::PostLog(juce::String(UiExpressions::kFileName) + ": " + dropped);
}

void UIStateManager::timerCallback()
{
    UiTick::TickScope scope(TheRefreshGate());
    if (!scope.Entered())
        return;
    Command* command = sources->GetCommand();
    if (command != nullptr && (dirty || command != pinsOf || command->GetBindingsGeneration() != pinsGeneration))
        RebuildPins(*command);
    // Forgets the old command so that CurrentPins does not follow a stale pointer, and the next
    // command causes a rebuild.
    if (command == nullptr)
        pinsOf = nullptr;

    UiTick::InputSample sample = sources->ReadInputs();
    sample.gateOpen = sample.statusValid && sources->InputCommandsAllowed();
    // The command is fetched again for each id, since running one may replace or remove it.
    for (int id : edges.Tick(sample, CurrentPins()))
        if (Command* current = sources->GetCommand())
            current->Execute(id, nullptr, CommandFlags::kInputPin);

    if (!expressionsTaken)
        TakeExpressions();
    UiTick::EvaluateExpressions(theUIExpressions,
                                [this](const juce::String& text) { return sources->Evaluate(text); });

    // A panel may unregister while the others refresh: work on a copy.
    const std::vector<UIState*> current = states;
    // Each state is looked up in the live list before use: one unregistered earlier in this loop
    // is skipped, and one added during it waits for the next tick.
    for (UIState* state : current)
        if (std::find(states.begin(), states.end(), state) != states.end())
            state->refresh();
    if (UIState* form = sources->MainFormState())
        form->refresh();
}
