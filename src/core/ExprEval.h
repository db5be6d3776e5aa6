#pragma once
// A small arithmetic expression engine: text is parsed once into a tree of
// nodes, which can then be evaluated any number of times, each evaluation
// giving one double.
//
//   ExprEval::ValueList values;       values.AddDefaultValues();      // E, PI
//   ExprEval::FunctionList functions; functions.AddDefaultFunctions(); // 43 built-ins
//   ExprEval::Expression expr;
//   expr.SetValueList(&values);
//   expr.SetFunctionList(&functions);
//   expr.Parse("x = 2; sqrt(x * 8)");   // names and functions are bound here, once
//   double v = expr.Evaluate();          // 4; evaluate again as often as needed
//
// Every failure is thrown as a subclass of ExprEval::Exception carrying a type
// code, a value text (a name where one is involved) and the character range of
// the offending text. Nothing inside the engine catches them; callers catch
// ExprEval::Exception as a whole.
//
// Adding a function of your own (this is how an owner reaches its own state,
// for example the G-code interpreter's parameters):
//
//   class twice_FunctionNode : public ExprEval::FunctionNode {
//   public:
//       using FunctionNode::FunctionNode;
//       double Evaluate() override { return 2 * EvaluateArgument(0); }
//   };
//   class twice_FunctionFactory : public ExprEval::FunctionFactory {
//   public:
//       std::string GetName() const override { return "twice"; }
//       std::unique_ptr<ExprEval::FunctionNode> CreateNode(ExprEval::Expression* e) override
//       {
//           auto node = std::make_unique<twice_FunctionNode>(e);
//           node->SetArgumentLimits(1, 1, 0, 0);   // values min/max, references min/max
//           return node;
//       }
//   };
//   functions.Add(std::make_unique<twice_FunctionFactory>());
//
// A factory may hold a pointer to its owner and hand it to the nodes it makes.
// Argument splitting, reference binding and the count checks are shared by
// every function node (FunctionNode::Parse cannot be overridden). Inside
// Evaluate, evaluate value arguments only through EvaluateArgument (or
// EvaluateChild), which pays the abort countdown; read and write reference
// arguments through GetReference. A math failure is reported by throwing
// MathException(GetName()).
//
// Supplying values for names the owner knows: install a resolver on the value
// list (ValueList::resolver and ValueList::resolverUserData). It is asked while
// a variable is parsed, never during evaluation; see ValueList.
//
// An expression, its value list and its function list belong to one thread
// at a time; the engine takes no locks.
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <vector>

namespace juce { class String; }

namespace ExprEval {

class Expression;
class FunctionNode;
class Parser;

// Index into the token list of one parse.
using TokenIndex = std::int64_t;

// Regions nested deeper than this (parentheses, prefix operators, one level
// per operator of a chain such as 1+1+1...) are refused with
// NestingTooDeepException, so that neither parsing, evaluating nor deleting a
// tree can exhaust the stack.
constexpr int MaxParseDepth = 1000;

// ---------------------------------------------------------------------------
// Exceptions

class Exception : public std::exception {
public:
    enum Type : std::int32_t {
        NotFound = 2,
        AlreadyExists = 3,
        NullPointer = 4,
        Math = 5,
        DivideByZero = 6,
        NoValueList = 7,
        NoFunctionList = 8,
        Abort = 9,
        EmptyExpression = 10,
        UnknownToken = 11,
        InvalidArgumentCount = 12,
        ConstantAssign = 13,
        ConstantReference = 14,
        Syntax = 15,
        UnmatchedParenthesis = 16,
        NestingTooDeep = 17,
    };

    std::int32_t GetType() const { return type; }
    // The name involved (a variable, a function, "^"), or empty.
    const std::string& GetValue() const { return value; }
    // Character indexes of the first and last character of the offending
    // text in the parsed string; -1 when not known.
    std::int64_t GetStart() const { return start; }
    std::int64_t GetEnd() const { return end; }
    void SetStart(std::int64_t position) { start = position; }
    void SetEnd(std::int64_t position) { end = position; }

    // A short English description of the type (not the value text).
    const char* what() const noexcept override;

protected:
    explicit Exception(std::int32_t typeCode, std::string valueText = {})
        : type(typeCode), value(std::move(valueText)) {}

private:
    std::int32_t type;
    std::string value;
    std::int64_t start = -1;
    std::int64_t end = -1;
};

#define KORV_EXPREVAL_EXCEPTION(Name, code)                                        \
    class Name : public Exception {                                                \
    public:                                                                        \
        explicit Name(std::string valueText = {}) : Exception(code, std::move(valueText)) {} \
    };

KORV_EXPREVAL_EXCEPTION(NotFoundException, NotFound)
KORV_EXPREVAL_EXCEPTION(AlreadyExistsException, AlreadyExists)
KORV_EXPREVAL_EXCEPTION(NullPointerException, NullPointer)
KORV_EXPREVAL_EXCEPTION(MathException, Math)
KORV_EXPREVAL_EXCEPTION(DivideByZeroException, DivideByZero)
KORV_EXPREVAL_EXCEPTION(NoValueListException, NoValueList)
KORV_EXPREVAL_EXCEPTION(NoFunctionListException, NoFunctionList)
KORV_EXPREVAL_EXCEPTION(AbortException, Abort)
KORV_EXPREVAL_EXCEPTION(EmptyExpressionException, EmptyExpression)
KORV_EXPREVAL_EXCEPTION(UnknownTokenException, UnknownToken)
KORV_EXPREVAL_EXCEPTION(InvalidArgumentCountException, InvalidArgumentCount)
KORV_EXPREVAL_EXCEPTION(ConstantAssignException, ConstantAssign)
KORV_EXPREVAL_EXCEPTION(ConstantReferenceException, ConstantReference)
KORV_EXPREVAL_EXCEPTION(SyntaxException, Syntax)
KORV_EXPREVAL_EXCEPTION(UnmatchedParenthesisException, UnmatchedParenthesis)
KORV_EXPREVAL_EXCEPTION(NestingTooDeepException, NestingTooDeep)

#undef KORV_EXPREVAL_EXCEPTION

// ---------------------------------------------------------------------------
// Named values

// Names are compared byte for byte (case-sensitive); the first entry with a
// name counts. Every entry is allocated on its own, so the address of its
// value stays valid while the entry exists: parsed trees keep such addresses.
class ValueList {
public:
    // Asked for a name while a variable is parsed: writes the value through
    // `value` and answers whether it knows the name.
    using Resolver = bool (*)(void* userData, const std::string& name, double* value);

    // The owner's resolver and the pointer handed back to it; none by
    // default. Resolver protocol, for a variable being parsed:
    //  - name not in the list: the resolver is called with a temporary that
    //    starts at 0; the name is added with the temporary's value, marked
    //    resolved exactly when the resolver answered true;
    //  - name in the list and marked resolved: the resolver refreshes the
    //    entry's value; answering false throws NotFoundException;
    //  - any other entry is used unchanged.
    // Assignment targets and reference arguments never ask the resolver.
    Resolver resolver = nullptr;
    void* resolverUserData = nullptr;

    ValueList() = default;
    ~ValueList();
    ValueList(const ValueList&) = delete;
    ValueList& operator=(const ValueList&) = delete;

    // Appends an entry and returns the address of its value;
    // AlreadyExistsException when the name exists.
    double* Add(const std::string& name, double value, bool constant = false, bool resolved = false);
    // The address of the named value and its resolved flag; null (and false)
    // when there is no such entry.
    double* GetAddress(const std::string& name, bool* resolved = nullptr) const;
    bool IsConstant(const std::string& name) const;
    // Adds the constants "E" and then "PI".
    void AddDefaultValues();
    // Deletes every entry. Trees parsed against the list must not be
    // evaluated afterwards (deleting them is safe).
    void Clear();

    std::size_t GetCount() const { return entries.size(); }

private:
    struct Entry {
        std::string name;
        bool constant;
        bool resolved;
        double value;
    };
    const Entry* Find(const std::string& name) const;

    std::vector<std::unique_ptr<Entry>> entries;
};

// ---------------------------------------------------------------------------
// Nodes

class Node {
public:
    // NullPointerException ("Node::Node") without an expression.
    explicit Node(Expression* expression);
    virtual ~Node();
    Node(const Node&) = delete;
    Node& operator=(const Node&) = delete;

    virtual double Evaluate() = 0;
    // Checks the form of the tokens first..last and parses the operands;
    // `op` is the index of the operator token for operator nodes. Function
    // nodes receive the indexes of the '(' after the name and of its ')'.
    virtual void Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op) = 0;

    Expression* GetExpression() const { return expression; }

protected:
    // One evaluation step: pays the child's abort countdown, then evaluates
    // it. Every node evaluates its children only through this.
    static double EvaluateChild(Node& child);

private:
    Expression* expression;
};

// A single name; binds to its value-list entry at parse time.
class VariableNode : public Node {
public:
    using Node::Node;
    double Evaluate() override { return *value; }
    void Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op) override;
    const std::string& GetName() const { return name; }

private:
    std::string name;
    double* value = nullptr;
};

class FunctionFactory;

// The base of every function. Derived classes implement Evaluate only.
class FunctionNode : public Node {
public:
    using Node::Node;

    // The factory's name; empty for a node that no factory created.
    std::string GetName() const;

    // Minimum and maximum number of value and of reference arguments, -1
    // meaning no limit; set by the factory before the arguments are parsed.
    void SetArgumentLimits(std::int32_t minArguments, std::int32_t maxArguments,
                           std::int32_t minReferences, std::int32_t maxReferences);

    // Splits the tokens between '(' (first) and ')' (last) into value and
    // reference ('&' name) arguments and checks their counts.
    void Parse(Parser& parser, TokenIndex first, TokenIndex last, TokenIndex op) final;

    std::size_t GetArgumentCount() const { return arguments.size(); }
    Node* GetArgument(std::size_t index) const { return arguments[index].get(); }
    std::size_t GetReferenceCount() const { return references.size(); }
    double* GetReference(std::size_t index) const { return references[index]; }

protected:
    // Evaluates value argument `index` as one evaluation step.
    double EvaluateArgument(std::size_t index) { return EvaluateChild(*arguments[index]); }

private:
    friend class FunctionList;

    void ParseArgument(Parser& parser, TokenIndex first, TokenIndex terminator);
    void AddReference(Parser& parser, TokenIndex first, TokenIndex terminator);
    void CheckCounts(Parser& parser, TokenIndex open, TokenIndex close) const;

    const FunctionFactory* factory = nullptr;
    std::int32_t minArgs = 0, maxArgs = 0, minRefs = 0, maxRefs = 0;
    std::vector<std::unique_ptr<Node>> arguments;
    std::vector<double*> references;
};

class FunctionFactory {
public:
    virtual ~FunctionFactory() = default;
    // The name as written in expression text.
    virtual std::string GetName() const = 0;
    // A new node for `expression`, its four argument limits set.
    virtual std::unique_ptr<FunctionNode> CreateNode(Expression* expression) = 0;
};

class FunctionList {
public:
    FunctionList() = default;
    ~FunctionList();
    FunctionList(const FunctionList&) = delete;
    FunctionList& operator=(const FunctionList&) = delete;

    // Takes the factory. NullPointerException ("FunctionList::Add") for
    // null; AlreadyExistsException (the name) when a factory of that name is
    // registered, and the factory is then discarded.
    void Add(std::unique_ptr<FunctionFactory> factory);
    // Appends the 43 built-in functions, without the duplicate test.
    void AddDefaultFunctions();
    // A node made by the first factory of that name, or null when there is
    // none. NullPointerException ("FunctionList::Create") without expression.
    std::unique_ptr<FunctionNode> Create(const std::string& name, Expression* expression) const;
    void Clear();

    std::size_t GetCount() const { return factories.size(); }

private:
    std::vector<std::unique_ptr<FunctionFactory>> factories;
};

// ---------------------------------------------------------------------------
// The expression

class Expression {
public:
    static constexpr std::int32_t AbortCountdownStart = 200000;

    Expression() = default;
    virtual ~Expression();
    Expression(const Expression&) = delete;
    Expression& operator=(const Expression&) = delete;

    // Neither list is owned; both must outlive every evaluation of a tree
    // parsed against them.
    void SetValueList(ValueList* list) { valueList = list; }
    void SetFunctionList(FunctionList* list) { functionList = list; }
    ValueList* GetValueList() const { return valueList; }
    FunctionList* GetFunctionList() const { return functionList; }

    // Replaces the tree by one parsed from `text` (bytes; only ASCII forms
    // tokens). The old tree is deleted first, so a failed parse leaves none.
    void Parse(const std::string& text);
    // The root's value; EmptyExpressionException without a tree. The tree
    // stays whatever the evaluation throws.
    double Evaluate();
    // Deletes the tree.
    void Clear();
    bool HasTree() const { return tree != nullptr; }

    // Asked once every 200001 evaluation steps, counted across evaluations;
    // true stops the evaluation with AbortException. Never true here:
    // override it to stop long evaluations.
    virtual bool TestAbort();

    // Pays one evaluation step (see Node::EvaluateChild).
    void CountEvaluationStep();
    std::int32_t GetAbortCountdown() const { return abortCountdown; }

private:
    ValueList* valueList = nullptr;
    FunctionList* functionList = nullptr;
    std::unique_ptr<Node> tree;
    std::int32_t abortCountdown = AbortCountdownStart;
    std::int32_t abortReload = AbortCountdownStart;
};

} // namespace ExprEval

// Evaluates a numeric field's text with the constants E and PI and the
// built-in functions; any other name is a variable worth 0. False, with `out`
// untouched, when the text does not parse or evaluate.
bool EvaluateExpressionText(const juce::String& text, double& out);
