// Costs of the line reader: plain feed moves (the bulk of every program),
// lines with expressions and parameters, comments, and the pre-pass.
#include "interpreter/Interp.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Each benchmark builds its interpreter before the timed loop, then reads one line per iteration
// and wraps round a small fixed table, so a figure is the mean over that table's lines. The same
// interpreter serves the whole loop, leaving its construction and Init out of the timing. PrePass
// runs its own loop because it calls ReadSubs instead of ReadLine.
std::unique_ptr<Interpreter::InterpCls> NewInterp()
{
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(nullptr, nullptr, nullptr);
    // Gives the lines that use #1 a nonzero operand: with 2.5, X[#1 * 2 + 1] works out to 6.
    interp->runtime.numbered[1] = 2.5;
    return interp;
}

// count must be at least 1 and no larger than the table, since the index goes back to 0 only on
// reaching it exactly.
void ReadLines(benchmark::State& state, const char* const* lines, int count)
{
    auto interp = NewInterp();
    int i = 0;
    for (auto _ : state) {
        const int result = interp->reader.ReadLine(lines[i], false);
        benchmark::DoNotOptimize(result);
        benchmark::DoNotOptimize(interp->parsedLine.words[0].value);
        if (++i == count)
            i = 0;
    }
    // One item is one line, so the reported rate is lines per second.
    state.SetItemsProcessed(state.iterations());
}

void PlainG1(benchmark::State& state)
{
    static const char* const lines[] = {"G1 X12.345 Y-6.789 Z0.5 F1200"};
    ReadLines(state, lines, 1);
}
BENCHMARK(PlainG1);

void PlainMoves(benchmark::State& state)
{
    static const char* const lines[] = {
        "G1 X12.345 Y-6.789 Z0.5 F1200", "X13.1 Y-6.2", "G0 Z5", "N100 G2 X10 Y10 I5 J0",
        "G1 X0.0001 Y123456.789", "x-.5 y1. z-0.25",
    };
    ReadLines(state, lines, 6);
}
BENCHMARK(PlainMoves);

void ExpressionsAndParameters(benchmark::State& state)
{
    static const char* const lines[] = {
        "G1 X[#1 * 2 + 1] Y[sin[30] * 10] Z#1", "#2=[#1 mod 3] #3=[atan2[1, 1] eq 45]",
        "X[[1 + 2] * [3 - 4] / 5 ** 2]",
    };
    ReadLines(state, lines, 3);
}
BENCHMARK(ExpressionsAndParameters);

void Comments(benchmark::State& state)
{
    static const char* const lines[] = {"G1 X1 (move to the first hole) ; and a note", "(x=#1 y=#<_nothere>)"};
    ReadLines(state, lines, 2);
}
BENCHMARK(Comments);

void PrePass(benchmark::State& state)
{
    static const char* const lines[] = {"G1 X12.345 Y-6.789 Z0.5 F1200", "O100 call [1] [2]", "   (comment)"};
    auto interp = NewInterp();
    // Set once, before the loop; each later ReadSubs call starts from the state the previous one
    // left.
    interp->runtime.readerState = 1;
    int i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(interp->reader.ReadSubs(lines[i]));
        if (++i == 3)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(PrePass);

} // namespace
