#include "motion/lookahead/Geometry.h"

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

bool AllFinite(const double* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

} // namespace

bool HasFiniteGeometry(const MotionCmd::Data& cmd)
{
    if (!cmd.IsMove())
        return true;
    const MotionCmd::MovePayload& m = cmd.move;
    if (!AllFinite(m.end, kAxes) || !AllFinite(m.length, kGroups) || !AllFinite(m.dirStart, kAxes) ||
        !AllFinite(m.dirEnd, kAxes) || !AllFinite(m.ratio, kAxes) || !std::isfinite(m.speed))
        return false;
    if (cmd.type != MotionCmd::MoveArc)
        return true;
    return AllFinite(m.center, 3) && std::isfinite(m.radius) && std::isfinite(m.angle) &&
           std::isfinite(m.angleStart) && std::isfinite(m.angleEnd) && std::isfinite(m.arcLength);
}

} // namespace Lookahead
