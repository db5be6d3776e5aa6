#pragma once
// Shared set-up of the expression engine tests: an expression with the
// default constants and functions, and a check of a thrown exception.
#include "core/ExprEval.h"

#include <gtest/gtest.h>
#include <cmath>
#include <functional>
#include <string>

namespace exprtest {

struct Defaults {
    ExprEval::ValueList values;
    ExprEval::FunctionList functions;
    ExprEval::Expression expr;

    Defaults()
    {
        values.AddDefaultValues();
        functions.AddDefaultFunctions();
        expr.SetValueList(&values);
        expr.SetFunctionList(&functions);
    }

    double Eval(const std::string& text)
    {
        expr.Parse(text);
        return expr.Evaluate();
    }

    double& Var(const std::string& name)
    {
        double* address = values.GetAddress(name);
        if (address == nullptr)
            address = values.Add(name, 0.0);
        return *address;
    }
};

// What a failing text is expected to throw; start and end -1 mean no
// positions, an empty value means an empty value text.
struct Failure {
    std::int32_t type;
    std::int64_t start = -1;
    std::int64_t end = -1;
    std::string value = {};
};

inline ::testing::AssertionResult Throws(const std::function<void()>& action, const Failure& want)
{
    try {
        action();
    } catch (const ExprEval::Exception& e) {
        if (e.GetType() == want.type && e.GetStart() == want.start && e.GetEnd() == want.end
            && e.GetValue() == want.value)
            return ::testing::AssertionSuccess();
        return ::testing::AssertionFailure()
            << "threw type " << e.GetType() << " at " << e.GetStart() << ".." << e.GetEnd()
            << " value \"" << e.GetValue() << "\"; expected type " << want.type << " at "
            << want.start << ".." << want.end << " value \"" << want.value << "\"";
    }
    return ::testing::AssertionFailure() << "threw nothing; expected type " << want.type;
}

// Both NaN, or equal within a relative 1e-12.
inline bool SameValue(double got, double want)
{
    if (std::isnan(want))
        return std::isnan(got);
    return std::fabs(got - want) <= 1e-12 * std::fmax(1.0, std::fabs(want));
}

// A short, plain label of an expression text for test listings: characters
// that test runners treat specially become '_', long texts are cut.
inline std::string Label(const std::string& text)
{
    std::string label;
    for (char c : text.substr(0, 40)) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
                        || std::string(" +-*/^().,=&|~_").find(c) != std::string::npos;
        label += plain ? c : '_';
    }
    return text.size() > 40 ? label + "..." : label;
}

} // namespace exprtest
