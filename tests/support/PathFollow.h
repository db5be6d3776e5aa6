#pragma once
// Whether a run follows the path of another: the points of a reference run
// (the same program run without interruption) form a polyline in the nine
// axes, and every point of the run under test must lie on it, each a step
// further along it by about the distance it moved. A pause, a soft stop or a
// resume that leaves the path, takes a piece of it twice or skips one shows
// up here, however smooth the motion.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace pathfollow {

class PathFollower {
public:
    // The reference polyline starts at the run's start position; Append adds
    // each point of the reference run (repeated points are left out).
    explicit PathFollower(const double* start) { Append(start); }

    void Append(const double* p)
    {
        const size_t n = points.size() / 9;
        if (n > 0 && Distance(&points[9 * (n - 1)], p) <= 1e-12)
            return;
        along.push_back(n > 0 ? along.back() + Distance(&points[9 * (n - 1)], p) : 0.0);
        points.insert(points.end(), p, p + 9);
    }

    // One point of the run under test: its distance from the part of the
    // polyline that lies from a little behind where the run stood up to as
    // far ahead as the point moved (plus a margin for chords against
    // curves). Where the run stands along the polyline moves to the nearest
    // place found.
    double Follow(const double* p, int64_t cycle)
    {
        const double moved = last.empty() ? 0.0 : Distance(last.data(), p);
        last.assign(p, p + 9);
        const double lo = at - slack;
        const double hi = at + moved * (1.0 + stretch) + slack;
        const size_t n = along.size();
        size_t j = segment;
        while (j > 0 && along[j] > lo)
            --j;
        double best = n == 1 ? Distance(&points[0], p) : 1e300;
        double bestAt = at;
        size_t bestSegment = segment;
        for (; j + 1 < n && along[j] <= hi; ++j) {
            const double length = along[j + 1] - along[j];
            if (length <= 0.0 || along[j + 1] < lo)
                continue;
            const double t0 = std::max(0.0, (lo - along[j]) / length);
            const double t1 = std::min(1.0, (hi - along[j]) / length);
            const double t = std::clamp(Projection(j, p), t0, t1);
            const double d = DistanceAt(j, t, p);
            if (d <= best) { // ties go to the farther place
                best = d;
                bestAt = along[j] + t * length;
                bestSegment = j;
            }
        }
        at = std::max(bestAt, lo);
        segment = bestSegment;
        ++followed;
        if (best > worst) {
            worst = best;
            worstCycle = cycle;
        }
        if (best > tolerance) {
            ++pointsOff;
            if (firstOffCycle < 0)
                firstOffCycle = cycle;
        }
        return best;
    }

    // How far the run stands from the end of the polyline, along it and
    // straight from the last point followed.
    double LeftAlong() const { return along.back() - at; }
    double FromEnd() const
    {
        return last.empty() ? 1e300 : Distance(last.data(), &points[points.size() - 9]);
    }

    double slack = 1e-3;     // how far back, and further ahead, a point is looked for
    double stretch = 0.05;   // a chord of the run against a curve of the reference
    double tolerance = 1e-3; // a point farther away counts as off the path
    double worst = 0.0;
    int64_t worstCycle = -1;
    int64_t firstOffCycle = -1;
    int64_t followed = 0;
    int64_t pointsOff = 0;

private:
    static double Distance(const double* a, const double* b)
    {
        double s = 0.0;
        for (int i = 0; i < 9; ++i)
            s += (a[i] - b[i]) * (a[i] - b[i]);
        return std::sqrt(s);
    }
    double Projection(size_t j, const double* p) const
    {
        const double* a = &points[9 * j];
        const double* b = a + 9;
        double ab = 0.0;
        double ap = 0.0;
        for (int i = 0; i < 9; ++i) {
            ab += (b[i] - a[i]) * (b[i] - a[i]);
            ap += (p[i] - a[i]) * (b[i] - a[i]);
        }
        return ab > 0.0 ? ap / ab : 0.0;
    }
    double DistanceAt(size_t j, double t, const double* p) const
    {
        const double* a = &points[9 * j];
        const double* b = a + 9;
        double s = 0.0;
        for (int i = 0; i < 9; ++i) {
            const double q = a[i] + t * (b[i] - a[i]);
            s += (p[i] - q) * (p[i] - q);
        }
        return std::sqrt(s);
    }

    std::vector<double> points; // nine coordinates per point
    std::vector<double> along;  // the path length up to each point
    size_t segment = 0;
    double at = 0.0;
    std::vector<double> last;
};

} // namespace pathfollow
