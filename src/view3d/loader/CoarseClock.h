#pragma once
// A monotonic clock cheap enough to read for every line or move of a
// preview: its resolution of a few milliseconds is plenty for the progress
// and for a time limit of whole seconds.
#include <chrono>
#include <cstdint>
#include <ctime>

inline int64_t CoarseMilliseconds()
{
#if defined(CLOCK_MONOTONIC_COARSE)
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
#else
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
#endif
}
