// Costs of the expression engine: evaluating a parsed tree (no lookups, no
// allocation) for a short expression of the size G-code lines carry and for a
// longer one, parsing, and the one-call evaluation of a numeric field.
#include "core/ExprEval.h"

#include <benchmark/benchmark.h>
#include <juce_core/juce_core.h>

namespace {

const char* const typical = "x = 2.5; sqrt(x * x + 4) + sin(PI / 6) * max(1, x, 3) - clamp(370, 0, 360)";

struct Engine {
    ExprEval::ValueList values;
    ExprEval::FunctionList functions;
    ExprEval::Expression expr;
    Engine()
    {
        values.AddDefaultValues();
        functions.AddDefaultFunctions();
        expr.SetValueList(&values);
        expr.SetFunctionList(&functions);
    }
};

void EvaluateShortParsed(benchmark::State& state)
{
    Engine e;
    e.values.Add("a", 1.25);
    e.values.Add("b", 0.5);
    e.expr.Parse("a * 2 + sin(b) / 3");
    for (auto _ : state)
        benchmark::DoNotOptimize(e.expr.Evaluate());
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(EvaluateShortParsed);

void EvaluateParsed(benchmark::State& state)
{
    Engine e;
    e.expr.Parse(typical);
    for (auto _ : state)
        benchmark::DoNotOptimize(e.expr.Evaluate());
}
BENCHMARK(EvaluateParsed);

void ParseTypical(benchmark::State& state)
{
    Engine e;
    for (auto _ : state)
        e.expr.Parse(typical);
}
BENCHMARK(ParseTypical);

void EvaluateFieldText(benchmark::State& state)
{
    const juce::String text("3 * (2 + 1) / 4");
    double out = 0.0;
    for (auto _ : state)
        benchmark::DoNotOptimize(EvaluateExpressionText(text, out));
}
BENCHMARK(EvaluateFieldText);

} // namespace
