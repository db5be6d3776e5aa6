/*
 * Maps a slider fraction to a point on the toolpath and its program line. SimulatedPositionAt
 * turns the fraction into a length, looks up a starting point by that length and lets WalkBack
 * interpolate over all nine axes. ProgramVector then takes off the display origin. The path is
 * read through SimPointSource, so the same walk serves the point store and the published toolpath.
 */
#include "view3d/sim/rules/SimWalk.h"

#include "view3d/loader/Toolpath.h"
#include "view3d/loader/ToolpathPointStore.h"

#include <array>
#include <cmath>

namespace PanelRules {

// The adapters only forward to a reference, so the store or toolpath must outlive them.
int StoreSimSource::PointCount() const { return store.PointCount(); }
const ToolpathPoint* StoreSimSource::Point(int i) const { return store.Get(i); }
int StoreSimSource::FindByLength(float length) const { return store.FindByLength(length); }

int ToolpathSimSource::PointCount() const { return path.PointCount(); }
const ToolpathPoint* ToolpathSimSource::Point(int i) const { return path.Point(i); }
int ToolpathSimSource::FindByLength(float length) const { return path.FindByLength(length); }

namespace {

using Coordinates = std::array<double, 9>;

Coordinates Widened(const ToolpathPoint& point)
{
    Coordinates c{};
    for (size_t a = 0; a < c.size(); ++a)
        c[a] = point.position[a];
    return c;
}

double Distance(const Coordinates& p, const Coordinates& q)
{
    double sum = 0.0;
    for (size_t a = 0; a < p.size(); ++a)
        sum += (p[a] - q[a]) * (p[a] - q[a]);
    return std::sqrt(sum);
}

// An origin value that is not finite counts as 0, so it cannot spoil its axis. Writing through out
// relies on the nine doubles of AxisVector lying in a row from X.
AxisVector ProgramVector(const Coordinates& c, const double* origin)
{
    AxisVector v{};
    double* out = &v.X;
    for (size_t a = 0; a < c.size(); ++a) {
        const double o = origin != nullptr && std::isfinite(origin[a]) ? origin[a] : 0.0;
        out[a] = c[a] - o;
    }
    return v;
}

// Back from point i (at length s, coordinates p) to the segment that holds
// length; a segment of length 0 is stepped over.
Coordinates WalkBack(const SimPointSource& points, int i, double s, Coordinates p, double length)
{
    // Example: from a point at s = 30 with its predecessor 20 away, length 15 brings s to 10 and t
    // to 5 / 20 = 0.25, a quarter of the way from q to p. If s does not exceed length at the
    // start, the point itself is returned; nothing is extrapolated.
    while (i > 0 && s > length) {
        const ToolpathPoint* before = points.Point(i - 1);
        if (before == nullptr)
            return p;
        const Coordinates q = Widened(*before);
        const double d = Distance(q, p);
        s -= d;
        // The test on d keeps repeated points from causing a division by zero.
        if (length >= s && d > 0.0) {
            const double t = (length - s) / d;
            Coordinates r{};
            for (size_t a = 0; a < r.size(); ++a)
                r[a] = q[a] * (1.0 - t) + p[a] * t;
            return r;
        }
        p = q;
        --i;
    }
    return p;
}

} // namespace

AxisVector WithoutDisplayOrigin(const AxisVector& display, const double* origin)
{
    Coordinates c{};
    for (size_t a = 0; a < c.size(); ++a)
        c[a] = *display.AxisPtr(static_cast<int>(a));
    return ProgramVector(c, origin);
}

SimResult SimulatedPositionAt(const SimPointSource& points, const SimInput& input)
{
    SimResult result;
    result.position.SetUnset();
    const double v = std::isfinite(input.fraction) ? input.fraction : 0.0;
    // The length stays a double for the walk; just the lookup below narrows it to float.
    const double length = input.loopsCut > 0 ? 0.0 : input.totalLength * v;
    const int count = points.PointCount();
    const int i = points.FindByLength(static_cast<float>(length));
    const ToolpathPoint* found = i >= 0 && i < count ? points.Point(i) : nullptr;
    if (found == nullptr)
        return result;
    if (i == count - 1 && length - 0.001 > found->length) {
        // Beyond the recorded path: the line at the same fraction of the program.
        result.line = static_cast<int>(input.programLines * v);
        return result;
    }
    result.line = found->line;
    // A point without a program line gives no position either, so the caller clears the simulated
    // tool.
    if (result.line <= 0)
        return result;
    const Coordinates at = WalkBack(points, i, found->length, Widened(*found), length);
    result.position = ProgramVector(at, input.displayOrigin);
    return result;
}

} // namespace PanelRules
