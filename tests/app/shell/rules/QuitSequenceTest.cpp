#include "app/shell/rules/QuitSequence.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A machine that stops a number of ticks after it is told to.
class FakeMachine : public QuitSequence::Machine {
public:
    bool IsRunning() override { return running; }
    void StopSoft() override { calls += "soft "; }
    void StopHard() override { calls += "hard "; }

    bool running = false;
    std::string calls;
};

using Step = QuitSequence::Step;
using Origin = QuitSequence::Origin;

} // namespace

TEST(QuitSequence, AStandingMachineQuitsAtOnce)
{
    FakeMachine machine;
    QuitSequence quit(machine);
    EXPECT_EQ(quit.Request(Origin::User, 0), Step::Quit);
    EXPECT_TRUE(machine.calls.empty());
}

TEST(QuitSequence, ARunningMachineIsAskedAboutFirst)
{
    FakeMachine machine;
    machine.running = true;
    QuitSequence quit(machine);
    EXPECT_EQ(quit.Request(Origin::User, 0), Step::Asking);
    EXPECT_EQ(quit.Request(Origin::User, 5), Step::Asking); // a second click changes nothing
    EXPECT_TRUE(machine.calls.empty());

    // Declined: the run goes on, and a later quit asks again.
    EXPECT_EQ(quit.Answer(false, 10), Step::Idle);
    EXPECT_TRUE(machine.calls.empty());
    EXPECT_EQ(quit.Request(Origin::User, 20), Step::Asking);

    // Confirmed: a soft stop, then the end only once the machine stands.
    EXPECT_EQ(quit.Answer(true, 30), Step::Stopping);
    EXPECT_EQ(machine.calls, "soft ");
    EXPECT_EQ(quit.Tick(100), Step::Stopping);
    EXPECT_EQ(quit.Tick(5000), Step::Stopping);
    // Each poll asks again, in case the stop was lost.
    EXPECT_EQ(machine.calls, "soft soft soft ");
    machine.running = false;
    EXPECT_EQ(quit.Tick(5100), Step::Quit);
    EXPECT_TRUE(quit.StoppedCleanly());
    EXPECT_EQ(machine.calls, "soft soft soft ");
}

TEST(QuitSequence, ASignalStopsWithoutAsking)
{
    FakeMachine machine;
    machine.running = true;
    QuitSequence quit(machine);
    EXPECT_EQ(quit.Request(Origin::Signal, 0), Step::Stopping);
    EXPECT_EQ(machine.calls, "soft ");

    // A signal while the question is open does not wait for the answer.
    FakeMachine other;
    other.running = true;
    QuitSequence asked(other);
    EXPECT_EQ(asked.Request(Origin::User, 0), Step::Asking);
    EXPECT_EQ(asked.Request(Origin::Signal, 1), Step::Stopping);
    EXPECT_EQ(asked.Answer(false, 2), Step::Stopping);
}

TEST(QuitSequence, AMachineThatDoesNotStopGetsAHardStopAndTheEndComesAnyway)
{
    FakeMachine machine;
    machine.running = true;
    QuitSequence quit(machine, 1000, 500);
    quit.Request(Origin::Signal, 0);
    EXPECT_EQ(quit.Tick(999), Step::Stopping);
    EXPECT_EQ(quit.Tick(1000), Step::Hard);
    EXPECT_EQ(machine.calls, "soft soft hard ");
    EXPECT_EQ(quit.Tick(1499), Step::Hard);
    EXPECT_EQ(machine.calls, "soft soft hard hard ");
    EXPECT_EQ(quit.Tick(1500), Step::Quit);
    EXPECT_FALSE(quit.StoppedCleanly());
}

TEST(QuitSequence, AMachineThatStoppedDuringTheQuestionQuitsOnTheAnswer)
{
    FakeMachine machine;
    machine.running = true;
    QuitSequence quit(machine);
    quit.Request(Origin::User, 0);
    machine.running = false;
    EXPECT_EQ(quit.Answer(true, 10), Step::Quit);
    EXPECT_TRUE(machine.calls.empty());
}
