// The expression object, the value and function lists, the shared parse of
// function arguments and the one-call evaluation of numeric field text.
#include "core/ExprEval.h"
#include "core/ExprEvalParser.h"

#include <juce_core/juce_core.h>

namespace ExprEval {

// ---------------------------------------------------------------------------
// Exception

const char* Exception::what() const noexcept
{
    // Returns string literals only, so the pointer stays valid after the exception object is gone
    // and nothing here can throw.
    switch (type) {
    case NotFound: return "name not found";
    case AlreadyExists: return "name already exists";
    case NullPointer: return "null pointer";
    case Math: return "math error";
    case DivideByZero: return "division by zero";
    case NoValueList: return "no value list";
    case NoFunctionList: return "no function list";
    case Abort: return "evaluation aborted";
    case EmptyExpression: return "empty expression";
    case UnknownToken: return "unknown character";
    case InvalidArgumentCount: return "wrong number of arguments";
    case ConstantAssign: return "assignment to a constant";
    case ConstantReference: return "constant passed by reference";
    case Syntax: return "syntax error";
    case UnmatchedParenthesis: return "unmatched parenthesis";
    case NestingTooDeep: return "expression nested too deeply";
    default: return "expression error";
    }
}

namespace {

// Throws the concrete class E by value, so that a handler for that class can catch it, with the
// token range already filled in.
template <class E>
[[noreturn]] void ThrowPlaced(const std::string& value, std::int64_t start, std::int64_t end)
{
    E e(value);
    e.SetStart(start);
    e.SetEnd(end);
    throw e;
}

} // namespace

// Maps a type value to its exception class. ThrowPlaced never returns, so no case runs into the
// next; a type without a case leaves the switch and is thrown as a syntax error.
void Throw(Exception::Type type, const std::string& value, std::int64_t start, std::int64_t end)
{
    switch (type) {
    case Exception::NotFound: ThrowPlaced<NotFoundException>(value, start, end);
    case Exception::AlreadyExists: ThrowPlaced<AlreadyExistsException>(value, start, end);
    case Exception::NullPointer: ThrowPlaced<NullPointerException>(value, start, end);
    case Exception::Math: ThrowPlaced<MathException>(value, start, end);
    case Exception::DivideByZero: ThrowPlaced<DivideByZeroException>(value, start, end);
    case Exception::NoValueList: ThrowPlaced<NoValueListException>(value, start, end);
    case Exception::NoFunctionList: ThrowPlaced<NoFunctionListException>(value, start, end);
    case Exception::Abort: ThrowPlaced<AbortException>(value, start, end);
    case Exception::EmptyExpression: ThrowPlaced<EmptyExpressionException>(value, start, end);
    case Exception::UnknownToken: ThrowPlaced<UnknownTokenException>(value, start, end);
    case Exception::InvalidArgumentCount: ThrowPlaced<InvalidArgumentCountException>(value, start, end);
    case Exception::ConstantAssign: ThrowPlaced<ConstantAssignException>(value, start, end);
    case Exception::ConstantReference: ThrowPlaced<ConstantReferenceException>(value, start, end);
    case Exception::Syntax: ThrowPlaced<SyntaxException>(value, start, end);
    case Exception::UnmatchedParenthesis: ThrowPlaced<UnmatchedParenthesisException>(value, start, end);
    case Exception::NestingTooDeep: ThrowPlaced<NestingTooDeepException>(value, start, end);
    }
    ThrowPlaced<SyntaxException>(value, start, end);
}

// ---------------------------------------------------------------------------
// ValueList

ValueList::~ValueList() = default;

// Linear search with an exact, case-sensitive comparison; null when the name is absent.
const ValueList::Entry* ValueList::Find(const std::string& name) const
{
    for (const auto& entry : entries)
        if (entry->name == name)
            return entry.get();
    return nullptr;
}

double* ValueList::Add(const std::string& name, double value, bool constant, bool resolved)
{
    if (Find(name) != nullptr)
        throw AlreadyExistsException(name);
    // Each entry has its own heap block, so growth of the vector does not move the value. Variable
    // nodes and function references keep the returned address and depend on this.
    entries.push_back(std::make_unique<Entry>(Entry{name, constant, resolved, value}));
    return &entries.back()->value;
}

double* ValueList::GetAddress(const std::string& name, bool* resolved) const
{
    const Entry* entry = Find(name);
    if (resolved != nullptr)
        *resolved = entry != nullptr && entry->resolved;
    // The address is writable even for a constant, so a caller that lets others write through it
    // must ask IsConstant first, as AddReference does.
    return entry != nullptr ? const_cast<double*>(&entry->value) : nullptr;
}

bool ValueList::IsConstant(const std::string& name) const
{
    const Entry* entry = Find(name);
    return entry != nullptr && entry->constant;
}

void ValueList::AddDefaultValues()
{
    // Add refuses duplicates, so a second call without Clear in between throws
    // AlreadyExistsException.
    Add("E", 2.718281828459045, true, false);
    Add("PI", 3.141592653589793, true, false);
}

void ValueList::Clear()
{
    // Ends the life of every value, so addresses held by already parsed expressions become
    // invalid; those expressions must be parsed again before they are evaluated.
    entries.clear();
}

// ---------------------------------------------------------------------------
// FunctionList

FunctionList::~FunctionList() = default;

// Takes ownership; a factory refused for its duplicate name is destroyed as the exception leaves.
void FunctionList::Add(std::unique_ptr<FunctionFactory> factory)
{
    if (factory == nullptr)
        throw NullPointerException("FunctionList::Add");
    const std::string name = factory->GetName();
    for (const auto& existing : factories)
        if (existing->GetName() == name)
            throw AlreadyExistsException(name);
    factories.push_back(std::move(factory));
}

std::unique_ptr<FunctionNode> FunctionList::Create(const std::string& name, Expression* expression) const
{
    if (expression == nullptr)
        throw NullPointerException("FunctionList::Create");
    for (const auto& factory : factories) {
        if (factory->GetName() != name)
            continue;
        auto node = factory->CreateNode(expression);
        // The node borrows the factory for GetName, so the list must not be cleared or destroyed
        // while nodes made from it are still asked for their name.
        if (node != nullptr)
            node->factory = factory.get();
        return node;
    }
    // An unknown name is reported by null and not by an exception, so the caller decides what
    // error it is.
    return nullptr;
}

void FunctionList::Clear()
{
    factories.clear();
}

// ---------------------------------------------------------------------------
// Node

Node::Node(Expression* expression) : expression(expression)
{
    if (expression == nullptr)
        throw NullPointerException("Node::Node");
}

Node::~Node() = default;

double Node::EvaluateChild(Node& child)
{
    // Counted before the child runs, so an abort can take effect between the nodes of a long
    // evaluation.
    child.GetExpression()->CountEvaluationStep();
    return child.Evaluate();
}

// Binds the name by the resolver protocol described at ValueList::resolver.
void VariableNode::Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex)
{
    // A variable is exactly one token; a longer range means that something was left over beside
    // the name.
    if (first != last)
        parser.ThrowAt(Exception::Syntax, first, last);
    ValueList* list = GetExpression()->GetValueList();
    if (list == nullptr)
        parser.ThrowAt(Exception::NoValueList, first);

    name = parser.GetToken(first).text;
    bool resolved = false;
    value = list->GetAddress(name, &resolved);
    if (value == nullptr) {
        if (list->resolver != nullptr) {
            double answer = 0.0;
            // The outcome is stored as the entry's resolved flag. A name the resolver does not
            // know is still added, but unresolved, so later parses use the stored value without
            // asking again.
            const bool known = list->resolver(list->resolverUserData, name, &answer);
            value = list->Add(name, answer, false, known);
        } else {
            value = list->Add(name, 0.0, false, false);
        }
    } else if (resolved && list->resolver != nullptr) {
        // A resolved variable is refreshed in place on each parse that meets it, so nodes already
        // bound to this address see the new value too.
        if (!list->resolver(list->resolverUserData, name, value))
            parser.ThrowAt(Exception::NotFound, first, name);
    }
}

// ---------------------------------------------------------------------------
// FunctionNode

std::string FunctionNode::GetName() const
{
    return factory != nullptr ? factory->GetName() : std::string();
}

void FunctionNode::SetArgumentLimits(std::int32_t minArguments, std::int32_t maxArguments,
                                     std::int32_t minReferences, std::int32_t maxReferences)
{
    minArgs = minArguments;
    maxArgs = maxArguments;
    minRefs = minReferences;
    maxRefs = maxReferences;
}

// Splits the tokens between the parentheses at commas of depth 0. In f(a, g(b, c)) only the first
// comma separates arguments of f; the other lies at depth 1 and is left to the parse of g.
void FunctionNode::Parse(Parser& parser, TokenIndex open, TokenIndex close, TokenIndex)
{
    int depth = 0;
    TokenIndex argumentStart = open + 1;
    for (TokenIndex i = open + 1; i < close; ++i) {
        switch (parser.GetToken(i).kind) {
        case Token::OpenParen: ++depth; break;
        case Token::CloseParen:
            if (--depth < 0)
                parser.ThrowAt(Exception::UnmatchedParenthesis, i);
            break;
        case Token::Comma:
            if (depth == 0) {
                ParseArgument(parser, argumentStart, i);
                argumentStart = i + 1;
            }
            break;
        default: break;
        }
    }
    if (depth != 0)
        parser.ThrowAt(Exception::UnmatchedParenthesis, close);
    // The last argument has no comma after it and is taken here. For f() nothing lies between the
    // parentheses and no argument is parsed, while f(a,) reaches ParseArgument with an empty range
    // and is a syntax error.
    if (close > open + 1)
        ParseArgument(parser, argumentStart, close);
    // Runs last, because the counts are known only after all arguments and references have been
    // collected.
    CheckCounts(parser, open, close);
}

// One argument from `first` up to the ',' or ')' at `terminator`.
void FunctionNode::ParseArgument(Parser& parser, TokenIndex first, TokenIndex terminator)
{
    // Catches an empty argument, as in f(,a), before the range first to terminator - 1 would run
    // backwards.
    if (first == terminator)
        parser.ThrowAt(Exception::Syntax, terminator);
    if (parser.GetToken(first).kind == Token::Ampersand)
        AddReference(parser, first, terminator);
    else
        arguments.push_back(ParseTokens(parser, first, terminator - 1));
}

// A reference argument: exactly '&' and a name, from `first` up to the ','
// or ')' at `terminator`.
void FunctionNode::AddReference(Parser& parser, TokenIndex first, TokenIndex terminator)
{
    const TokenIndex nameIndex = first + 1;
    // With '&' at token 5 the name must be token 6 and the terminator token 7. The length is
    // tested first, so the name's kind is read only when the token lies inside the argument.
    if (terminator != first + 2 || parser.GetToken(nameIndex).kind != Token::Identifier)
        parser.ThrowAt(Exception::Syntax, first, terminator);
    ValueList* list = GetExpression()->GetValueList();
    if (list == nullptr)
        parser.ThrowAt(Exception::NoValueList, nameIndex);
    const std::string& refName = parser.GetToken(nameIndex).text;
    // The function receives an address it can write through, so constants are refused here.
    if (list->IsConstant(refName))
        parser.ThrowAt(Exception::ConstantReference, nameIndex, refName);
    double* address = list->GetAddress(refName);
    // An unknown name is created with 0.0 so that the function has a place to write its result.
    // The resolver is not consulted on this path.
    if (address == nullptr)
        address = list->Add(refName, 0.0, false, false);
    references.push_back(address);
}

void FunctionNode::CheckCounts(Parser& parser, TokenIndex open, TokenIndex close) const
{
    const auto argCount = static_cast<std::int64_t>(arguments.size());
    const auto refCount = static_cast<std::int64_t>(references.size());
    // A limit of -1 means unlimited. Plain arguments and references are counted apart: f(1, &x)
    // has one of each.
    const bool wrong = (minArgs != -1 && argCount < minArgs) || (maxArgs != -1 && argCount > maxArgs)
                    || (minRefs != -1 && refCount < minRefs) || (maxRefs != -1 && refCount > maxRefs);
    if (wrong)
        parser.ThrowAt(Exception::InvalidArgumentCount, open, close, GetName());
}

// ---------------------------------------------------------------------------
// Expression

Expression::~Expression() = default;

void Expression::Parse(const std::string& text)
{
    // Dropped before anything can throw, so after a failed parse Evaluate reports an empty
    // expression and never runs the previous text's tree.
    tree.reset();
    Parser parser(this);
    Tokenize(parser, text);
    if (parser.GetTokenCount() == 0)
        throw EmptyExpressionException();
    tree = ParseTokens(parser, 0, parser.GetTokenCount() - 1);
}

double Expression::Evaluate()
{
    if (tree == nullptr)
        throw EmptyExpressionException();
    // The root has no parent to count it through EvaluateChild, so its step is counted here.
    CountEvaluationStep();
    return tree->Evaluate();
}

void Expression::Clear()
{
    tree.reset();
}

bool Expression::TestAbort()
{
    // The default never requests an abort, so CountEvaluationStep then has no effect beyond its
    // countdown.
    return false;
}

void Expression::CountEvaluationStep()
{
    // TestAbort is asked only when the countdown has run out. With a reload of 3, three steps just
    // count down and the fourth asks, giving one test in four steps; a reload of 0 asks on every
    // step.
    if (abortCountdown > 0) {
        --abortCountdown;
        return;
    }
    // Reloaded before the test, so the countdown starts afresh even when the abort is thrown.
    abortCountdown = abortReload;
    if (TestAbort())
        throw AbortException();
}

} // namespace ExprEval

bool EvaluateExpressionText(const juce::String& text, double& out)
{
    // Both lists are declared before the expression and so destroyed after it, which matters
    // because its tree holds addresses of their values and factories. They are new for each call,
    // so no variable carries over to the next text.
    ExprEval::ValueList values;
    ExprEval::FunctionList functions;
    ExprEval::Expression expression;
    try {
        values.AddDefaultValues();
        functions.AddDefaultFunctions();
        expression.SetValueList(&values);
        expression.SetFunctionList(&functions);
        expression.Parse(text.toStdString());
        // Assigned only after evaluation has succeeded, so out keeps its former value when the
        // function returns false.
        out = expression.Evaluate();
        return true;
    } catch (const ExprEval::Exception&) {
        return false;
    }
}
