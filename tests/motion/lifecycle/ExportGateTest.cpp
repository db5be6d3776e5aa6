// The export gate: calls inside it keep the objects alive; shutdown closes
// it, waits for them and only then deletes.
#include "motion/lifecycle/ExportGate.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <memory>
#include <thread>
#include <vector>

namespace {

struct Counter {
    std::atomic<int> uses{0};
    int value = 42; // plain: a use after delete is a race and a fault
};

std::atomic<Counter*> theCounter{nullptr};

// What an exported call does: through the gate, then the global pointer.
int Use()
{
    const ExportGate::Pass pass;
    if (!pass.Open())
        return -1;
    Counter* counter = theCounter.load();
    if (counter == nullptr)
        return 0;
    counter->uses.fetch_add(1);
    return counter->value;
}

} // namespace

// Host threads call all the time while the object is made and deleted
// again and again; none ever sees a deleted one.
TEST(ExportGate, ShutdownNeverDeletesWhatACallUses)
{
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> hosts;
    for (int i = 0; i < 4; ++i)
        hosts.emplace_back([&] {
            while (!stop.load()) {
                const int answer = Use();
                if (answer != 42 && answer != 0 && answer != -1)
                    ++wrong;
            }
        });
    for (int life = 0; life < 100; ++life) {
        theCounter = new Counter();
        while (theCounter.load()->uses.load() < 10)
            std::this_thread::yield();
        ASSERT_TRUE(ExportGate::CloseAndDrain(ExportGate::kDrainTimeoutMs));
        delete theCounter.exchange(nullptr);
        ExportGate::Reopen();
    }
    stop = true;
    for (std::thread& host : hosts)
        host.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(ExportGate::CallsInside(), 0);
}

TEST(ExportGate, AClosedGateRefusesAndTheDrainWaitsForTheCallsInside)
{
    ASSERT_TRUE(ExportGate::IsOpen());
    auto inside = std::make_unique<ExportGate::Pass>();
    ASSERT_TRUE(inside->Open());
    EXPECT_EQ(ExportGate::CallsInside(), 1);
    // A call stays inside: the drain gives up at its time-out.
    EXPECT_FALSE(ExportGate::CloseAndDrain(20));
    EXPECT_FALSE(ExportGate::IsOpen());
    {
        const ExportGate::Pass late;
        EXPECT_FALSE(late.Open());
        EXPECT_EQ(ExportGate::CallsInside(), 1);
    }
    // The call leaves while the drain waits.
    std::promise<void> waiting;
    auto drained = std::async(std::launch::async, [&] {
        waiting.set_value();
        return ExportGate::CloseAndDrain(20000);
    });
    waiting.get_future().wait();
    inside.reset();
    EXPECT_TRUE(drained.get());
    EXPECT_EQ(ExportGate::CallsInside(), 0);
    ExportGate::Reopen();
    const ExportGate::Pass again;
    EXPECT_TRUE(again.Open());
}
