// Costs of the expression engine: evaluating a parsed tree (no lookups, no
// allocation), parsing, and the one-call evaluation of a numeric field.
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
