// The path ordering with its grid of end points makes the choices of a scan
// over every remaining path: the same order and the same reversals, on
// scattered, tied, duplicated, clustered and unknown coordinates.
#include "converters/writer/ImportGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

namespace {

double Distance(const ImportVertex& a, const ImportVertex& b)
{
    const double dz = std::isnan(a.Z) || std::isnan(b.Z) ? 0.0 : a.Z - b.Z;
    const double d = std::sqrt((a.X - b.X) * (a.X - b.X) + (a.Y - b.Y) * (a.Y - b.Y) + dz * dz);
    return std::isnan(d) ? std::numeric_limits<double>::infinity() : d;
}

// The scan: every remaining path examined in every round.
std::vector<std::pair<size_t, bool>> ScanOrder(const ImportLayer& layer, bool allowReverse)
{
    std::vector<std::pair<size_t, bool>> order;
    std::vector<bool> taken(layer.Paths.size(), false);
    ImportVertex reference;
    reference.X = reference.Y = reference.Z = 0.0;
    for (;;) {
        size_t best = layer.Paths.size();
        double bestDistance = 0.0;
        bool bestReversed = false;
        for (size_t i = 0; i < layer.Paths.size(); ++i) {
            const ImportPath& path = *layer.Paths[i];
            if (taken[i] || path.Vertices.empty())
                continue;
            double distance = Distance(path.Vertices.front(), reference);
            bool reversed = false;
            if (allowReverse && Distance(path.Vertices.back(), reference) < distance) {
                distance = Distance(path.Vertices.back(), reference);
                reversed = true;
            }
            if (best == layer.Paths.size() || distance < bestDistance) {
                best = i;
                bestDistance = distance;
                bestReversed = reversed;
            }
        }
        if (best == layer.Paths.size())
            return order;
        taken[best] = true;
        order.emplace_back(best, bestReversed);
        reference = bestReversed ? layer.Paths[best]->Vertices.front() : layer.Paths[best]->Vertices.back();
    }
}

ImportLayer Scattered(unsigned seed, int count, double spread, bool withOddOnes)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> coordinate(-spread, spread);
    std::uniform_int_distribution<int> pick(0, 19);
    ImportLayer layer;
    for (int k = 0; k < count; ++k) {
        ImportPath& path = layer.AddPath();
        const int kind = pick(random);
        if (withOddOnes && kind == 0)
            continue; // no vertices
        // Whole numbers on a coarse lattice make ties and duplicates.
        const double x = std::round(coordinate(random)), y = std::round(coordinate(random));
        const double z = withOddOnes && kind == 1 ? kAxisUnset : std::round(coordinate(random) / 10);
        path.AddXYZ(withOddOnes && kind == 2 ? kAxisUnset : x, y, z, 0.0);
        if (kind % 3 != 0)
            path.AddXYZ(x + std::round(coordinate(random) / 4), y + std::round(coordinate(random) / 4), z, 0.25);
        if (withOddOnes && kind == 3)
            path.AddXYZ(1e300, -1e300, 0.0, 0.0);
    }
    return layer;
}

// Sorts the layer and compares with the scan's order and reversals.
void ExpectTheScansOrder(ImportLayer layer, bool reverse, const std::string& label)
{
    const auto expected = ScanOrder(layer, reverse);
    std::vector<const ImportPath*> before;
    for (const auto& path : layer.Paths)
        before.push_back(path.get());
    std::vector<ImportVertex> firsts;
    for (const auto& [index, reversed] : expected)
        firsts.push_back(reversed ? before[index]->Vertices.back() : before[index]->Vertices.front());
    layer.SortPaths(reverse);
    ASSERT_EQ(expected.size(), layer.Paths.size()) << label;
    for (size_t k = 0; k < expected.size(); ++k) {
        EXPECT_EQ(before[expected[k].first], layer.Paths[k].get()) << label << " " << reverse << " " << k;
        EXPECT_TRUE(firsts[k].SameAxes(layer.Paths[k]->Vertices.front())) << label << " " << k;
        EXPECT_EQ(2, layer.Paths[k]->Mark);
    }
}

TEST(PathOrder, TheGridMakesTheChoicesOfTheScan)
{
    struct Case {
        unsigned seed;
        int count;
        double spread;
        bool odd;
    };
    const Case cases[] = {{1, 500, 1000, false}, {2, 800, 20, false}, {3, 600, 5, true}, {4, 300, 1e6, true},
                          {5, 400, 0.4, false}, {6, 1, 10, false}, {7, 0, 10, false}};
    for (const Case& c : cases)
        for (const bool reverse : {false, true})
            ExpectTheScansOrder(Scattered(c.seed, c.count, c.spread, c.odd), reverse, std::to_string(c.seed));
}

// Paths given by their end points alone (as a converter that holds its
// paths in a form of its own hands them over) are ordered as the layer's
// own paths with those ends.
TEST(PathOrder, EndPointsAloneGiveTheOrderOfTheLayersPaths)
{
    struct Case {
        unsigned seed;
        int count;
        double spread;
        bool odd;
    };
    const Case cases[] = {{11, 700, 1000, false}, {12, 500, 3, true}, {13, 1, 10, true}, {14, 0, 10, false}};
    for (const Case& c : cases) {
        for (const bool reverse : {false, true}) {
            const ImportLayer layer = Scattered(c.seed, c.count, c.spread, c.odd);
            std::vector<ImportPathEnds> ends(layer.Paths.size());
            for (size_t i = 0; i < layer.Paths.size(); ++i) {
                const std::vector<ImportVertex>& v = layer.Paths[i]->Vertices;
                if (!v.empty())
                    ends[i] = {v.front().X, v.front().Y, v.front().Z, v.back().X, v.back().Y, v.back().Z, false};
            }
            std::vector<std::pair<size_t, bool>> given;
            for (const size_t entry : ImportPathOrder(ends, reverse))
                given.emplace_back(entry & ~kImportPathReversed, (entry & kImportPathReversed) != 0);
            EXPECT_EQ(ScanOrder(layer, reverse), given) << c.seed << " " << reverse;
        }
    }
}

TEST(PathOrder, CopiesOnOneSpotAndEndsOnOneLineAreOrderedAsByTheScan)
{
    // An array insert without spacing: copies of one path on top of each other.
    const auto copies = [] {
        ImportLayer layer;
        for (int k = 0; k < 400; ++k) {
            ImportPath& path = layer.AddPath();
            path.AddXYZ(80, 0, 0, 0.0);
            path.AddXYZ(84, k % 3 == 0 ? 0.0 : 2.0, 0, 0.0);
        }
        return layer;
    };
    // A row of holes: every end point on one line.
    const auto row = [] {
        ImportLayer layer;
        for (int k = 0; k < 400; ++k)
            layer.AddPath().AddXYZ(static_cast<double>((k * 37) % 401), 5.0, 0.0, 0.0);
        return layer;
    };
    for (const bool reverse : {false, true}) {
        ExpectTheScansOrder(copies(), reverse, "copies");
        ExpectTheScansOrder(row(), reverse, "row");
    }
}

} // namespace
