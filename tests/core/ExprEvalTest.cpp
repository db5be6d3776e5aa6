/*
 * Checks the expression engine: parsing, evaluation, the value and function lists, the resolver
 * and the exceptions. Many tests parse a text once, then evaluate the tree while reading or
 * changing variables through the value list. Parsing can enter new names into that list and ask
 * the resolver; evaluation works on the stored values without asking again, so errors are split
 * between the two steps. Failures are compared by type code, by zero-based first and last
 * character, and by the attached name.
 */
#include "core/ExprEval.h"
#include "ExprEvalTestHelpers.h"

#include <juce_core/juce_core.h>
#include <map>

using ExprEval::Exception;
using exprtest::Failure;

namespace {

// ---------------------------------------------------------------------------
// EvaluateExpressionText

struct TextCase {
    const char* text;
    bool ok;
    double expected;
};

// A name not known yet is a variable starting at 0, hence 2*x gives 0. Names are case-sensitive,
// so pi is such a variable and not PI. With several statements the last one gives the result.
const TextCase textCases[] = {
    {"3*(2+1)", true, 9},
    {"E", true, 2.718281828459045},
    {"PI", true, 3.141592653589793},
    {"2*x", true, 0},
    {"x=4; x*2", true, 8},
    {"pi", true, 0},
    {"sqrt(16) + max(1, 2, 3)", true, 7},
    {"", false, 0},
    {"2+", false, 0},
    {"1/0", false, 0},
    {"PI=3", false, 0},
    {"sqrt(-1)", false, 0},
    {"foo(1)", false, 0},
    {"1,5", false, 0},
};

TEST(EvaluateExpressionText, Table)
{
    for (const TextCase& c : textCases) {
        // A value no case yields: a refused text must leave the output alone, so -123 has to
        // survive it.
        double out = -123.0;
        EXPECT_EQ(EvaluateExpressionText(juce::String(c.text), out), c.ok) << c.text;
        EXPECT_EQ(out, c.ok ? c.expected : -123.0) << c.text;
    }
}

TEST(EvaluateExpressionText, NonAsciiTextIsRefused)
{
    double out = 5.0;
    // The literal is split before the 3 because a hex escape takes all hex digits that follow, and
    // the 3 would otherwise become part of it.
    EXPECT_FALSE(EvaluateExpressionText(juce::String(juce::CharPointer_UTF8("2\xc2\xb7" "3")), out));
    EXPECT_EQ(out, 5.0);
}

// ---------------------------------------------------------------------------
// Expression lifecycle

TEST(ExprEvalExpression, EvaluatingWithoutTreeThrowsEmpty)
{
    ExprEval::Expression expr;
    EXPECT_FALSE(expr.HasTree());
    EXPECT_TRUE(exprtest::Throws([&] { expr.Evaluate(); }, {Exception::EmptyExpression}));
}

TEST(ExprEvalExpression, FailedParseLeavesNoTree)
{
    exprtest::Defaults d;
    // This puts a tree in place first, so the checks below show that a failed parse also drops the
    // earlier tree.
    EXPECT_EQ(d.Eval("1 + 1"), 2.0);
    EXPECT_TRUE(exprtest::Throws([&] { d.expr.Parse("1 +"); }, {Exception::Syntax, 0, 2}));
    EXPECT_FALSE(d.expr.HasTree());
    EXPECT_TRUE(exprtest::Throws([&] { d.expr.Evaluate(); }, {Exception::EmptyExpression}));
}

TEST(ExprEvalExpression, ClearDeletesTheTree)
{
    exprtest::Defaults d;
    d.expr.Parse("1");
    d.expr.Clear();
    EXPECT_TRUE(exprtest::Throws([&] { d.expr.Evaluate(); }, {Exception::EmptyExpression}));
}

TEST(ExprEvalExpression, ParseOnceEvaluateMany)
{
    exprtest::Defaults d;
    d.expr.Parse("x + 1");
    bool resolved = true;
    // Parsing alone has already entered x with 0. The pointer leads to the storage the tree reads,
    // so writing through it changes the next result without another parse: -2.5 + 1 gives -1.5.
    double* x = d.values.GetAddress("x", &resolved);
    ASSERT_NE(x, nullptr);
    EXPECT_FALSE(resolved);
    EXPECT_EQ(*x, 0.0);
    EXPECT_EQ(d.expr.Evaluate(), 1.0);
    *x = 5.0;
    EXPECT_EQ(d.expr.Evaluate(), 6.0);
    *x = -2.5;
    EXPECT_EQ(d.expr.Evaluate(), -1.5);
}

TEST(ExprEvalExpression, ErrorsAtEvaluationKeepTheTree)
{
    exprtest::Defaults d;
    d.expr.Parse("1 / x");
    // x is still 0 here. Unlike a failed parse, a failed evaluation keeps the tree, which gives 1
    // / 4 = 0.25 once x is 4.
    EXPECT_TRUE(exprtest::Throws([&] { d.expr.Evaluate(); }, {Exception::DivideByZero}));
    d.Var("x") = 4.0;
    EXPECT_EQ(d.expr.Evaluate(), 0.25);
}

TEST(ExprEvalExpression, NamesAddedBeforeAFailureStay)
{
    exprtest::Defaults d;
    // y is entered before nosuch fails and is not taken out again. Both ends of a range count: 4
    // to 9 covers the six letters of nosuch.
    EXPECT_TRUE(exprtest::Throws([&] { d.expr.Parse("y + nosuch(1)"); }, {Exception::NotFound, 4, 9, "nosuch"}));
    EXPECT_NE(d.values.GetAddress("y"), nullptr);

    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("z = 5; 1 / 0"); }, {Exception::DivideByZero}));
    EXPECT_EQ(d.Var("z"), 5.0);
}

TEST(ExprEvalExpression, NoListsGiveTheirOwnErrors)
{
    ExprEval::Expression expr;
    const struct {
        const char* text;
        Failure failure;
    } cases[] = {
        {"x", {Exception::NoValueList, 0, 0}},
        {"1 + x = 2", {Exception::Syntax, 0, 8}},
        {"x = 2", {Exception::NoValueList, 0, 0}},
        {"sin(0)", {Exception::NoFunctionList, 0, 2}},
        {"1 + 2", {-1}},
    };
    for (const auto& c : cases) {
        // Type -1 is this table's mark for a text that must parse; plain numbers need neither
        // list.
        if (c.failure.type == -1)
            EXPECT_NO_THROW(expr.Parse(c.text));
        else
            EXPECT_TRUE(exprtest::Throws([&] { expr.Parse(c.text); }, c.failure)) << c.text;
    }

    ExprEval::FunctionList functions;
    functions.AddDefaultFunctions();
    expr.SetFunctionList(&functions);
    EXPECT_TRUE(exprtest::Throws([&] { expr.Parse("rand(&s)"); }, {Exception::NoValueList, 6, 6}));
    EXPECT_TRUE(exprtest::Throws([&] { expr.Parse("sin(x)"); }, {Exception::NoValueList, 4, 4}));
    expr.Parse("sin(0) + 1");
    EXPECT_EQ(expr.Evaluate(), 1.0);
}

// ---------------------------------------------------------------------------
// Abort countdown

class AbortingExpression : public ExprEval::Expression {
public:
    int tests = 0;
    bool TestAbort() override
    {
        ++tests;
        return true;
    }
};

TEST(ExprEvalAbort, TestRunsEvery200001StepsAcrossEvaluations)
{
    AbortingExpression expr;
    expr.Parse("1");
    // The text is a single node, so each evaluation takes one step, and the countdown carries over
    // between evaluations. After this loop it stands at 0 with no test made; the next run tests,
    // throws and restores the full start value, so the run after that succeeds.
    for (int i = 0; i < ExprEval::Expression::AbortCountdownStart; ++i)
        ASSERT_EQ(expr.Evaluate(), 1.0);
    EXPECT_EQ(expr.tests, 0);
    EXPECT_EQ(expr.GetAbortCountdown(), 0);
    EXPECT_TRUE(exprtest::Throws([&] { expr.Evaluate(); }, {Exception::Abort}));
    EXPECT_EQ(expr.tests, 1);
    EXPECT_EQ(expr.GetAbortCountdown(), ExprEval::Expression::AbortCountdownStart);
    EXPECT_EQ(expr.Evaluate(), 1.0);
}

TEST(ExprEvalAbort, EveryEvaluatedNodeCostsOneStep)
{
    exprtest::Defaults d;
    // A node costs a step when it is evaluated. In if(0, 1 + 1, 5) these are the function, the
    // condition and the 5; the branch not taken costs nothing. References are free too, so
    // rand(&s) takes one step.
    const struct {
        const char* text;
        int steps;
    } cases[] = {
        {"1", 1},
        {"1 + 2", 3},
        {"-(1 * 2)", 4},
        {"x = 1; x", 4},
        {"sin(1)", 2},
        {"max(1, 2, 3)", 4},
        {"if(0, 1 + 1, 5)", 3},
        {"rand(&s)", 1},
        {"rect2pol(1, 2, &r, &a)", 3},
        {"4 / 0 + 0", 3},   // the sum, the quotient and its divisor, then the throw
    };
    for (const auto& c : cases) {
        d.expr.Parse(c.text);
        const auto before = d.expr.GetAbortCountdown();
        try {
            d.expr.Evaluate();
        } catch (const ExprEval::DivideByZeroException&) {
        }
        EXPECT_EQ(before - d.expr.GetAbortCountdown(), c.steps) << c.text;
    }
}

// ---------------------------------------------------------------------------
// Value list and resolver

TEST(ExprEvalValueList, AddLookUpAndConstants)
{
    ExprEval::ValueList values;
    values.AddDefaultValues();
    EXPECT_EQ(values.GetCount(), 2u);
    EXPECT_TRUE(values.IsConstant("PI"));
    EXPECT_TRUE(values.IsConstant("E"));
    EXPECT_FALSE(values.IsConstant("pi"));
    EXPECT_EQ(*values.GetAddress("PI"), 3.141592653589793);
    EXPECT_TRUE(exprtest::Throws([&] { values.Add("PI", 3.0); }, {Exception::AlreadyExists, -1, -1, "PI"}));
    EXPECT_TRUE(exprtest::Throws([&] { values.AddDefaultValues(); }, {Exception::AlreadyExists, -1, -1, "E"}));

    // The flag starts as the opposite of the expected answer, so a lookup that does not write it
    // fails the check.
    bool resolved = true;
    EXPECT_EQ(values.GetAddress("nothing", &resolved), nullptr);
    EXPECT_FALSE(resolved);
    values.Add("r", 2.0, false, true);
    EXPECT_NE(values.GetAddress("r", &resolved), nullptr);
    EXPECT_TRUE(resolved);
    EXPECT_FALSE(values.IsConstant("r"));
}

TEST(ExprEvalValueList, AddressesStayWhileEntriesAreAdded)
{
    ExprEval::ValueList values;
    double* first = values.Add("first", 1.5);
    // Callers keep such pointers while later parses add names. Storage that moves its elements as
    // it grows would leave them dangling.
    for (int i = 0; i < 1000; ++i)
        values.Add("v" + std::to_string(i), i);
    EXPECT_EQ(values.GetAddress("first"), first);
    EXPECT_EQ(*first, 1.5);
    values.Clear();
    EXPECT_EQ(values.GetCount(), 0u);
    EXPECT_EQ(values.GetAddress("first"), nullptr);
}

TEST(ExprEvalValueList, ConstantsCannotBeAssignedOrReferenced)
{
    exprtest::Defaults d;
    // A refused assignment is marked from the name through the equals sign, 0 to 3; a refused
    // reference only at the name behind the ampersand.
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("PI = 3"); }, {Exception::ConstantAssign, 0, 3, "PI"}));
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("rand(&E)"); }, {Exception::ConstantReference, 6, 6, "E"}));
    EXPECT_EQ(*d.values.GetAddress("PI"), 3.141592653589793);
}

// A resolver with a table of answers that counts its calls.
struct FakeOwner {
    std::map<std::string, double> known;
    std::map<std::string, int> asked;
    double leaveInTemporary = 0.0;

    // Static, because the value list calls it through a plain function pointer and passes the
    // owner as untyped userData. Refused names are counted too.
    static bool Resolve(void* userData, const std::string& name, double* value)
    {
        auto* self = static_cast<FakeOwner*>(userData);
        ++self->asked[name];
        // The subscript operator would enter the name here and make the next lookup succeed.
        auto it = self->known.find(name);
        if (it == self->known.end()) {
            *value = self->leaveInTemporary;
            return false;
        }
        *value = it->second;
        return true;
    }
};

struct ResolverFixture : exprtest::Defaults {
    FakeOwner owner;
    ResolverFixture()
    {
        values.resolver = &FakeOwner::Resolve;
        values.resolverUserData = &owner;
    }
};

// A name the owner knew is stored as resolved. Each parse that names it asks again, an evaluation
// does not, and if the owner no longer knows it the parse fails instead of falling back to a
// variable.
TEST(ExprEvalResolver, KnownNamesAreAskedAtEveryParse)
{
    ResolverFixture f;
    f.owner.known["a"] = 7.0;
    EXPECT_EQ(f.Eval("a * 2"), 14.0);
    bool resolved = false;
    ASSERT_NE(f.values.GetAddress("a", &resolved), nullptr);
    EXPECT_TRUE(resolved);

    // Evaluation reads the stored value and never asks again.
    f.owner.known["a"] = 9.0;
    EXPECT_EQ(f.expr.Evaluate(), 14.0);
    EXPECT_EQ(f.owner.asked["a"], 1);

    // A new parse refreshes it.
    EXPECT_EQ(f.Eval("a + 1"), 10.0);
    EXPECT_EQ(f.owner.asked["a"], 2);

    // Once the owner stops knowing the name, parsing it fails at the name.
    f.owner.known.erase("a");
    EXPECT_TRUE(exprtest::Throws([&] { f.expr.Parse("1 + a"); }, {Exception::NotFound, 4, 4, "a"}));
}

TEST(ExprEvalResolver, UnknownNamesBecomePlainVariables)
{
    ResolverFixture f;
    f.owner.leaveInTemporary = 3.0;
    // The refused lookup left 3 in the output, and the new variable starts with it. It is not
    // marked resolved, so the second parse uses it as it stands, without asking.
    EXPECT_EQ(f.Eval("b"), 3.0);
    bool resolved = true;
    ASSERT_NE(f.values.GetAddress("b", &resolved), nullptr);
    EXPECT_FALSE(resolved);
    EXPECT_EQ(f.Eval("b + 1"), 4.0);
    EXPECT_EQ(f.owner.asked["b"], 1);
}

TEST(ExprEvalResolver, AssignmentsAndReferencesNeverAsk)
{
    ResolverFixture f;
    f.owner.known["t"] = 1.0;
    f.owner.known["s"] = 1.0;
    f.Eval("t = 5");
    f.Eval("rand(&s)");
    EXPECT_EQ(f.owner.asked.count("t"), 0u);
    EXPECT_EQ(f.owner.asked.count("s"), 0u);
    bool resolved = true;
    f.values.GetAddress("t", &resolved);
    EXPECT_FALSE(resolved);
}

// ---------------------------------------------------------------------------
// Function list and functions of an owner

TEST(ExprEvalFunctionList, DefaultFunctionsAndLookups)
{
    ExprEval::FunctionList functions;
    functions.AddDefaultFunctions();
    EXPECT_EQ(functions.GetCount(), 43u);
    functions.AddDefaultFunctions();   // no duplicate test here
    EXPECT_EQ(functions.GetCount(), 86u);

    ExprEval::Expression expr;
    auto node = functions.Create("atan2", &expr);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetName(), "atan2");
    EXPECT_EQ(functions.Create("ATAN2", &expr), nullptr);
    EXPECT_TRUE(exprtest::Throws([&] { functions.Create("sin", nullptr); },
                                 {Exception::NullPointer, -1, -1, "FunctionList::Create"}));
    functions.Clear();
    EXPECT_EQ(functions.GetCount(), 0u);
}

// The interpreter's pattern: a factory holding its owner's context, a node
// reading its value arguments, its references and a bare variable name.
struct Owner {
    std::map<std::string, double> params;
};

class store_FunctionNode : public ExprEval::FunctionNode {
public:
    store_FunctionNode(ExprEval::Expression* e, Owner* owner) : FunctionNode(e), owner(owner) {}
    double Evaluate() override
    {
        // Only the name of the first argument is wanted, so it is inspected and not evaluated. In
        // store(3, 5) it is a number, the cast gives null, and nothing is stored.
        auto* variable = dynamic_cast<ExprEval::VariableNode*>(GetArgument(0));
        if (variable == nullptr)
            return std::nan("");
        const double v = EvaluateArgument(1);
        owner->params[variable->GetName()] = v;
        // References are indexed apart from the values: in store(&r1, v, &r2, 2 * 3, &r3) argument
        // 0 is v, argument 1 is 6, and three references receive the 6.
        for (std::size_t i = 0; i < GetReferenceCount(); ++i)
            *GetReference(i) = v;
        return v;
    }

private:
    Owner* owner;
};

class store_FunctionFactory : public ExprEval::FunctionFactory {
public:
    explicit store_FunctionFactory(Owner* owner) : owner(owner) {}
    std::string GetName() const override { return "store"; }
    std::unique_ptr<ExprEval::FunctionNode> CreateNode(ExprEval::Expression* e) override
    {
        auto node = std::make_unique<store_FunctionNode>(e, owner);
        // Exactly two values, and references from none upward without a limit. Calls outside this
        // are refused, so Evaluate may use arguments 0 and 1 unchecked.
        node->SetArgumentLimits(2, 2, 0, -1);
        return node;
    }

private:
    Owner* owner;
};

TEST(ExprEvalFunctionList, OwnerFunctionsReachTheirOwner)
{
    // Declared before d, so it is destroyed after the factory and nodes that point at it.
    Owner owner;
    exprtest::Defaults d;
    d.functions.Add(std::make_unique<store_FunctionFactory>(&owner));

    EXPECT_EQ(d.Eval("store(_units, 20) + 1"), 21.0);
    EXPECT_EQ(owner.params["_units"], 20.0);
    EXPECT_TRUE(std::isnan(d.Eval("store(3, 5)")));
    EXPECT_EQ(owner.params.size(), 1u);

    // References may stand anywhere among the values and have no maximum.
    EXPECT_EQ(d.Eval("store(&r1, v, &r2, 2 * 3, &r3)"), 6.0);
    EXPECT_EQ(d.Var("r1"), 6.0);
    EXPECT_EQ(d.Var("r3"), 6.0);
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("store(v)"); },
                                 {Exception::InvalidArgumentCount, 5, 7, "store"}));

    // Registering the name again is refused and the new factory discarded.
    EXPECT_TRUE(exprtest::Throws([&] { d.functions.Add(std::make_unique<store_FunctionFactory>(&owner)); },
                                 {Exception::AlreadyExists, -1, -1, "store"}));
    EXPECT_TRUE(exprtest::Throws([&] { d.functions.Add(nullptr); },
                                 {Exception::NullPointer, -1, -1, "FunctionList::Add"}));
    EXPECT_EQ(d.functions.GetCount(), 44u);
}

TEST(ExprEvalFunctionList, ListsMayBeClearedBeforeTheTreeIsDeleted)
{
    // Defaults destroys expr before its lists, as it is the last member. Emptying the lists by
    // hand is what makes the tree outlive the variables and factories it was built from.
    auto d = std::make_unique<exprtest::Defaults>();
    d->expr.Parse("sin(x) + max(y, 1) + rand(&s)");
    d->values.Clear();
    d->functions.Clear();
    d.reset();   // deleting the tree touches neither list
}

TEST(ExprEvalNode, NodeWithoutExpressionThrows)
{
    EXPECT_TRUE(exprtest::Throws([] { ExprEval::VariableNode node(nullptr); },
                                 {Exception::NullPointer, -1, -1, "Node::Node"}));
}

// ---------------------------------------------------------------------------
// Exceptions

TEST(ExprEvalException, TypeCodesAndCopies)
{
    // Each derived exception is copied into a plain Exception here, which cuts off the derived
    // part, so type code, positions and message have to live in the base class.
    const std::pair<ExprEval::Exception, std::int32_t> cases[] = {
        {ExprEval::NotFoundException("n"), 2},
        {ExprEval::AlreadyExistsException("n"), 3},
        {ExprEval::NullPointerException("n"), 4},
        {ExprEval::MathException("n"), 5},
        {ExprEval::DivideByZeroException(), 6},
        {ExprEval::NoValueListException(), 7},
        {ExprEval::NoFunctionListException(), 8},
        {ExprEval::AbortException(), 9},
        {ExprEval::EmptyExpressionException(), 10},
        {ExprEval::UnknownTokenException(), 11},
        {ExprEval::InvalidArgumentCountException("n"), 12},
        {ExprEval::ConstantAssignException("n"), 13},
        {ExprEval::ConstantReferenceException("n"), 14},
        {ExprEval::SyntaxException(), 15},
        {ExprEval::UnmatchedParenthesisException(), 16},
        {ExprEval::NestingTooDeepException(), 17},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.first.GetType(), c.second);
        EXPECT_EQ(c.first.GetStart(), -1);
        EXPECT_EQ(c.first.GetEnd(), -1);
        EXPECT_STRNE(c.first.what(), "");
    }

    ExprEval::SyntaxException e;
    e.SetStart(3);
    e.SetEnd(9);
    const ExprEval::Exception copy = e;
    EXPECT_EQ(copy.GetType(), Exception::Syntax);
    EXPECT_EQ(copy.GetStart(), 3);
    EXPECT_EQ(copy.GetEnd(), 9);
}

} // namespace
