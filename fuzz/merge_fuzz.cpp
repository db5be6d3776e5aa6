// Feeds line moves chosen by the bytes to the executor's merging of line
// moves, as the line handler hands them over, and checks the merged lines
// against the merge rule written out plainly: every line covers the moves
// since the one before it, from the start of its first move to the end of
// its last; while its moves joined one by one, every end so far lay within
// the tolerance of the segment from the line's start to the joining move's
// end; and a short run (too short to be thinned) ends only where the plain
// rule refuses the next move, or accepts it by a hair.
//
// Bytes: tolerance, shape, step scale, noise share, a direction of three
// signed bytes, then three signed bytes per move. The shape's bit 0 chooses
// ends scattered around a line (offsets across it, a share of the tolerance)
// or a walk of free steps; bit 1 rounds the coordinates to four decimals, as
// programs write them.
#include "FuzzCheck.h"

#include "interpreter/Interp.h"
#include "interpreter/record/MotionCmd.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace {

constexpr std::size_t kHeader = 7;
constexpr std::size_t kMaxMoves = 500;
// Shorter runs are never thinned: the test over their ends is exact.
constexpr int kExactRunLength = 15;

struct Point {
    double x, y, z;
};

struct Merged {
    int line;
    Point start, end;
};

bool OnMotion(void* user, const MotionCmd::Data* record)
{
    if (record->type == MotionCmd::MoveLine) {
        const MotionCmd::MovePayload& m = record->move;
        static_cast<std::vector<Merged>*>(user)->push_back(
            {record->line, {m.start[0], m.start[1], m.start[2]}, {m.end[0], m.end[1], m.end[2]}});
    }
    return true;
}

// As the merge rule defines it: false when the segment gives no finite
// projection.
bool Distance(const Point& p, const Point& s, const Point& e, double& distance)
{
    const double d[3] = {e.x - s.x, e.y - s.y, e.z - s.z};
    const double dd = d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
    double t = ((p.x - s.x) * d[0] + (p.y - s.y) * d[1] + (p.z - s.z) * d[2]) / dd;
    if (!std::isfinite(t))
        return false;
    t = std::clamp(t, 0.0, 1.0);
    const double o[3] = {p.x - (s.x + t * d[0]), p.y - (s.y + t * d[1]), p.z - (s.z + t * d[2])};
    distance = std::sqrt(o[0] * o[0] + o[1] * o[1] + o[2] * o[2]);
    return std::isfinite(distance);
}

bool SamePlace(const Point& a, const Point& b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

// The largest distance of the ends of moves first..last - 1 from the segment
// from the start of move first to the end of move last; infinite when the
// rule refuses for want of a segment. points[i] is the end of move i.
double WorstDistance(const std::vector<Point>& points, int first, int last)
{
    double worst = 0.0;
    for (int q = first; q < last; ++q) {
        double d = 0.0;
        if (!Distance(points[q], points[first - 1], points[last], d))
            return INFINITY;
        worst = std::max(worst, d);
    }
    return worst;
}

double Rounded(double value)
{
    return std::round(value * 1e4) / 1e4;
}

std::vector<Point> Ends(const uint8_t* data, std::size_t size, double tolerance)
{
    const uint8_t shape = data[1];
    constexpr double kSteps[] = {1e-3, 1e-2, 1.0, 100.0};
    constexpr double kNoise[] = {0.25, 0.5, 0.75, 1.0, 1.5};
    const double step = kSteps[data[2] % 4];
    const double noise = kNoise[data[3] % 5] * tolerance / 127.0;
    const Point direction{static_cast<int8_t>(data[4]) / 64.0 * step, static_cast<int8_t>(data[5]) / 64.0 * step,
                          static_cast<int8_t>(data[6]) / 64.0 * step};
    std::vector<Point> points{{0.0, 0.0, 0.0}};
    const std::size_t count = std::min((size - kHeader) / 3, kMaxMoves);
    for (std::size_t i = 1; i <= count; ++i) {
        const uint8_t* b = data + kHeader + 3 * (i - 1);
        const double o[3] = {static_cast<double>(static_cast<int8_t>(b[0])), static_cast<double>(static_cast<int8_t>(b[1])),
                             static_cast<double>(static_cast<int8_t>(b[2]))};
        Point p;
        if (shape & 1) {
            const double n = static_cast<double>(i);
            p = {n * direction.x + o[0] * noise, n * direction.y + o[1] * noise, n * direction.z + o[2] * noise};
        } else {
            const Point& last = points.back();
            p = {last.x + o[0] * step, last.y + o[1] * step, last.z + o[2] * step};
        }
        if (shape & 2)
            p = {Rounded(p.x), Rounded(p.y), Rounded(p.z)};
        points.push_back(p);
    }
    return points;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < kHeader + 6)
        return 0;
    constexpr double kTolerances[] = {1e-3, 1e-2, 0.1, 1e-5};
    const double tolerance = kTolerances[data[0] % 4];
    const std::vector<Point> points = Ends(data, size, tolerance);
    const int moves = static_cast<int>(points.size()) - 1;

    // One large object for every input: made ready once (that costs more
    // than the merging), the chain emptied for each input.
    static const std::unique_ptr<Interpreter::InterpCls> interp = [] {
        auto made = std::make_unique<Interpreter::InterpCls>();
        made->Init(nullptr, nullptr, nullptr);
        return made;
    }();
    std::vector<Merged> merged;
    interp->exec.ClearPending();
    interp->motionUser = &merged;
    interp->motionCallback = &OnMotion;
    interp->runtime.modal.pathMode = 0;
    interp->runtime.modal.mergeTolerance = tolerance;
    interp->runtime.motionCount = 1; // past the run's first move, which goes out alone
    for (int i = 1; i <= moves; ++i) {
        AxisVector from;
        AxisVector to;
        from.Zero();
        to.Zero();
        from.X = points[i - 1].x;
        from.Y = points[i - 1].y;
        from.Z = points[i - 1].z;
        to.X = points[i].x;
        to.Y = points[i].y;
        to.Z = points[i].z;
        Check(interp->exec.MotionCmd_MoveLine(i, from, to, 10.0, NAN) == 0);
    }
    Check(interp->exec.MotionCmd_FlushPending(false) == 0);

    // Rounding lets a sum of bounds differ from a distance by a few units of
    // the last place.
    double size3 = 0.0;
    for (const Point& p : points)
        size3 = std::max({size3, std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)});
    const double slack = tolerance * 1e-9 + size3 * 1e-12;

    int first = 1;
    for (std::size_t r = 0; r < merged.size(); ++r) {
        const Merged& line = merged[r];
        const int last = line.line;
        Check(last >= first && last <= moves);
        Check(SamePlace(line.start, points[first - 1]) && SamePlace(line.end, points[last]));
        for (int m = first + 1; m <= last; ++m) {
            Check(!SamePlace(points[m], points[m - 1]));
            Check(WorstDistance(points, first, m) <= tolerance + slack);
        }
        // A short run ends where the rule refuses the next move.
        if (last < moves && last - first + 1 <= kExactRunLength && !SamePlace(points[last + 1], points[last]))
            Check(!(WorstDistance(points, first, last + 1) <= tolerance - 1e-6 * tolerance - 1e3 * slack));
        first = last + 1;
    }
    Check(first == moves + 1);
    return 0;
}
