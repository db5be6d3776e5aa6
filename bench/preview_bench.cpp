// The program preview against the interpreter alone, on generated programs
// of short feed moves (each line a move of 0.01 to 0.02 mm, no two in a row
// collinear, so that none merge):
// - GcodeRunNoJson: the whole gcode-run path (file load, interpreter run,
//   records to a sink that writes no JSON);
// - Preview: the whole preview-run path (file load, the preview thread's
//   run, colour pass, runs of the lines), with the line, time and loop limits
//   off;
// - PreviewVsGcodeRun: both in turn on the same file, seven times, the
//   counter "ratio" being the preview's lines per second over gcode-run's in
//   their best runs (the goal is 0.8 or more), so that a load change on a
//   shared machine hits both alike;
// - Preview10M: ten million lines previewed once, with the seconds it took
//   and the bytes the store holds per point (goals: under 20 s, at most 56).
// - CamPreviewVsGcodeRun/1M and CamPreview10M: the same on the generated
//   CAM-like programs of mixed G1/G2/G3 (bench/CamProgram.h), about three
//   points a line; CamPreview10MLineLimit stops at the default line limit
//   (2,500,000 lines): the store's bytes per point then (goal: at most 56).
// - ToolsPreviewVsGcodeRun/1M and /10M: the two programs as a user runs
//   them, build/bin/preview-run (without line and time limits, so that it
//   previews every line) and build/bin/gcode-run writing its JSON to
//   /dev/null, each a process of its own, in turn on the same CAM-like
//   program (seven pairs at 1M lines, three at 10M): "ratio" and
//   "median_ratio" as above from the wall times, "worst_pair_ratio" the
//   lowest of the pairs' own ratios (the goal in every run), "cpu_ratio" from the best
//   CPU times (user and system, every thread) of each (the goal is 0.8 or
//   more, 0.9 with a margin for a noisy machine). Run the bench under
//   taskset to pin both.
// Each run reports "load", the machine's load average meanwhile.
// Times are wall-clock: the preview runs on its own thread; the CPU column
// counts the whole process (every thread), not only the bench's own.
#include "CamProgram.h"

#include "interpreter/run/HeadlessRun.h"
#include "support/TestSupport.h"
#include "view3d/loader/HeadlessPreview.h"

#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <vector>
#include <algorithm>

namespace {

// A program of `moves` short feed moves between a header and M30.
juce::File ProgramOf(int moves)
{
    static korvtest::TempDir dir;
    static std::map<int, juce::File> made;
    auto found = made.find(moves);
    if (found != made.end())
        return found->second;
    const juce::File file = dir.file("moves" + juce::String(moves) + ".gcode");
    std::FILE* out = std::fopen(file.getFullPathName().toRawUTF8(), "w");
    std::fputs("G21 G90 G94 F1000\n", out);
    for (int i = 0; i < moves; ++i)
        std::fprintf(out, "G1 X%.3f Y%.3f\n", (i % 1000) * 0.01, (i / 1000) * 0.01 + (i % 2) * 0.005);
    std::fputs("M30\n", out);
    std::fclose(out);
    made[moves] = file;
    return file;
}

juce::File CamProgramOf(long lines)
{
    static korvtest::TempDir dir;
    static std::map<long, juce::File> made;
    auto found = made.find(lines);
    if (found != made.end())
        return found->second;
    const juce::File file = dir.file("cam" + juce::String(lines) + ".gcode");
    korvbench::WriteCamProgram(file.getFullPathName().toStdString(), lines);
    made[lines] = file;
    return file;
}

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

double RunGcodeRun(const juce::File& program)
{
    Interpreter::HeadlessRunOptions options;
    const auto begun = std::chrono::steady_clock::now();
    const Interpreter::HeadlessRunResult run = Interpreter::RunProgramHeadless(program, options, {});
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    if (run.Failed())
        std::fprintf(stderr, "gcode-run path failed: %s\n", run.errorText.toRawUTF8());
    return seconds;
}

HeadlessPreviewResult RunPreview(const juce::File& program, double& seconds, int lineLimit = 0)
{
    HeadlessPreviewOptions options;
    options.lineLimit = lineLimit;
    options.timeLimit = 0;
    options.loopLimit = 0;
    const auto begun = std::chrono::steady_clock::now();
    HeadlessPreviewResult result = RunPreviewHeadless(program, options);
    seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    if (!result.Succeeded())
        std::fprintf(stderr, "preview failed: %s\n", result.errorText.toRawUTF8());
    return result;
}

void GcodeRunNoJson(benchmark::State& state)
{
    const juce::File program = ProgramOf(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(RunGcodeRun(program));
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 2));
}
BENCHMARK(GcodeRunNoJson)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

void Preview(benchmark::State& state)
{
    const juce::File program = ProgramOf(static_cast<int>(state.range(0)));
    double seconds = 0.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(RunPreview(program, seconds));
    state.SetItemsProcessed(state.iterations() * (state.range(0) + 2));
}
BENCHMARK(Preview)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// Seven runs of each, in turn; on a shared machine the best of each is the
// run least disturbed by others, so "ratio" compares the best runs and
// "median_ratio" the medians.
void CompareWithGcodeRun(benchmark::State& state, const juce::File& program)
{
    const double load0 = LoadAverage();
    constexpr int kPairs = 7;
    std::vector<double> preview;
    std::vector<double> gcodeRun;
    for (auto _ : state) {
        for (int i = 0; i < kPairs; ++i) {
            double seconds = 0.0;
            benchmark::DoNotOptimize(RunPreview(program, seconds));
            preview.push_back(seconds);
            gcodeRun.push_back(RunGcodeRun(program));
        }
    }
    std::sort(preview.begin(), preview.end());
    std::sort(gcodeRun.begin(), gcodeRun.end());
    const double lines = static_cast<double>(state.range(0) + 2);
    // Lines per second of the preview over those of gcode-run.
    state.counters["ratio"] = gcodeRun.front() / preview.front();
    state.counters["median_ratio"] = gcodeRun[gcodeRun.size() / 2] / preview[preview.size() / 2];
    state.counters["preview_lines_per_s"] = lines / preview.front();
    state.counters["gcode_run_lines_per_s"] = lines / gcodeRun.front();
    state.counters["load"] = (load0 + LoadAverage()) / 2;
}

// The wall and CPU seconds of one run of a program of build/bin with the
// options and the file as its arguments, its output and errors to
// /dev/null; below 0 when it could not be run or failed.
struct ToolRun {
    double wall = -1;
    double cpu = -1;
};

ToolRun RunTool(const std::string& name, std::vector<std::string> arguments, const juce::File& program)
{
    const juce::File bench = juce::File::getSpecialLocation(juce::File::currentExecutableFile);
    const juce::File tool = bench.getParentDirectory().getSiblingFile("bin").getChildFile(name);
    const std::string path = tool.getFullPathName().toStdString();
    const std::string file = program.getFullPathName().toStdString();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    arguments.insert(arguments.begin(), path);
    arguments.push_back(file);
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const auto begun = std::chrono::steady_clock::now();
    pid_t child = 0;
    const int spawned = posix_spawn(&child, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ToolRun run;
    if (spawned != 0)
        return run;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return run;
    run.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    run.cpu = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    return run;
}

void ToolsPreviewVsGcodeRun(benchmark::State& state)
{
    const juce::File program = CamProgramOf(state.range(0));
    const double load0 = LoadAverage();
    const int pairs = state.range(0) > 1000000 ? 3 : 7;
    std::vector<double> previewWall, gcodeRunWall, previewCpu, gcodeRunCpu, pairRatios;
    for (auto _ : state) {
        for (int i = 0; i < pairs; ++i) {
            const ToolRun preview = RunTool("preview-run", {"--line-limit", "0", "--time-limit", "0"}, program);
            const ToolRun gcodeRun = RunTool("gcode-run", {}, program);
            if (preview.wall < 0 || gcodeRun.wall < 0) {
                state.SkipWithError("build/bin/preview-run or build/bin/gcode-run did not run");
                return;
            }
            previewWall.push_back(preview.wall);
            previewCpu.push_back(preview.cpu);
            gcodeRunWall.push_back(gcodeRun.wall);
            gcodeRunCpu.push_back(gcodeRun.cpu);
            pairRatios.push_back(gcodeRun.wall / preview.wall);
        }
    }
    for (std::vector<double>* times : {&previewWall, &gcodeRunWall, &previewCpu, &gcodeRunCpu})
        std::sort(times->begin(), times->end());
    const double lines = static_cast<double>(state.range(0));
    state.counters["ratio"] = gcodeRunWall.front() / previewWall.front();
    state.counters["median_ratio"] = gcodeRunWall[gcodeRunWall.size() / 2] / previewWall[previewWall.size() / 2];
    state.counters["cpu_ratio"] = gcodeRunCpu.front() / previewCpu.front();
    state.counters["worst_pair_ratio"] = *std::min_element(pairRatios.begin(), pairRatios.end());
    state.counters["preview_s"] = previewWall.front();
    state.counters["gcode_run_s"] = gcodeRunWall.front();
    state.counters["preview_lines_per_s"] = lines / previewWall.front();
    state.counters["gcode_run_lines_per_s"] = lines / gcodeRunWall.front();
    state.counters["load"] = (load0 + LoadAverage()) / 2;
}
BENCHMARK(ToolsPreviewVsGcodeRun)->Arg(1000000)->Arg(10000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

void PreviewVsGcodeRun(benchmark::State& state)
{
    CompareWithGcodeRun(state, ProgramOf(static_cast<int>(state.range(0))));
}
BENCHMARK(PreviewVsGcodeRun)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime();

void CamPreviewVsGcodeRun(benchmark::State& state)
{
    CompareWithGcodeRun(state, CamProgramOf(state.range(0)));
}
BENCHMARK(CamPreviewVsGcodeRun)->Arg(1000000)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime();

// One preview of a big program: its time, points and the store's bytes per
// point.
void PreviewOnce(benchmark::State& state, const juce::File& program, int lineLimit)
{
    const double load0 = LoadAverage();
    HeadlessPreviewResult last;
    double seconds = 0.0;
    for (auto _ : state)
        last = RunPreview(program, seconds, lineLimit);
    if (last.toolpath == nullptr || !last.Succeeded()) {
        state.SkipWithError("the preview failed");
        return;
    }
    const Toolpath& t = *last.toolpath;
    state.counters["seconds"] = seconds;
    state.counters["load_seconds"] = last.loadSeconds;
    state.counters["points"] = t.PointCount();
    state.counters["complete"] = t.IsLoaded() && !t.Figures().limitStopped ? 1 : 0;
    state.counters["bytes_per_point"] = t.PointCount() > 0 ? double(t.MemoryBytes()) / t.PointCount() : 0.0;
    state.counters["load"] = (load0 + LoadAverage()) / 2;
}

void CamPreview10M(benchmark::State& state)
{
    PreviewOnce(state, CamProgramOf(10000000), 0);
}
BENCHMARK(CamPreview10M)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime();

void CamPreview10MLineLimit(benchmark::State& state)
{
    PreviewOnce(state, CamProgramOf(10000000), 2500000);
}
BENCHMARK(CamPreview10MLineLimit)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime();

void Preview10M(benchmark::State& state)
{
    const juce::File program = ProgramOf(10000000);
    HeadlessPreviewResult last;
    double seconds = 0.0;
    for (auto _ : state)
        last = RunPreview(program, seconds);
    const Toolpath& t = *last.toolpath;
    state.counters["seconds"] = seconds;
    state.counters["load_seconds"] = last.loadSeconds;
    state.counters["points"] = t.PointCount();
    state.counters["complete"] = t.IsLoaded() && !t.Figures().limitStopped ? 1 : 0;
    state.counters["bytes_per_point"] = t.PointCount() > 0 ? double(t.MemoryBytes()) / t.PointCount() : 0.0;
}
BENCHMARK(Preview10M)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime()->MeasureProcessCPUTime();

} // namespace
