/*
 * Measures the age of the last status poll on a steady clock.
 */
#include "interpreter/machine/ControllerBase.h"

#include <chrono>

int64_t PollTimer::SteadyMilliseconds()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool PollTimer::StartPollIfDue(int maxAgeMs)
{
    const int64_t now = clock();
    if (polledOnce && static_cast<int64_t>(maxAgeMs) >= now - lastPoll)
        return false;
    // Only a granted poll restarts the age; refused calls cannot postpone it.
    lastPoll = now;
    polledOnce = true;
    return true;
}
