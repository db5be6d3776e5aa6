// Triangulation of the STL export: a square grid (every cell's corners on one
// circle, all boundary points collinear) and a uniform random set, from 62500
// to 1 million points, so that the growth with the point count shows.
#include "converters/export/DelaunayTriangulation.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

namespace {

std::vector<StlPoint> GridPoints(int count)
{
    const int side = static_cast<int>(std::sqrt(static_cast<double>(count)));
    std::vector<StlPoint> points;
    points.reserve(static_cast<size_t>(side) * side);
    for (int row = 0; row < side; ++row)
        for (int column = 0; column < side; ++column)
            points.push_back({column * 0.1f, row * 0.1f, -0.01f * static_cast<float>((row + column) % 7)});
    return points;
}

std::vector<StlPoint> RandomPoints(int count)
{
    std::mt19937 random(1);
    std::uniform_real_distribution<float> coordinate(0.0f, 500.0f);
    std::vector<StlPoint> points(static_cast<size_t>(count));
    for (StlPoint& p : points)
        p = {coordinate(random), coordinate(random), coordinate(random) * 0.01f};
    return points;
}

void Triangulate(benchmark::State& state, const std::vector<StlPoint>& points)
{
    std::vector<DelaunayTriangulation::Triangle> triangles;
    for (auto _ : state) {
        DelaunayTriangulation triangulation;
        triangles.clear();
        triangulation.Init(points, 1e-5f);
        triangulation.InsertPoints();
        triangulation.GetTriangles(triangles);
        benchmark::DoNotOptimize(triangles.data());
    }
    state.counters["points"] = static_cast<double>(points.size());
    state.counters["triangles"] = static_cast<double>(triangles.size());
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(points.size()));
}

void BM_TriangulateGrid(benchmark::State& state)
{
    Triangulate(state, GridPoints(static_cast<int>(state.range(0))));
}

void BM_TriangulateRandom(benchmark::State& state)
{
    Triangulate(state, RandomPoints(static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(BM_TriangulateGrid)->RangeMultiplier(4)->Range(62500, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TriangulateRandom)->RangeMultiplier(4)->Range(62500, 1000000)->Unit(benchmark::kMillisecond);

// Reading user mesh files: a binary STL of 62500 to 1 million facets read from
// memory and placed in the scene (the worker's whole share of a big mesh);
// items_per_second (facets) stays the same at every size when the cost is
// linear.
#include "view3d/mesh/MeshFiles.h"
#include "view3d/mesh/MeshTransform.h"

#include <cstring>
#include <ctime>

namespace {

std::string StlBytes(int facets)
{
    std::string bytes(84 + 50 * static_cast<size_t>(facets), '\0');
    const uint32_t count = static_cast<uint32_t>(facets);
    std::memcpy(&bytes[80], &count, 4);
    std::mt19937 random(2);
    std::uniform_real_distribution<float> coordinate(-100.0f, 100.0f);
    for (int k = 0; k < facets; ++k) {
        float values[12] = {0, 0, 1};
        for (int i = 3; i < 12; ++i)
            values[i] = coordinate(random);
        std::memcpy(&bytes[84 + 50 * static_cast<size_t>(k)], values, sizeof values);
    }
    return bytes;
}

bool ReadAndPlace(const std::string& bytes, const Mesh::Placement& placement)
{
    juce::MemoryInputStream in(bytes.data(), bytes.size(), false);
    Mesh::TriangleList triangles;
    if (Mesh::ReadStl(in, triangles).isNotEmpty())
        return false;
    const Scene::Mesh mesh = Mesh::PlaceMesh(triangles, placement);
    benchmark::DoNotOptimize(mesh.vertices.data());
    return true;
}

double CpuMs()
{
    return static_cast<double>(std::clock()) * 1000.0 / CLOCKS_PER_SEC;
}

// The iterations read into memory a load before gave back, as a mesh read
// again does; "first_ms" is the CPU time of a load into memory the system
// hands out afresh (the first mesh of a process), and "first_ns_per_facet"
// the same per facet.
void BM_ReadAndPlaceStl(benchmark::State& state)
{
    const std::string bytes = StlBytes(static_cast<int>(state.range(0)));
    Mesh::Placement placement;
    placement.rotation[2] = 0.5f;
    placement.scale = 2;
    LargeBlocks::ReleaseCache();
    const double first0 = CpuMs();
    if (!ReadAndPlace(bytes, placement))
        state.SkipWithError("the STL did not read");
    const double firstMs = CpuMs() - first0;
    for (auto _ : state)
        if (!ReadAndPlace(bytes, placement))
            state.SkipWithError("the STL did not read");
    state.counters["first_ms"] = firstMs;
    state.counters["first_ns_per_facet"] = firstMs * 1e6 / static_cast<double>(state.range(0));
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

} // namespace

BENCHMARK(BM_ReadAndPlaceStl)->RangeMultiplier(4)->Range(62500, 1000000)->Unit(benchmark::kMillisecond);
