#pragma once
// The stored canned cycle: its code and the last given value of each cycle
// word, so that a following drilling line needs only the words that change.
#include <cstdint>
#include <limits>

namespace Interpreter {

inline constexpr int32_t kCycleNone = 800; // G80 times 10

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
