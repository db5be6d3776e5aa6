#pragma once
// The geometry of the run of pending line moves that may still merge into
// one line: its start, its newest end, and of the other ends only those that
// can decide whether a further move joins. A move joins while every end of
// the run lies within the merge tolerance of the segment from the run's start
// to the move's end. The distance from a segment is a convex function of the
// point, so its largest value over the run is reached at a corner of the
// convex hull of the ends and the start; ends inside that hull never decide
// and are dropped. A run of any length thus costs a few kilobytes, and each
// move a bounded amount of work.
//
// An end is dropped when it lies inside the hull of the others or within a
// hair of it (rounding, nearly collinear ends); that distance is added to the
// allowance of the corners it lies between, and the test adds each corner's
// allowance to its distance, so the test never accepts a move that the test
// over every end would refuse. A very long, very flat curve keeps every end
// on its hull; beyond kMaxHullEnds corners the corner nearest to the line
// between its neighbours goes, its distance likewise added to theirs.
#include <cstddef>
#include <vector>

namespace Interpreter {

class MergeRun {
public:
    struct Point {
        double x, y, z;
        double allowance; // ends this corner stands for lie within it of the hull
    };

    // More corners than this are thinned at the next check of the hull.
    static constexpr std::size_t kMaxHullEnds = 128;

    // A new run from start (X, Y, Z of the first move's start) to end.
    void Begin(const double* start, const double* end);
    void Clear();
    bool IsEmpty() const { return !active; }

    // Whether a move to end may join: every end of the run lies within
    // tolerance of the segment from the start to end. When it may, bound
    // receives what Join needs.
    bool Accepts(const double* end, double tolerance, double& bound) const;
    // The move to end joins; bound is what Accepts gave for it.
    void Join(const double* end, double bound, double tolerance);

    // The ends kept for the test (the newest included).
    std::size_t KeptCount() const { return kept.size(); }
    // The largest allowance of a corner (the start included).
    double LargestAllowance() const;

private:
    struct Support {
        std::size_t corner[4]; // kept indices; kept.size() stands for the start
        int count;
        double distance;
    };

    void Compact(double pruneTolerance);
    // The axis (0 X, 1 Y, 2 Z) on which the start and every kept end lie at
    // one level; -1 when there is none.
    int FlatAxis() const;
    // Compact for a run that lies in a plane across axis.
    void CompactInPlane(int axis, double pruneTolerance);
    // Room for new corners, in a plane and through space.
    void Thin();
    void ThinBySpace();
    // The nearest point of the hull of the start and the kept ends other than
    // kept[skip]: its distance and the corners it lies between. Distances
    // above limit are reported as infinite.
    Support NearestOfOthers(std::size_t skip, double limit) const;
    // kept[index] goes; the corners of support take over its ends.
    void Drop(std::size_t index, const Support& support);
    Point& Corner(std::size_t index) { return index == kept.size() ? start : kept[index]; }

    bool active = false;
    bool full = false;              // thinning found nothing to take: no move joins
    Point start{};
    Point newest{};
    std::vector<Point> kept;        // candidates in the order of the run, the newest end last
    double bound = 0.0;             // every end lies within bound of the segment start..newest
    std::size_t compactAt = 0;      // kept size at which the hull is checked next
    // Working storage of the hull checks, kept between calls.
    std::vector<std::size_t> scratch;
    std::vector<std::size_t> hullScratch;
    std::vector<char> cornerScratch;
    std::vector<char> dropScratch;
    std::vector<double> costScratch;
};

} // namespace Interpreter
