// Costs of the interpreter's work that runs often: reading system parameters
// (by name, as G-code and the panels do, and inside an expression text, as the
// toolbar and the periodic expressions do), and O-word loops through the whole
// run cycle (pre-pass, then read, execute, go round again).
#include "interpreter/Interp.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

#include <memory>
#include <string>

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
// O-word loops: a while loop of kPasses passes doing arithmetic and
// trigonometric functions, and a sub called from a repeat loop. Items are
// loop passes.

constexpr int kPasses = 200000;

// Runs a program to its end without a limit on loops; the result of the run.
int RunProgram(Interpreter::InterpCls& interp, Interpreter::LineListCls& text)
{
    interp.Init(&text, nullptr, nullptr);
    interp.setup.loopLimit = 0;
    int result = 0;
    while ((result = interp.ScanLine()) == 0) {
    }
    if (result != -1)
        return result;
    interp.Reset();
    if ((result = interp.exec.Cmd_Program_Begin()) != 0)
        return result;
    while ((result = interp.ProcessLine()) == 0) {
    }
    interp.exec.Cmd_Program_End(result);
    return result;
}

void RunLoop(benchmark::State& state, const std::string& program)
{
    auto text = std::make_unique<Interpreter::LineListCls>();
    text->SetText(program.data(), program.size());
    text->BuildLineIndex();
    auto interp = std::make_unique<Interpreter::InterpCls>();
    for (auto _ : state) {
        const int result = RunProgram(*interp, *text);
        if (result != -1) {
            state.SkipWithError(interp->GetErrorText().toRawUTF8());
            return;
        }
        benchmark::DoNotOptimize(interp->runtime.numbered[2]);
    }
    state.SetItemsProcessed(state.iterations() * kPasses);
}

void WhileLoopWithFunctions(benchmark::State& state)
{
    RunLoop(state, "#1=0\n"
                   "#2=0\n"
                   "o1 while [#1 lt " + std::to_string(kPasses) + "]\n"
                   "  #2=[#2 + sin[#1] * cos[#1 * 0.5] + sqrt[#1 + 1] / [1 + abs[#2]]]\n"
                   "  #1=[#1 + 1]\n"
                   "o1 endwhile\n"
                   "M30\n");
}
BENCHMARK(WhileLoopWithFunctions)->Unit(benchmark::kMillisecond);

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
