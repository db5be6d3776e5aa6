#pragma once
// Threads that spin at normal priority until destroyed: the machine's other
// load beside a bench.
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

namespace korvbench {

class BusyCores {
public:
    explicit BusyCores(int count)
    {
        for (int i = 0; i < count; ++i)
            threads.emplace_back([this] {
                volatile uint64_t spin = 0;
                while (!stop.load(std::memory_order_relaxed))
                    spin = spin + 1;
            });
    }
    ~BusyCores()
    {
        stop = true;
        for (std::thread& t : threads)
            t.join();
    }
    BusyCores(const BusyCores&) = delete;
    BusyCores& operator=(const BusyCores&) = delete;

private:
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
};

} // namespace korvbench
