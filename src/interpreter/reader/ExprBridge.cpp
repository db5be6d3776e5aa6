// The expression set-up of an interpreter: the value list resolves names
// through the interpreter's parameters, the function list holds the default
// functions and four that reach the interpreter's parameters: param(n) and
// paramset(n, v) for the numbered ones, named(x) and namedset(name, v) for
// the named ones. Values are the stored ones (millimetres, degrees); the
// expressions of the user interface are not in a program's units.
#include "interpreter/Interp.h"

#include "core/CodePage.h"

#include <cmath>
#include <limits>
#include <memory>

namespace Interpreter {

namespace {

constexpr int kNameBufferSize = 512;

// The parameter number of an argument, rounded halves away from zero; the
// evaluator's math error naming the function outside 0 to 5000.
int NumberedIndex(double argument, const char* functionName)
{
    const double rounded = std::round(argument);
    if (!(rounded >= 0.0 && rounded <= kMaxNumberedParam))
        throw ExprEval::MathException(functionName);
    return static_cast<int>(rounded);
}

// Names are single-byte text of at most 511 characters, as the reader's.
void ToNameText(const std::string& name, char (&text)[kNameBufferSize])
{
    StringToCodePage(juce::String::fromUTF8(name.data(), static_cast<int>(name.size())), text);
}

template <typename Node>
std::unique_ptr<ExprEval::FunctionNode> MakeNode(ExprEval::Expression* expression, InterpCls* interp, int arguments)
{
    auto node = std::make_unique<Node>(expression, interp);
    node->SetArgumentLimits(arguments, arguments, 0, 0);
    return node;
}

} // namespace

// ---------------------------------------------------------------------------
// Nodes

class InterpCls::param_FunctionNode : public ExprEval::FunctionNode {
public:
    param_FunctionNode(ExprEval::Expression* expression, InterpCls* owner) : FunctionNode(expression), interp(owner) {}

    double Evaluate() override { return interp->runtime.numbered[NumberedIndex(EvaluateArgument(0), "param")]; }

private:
    InterpCls* interp;
};

class InterpCls::paramset_FunctionNode : public ExprEval::FunctionNode {
public:
    paramset_FunctionNode(ExprEval::Expression* expression, InterpCls* owner)
        : FunctionNode(expression), interp(owner)
    {
    }

    double Evaluate() override
    {
        const int index = NumberedIndex(EvaluateArgument(0), "paramset");
        const double value = EvaluateArgument(1);
        interp->runtime.numbered[index] = value;
        return value;
    }

private:
    InterpCls* interp;
};

class InterpCls::named_FunctionNode : public ExprEval::FunctionNode {
public:
    named_FunctionNode(ExprEval::Expression* expression, InterpCls* owner) : FunctionNode(expression), interp(owner) {}

    // The argument's value; a bare name was resolved through the
    // interpreter's maps when it was parsed.
    double Evaluate() override { return EvaluateArgument(0); }

private:
    [[maybe_unused]] InterpCls* interp;
};

class InterpCls::namedset_FunctionNode : public ExprEval::FunctionNode {
public:
    namedset_FunctionNode(ExprEval::Expression* expression, InterpCls* owner)
        : FunctionNode(expression), interp(owner)
    {
    }

    double Evaluate() override
    {
        const double none = std::numeric_limits<double>::quiet_NaN();
        const auto* variable = dynamic_cast<const ExprEval::VariableNode*>(GetArgument(0));
        if (variable == nullptr)
            return none;
        char name[kNameBufferSize];
        ToNameText(variable->GetName(), name);
        if (name[0] != '_')
            return none;
        const double value = EvaluateArgument(1);
        interp->runtime.systemParams.Set(name, value, kSystemIdPlain, nullptr, kUnitPlain, false);
        return value;
    }

private:
    InterpCls* interp;
};

// ---------------------------------------------------------------------------
// Factories

class InterpCls::param_FunctionFactory : public ExprEval::FunctionFactory {
public:
    explicit param_FunctionFactory(InterpCls* owner) : interp(owner) {}
    std::string GetName() const override { return "param"; }
    std::unique_ptr<ExprEval::FunctionNode> CreateNode(ExprEval::Expression* expression) override
    {
        return MakeNode<param_FunctionNode>(expression, interp, 1);
    }

private:
    InterpCls* interp;
};

class InterpCls::paramset_FunctionFactory : public ExprEval::FunctionFactory {
public:
    explicit paramset_FunctionFactory(InterpCls* owner) : interp(owner) {}
    std::string GetName() const override { return "paramset"; }
    std::unique_ptr<ExprEval::FunctionNode> CreateNode(ExprEval::Expression* expression) override
    {
        return MakeNode<paramset_FunctionNode>(expression, interp, 2);
    }

private:
    InterpCls* interp;
};

class InterpCls::named_FunctionFactory : public ExprEval::FunctionFactory {
public:
    explicit named_FunctionFactory(InterpCls* owner) : interp(owner) {}
    std::string GetName() const override { return "named"; }
    std::unique_ptr<ExprEval::FunctionNode> CreateNode(ExprEval::Expression* expression) override
    {
        return MakeNode<named_FunctionNode>(expression, interp, 1);
    }

private:
    InterpCls* interp;
};

class InterpCls::namedset_FunctionFactory : public ExprEval::FunctionFactory {
public:
    explicit namedset_FunctionFactory(InterpCls* owner) : interp(owner) {}
    std::string GetName() const override { return "namedset"; }
    std::unique_ptr<ExprEval::FunctionNode> CreateNode(ExprEval::Expression* expression) override
    {
        return MakeNode<namedset_FunctionNode>(expression, interp, 2);
    }

private:
    InterpCls* interp;
};

// ---------------------------------------------------------------------------
// Set-up and resolver

void InterpCls::SetUpExpression()
{
    valueList.AddDefaultValues();
    valueList.resolver = &InterpCls::ResolveVariable;
    valueList.resolverUserData = this;
    functionList.AddDefaultFunctions();
    functionList.Add(std::make_unique<param_FunctionFactory>(this));
    functionList.Add(std::make_unique<paramset_FunctionFactory>(this));
    functionList.Add(std::make_unique<named_FunctionFactory>(this));
    functionList.Add(std::make_unique<namedset_FunctionFactory>(this));
    expression.SetValueList(&valueList);
    expression.SetFunctionList(&functionList);
}

bool InterpCls::ResolveVariable(void* userData, const std::string& name, double* value)
{
    if (userData == nullptr || value == nullptr)
        return false;
    InterpCls& interp = *static_cast<InterpCls*>(userData);
    char text[kNameBufferSize];
    ToNameText(name, text);
    NamedParamMap& map = text[0] == '_' ? interp.runtime.systemParams : interp.runtime.frames[0].locals;
    *value = map.Get(text);
    return true;
}

} // namespace Interpreter

bool EvaluateInterpExpressionText(Interpreter::InterpCls& interp, const juce::String& text, double& out)
{
    bool evaluated = false;
    try {
        interp.expression.Parse(text.toStdString());
        const double value = interp.expression.Evaluate();
        out = value;
        evaluated = true;
    } catch (const ExprEval::Exception&) {
        // A text that does not parse or evaluate is reported by the result.
    }
    interp.expression.Clear();
    return evaluated;
}

bool EvaluateInterpExpressionText(const juce::String& text, double& out)
{
    return EvaluateInterpExpressionText(theInterp, text, out);
}
