// The DXF import of a generated drawing of 12,500 to 50,000 entities (lines,
// arcs, circles and polylines scattered over one layer), read, prepared and
// written as a program; and the path ordering alone, which examines the
// remaining paths for every path it places.
#include "converters/dxf/Dxf2GCodeThread.h"
#include "converters/writer/ImportWriter.h"
#include "interpreter/LineList.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <benchmark/benchmark.h>

#include <random>
#include <string>

namespace {

// Builds the drawing in memory, appending each entity as pairs of a code line and a value line.
// The fixed seed repeats the same coordinates on each call, so runs can be compared.
std::string GeneratedDxf(int entities)
{
    std::mt19937 random(7);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    std::string text = "0\nSECTION\n2\nENTITIES\n";
    auto group = [&](int code, double value) { text += std::to_string(code) + "\n" + std::to_string(value) + "\n"; };
    for (int k = 0; k < entities; ++k) {
        const double x = coordinate(random), y = coordinate(random);
        // The kinds take turns, so 12,500 entities give 3,125 of each.
        switch (k % 4) {
        case 0:
            text += "0\nLINE\n8\nCut\n";
            group(10, x), group(20, y), group(11, x + 3), group(21, y + 1);
            break;
        case 1:
            text += "0\nARC\n8\nCut\n";
            group(10, x), group(20, y), group(40, 2.0), group(50, 10.0), group(51, 200.0);
            break;
        case 2:
            text += "0\nCIRCLE\n8\nCut\n";
            group(10, x), group(20, y), group(40, 1.5);
            break;
        default:
            // The count of 3 must match the vertices written below, and flag 1 closes the outline
            // back to the first vertex.
            text += "0\nLWPOLYLINE\n8\nCut\n90\n3\n70\n1\n";
            // The bulge of 0.3 follows the first vertex, so it curves only the segment from (x, y)
            // to (x + 2, y).
            group(10, x), group(20, y), group(42, 0.3), group(10, x + 2), group(20, y), group(10, x + 2), group(20, y + 2);
            break;
        }
    }
    return text + "0\nENDSEC\n0\nEOF\n";
}

void DxfImport(benchmark::State& state)
{
    // Must come before the options are read from theSettings; both stay outside the timed loop.
    LoadSettings();
    const std::string text = GeneratedDxf(static_cast<int>(state.range(0)));
    ImportCADOptions options;
    options.LoadFromSettings(theSettings);
    for (auto _ : state) {
        // A fresh program each pass keeps earlier output from piling up.
        Interpreter::LineListCls program;
        juce::String error;
        if (!ConvertDxfText(text, options, program, error))
            state.SkipWithError(error.toRawUTF8());
        benchmark::DoNotOptimize(program.GetTotalBytes());
    }
    // Counts entities, so the rates of the three sizes compare directly.
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(DxfImport)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

void PathOrdering(benchmark::State& state)
{
    std::mt19937 random(3);
    std::uniform_real_distribution<double> coordinate(0.0, 1000.0);
    ImportLayer source;
    for (int k = 0; k < state.range(0); ++k) {
        ImportPath& path = source.AddPath();
        const double x = coordinate(random), y = coordinate(random);
        path.AddXYZ(x, y, 0.0, 0.0);
        path.AddXYZ(x + 1, y + 1, 0.0, 0.0);
    }
    for (auto _ : state) {
        // Sorting reorders the layer, so each pass needs an unsorted copy, made off the clock.
        state.PauseTiming();
        ImportLayer layer;
        for (const auto& path : source.Paths)
            layer.AddPath() = *path;
        state.ResumeTiming();
        layer.SortPaths(true);
        benchmark::DoNotOptimize(layer.Paths.size());
    }
}
// Sizes double, so growth beyond linear shows as more than twice the time.
BENCHMARK(PathOrdering)->Arg(12500)->Arg(25000)->Arg(50000)->Unit(benchmark::kMillisecond);

} // namespace
