#pragma once
// The fuzz targets' failure report: a broken property aborts, which both
// libFuzzer and the replay driver report as a crash with the input kept.
#include <cstdlib>

inline void Check(bool condition)
{
    if (!condition)
        std::abort();
}
