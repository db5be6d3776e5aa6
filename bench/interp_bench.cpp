// Costs of the interpreter's work that runs often: reading system parameters
// (by name, as G-code and the panels do, and inside an expression text, as the
// toolbar and the periodic expressions do).
#include "interpreter/Interp.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <memory>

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

} // namespace
