#pragma once
// The end of a bounded wait on a monotonic clock.
#include <algorithm>
#include <chrono>

class Deadline {
public:
    explicit Deadline(int milliseconds)
        : end(std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds))
    {
    }

    // Milliseconds left, 0 once the deadline has passed.
    int RemainingMs() const
    {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
        return static_cast<int>(std::max<long long>(0, left));
    }
    bool Passed() const { return RemainingMs() == 0; }

private:
    std::chrono::steady_clock::time_point end;
};
