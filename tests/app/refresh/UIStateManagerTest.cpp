/*
 * Drives UIStateManager's timer callback by hand and checks what one tick does. A tick reads a
 * sample from its sources, turns input edges into command ids, evaluates the UI expressions and
 * refreshes the registered panels, with the main form last. FakeSources supplies the sample, the
 * permission, the Command and the form, while a hook on the Command records the ids that would
 * run. The first valid sample of a connection only sets the baseline, so the edge tests send one
 * before the edge they expect.
 */
#include "app/refresh/UIStateManager.h"

#include "app/shell/rules/UiExpressions.h"
#include "commands/dispatch/Command.h"
#include "support/gui/GuiTestSupport.h"
#include "../support/ShellProfile.h"

#include <gtest/gtest.h>

#include <vector>

namespace refresh_tick_test {

// Static, since the Command's hook is a plain function with nowhere to keep a list. SetUp clears
// it for each test.
std::vector<int>& Ran()
{
    static std::vector<int> ids;
    return ids;
}

void RecordCommand(int id)
{
    Ran().push_back(id);
}

struct FakeSources : UiTickSources {
    UiTick::InputSample sample;
    bool allowed = true;
    Command* command = nullptr;
    juce::StringArray evaluated;
    UIState* form = nullptr;

    UiTick::InputSample ReadInputs() override { return sample; }
    bool InputCommandsAllowed() override { return allowed; }
    Command* GetCommand() override { return command; }
    // Logs each text it is asked for and fails those containing "fail", so a test can see both the
    // order and whether a dropped line is asked again.
    bool Evaluate(const juce::String& text) override
    {
        evaluated.add(text);
        return !text.contains("fail");
    }
    UIState* MainFormState() override { return form; }
};

// Appends its tag to a list shared by several recorders, which shows the order of their refreshes.
// The optional during callback runs inside refresh, where a test can start a nested tick.
struct Recorder : UIState {
    std::vector<int>& order;
    int tag;
    std::function<void()> during;
    Recorder(std::vector<int>& o, int t) : order(o), tag(t) {}
    void refresh() override
    {
        order.push_back(tag);
        if (during)
            during();
    }
};

class Tick : public ::testing::Test {
protected:
    void SetUp() override
    {
        CommandSetup setup;
        setup.profileFolder = profile.Folder();
        setup.sources.settings = &theSettings;
        command = std::make_unique<Command>(std::move(setup));
        command->SetHook(&RecordCommand);
        Ran().clear();
        auto owned = std::make_unique<FakeSources>();
        // The manager takes ownership of the sources below; this plain pointer lets the tests go
        // on changing them and is valid as long as the manager lives.
        sources = owned.get();
        sources->command = command.get();
        sources->sample.statusValid = true;
        sources->sample.connection = 1;
        manager = std::make_unique<UIStateManager>(std::move(owned));
        theUIExpressions.clear();
    }
    void TearDown() override
    {
        // The manager goes first because its sources point to the Command.
        manager.reset();
        command->SetHook(nullptr);
        command.reset();
        theUIExpressions.clear();
    }
    // Changes the entry in place, then marks the manager dirty so that the next tick picks up the
    // new pin. The id must belong to an existing command, as the entry is used unchecked.
    void Bind(int id, int pin, bool enabled = true)
    {
        CommandEntry* entry = command->GetEntry(id);
        entry->pin = pin;
        entry->enabled = enabled;
        manager->MarkDirty();
    }
    // One call is one whole tick, run directly without waiting for the timer.
    void Inputs(uint16_t word)
    {
        sources->sample.inputs = word;
        manager->timerCallback();
    }

    korvtest::ShellProfile profile;
    std::unique_ptr<Command> command;
    FakeSources* sources = nullptr;
    std::unique_ptr<UIStateManager> manager;
};

} // namespace refresh_tick_test

using namespace refresh_tick_test;

TEST_F(Tick, AnInputEdgeRunsItsCommandsOnce)
{
    // Pin 0x103 is the third input, which is bit 2 of the word, so 0b100 switches it on.
    Bind(231, 0x103);
    Bind(232, 0x103);
    Bind(1150, 0x103); // a jog command: never from the tick
    Inputs(0);         // the first valid status only records
    Inputs(0b100);
    Inputs(0b100);
    EXPECT_EQ(Ran(), (std::vector<int>{231, 232}));
    Inputs(0);
    sources->allowed = false; // busy: the edge is lost
    Inputs(0b100);
    sources->allowed = true;
    Inputs(0b100);
    EXPECT_EQ(Ran(), (std::vector<int>{231, 232}));
}

TEST_F(Tick, AHeldInputDoesNotFireAfterAReconnect)
{
    Bind(231, 0x101);
    Inputs(1);
    Inputs(1);
    // Losing the status drops the baseline. The input is still on when connection 2 reports, and
    // that sample is recorded rather than taken for an edge.
    sources->sample.statusValid = false;
    Inputs(0);
    sources->sample.statusValid = true;
    sources->sample.connection = 2;
    Inputs(1);
    Inputs(1);
    EXPECT_TRUE(Ran().empty());
}

TEST_F(Tick, NewBindingsTakeEffectAtTheNextTick)
{
    Inputs(0);
    Inputs(1);
    EXPECT_TRUE(Ran().empty());
    Inputs(0);
    // Binds while the input is off, so the next tick sees a fresh edge with the new binding in
    // place.
    Bind(231, 0x101);
    Inputs(1);
    EXPECT_EQ(Ran(), std::vector<int>{231});
}

TEST_F(Tick, ExpressionsRunEveryTickAndAFailingOneIsDropped)
{
    theUIExpressions = {"#1=1", "fail here", "#2=2"};
    manager->timerCallback();
    manager->timerCallback();
    // The first tick asks all three lines, going on after the failure; the second asks only the
    // two that are left.
    EXPECT_EQ(sources->evaluated, (juce::StringArray{"#1=1", "fail here", "#2=2", "#1=1", "#2=2"}));
    EXPECT_EQ(manager->GetExpressions(), (juce::StringArray{"#1=1", "#2=2"}));
}

TEST_F(Tick, PanelsRefreshInRegistrationOrderAndTheFormLast)
{
    std::vector<int> order;
    Recorder a(order, 1), b(order, 2), form(order, 9);
    manager->Register(&a);
    manager->Register(&b);
    // Registering a panel twice changes neither the count nor its place in the order.
    manager->Register(&a);
    EXPECT_EQ(manager->GetStateCount(), 2);
    // The form is not registered: the tick gets it from its sources and refreshes it after the
    // panels.
    sources->form = &form;
    manager->timerCallback();
    EXPECT_EQ(order, (std::vector<int>{1, 2, 9}));
    manager->Unregister(&a);
    order.clear();
    manager->timerCallback();
    EXPECT_EQ(order, (std::vector<int>{2, 9}));
    manager->Clear();
    EXPECT_EQ(manager->GetStateCount(), 0);
}

TEST_F(Tick, ATickIsNotReenteredAndDoesNotRunDuringAnApply)
{
    std::vector<int> order;
    Recorder panel(order, 1);
    // A modal loop inside the tick lets the timer fire again.
    panel.during = [this] { manager->timerCallback(); };
    manager->Register(&panel);
    manager->timerCallback();
    EXPECT_EQ(order, std::vector<int>{1});
    // A tick during an apply is skipped, not put off: the list is still {1} after EndApply, and
    // only the next tick adds to it.
    TheRefreshGate().BeginApply();
    manager->timerCallback();
    TheRefreshGate().EndApply();
    EXPECT_EQ(order, std::vector<int>{1});
    manager->timerCallback();
    EXPECT_EQ(order, (std::vector<int>{1, 1}));
}

TEST_F(Tick, StartAndStopTheTimer)
{
    manager->Start(150);
    EXPECT_TRUE(manager->isTimerRunning());
    EXPECT_EQ(manager->getTimerInterval(), 150);
    // Starting a running timer changes its interval, with no Stop needed.
    manager->Start(400);
    EXPECT_EQ(manager->getTimerInterval(), 400);
    manager->Stop();
    EXPECT_FALSE(manager->isTimerRunning());
    EXPECT_EQ(theUIStateManager, manager.get());
}
