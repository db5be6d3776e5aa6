// Gerber board conversion: reading (a long aperture macro too) and the
// copper union of a grid of pads and tracks, of a generated board of real
// size (a clear-cut pour, pads, a macro, vias, tracks and arcs), of many
// flashes of a large macro, of a board of many small flashes (its whole
// conversion into a program, and its whole import as import-run runs it),
// and of one fine arc track under pens up to far larger than the arc.
#include "converters/gerber/Gerber2GCode.h"
#include "converters/gerber/GerberGeometry.h"
#include "converters/gerber/GerberReader.h"
#include "converters/threads/HeadlessImport.h"
#include "GerberBenchBoard.h"
#include "interpreter/LineList.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <fstream>
#include <malloc.h>
#include <string>

#include <sys/resource.h>

namespace {

// The process's resident memory and its peak since ResetPeak (bytes), from
// /proc/self/status; 0 where the system does not tell.
double StatusBytes(const char* field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind(field, 0) == 0)
            return std::stod(line.substr(std::string(field).size())) * 1024.0;
    return 0.0;
}

// Freed memory goes back to the system and the peak starts again from the
// memory in use, so that a row's peak is its own, not an earlier row's.
void ResetPeak()
{
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
}

// User and system time of the process so far, ended threads included.
double ProcessCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// The peak growth over the memory in use at ResetPeak, per flash.
struct PeakPerFlash {
    double before = 0.0;
    void Start()
    {
        ResetPeak();
        before = StatusBytes("VmRSS:");
    }
    double GrowthPerFlash(double flashes) const { return (StatusBytes("VmHWM:") - before) / flashes; }
};

// A grid of pads, every second one joined to its right neighbour by a
// track: objects = pads + tracks.
std::string Board(int objects)
{
    std::string text = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C,1.2*%\n%ADD11R,1.0X1.6*%\n%ADD12C,0.25*%\n";
    const int pads = objects * 2 / 3;
    const int columns = 100;
    for (int i = 0; i < pads; ++i) {
        const long x = (i % columns) * 2540000L;
        const long y = (i / columns) * 2540000L;
        text += i % 3 == 0 ? "D11*\n" : "D10*\n";
        text += "X" + std::to_string(x) + "Y" + std::to_string(y) + "D03*\n";
    }
    text += "D12*\n";
    for (int i = 0; i + 1 < pads && i / 2 < objects - pads; i += 2) {
        const long x = (i % columns) * 2540000L;
        const long y = (i / columns) * 2540000L;
        text += "X" + std::to_string(x) + "Y" + std::to_string(y) + "D02*\n";
        text += "X" + std::to_string(x + 1270000L) + "Y" + std::to_string(y + 1270000L) + "D01*\n";
        text += "X" + std::to_string(x + 2540000L) + "Y" + std::to_string(y) + "D01*\n";
    }
    return text;
}

void Read(GerberReader& reader, const std::string& text)
{
    reader.Reset();
    GerberBlockFeeder feeder(reader);
    feeder.Feed(text);
    feeder.Finish();
}

void BM_GerberRead(benchmark::State& state)
{
    const std::string text = Board(static_cast<int>(state.range(0)));
    GerberReader reader(nullptr, 0.05);
    for (auto _ : state) {
        Read(reader, text);
        benchmark::DoNotOptimize(reader.Objects().size());
    }
}
BENCHMARK(BM_GerberRead)->Arg(10000)->Unit(benchmark::kMillisecond);

// range(0) objects of the pad grid.
void BM_GerberCopperUnion(benchmark::State& state)
{
    const std::string text = Board(static_cast<int>(state.range(0)));
    GerberReader reader(nullptr, 0.05);
    Read(reader, text);
    for (auto _ : state) {
        ClipperLib::Paths copper;
        BuildGerberCopper(reader.Objects(), {}, 0.1, 0.05, copper);
        benchmark::DoNotOptimize(copper.size());
    }
    state.counters["objects"] = static_cast<double>(reader.Objects().size());
}
BENCHMARK(BM_GerberCopperUnion)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The generated board of real size: a pour cut by clear pads, IC pads of
// three kinds (one a macro), vias, fanned-out tracks and arcs; range(0)
// components of about 60 objects each. Reading and one isolation pass.
// Reads the text and builds its copper at the offset 0.1 and the chord
// tolerance 0.01 in every iteration.
void ReadAndUnite(benchmark::State& state, const std::string& text)
{
    GerberReader reader(nullptr, 0.01);
    for (auto _ : state) {
        Read(reader, text);
        ClipperLib::Paths copper;
        BuildGerberCopper(reader.Objects(), {}, 0.1, 0.01, copper);
        benchmark::DoNotOptimize(copper.size());
    }
    state.counters["objects"] = static_cast<double>(reader.Objects().size());
    state.counters["bytes"] = static_cast<double>(text.size());
}

void BM_GerberRealSizedBoard(benchmark::State& state)
{
    ReadAndUnite(state, gerberbench::RealSizedBoard(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GerberRealSizedBoard)->Arg(60)->Arg(600)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(1);

// range(1) flashes of a macro of range(0) circle primitives.
void BM_GerberMacroFlashes(benchmark::State& state)
{
    ReadAndUnite(state, gerberbench::ManyPrimitiveMacroFlashes(static_cast<int>(state.range(0)),
                                                               static_cast<int>(state.range(1))));
}
BENCHMARK(BM_GerberMacroFlashes)->Args({500, 10000})->Unit(benchmark::kMillisecond)->Iterations(1);

// range(0) small flashes of three apertures (a board of passives): the
// shape of each aperture is grown once and moved to its flashes, and the
// union works by neighbourhood, so time and memory grow with the flashes.
void BM_GerberManyFlashes(benchmark::State& state)
{
    ReadAndUnite(state, gerberbench::ManySmallFlashes(static_cast<int>(state.range(0))));
}
BENCHMARK(BM_GerberManyFlashes)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond)->Iterations(1);

// The whole conversion of the many-flash board into a program, as the
// import runs it (read, one isolation pass, the program written), with the
// import options of the settings' defaults. The process's peak memory so
// far is reported per flash: the figure of the largest board counts.
void BM_GerberManyFlashesConvert(benchmark::State& state)
{
    LoadSettings();
    const juce::File file = juce::File::createTempFile(".gbr");
    file.replaceWithText(gerberbench::ManySmallFlashes(static_cast<int>(state.range(0))));
    ImportGerberOptions options;
    options.LoadFromSettings(theSettings);
    options.FileName = file.getFullPathName();
    const double flashes = static_cast<double>(state.range(0));
    PeakPerFlash peak;
    double programBytes = 0.0;
    for (auto _ : state) {
        peak.Start();
        Interpreter::LineListCls program;
        Gerber2GCode converter;
        juce::String error;
        if (!ConvertGerber(converter, options, program, error))
            state.SkipWithError(error.toRawUTF8());
        programBytes = static_cast<double>(program.GetTotalBytes());
        benchmark::DoNotOptimize(program.GetTotalBytes());
    }
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak_bytes_per_flash"] = static_cast<double>(usage.ru_maxrss) * 1024.0 / flashes;
    // The conversion's own peak (the program it writes included) over the
    // memory in use before it, and the program text's share.
    state.counters["grown_bytes_per_flash"] = peak.GrowthPerFlash(flashes);
    state.counters["program_bytes_per_flash"] = programBytes / flashes;
    file.deleteFile();
}
BENCHMARK(BM_GerberManyFlashesConvert)
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The whole import of the many-flash board as import-run runs it: the
// converter thread, the program checked and stored in theProgram with its
// line index (not copied out). The peak memory it grows by per flash holds
// the stored program; the time per flash should stay level from 20 000 to
// 200 000 flashes.
void BM_GerberManyFlashesImport(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI juceRuntime;
    const juce::File file = juce::File::createTempFile(".gbr");
    file.replaceWithText(gerberbench::ManySmallFlashes(static_cast<int>(state.range(0))));
    const double flashes = static_cast<double>(state.range(0));
    PeakPerFlash peak;
    double cpu = 0.0;
    for (auto _ : state) {
        peak.Start();
        const double before = ProcessCpuSeconds();
        const HeadlessImportResult result = RunImportHeadless(file, "gerber", {}, -1, false);
        cpu = ProcessCpuSeconds() - before;
        if (!result.Finished())
            state.SkipWithError(result.error.toRawUTF8());
    }
    state.counters["grown_bytes_per_flash"] = peak.GrowthPerFlash(flashes);
    state.counters["program_bytes_per_flash"] = static_cast<double>(theProgram.GetTotalBytes()) / flashes;
    // User and system time of the whole process, the worker's included.
    state.counters["cpu_ns_per_flash"] = cpu * 1e9 / flashes;
    theProgram.Clear();
    file.deleteFile();
}
BENCHMARK(BM_GerberManyFlashesImport)
    ->Arg(20000)
    ->Arg(50000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// Reading one aperture macro written over range(0) lines (not flashed).
void BM_GerberLongMacroRead(benchmark::State& state)
{
    const std::string text = gerberbench::LongMacro(static_cast<int>(state.range(0)));
    GerberReader reader(nullptr, 0.05);
    for (auto _ : state) {
        Read(reader, text);
        benchmark::DoNotOptimize(reader.MacroDefinitions().size());
    }
}
BENCHMARK(BM_GerberLongMacroRead)->Arg(20000)->Arg(200000)->Unit(benchmark::kMillisecond);

// One half-circle track of radius 2.5 mm under a round pen of range(0) mm
// at a chord tolerance of range(1) micrometres: many pieces, each
// overlapping most of the others.
void BM_GerberArcTrackUnderALargePen(benchmark::State& state)
{
    const std::string text = "%FSLAX46Y46*%\n%MOMM*%\n%ADD10C," + std::to_string(state.range(0)) +
                             "*%\nD10*\nG75*\nX7000000Y2000000D02*\nG03X12000000Y2000000I2500000J0D01*\n";
    const double tolerance = static_cast<double>(state.range(1)) / 1000.0;
    GerberReader reader(nullptr, tolerance);
    Read(reader, text);
    for (auto _ : state) {
        ClipperLib::Paths copper;
        BuildGerberCopper(reader.Objects(), {}, 0.1, tolerance, copper);
        benchmark::DoNotOptimize(copper.size());
    }
}
BENCHMARK(BM_GerberArcTrackUnderALargePen)
    ->Args({2, 1})
    ->Args({100, 50})
    ->Args({99999, 50})
    ->Unit(benchmark::kMillisecond);

} // namespace
