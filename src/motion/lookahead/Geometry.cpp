#include "motion/lookahead/Geometry.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Lookahead {

double DeltaAngle(double a, double b)
{
    double x = b - a;
    if (!std::isfinite(x))
        return x;
    if (x > kPi || x <= -kPi)
        x = std::remainder(x, kTwoPi); // into [-pi, pi]
    if (x <= -kPi)
        x += kTwoPi;
    return x;
}

void Cross3(const double* a, const double* b, double* out)
{
    const double x = a[1] * b[2] - a[2] * b[1];
    const double y = a[2] * b[0] - a[0] * b[2];
    const double z = a[0] * b[1] - a[1] * b[0];
    out[0] = x;
    out[1] = y;
    out[2] = z;
}

void TurnInPlane(double* v, const MotionCmd::PlaneAxes& axes, double phi)
{
    const double c = std::cos(phi);
    const double s = std::sin(phi);
    const double x = v[axes.first];
    const double y = v[axes.second];
    v[axes.first] = x * c - y * s;
    v[axes.second] = x * s + y * c;
}

void ClearTransitionGroup(MotionCmd::TransitionBlock& t, int g, bool withRadius)
{
    for (int k = 3 * g; k < 3 * g + 3; ++k) {
        t.point[k] = 0.0;
        t.center[k] = 0.0;
        t.axis[k] = 0.0;
    }
    t.length[g] = 0.0;
    t.angle[g] = 0.0;
    t.angleStart[g] = 0.0;
    t.angleEnd[g] = 0.0;
    if (withRadius)
        t.radius[g] = 0.0;
}

MotionCmd::Data* LastSegment(MotionCmd::Data* cmd)
{
    if (cmd == nullptr || cmd->DataExCount() <= 0)
        return cmd;
    MotionCmd::Data::data_node_struct* node = cmd->dataEx;
    while (node != nullptr && node->right != nullptr)
        node = node->right;
    return node != nullptr && node->first != nullptr ? node->first : cmd;
}

namespace {

// True when none of n consecutive doubles has the all-ones exponent of NaN
// and the infinities (an integer test, so that it vectorises).
bool FiniteBits(const double* v, int n)
{
    constexpr uint64_t kExponent = 0x7ff0000000000000ULL;
    uint64_t bad = 0;
    for (int i = 0; i < n; ++i) {
        uint64_t bits;
        std::memcpy(&bits, v + i, sizeof bits);
        bad |= static_cast<uint64_t>((bits & kExponent) == kExponent);
    }
    return bad == 0;
}

// end, delta, length, angleToNext, dirStart, dirEnd and ratio lie one after
// the other in the record, as do the arc fields from radius to angleEnd.
constexpr int kLineBlock = 9 + 9 + 3 + 3 + 9 + 9 + 9;
constexpr int kArcBlock = 1 + 1 + 3 + 3 + 3 + 1 + 1 + 1;
static_assert(offsetof(MotionCmd::MovePayload, ratio) + 9 * sizeof(double) ==
              offsetof(MotionCmd::MovePayload, end) + kLineBlock * sizeof(double));
static_assert(offsetof(MotionCmd::MovePayload, angleEnd) + sizeof(double) ==
              offsetof(MotionCmd::MovePayload, radius) + kArcBlock * sizeof(double));

} // namespace

bool HasFiniteGeometry(const MotionCmd::Data& cmd)
{
    if (!cmd.IsMove())
        return true;
    const MotionCmd::MovePayload& m = cmd.move;
    if (!FiniteBits(m.end, kLineBlock) || !std::isfinite(m.speed))
        return false;
    return cmd.type != MotionCmd::MoveArc || FiniteBits(&m.radius, kArcBlock);
}

} // namespace Lookahead
