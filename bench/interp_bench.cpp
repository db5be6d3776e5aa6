// Costs of the interpreter's work that runs often: whole runs of generated
// programs of plain moves and of arcs, with the records going to a counting
// sink (items are program lines; the most heap memory a run holds above what
// was held before it is reported beside the size of the program text); the
// merging of line moves, through
// whole programs and handed straight to the executor; reading system
// parameters (by name,
// as G-code and the panels do, and inside an expression text, as the toolbar
// and the periodic expressions do); and O-word loops through the whole run
// cycle (pre-pass, then read, execute, go round again), among them the loop
// of the comparison with rs274 (tests/data/interpreter/loops, compared by
// bench/rs274/compare.sh), which makes a move a pass.
#include "interpreter/Interp.h"
#include "interpreter/run/HeadlessRun.h"
#include "interpreter/run/RecordJson.h"
#include "support/TestSupport.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <malloc.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

// Heap bytes held through operator new, and the most held since the last
// reset: what a run itself holds, unlike the process's peak resident size,
// which earlier cases of the program have already raised.
namespace {

std::atomic<long long> heapHeld{0};
std::atomic<long long> heapPeak{0};

void* CountedNew(std::size_t size)
{
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr)
        throw std::bad_alloc();
    const long long held = heapHeld += static_cast<long long>(malloc_usable_size(p));
    long long peak = heapPeak.load(std::memory_order_relaxed);
    while (held > peak && !heapPeak.compare_exchange_weak(peak, held, std::memory_order_relaxed)) {
    }
    return p;
}

void CountedDelete(void* p) noexcept
{
    if (p == nullptr)
        return;
    heapHeld -= static_cast<long long>(malloc_usable_size(p));
    std::free(p);
}

// Starts a measurement: the bytes held now are its base.
long long ResetHeapPeak()
{
    const long long held = heapHeld.load();
    heapPeak = held;
    return held;
}

// The most bytes held above base since ResetHeapPeak, in megabytes.
double HeapPeakMegabytes(long long base)
{
    return static_cast<double>(heapPeak.load() - base) / 1e6;
}

} // namespace

void* operator new(std::size_t size)
{
    return CountedNew(size);
}

void* operator new[](std::size_t size)
{
    return CountedNew(size);
}

void operator delete(void* p) noexcept
{
    CountedDelete(p);
}

void operator delete[](void* p) noexcept
{
    CountedDelete(p);
}

void operator delete(void* p, std::size_t) noexcept
{
    CountedDelete(p);
}

void operator delete[](void* p, std::size_t) noexcept
{
    CountedDelete(p);
}

namespace {

// A private interpreter with every system name registered. The object is
// large: on the heap.
std::unique_ptr<Interpreter::InterpCls> RegisteredInterp()
{
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(nullptr, nullptr, nullptr);
    interp->RegisterSystemParams();
    return interp;
}

void ReadSystemParamByName(benchmark::State& state)
{
    auto interp = RegisteredInterp();
    for (auto _ : state)
        benchmark::DoNotOptimize(interp->runtime.systemParams.Get("_feedspeed"));
}
BENCHMARK(ReadSystemParamByName);

void ReadSettingParamByName(benchmark::State& state)
{
    auto interp = RegisteredInterp();
    for (auto _ : state)
        benchmark::DoNotOptimize(interp->runtime.systemParams.Get("_motorspeed_z"));
}
BENCHMARK(ReadSettingParamByName);

// Parse, resolve and evaluate a text that reads system parameters, once per
// call, as EvaluateInterpExpressionText does for the user interface.
void SystemParamInExpression(benchmark::State& state)
{
    auto interp = RegisteredInterp();
    const juce::String text = "named(_x) + _feedspeed * 2 + param(10)";
    double out = 0.0;
    for (auto _ : state) {
        EvaluateInterpExpressionText(*interp, text, out);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(SystemParamInExpression);

// ---------------------------------------------------------------------------
// Whole runs

struct CountingSink {
    long long records = 0;
};

bool CountRecord(void* user, const MotionCmd::Data*)
{
    ++static_cast<CountingSink*>(user)->records;
    return true;
}

// Each record's JSON line in one kept string, as gcode-run writes them.
struct JsonSink {
    std::size_t bytes = 0;
    std::string line;
};

bool JsonRecord(void* user, const MotionCmd::Data* record)
{
    auto* sink = static_cast<JsonSink*>(user);
    Interpreter::WriteRecordJson(*record, sink->line);
    sink->bytes += sink->line.size() + 1;
    return true;
}


// G1 moves wandering over a 100 mm square with some Z, feed on the first line.
std::string PlainMoves(int lines)
{
    std::string text = "G21 G90 G17 F1200\n";
    char line[96];
    for (int i = 1; i < lines; ++i) {
        std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.3f\n", (i * 37 % 1000) * 0.1,
                      (i * 91 % 1000) * 0.1, -(i % 7) * 0.25);
        text += line;
    }
    return text;
}

// Half circles of 5 mm radius back and forth along X, alternating G2 and G3.
std::string Arcs(int lines)
{
    std::string text = "G21 G90 G17 F1200 G0 X0 Y0\n";
    for (int i = 1; i < lines; ++i)
        text += (i % 2 != 0) ? "G2 X10 Y0 I5 J0\n" : "G3 X0 Y0 I-5 J0\n";
    return text;
}

// Runs the program; items are its lines unless given.
void RunGenerated(benchmark::State& state, const std::string& program, long long items = 0)
{
    auto text = std::make_unique<Interpreter::LineListCls>();
    text->SetText(program.data(), program.size());
    const int lines = text->BuildLineIndex();
    if (items == 0)
        items = lines;
    auto interp = std::make_unique<Interpreter::InterpCls>();
    CountingSink sink;
    const long long heapBase = ResetHeapPeak();
    for (auto _ : state) {
        sink.records = 0;
        interp->Init(text.get(), nullptr, nullptr);
        interp->motionUser = &sink;
        interp->motionCallback = &CountRecord;
        const int result = interp->RunToEnd();
        if (result != -1) {
            state.SkipWithError(interp->GetErrorText().toRawUTF8());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * items);
    state.counters["records"] = static_cast<double>(sink.records);
    state.counters["text_MB"] = program.size() / 1e6;
    state.counters["heap_peak_MB"] = HeapPeakMegabytes(heapBase);
}

// A program as CAM software writes it for a 3D finishing pass: a header of
// comments and modes, then passes of short G1 steps along a wavy surface
// with feed changes, G2/G3 corner arcs between the passes, a comment at each
// pass, rapids and plunges; about a third of the lines carry only the words
// that changed, as CAM output does.
std::string CamProgram(int lines)
{
    std::string text = "%\n(PROGRAM: SURFACE FINISH)\n(TOOL 3: 6MM BALL)\nG21 G90 G17 G94 G40 G49 G80\n"
                       "T3 M6\nS12000 M3\nG0 Z15.\nG0 X0. Y0.\n";
    char line[128];
    int written = 8;
    double y = 0.0;
    for (int pass = 0; written < lines; ++pass) {
        std::snprintf(line, sizeof line, "(PASS %d)\nG0 Z5.\nG1 Z0.5 F300.\n", pass);
        text += line;
        written += 3;
        const bool forward = pass % 2 == 0;
        for (int step = 0; step <= 400; ++step, ++written) {
            const double x = forward ? step * 0.25 : 100.0 - step * 0.25;
            const double z = -1.0 + 0.8 * std::sin(x * 0.07 + y * 0.05);
            if (step == 0)
                std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.4f F1500.\n", x, y, z);
            else if (step % 3 == 0)
                std::snprintf(line, sizeof line, "X%.3f Z%.4f\n", x, z);
            else
                std::snprintf(line, sizeof line, "G1 X%.3f Y%.3f Z%.4f\n", x, y, z);
            text += line;
        }
        // A corner arc over to the next pass, its centre given incrementally.
        const double next = y + 0.5;
        std::snprintf(line, sizeof line, "%s X%.3f Y%.3f I0. J0.25\n", forward ? "G3" : "G2",
                      forward ? 100.0 : 0.0, next);
        text += line;
        ++written;
        y = next;
    }
    return text + "G0 Z15.\nM5\nM30\n%\n";
}

void RunCamProgram(benchmark::State& state)
{
    RunGenerated(state, CamProgram(static_cast<int>(state.range(0))));
}
BENCHMARK(RunCamProgram)->Arg(200000)->Unit(benchmark::kMillisecond);

// The same program as gcode-run prints it: every record as a JSON line.
void RunCamProgramToJson(benchmark::State& state)
{
    const std::string program = CamProgram(static_cast<int>(state.range(0)));
    auto text = std::make_unique<Interpreter::LineListCls>();
    text->SetText(program.data(), program.size());
    const int lines = text->BuildLineIndex();
    auto interp = std::make_unique<Interpreter::InterpCls>();
    JsonSink sink;
    for (auto _ : state) {
        sink.bytes = 0;
        interp->Init(text.get(), nullptr, nullptr);
        interp->motionUser = &sink;
        interp->motionCallback = &JsonRecord;
        if (interp->RunToEnd() != -1) {
            state.SkipWithError(interp->GetErrorText().toRawUTF8());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * lines);
    state.counters["json_MB"] = sink.bytes / 1e6;
}
BENCHMARK(RunCamProgramToJson)->Arg(200000)->Unit(benchmark::kMillisecond);

// Merging collinear line moves: its cost per merged step must not grow with
// the length of the run, neither in time nor in memory. Items are merged
// steps; every shape merges into a handful of records.

// A header line, then the G1 step to point(i) for i from 1 to lines - 1.
template <typename Point>
std::string StepProgram(const char* header, int lines, Point point)
{
    std::string program = header;
    char line[64];
    for (int i = 1; i < lines; ++i) {
        const auto [x, y] = point(i);
        std::snprintf(line, sizeof line, "G1 X%.4f Y%.4f\n", x, y);
        program += line;
    }
    return program;
}

// A run of collinear G1 steps in absolute coordinates, all merged into one
// line.
void RunCollinearSteps(benchmark::State& state)
{
    RunGenerated(state, StepProgram("G21 G90 G64 P0.01 Q0.01 F1000\n", static_cast<int>(state.range(0)),
                                    [](int i) { return std::pair{i * 0.001, 0.0}; }));
}
BENCHMARK(RunCollinearSteps)->Arg(200000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// Two nested repeat loops of an incremental step: a short program whose run
// merges range(0) squared steps into one line.
void RunNestedRepeatSteps(benchmark::State& state)
{
    const std::string count = std::to_string(state.range(0));
    const std::string program = "G21 G91 G64 P0.01 Q0.001 F1000\n"
                                "o1 repeat [" + count + "]\n"
                                "o2 repeat [" + count + "]\n"
                                "G1 X0.001\n"
                                "o2 endrepeat\n"
                                "o1 endrepeat\n"
                                "M30\n";
    RunGenerated(state, program, static_cast<long long>(state.range(0)) * state.range(0));
}
BENCHMARK(RunNestedRepeatSteps)->Arg(1000)->Unit(benchmark::kMillisecond);

// Steps along a line that wobble across it within the tolerance, as rounded
// CAM output does: every step is a corner of the run's zigzag, yet the run
// merges into one line.
void RunWobblingSteps(benchmark::State& state)
{
    RunGenerated(state, StepProgram("G21 G90 G64 P0.01 Q0.001 F1000\n", static_cast<int>(state.range(0)), [](int i) {
                     return std::pair{i * 0.01, (i % 2 != 0 ? 0.0004 : -0.0004) + i * 0.002};
                 }));
}
BENCHMARK(RunWobblingSteps)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The same shapes handed straight to the executor's line moves, as the
// line and arc handlers hand them over, without reading program lines: what
// the merging itself costs. Items are merged moves.
struct MergeShape {
    double x, y, z;
};

MergeShape CollinearEnd(int i)
{
    return {i * 0.001, 0.0, 0.0};
}

MergeShape ZigzagEnd(int i)
{
    return {std::round(i * 100.0) / 1e4, std::round(i * 20.0 + (i % 2 != 0 ? 4.0 : -4.0)) / 1e4, 0.0};
}

// Rounded coordinates scattered around a line through space: most ends lie
// on the faces of the run's hull.
MergeShape LatticeEnd(int i)
{
    // Scattered by products that outgrow an int for long runs.
    const long long n = i;
    return {std::round(i * 100.0) / 1e4, std::round(i * 30.0 + static_cast<double>((n * 7919) % 1000 - 500) * 6e-3) / 1e4,
            std::round(-i * 20.0 + static_cast<double>((n * 104729) % 1000 - 500) * 6e-3) / 1e4};
}

void MergeMoves(benchmark::State& state, MergeShape (*end)(int))
{
    const int count = static_cast<int>(state.range(0));
    std::vector<AxisVector> ends(static_cast<std::size_t>(count) + 1);
    for (int i = 0; i <= count; ++i) {
        const MergeShape p = i == 0 ? MergeShape{0.0, 0.0, 0.0} : end(i);
        ends[static_cast<std::size_t>(i)].Zero();
        ends[static_cast<std::size_t>(i)].X = p.x;
        ends[static_cast<std::size_t>(i)].Y = p.y;
        ends[static_cast<std::size_t>(i)].Z = p.z;
    }
    auto interp = std::make_unique<Interpreter::InterpCls>();
    CountingSink sink;
    const long long heapBase = ResetHeapPeak();
    for (auto _ : state) {
        sink.records = 0;
        interp->Init(nullptr, nullptr, nullptr);
        interp->motionUser = &sink;
        interp->motionCallback = &CountRecord;
        interp->runtime.modal.pathMode = 0;
        interp->runtime.modal.mergeTolerance = 0.001;
        interp->runtime.motionCount = 1; // past the run's first move
        for (int i = 1; i <= count; ++i)
            interp->exec.MotionCmd_MoveLine(i, ends[static_cast<std::size_t>(i - 1)], ends[static_cast<std::size_t>(i)],
                                            10.0, std::nan(""));
        interp->exec.MotionCmd_FlushPending(false);
    }
    state.SetItemsProcessed(state.iterations() * count);
    state.counters["records"] = static_cast<double>(sink.records);
    state.counters["heap_peak_MB"] = HeapPeakMegabytes(heapBase);
}

void MergeCollinearMoves(benchmark::State& state)
{
    MergeMoves(state, &CollinearEnd);
}
BENCHMARK(MergeCollinearMoves)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void MergeZigzagMoves(benchmark::State& state)
{
    MergeMoves(state, &ZigzagEnd);
}
BENCHMARK(MergeZigzagMoves)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void MergeLatticeMoves(benchmark::State& state)
{
    MergeMoves(state, &LatticeEnd);
}
BENCHMARK(MergeLatticeMoves)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void RunPlainMoves(benchmark::State& state)
{
    RunGenerated(state, PlainMoves(static_cast<int>(state.range(0))));
}
BENCHMARK(RunPlainMoves)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

void RunArcs(benchmark::State& state)
{
    RunGenerated(state, Arcs(static_cast<int>(state.range(0))));
}
BENCHMARK(RunArcs)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------------------
// O-word loops: a while loop of kPasses passes doing arithmetic and
// trigonometric functions, and a sub called from a repeat loop. Items are
// loop passes.

constexpr int kPasses = 200000;

void RunLoop(benchmark::State& state, const std::string& program)
{
    auto text = std::make_unique<Interpreter::LineListCls>();
    text->SetText(program.data(), program.size());
    text->BuildLineIndex();
    auto interp = std::make_unique<Interpreter::InterpCls>();
    for (auto _ : state) {
        interp->Init(text.get(), nullptr, nullptr);
        interp->setup.loopLimit = 0;
        const int result = interp->RunToEnd();
        if (result != -1) {
            state.SkipWithError(interp->GetErrorText().toRawUTF8());
            return;
        }
        benchmark::DoNotOptimize(interp->runtime.numbered[2]);
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
}

// kPasses passes of a while loop that adds `expression` to #2.
void RunWhileLoop(benchmark::State& state, const std::string& expression)
{
    RunLoop(state, "#1=0\n"
                   "#2=0\n"
                   "o1 while [#1 lt " + std::to_string(kPasses) + "]\n"
                   "  #2=[#2 + " + expression + "]\n"
                   "  #1=[#1 + 1]\n"
                   "o1 endwhile\n"
                   "M30\n");
}

void WhileLoopWithFunctions(benchmark::State& state)
{
    RunWhileLoop(state, "sin[#1] * cos[#1 * 0.5] + sqrt[#1 + 1] / [1 + abs[#2]]");
}
BENCHMARK(WhileLoopWithFunctions)->Unit(benchmark::kMillisecond);

// The loop of the comparison with rs274: sine, cosine and modulo.
void WhileLoopWithSinCosMod(benchmark::State& state)
{
    RunWhileLoop(state, "sin[#1] * cos[#1] + [#1 mod 7]");
}
BENCHMARK(WhileLoopWithSinCosMod)->Unit(benchmark::kMillisecond);

// The program of the comparison with rs274, as gcode-run runs it: a while
// loop of kPasses passes reading numbered and named parameters, with sine,
// cosine and modulo, and a G1 move a pass. Its records go to a counting sink,
// and as JSON lines as gcode-run prints them.
std::string SinCosModMovesProgram()
{
    return korvtest::readFile(korvtest::dataDir().getChildFile("interpreter/loops/sincos_mod_while.gcode"));
}

// Runs the loop program with its records going to onRecord's user.
void RunLoopWithMoves(benchmark::State& state, void* user, bool (*onRecord)(void*, const MotionCmd::Data*),
                      void (*restart)(void*))
{
    const std::string program = SinCosModMovesProgram();
    if (program.empty()) {
        state.SkipWithError("the loop program is missing (KORV_TEST_DATA)");
        return;
    }
    auto text = std::make_unique<Interpreter::LineListCls>();
    text->SetText(program.data(), program.size());
    text->BuildLineIndex();
    // Prepared as gcode-run prepares its interpreter, with the default
    // settings and no profile.
    const Interpreter::SettingsRestorer restorer;
    const juce::String settingsError = Interpreter::LoadRunSettings(juce::File());
    auto interp = std::make_unique<Interpreter::InterpCls>();
    for (auto _ : state) {
        restart(user);
        const juce::String error = settingsError.isNotEmpty()
                                       ? settingsError
                                       : Interpreter::PrepareHeadlessInterp(*interp, text.get(), juce::File(), 0);
        if (error.isNotEmpty()) {
            state.SkipWithError(error.toRawUTF8());
            return;
        }
        interp->motionUser = user;
        interp->motionCallback = onRecord;
        if (interp->RunToEnd() != -1) {
            state.SkipWithError(interp->GetErrorText().toRawUTF8());
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
}

void WhileLoopSinCosModMoves(benchmark::State& state)
{
    CountingSink sink;
    RunLoopWithMoves(state, &sink, &CountRecord, [](void* user) { static_cast<CountingSink*>(user)->records = 0; });
    state.counters["records"] = static_cast<double>(sink.records);
}
BENCHMARK(WhileLoopSinCosModMoves)->Unit(benchmark::kMillisecond);

void WhileLoopSinCosModMovesToJson(benchmark::State& state)
{
    JsonSink sink;
    RunLoopWithMoves(state, &sink, &JsonRecord, [](void* user) { static_cast<JsonSink*>(user)->bytes = 0; });
    state.counters["json_MB"] = sink.bytes / 1e6;
}
BENCHMARK(WhileLoopSinCosModMovesToJson)->Unit(benchmark::kMillisecond);

void SubCalledFromRepeat(benchmark::State& state)
{
    RunLoop(state, "o<step> sub\n"
                   "  #2=[#2 + atan2[#1, 3] * #1]\n"
                   "o<step> endsub [#2]\n"
                   "#1=1\n"
                   "o1 repeat [" + std::to_string(kPasses) + "]\n"
                   "  o<step> call [#1]\n"
                   "o1 endrepeat\n"
                   "M30\n");
}
BENCHMARK(SubCalledFromRepeat)->Unit(benchmark::kMillisecond);

} // namespace
