#pragma once
// The end of a bounded wait on a monotonic clock, and a budget of listening
// time that counts only the time a caller actually spent waiting.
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

// How long a peer has been listened to, up to a limit. Each wait is charged
// what it took, but never more than it was asked to take: a thread kept off
// the processor by a busy host wakes late from its wait (or starts it late),
// and that time was not given to the peer. So a peer that answers within the
// limit of listening is heard however busy the host is, and only the peer's
// own silence uses the budget up.
class ListeningBudget {
public:
    explicit ListeningBudget(int milliseconds) : left(std::chrono::milliseconds(milliseconds)) {}

    // The longest the next wait may ask for, in whole milliseconds (at
    // least 1 while any budget is left); 0 once it is used up.
    int RemainingMs() const
    {
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(left).count();
        if (ms > 0)
            return static_cast<int>(ms);
        return left > std::chrono::steady_clock::duration::zero() ? 1 : 0;
    }
    bool UsedUp() const { return left <= std::chrono::steady_clock::duration::zero(); }

    // Runs wait(timeoutMs) and charges it at most timeoutMs; answers what
    // wait answered.
    template <typename Wait>
    auto Listen(int timeoutMs, Wait&& wait)
    {
        const auto start = std::chrono::steady_clock::now();
        auto result = wait(timeoutMs);
        const auto took = std::chrono::steady_clock::now() - start;
        left -= std::min<std::chrono::steady_clock::duration>(took, std::chrono::milliseconds(timeoutMs));
        return result;
    }

private:
    std::chrono::steady_clock::duration left;
};
