// Cost of O-word loops through the whole run cycle (read, execute, go round
// again): a while loop of 200000 passes doing arithmetic and trigonometric
// functions, and a sub called from a repeat loop. Items are loop passes.
#include "interpreter/Interp.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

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
