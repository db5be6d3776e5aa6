// Parses and evaluates arbitrary bytes as an expression. Any ExprEval
// exception is a normal outcome; crashes, leaks and undefined behaviour are not.
#include "core/ExprEval.h"

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// Knows every name that starts with 'k', so both resolver paths are taken.
bool ResolveK(void*, const std::string& name, double* value)
{
    if (name.empty() || name[0] != 'k')
        return false;
    *value = static_cast<double>(name.size());
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    ExprEval::ValueList values;
    ExprEval::FunctionList functions;
    ExprEval::Expression expr;
    values.AddDefaultValues();
    values.resolver = &ResolveK;
    functions.AddDefaultFunctions();
    expr.SetValueList(&values);
    expr.SetFunctionList(&functions);
    for (int pass = 0; pass < 2; ++pass) {
        try {
            expr.Parse(text);
            expr.Evaluate();
            expr.Evaluate();
        } catch (const ExprEval::Exception&) {
        }
    }
    if (juce::CharPointer_UTF8::isValidString(text.data(), static_cast<int>(text.size()))) {
        double out = 0.0;
        EvaluateExpressionText(juce::String::fromUTF8(text.data(), static_cast<int>(text.size())), out);
    }
    return 0;
}
