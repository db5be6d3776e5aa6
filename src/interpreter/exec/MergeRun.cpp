#include "interpreter/exec/MergeRun.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Interpreter {

namespace {

using Point = MergeRun::Point;

constexpr double kInfinity = std::numeric_limits<double>::infinity();
// The hull is checked once the kept ends have doubled, and never below this.
constexpr std::size_t kMinCompact = 16;
// Ends closer to the hull than this share of the tolerance, or than this
// share of the size of their coordinates (what rounding of the program's
// numbers and of the arithmetic leaves), are dropped.
constexpr double kPruneShare = 1e-9;
constexpr double kRoundingShare = 1e-12;
// Rounds of the hull distance search; it ends far sooner.
constexpr int kMaxSearchRounds = 48;

double Coordinate(const Point& p, int axis)
{
    return axis == 0 ? p.x : axis == 1 ? p.y : p.z;
}

Point ToPoint(const double* p)
{
    return {p[0], p[1], p[2], 0.0};
}

double Dot(const Point& a, const Point& b)
{
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

Point Minus(const Point& a, const Point& b)
{
    return {a.x - b.x, a.y - b.y, a.z - b.z, 0.0};
}

// Distance of p from the segment s..e; false when the segment's direction
// gives no finite projection or the distance is not finite.
bool DistanceToSegment(const Point& p, const Point& s, const Point& e, double& distance)
{
    const Point d = Minus(e, s);
    const Point ps = Minus(p, s);
    const double dd = Dot(d, d);
    double t = Dot(ps, d) / dd;
    if (!std::isfinite(t))
        return false;
    t = std::clamp(t, 0.0, 1.0);
    const Point off{p.x - (s.x + t * d.x), p.y - (s.y + t * d.y), p.z - (s.z + t * d.z), 0.0};
    distance = std::sqrt(Dot(off, off));
    return std::isfinite(distance);
}

Point Cross(const Point& a, const Point& b)
{
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x, 0.0};
}

// The weights of the corners (and of the edges from corner 0) that make the
// foot of p on the affine hull of the corners; false when the corners span
// nothing of their count or the foot lies outside them. Cross and triple
// products keep long thin faces solvable, as runs of merged moves make them.
bool AffineWeights(const Point& p, const Point* corner, int count, double* weights)
{
    if (count == 1) {
        weights[0] = 1.0;
        return true;
    }
    const Point w = Minus(p, corner[0]);
    const Point e1 = Minus(corner[1], corner[0]);
    double mu[3] = {0.0, 0.0, 0.0};
    if (count == 2) {
        const double ee = Dot(e1, e1);
        mu[0] = Dot(w, e1) / ee;
    } else {
        const Point e2 = Minus(corner[2], corner[0]);
        if (count == 3) {
            const Point n = Cross(e1, e2);
            const double nn = Dot(n, n);
            mu[0] = Dot(Cross(w, e2), n) / nn;
            mu[1] = Dot(Cross(e1, w), n) / nn;
        } else {
            const Point e3 = Minus(corner[3], corner[0]);
            const double volume = Dot(e1, Cross(e2, e3));
            mu[0] = Dot(w, Cross(e2, e3)) / volume;
            mu[1] = Dot(e1, Cross(w, e3)) / volume;
            mu[2] = Dot(e1, Cross(e2, w)) / volume;
        }
    }
    double sum = 0.0;
    for (int j = 0; j < count - 1; ++j) {
        if (!(mu[j] >= 0.0)) // NaN too: corners that span nothing
            return false;
        weights[j + 1] = mu[j];
        sum += mu[j];
    }
    if (!(sum <= 1.0))
        return false;
    weights[0] = 1.0 - sum;
    return true;
}

// The point of the convex hull of up to four corners nearest to p, with the
// corners it is made of (a bit mask). Every face is tried: the nearest point
// of the hull lies inside one of them, and faces that span nothing are left
// to their edges. The result is always a true convex combination of the
// corners, so its distance from p is never below the true one.
struct SimplexPoint {
    Point point;
    unsigned corners; // bit i: corner i
    double distance2;
};

SimplexPoint NearestOnSimplex(const Point& p, const Point* corner, int count)
{
    SimplexPoint best{corner[0], 1u, kInfinity};
    for (unsigned mask = 1; mask < (1u << count); ++mask) {
        Point face[4];
        int n = 0;
        for (int i = 0; i < count; ++i) {
            if (mask & (1u << i))
                face[n++] = corner[i];
        }
        double weights[4];
        if (!AffineWeights(p, face, n, weights))
            continue;
        Point q{0.0, 0.0, 0.0, 0.0};
        for (int i = 0; i < n; ++i) {
            q.x += weights[i] * face[i].x;
            q.y += weights[i] * face[i].y;
            q.z += weights[i] * face[i].z;
        }
        const Point off = Minus(p, q);
        const double d2 = Dot(off, off);
        if (d2 < best.distance2)
            best = {q, mask, d2};
    }
    return best;
}

// Of the corners, the index of the one nearest to p.
int NearestCorner(const Point& p, const Point* const* face, int count)
{
    int nearest = 0;
    double best = kInfinity;
    for (int i = 0; i < count; ++i) {
        const Point off = Minus(p, *face[i]);
        const double d2 = Dot(off, off);
        if (d2 < best) {
            best = d2;
            nearest = i;
        }
    }
    return nearest;
}

// The part of p - face[origin] perpendicular to the face of the corners (a
// point, a segment or a triangle): from the face's nearest point towards p.
Point Perpendicular(const Point& p, const Point* const* face, int count, int origin)
{
    const Point w = Minus(p, *face[origin]);
    if (count == 2) {
        const Point e = Minus(*face[1 - origin], *face[origin]);
        const double t = Dot(w, e) / Dot(e, e);
        return {w.x - t * e.x, w.y - t * e.y, w.z - t * e.z, 0.0};
    }
    if (count == 3) {
        const Point n = Cross(Minus(*face[1], *face[0]), Minus(*face[2], *face[0]));
        const double t = Dot(w, n) / Dot(n, n);
        return {t * n.x, t * n.y, t * n.z, 0.0};
    }
    return w;
}

} // namespace

void MergeRun::Begin(const double* startXYZ, const double* end)
{
    active = true;
    full = false;
    start = ToPoint(startXYZ);
    newest = ToPoint(end);
    kept.clear();
    kept.push_back(newest);
    bound = 0.0;
    compactAt = kMinCompact;
}

void MergeRun::Clear()
{
    active = false;
    kept.clear();
    bound = 0.0;
}

double MergeRun::LargestAllowance() const
{
    double largest = start.allowance;
    for (const Point& p : kept)
        largest = std::max(largest, p.allowance);
    return largest;
}

bool MergeRun::Accepts(const double* endXYZ, double tolerance, double& newBound) const
{
    if (!active || full)
        return false;
    const Point end = ToPoint(endXYZ);
    // Every end lies within bound of the segment to the newest end, and every
    // point of that segment within h of the new one: a straight run joins
    // without a look at its ends.
    double h = 0.0;
    if (!DistanceToSegment(newest, start, end, h))
        return false;
    if (bound + h <= tolerance) {
        newBound = bound + h;
        return true;
    }
    double worst = start.allowance;
    if (worst > tolerance)
        return false;
    for (const Point& p : kept) {
        double d = 0.0;
        if (!DistanceToSegment(p, start, end, d) || d + p.allowance > tolerance)
            return false;
        worst = std::max(worst, d + p.allowance);
    }
    newBound = worst;
    return true;
}

void MergeRun::Join(const double* endXYZ, double newBound, double tolerance)
{
    Point end = ToPoint(endXYZ);
    const double size = std::max({std::fabs(start.x), std::fabs(start.y), std::fabs(start.z), std::fabs(end.x),
                                  std::fabs(end.y), std::fabs(end.z)});
    const double pruneTolerance = std::max(tolerance * kPruneShare, size * kRoundingShare);
    // The last kept end, when it lies on the segment from the one before it
    // (or the start) to the new end, cannot decide: a straight run keeps
    // only its newest end.
    if (!kept.empty()) {
        Point& before = kept.size() >= 2 ? kept[kept.size() - 2] : start;
        const Point& last = kept.back();
        double d = 0.0;
        if (DistanceToSegment(last, before, end, d) && d <= pruneTolerance) {
            const double taken = last.allowance + d;
            before.allowance = std::max(before.allowance, taken);
            end.allowance = std::max(end.allowance, taken);
            kept.pop_back();
        }
    }
    kept.push_back(end);
    newest = end;
    bound = newBound;
    if (kept.size() >= compactAt)
        Compact(pruneTolerance);
}

void MergeRun::Drop(std::size_t index, const Support& support)
{
    // The ends kept[index] stands for lie within its allowance of it, and it
    // within distance of a point between the support's corners: the corners
    // stand for them with both added.
    const double taken = kept[index].allowance + support.distance;
    for (int i = 0; i < support.count; ++i) {
        Point& corner = Corner(support.corner[i]);
        corner.allowance = std::max(corner.allowance, taken);
    }
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(index));
}

void MergeRun::Compact(double pruneTolerance)
{
    const int axis = FlatAxis();
    if (axis >= 0) {
        CompactInPlane(axis, pruneTolerance);
    } else {
        // One end after the other against the hull of what is left, so that
        // every dropped end is covered by the final corners.
        for (std::size_t i = 0; i < kept.size();) {
            const Support support = NearestOfOthers(i, pruneTolerance);
            if (support.distance <= pruneTolerance)
                Drop(i, support);
            else
                ++i;
        }
    }
    if (kept.size() > kMaxHullEnds) {
        if (axis >= 0)
            Thin();
        else
            ThinBySpace();
    }
    compactAt = std::max(kMinCompact, 2 * kept.size());
}

int MergeRun::FlatAxis() const
{
    // Z first: most runs lie in the XY plane.
    for (int axis = 2; axis >= 0; --axis) {
        const double level = Coordinate(start, axis);
        bool flat = true;
        for (const Point& p : kept)
            flat = flat && Coordinate(p, axis) == level;
        if (flat)
            return axis;
    }
    return -1;
}

void MergeRun::CompactInPlane(int axis, double pruneTolerance)
{
    // Every end and the start lie in one plane across axis: the hull is a
    // polygon, built from the points sorted along the plane's first axis and
    // then its second, corners of the lower chain left to right and of the
    // upper chain back; a point within pruneTolerance of the line between
    // its neighbours is no corner. Each end that is no corner is measured
    // against the polygon and dropped when it lies within pruneTolerance.
    const int first = axis == 0 ? 1 : 0;
    const int second = axis == 2 ? 1 : 2;
    const std::size_t startIndex = kept.size();
    auto planar = [&](std::size_t index) {
        const Point& p = index == startIndex ? start : kept[index];
        return Point{Coordinate(p, first), Coordinate(p, second), 0.0, 0.0};
    };
    std::vector<std::size_t>& order = scratch;
    order.resize(kept.size() + 1);
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const Point pa = planar(a);
        const Point pb = planar(b);
        return pa.x < pb.x || (pa.x == pb.x && pa.y < pb.y);
    });
    // a is a corner between o and b: right of the line from o to b (below
    // it on the way out, above on the way back) by more than the tolerance.
    auto corner = [&](std::size_t o, std::size_t a, std::size_t b) {
        const Point po = planar(o);
        const Point ob = Minus(planar(b), po);
        const Point oa = Minus(planar(a), po);
        const double cross = ob.x * oa.y - ob.y * oa.x;
        return cross < -pruneTolerance * std::sqrt(Dot(ob, ob));
    };
    std::vector<std::size_t>& hull = hullScratch;
    hull.clear();
    for (const std::size_t index : order) {
        while (hull.size() >= 2 && !corner(hull[hull.size() - 2], hull.back(), index))
            hull.pop_back();
        hull.push_back(index);
    }
    const std::size_t lowerSize = hull.size() + 1;
    for (std::size_t k = order.size() - 1; k-- > 0;) {
        while (hull.size() >= lowerSize && !corner(hull[hull.size() - 2], hull.back(), order[k]))
            hull.pop_back();
        hull.push_back(order[k]);
    }
    if (hull.size() > 1)
        hull.pop_back(); // the first point again

    // Each end that is no corner: measured against the polygon, dropped when
    // inside or within the tolerance. Decided first, erased afterwards, so
    // that the indices stay valid.
    std::vector<char>& isCorner = cornerScratch;
    isCorner.assign(kept.size() + 1, 0);
    for (const std::size_t index : hull)
        isCorner[index] = 1;
    std::vector<char>& drop = dropScratch;
    drop.assign(kept.size(), 0);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (isCorner[i])
            continue;
        const Point a = planar(i);
        double distance = 0.0;
        std::size_t edge = 0;
        bool inside = hull.size() >= 3;
        double nearest = kInfinity;
        for (std::size_t k = 0; k < hull.size(); ++k) {
            const Point v = planar(hull[k]);
            const Point w = planar(hull[(k + 1) % hull.size()]);
            const Point e = Minus(w, v);
            const Point va = Minus(a, v);
            if (hull.size() >= 3 && e.x * va.y - e.y * va.x >= 0.0)
                continue; // on the inner side of this edge
            inside = false;
            double d = 0.0;
            if (!DistanceToSegment(a, v, w, d))
                d = std::sqrt(Dot(va, va)); // an edge of no length: a single point
            if (d < nearest) {
                nearest = d;
                edge = k;
            }
        }
        distance = inside ? 0.0 : nearest;
        if (!(distance <= pruneTolerance))
            continue;
        drop[i] = 1;
        const double taken = kept[i].allowance + distance;
        if (!(taken > 0.0))
            continue;
        if (inside) {
            // Inside the polygon: every corner shares the allowance.
            for (const std::size_t index : hull)
                Corner(index).allowance = std::max(Corner(index).allowance, taken);
        } else {
            for (const std::size_t index : {hull[edge], hull[(edge + 1) % hull.size()]})
                Corner(index).allowance = std::max(Corner(index).allowance, taken);
        }
    }
    std::size_t to = 0;
    for (std::size_t i = 0; i < kept.size(); ++i) {
        if (!drop[i])
            kept[to++] = kept[i];
    }
    kept.resize(to);
}

void MergeRun::Thin()
{
    // A long flat curve in a plane: every end is a corner. The corners that lie nearest
    // to the segment between their neighbours in the run (allowance
    // included) go until a quarter of the room is free again; the newest end
    // stays.
    const std::size_t target = kMaxHullEnds * 3 / 4;
    while (kept.size() > target) {
        std::size_t cheapest = 0;
        Support best{{0, 0, 0, 0}, 0, kInfinity};
        double bestCost = kInfinity;
        for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
            const Point& before = i == 0 ? start : kept[i - 1];
            double d = 0.0;
            // Neighbours in one place (a run that turned back) make no segment.
            if (!DistanceToSegment(kept[i], before, kept[i + 1], d)) {
                d = std::sqrt(Dot(Minus(kept[i], before), Minus(kept[i], before)));
                if (!std::isfinite(d))
                    continue;
            }
            const double cost = d + kept[i].allowance;
            if (cost < bestCost) {
                bestCost = cost;
                cheapest = i;
                best = {{i == 0 ? kept.size() : i - 1, i + 1, 0, 0}, 2, d};
            }
        }
        if (best.count == 0) {
            full = true; // nothing measurable: the run takes no further move
            return;
        }
        Drop(cheapest, best);
    }
}

void MergeRun::ThinBySpace()
{
    // A run through space with many corners (rounded coordinates put its
    // ends on a lattice, most of them on the faces of its hull): the corners
    // nearest to the hull of the others go, the newest end stays. Their
    // distances are taken once to choose them, and again as each goes, from
    // the last one chosen to the first, so that the indices still hold.
    const std::size_t target = kMaxHullEnds * 3 / 4;
    std::vector<std::size_t>& order = scratch;
    order.clear();
    std::vector<double>& cost = costScratch;
    cost.assign(kept.size(), kInfinity);
    for (std::size_t i = 0; i + 1 < kept.size(); ++i) {
        cost[i] = NearestOfOthers(i, kInfinity).distance + kept[i].allowance;
        order.push_back(i);
    }
    const std::size_t dropCount = std::min(order.size(), kept.size() - target);
    std::nth_element(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(dropCount), order.end(),
                     [&](std::size_t a, std::size_t b) { return cost[a] < cost[b]; });
    order.resize(dropCount);
    std::sort(order.begin(), order.end());
    for (std::size_t k = order.size(); k-- > 0;) {
        const Support support = NearestOfOthers(order[k], kInfinity);
        if (std::isfinite(support.distance))
            Drop(order[k], support);
    }
    if (kept.size() > kMaxHullEnds)
        full = true; // nothing measurable: the run takes no further move
}

MergeRun::Support MergeRun::NearestOfOthers(std::size_t skip, double limit) const
{
    // Walking towards p: the nearest point of a small simplex of corners,
    // then the corner farthest out in the direction of p added, until no
    // corner comes closer.
    const Point& p = kept[skip];
    const std::size_t startIndex = kept.size();
    const auto corner = [&](std::size_t index) -> const Point& {
        return index == startIndex ? start : kept[index];
    };
    Support support{{startIndex, 0, 0, 0}, 1, kInfinity};
    Support candidate = support;
    double best2 = kInfinity;
    for (int round = 0; round < kMaxSearchRounds; ++round) {
        Point corners[4];
        for (int i = 0; i < candidate.count; ++i)
            corners[i] = corner(candidate.corner[i]);
        const SimplexPoint nearest = NearestOnSimplex(p, corners, candidate.count);
        if (!(nearest.distance2 < best2))
            break;
        best2 = nearest.distance2;
        // The corners the nearest point is made of.
        Support reduced{{0, 0, 0, 0}, 0, std::sqrt(best2)};
        for (int i = 0; i < candidate.count; ++i) {
            if (nearest.corners & (1u << i))
                reduced.corner[reduced.count++] = candidate.corner[i];
        }
        support = reduced;
        if (best2 == 0.0 || support.count == 4)
            break;

        // The direction from the nearest point towards p, and every reach,
        // are taken from the support corner nearest to p: from far-away
        // points of a long thin run the direction would lose the digits
        // that tell its corners apart.
        const Point* face[3];
        for (int i = 0; i < support.count; ++i)
            face[i] = &corner(support.corner[i]);
        const int originIndex = NearestCorner(p, face, support.count);
        const Point& origin = *face[originIndex];
        const Point towards = Perpendicular(p, face, support.count, originIndex);
        const double length = std::sqrt(Dot(towards, towards));
        if (!(length > 0.0))
            break;
        std::size_t farthest = startIndex;
        double gain = Dot(Minus(start, origin), towards);
        for (std::size_t i = 0; i < kept.size(); ++i) {
            if (i == skip)
                continue;
            const double r = Dot(Minus(kept[i], origin), towards);
            if (r > gain) {
                gain = r;
                farthest = i;
            }
        }
        // No point of the hull lies nearer to p than length - gain / length.
        if (length - gain / length > limit) {
            support.distance = kInfinity;
            return support;
        }
        if (!(gain > 0.0))
            break;
        bool known = false;
        for (int i = 0; i < support.count; ++i)
            known = known || support.corner[i] == farthest;
        if (known)
            break;
        candidate = support;
        candidate.corner[candidate.count++] = farthest;
    }
    return support;
}

} // namespace Interpreter
