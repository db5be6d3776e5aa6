#pragma once
// The stored canned cycle: its code and the last given value of each cycle
// word, so that a following drilling line needs only the words that change.
#include <cstdint>
#include <limits>

namespace Interpreter {

inline constexpr int32_t kCycleNone = 800; // G80 times 10

// The drilling cycles, times 10: G73, G81 to G83 and G85 to G89.
inline constexpr bool IsDrillingCycle(int code)
{
    switch (code) {
    case 730:
    case 810:
    case 820:
    case 830:
    case 850:
    case 860:
    case 870:
    case 880:
    case 890: return true;
    default: return false;
    }
}

struct CycleState {
    int32_t code; // 121, 131, 730, 810..890; 800 no cycle
    double X, Y, Z, I, J, K, P, Q, R, D, E, H, L; // NaN when not given

    // Code 800, every value NaN.
    void Reset()
    {
        code = kCycleNone;
        const double unset = std::numeric_limits<double>::quiet_NaN();
        X = Y = Z = I = J = K = P = Q = R = D = E = H = L = unset;
    }
};

} // namespace Interpreter
