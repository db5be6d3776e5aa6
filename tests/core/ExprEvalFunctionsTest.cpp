/*
 * Checks the built-in functions of the expression evaluator through the text of expressions. One
 * table drives the argument counts that parsing must accept or refuse, a second the results, and a
 * third the math errors that only evaluation raises. The remaining tests use assignments inside
 * arguments to see which arguments run and in what order, and follow the seed variable to check
 * the random numbers. Each test builds its own Defaults, so variables don't carry over from one
 * case to the next.
 */
#include "core/ExprEval.h"
#include "ExprEvalTestHelpers.h"

#include <cstdint>
#include <limits>
#include <string>

using ExprEval::Exception;
using exprtest::Failure;

namespace {

const double pi = 3.141592653589793;
const double nan = std::numeric_limits<double>::quiet_NaN();
// A literal that overflows to infinity (there is no exponent notation).
const std::string inf(400, '9');

// ---------------------------------------------------------------------------
// Argument and reference counts of all 43 functions

struct Signature {
    // Names the function in the generated call, in the expected exception and in the name of the
    // test case, so it must be unique in the table and consist of characters that gtest accepts in
    // test names.
    const char* name;
    int minValues, maxValues;   // -1: no maximum
    int refs;
};

// gtest finds this by the type of the parameter and uses it to print the case instead of the raw
// bytes of the struct.
void PrintTo(const Signature& s, std::ostream* os) { *os << s.name; }

const Signature signatures[] = {
    {"abs", 1, 1, 0},      {"mod", 2, 2, 0},      {"ipart", 1, 1, 0},    {"fpart", 1, 1, 0},
    {"min", 2, -1, 0},     {"max", 2, -1, 0},     {"sqrt", 1, 1, 0},     {"sqr", 1, 1, 0},
    {"sin", 1, 1, 0},      {"cos", 1, 1, 0},      {"tan", 1, 1, 0},      {"sinh", 1, 1, 0},
    {"cosh", 1, 1, 0},     {"tanh", 1, 1, 0},     {"asin", 1, 1, 0},     {"acos", 1, 1, 0},
    {"atan", 1, 1, 0},     {"atan2", 2, 2, 0},    {"log", 1, 1, 0},      {"ln", 1, 1, 0},
    {"exp", 1, 1, 0},      {"logn", 2, 2, 0},     {"ceil", 1, 1, 0},     {"floor", 1, 1, 0},
    {"rand", 0, 0, 1},     {"random", 2, 2, 1},   {"randomize", 0, 0, 1}, {"deg", 1, 1, 0},
    {"rad", 1, 1, 0},      {"rect2pol", 2, 2, 2}, {"pol2rect", 2, 2, 2}, {"if", 3, 3, 0},
    {"select", 3, 4, 0},   {"equal", 2, 2, 0},    {"above", 2, 2, 0},    {"below", 2, 2, 0},
    {"clip", 3, 3, 0},     {"clamp", 3, 3, 0},    {"rescale", 5, 5, 0},  {"poly", 2, -1, 0},
    {"and", 2, 2, 0},      {"or", 2, 2, 0},       {"not", 1, 1, 0},
};

// Writes the values first and the references after them, numbered by position: two values and one
// reference for random give "random(1, 1, &r2)".
std::string Call(const std::string& name, int values, int refs)
{
    std::string text = name + "(";
    for (int i = 0; i < values + refs; ++i) {
        if (i > 0)
            text += ", ";
        text += i < values ? "1" : "&r" + std::to_string(i);
    }
    return text + ")";
}

TEST(ExprEvalFunctions, DefaultListHoldsTheFortyThreeFunctions)
{
    exprtest::Defaults d;
    EXPECT_EQ(std::size(signatures), 43u);
    EXPECT_EQ(d.functions.GetCount(), 43u);
}

class ExprEvalSignature : public ::testing::TestWithParam<Signature> {};

TEST_P(ExprEvalSignature, CountsAreCheckedAtParseTime)
{
    const Signature& s = GetParam();
    exprtest::Defaults d;
    // The opening parenthesis directly follows the name, so its index is the length of the name.
    const auto open = static_cast<std::int64_t>(std::string(s.name).size());
    auto refused = [&](int values, int refs) {
        const std::string text = Call(s.name, values, refs);
        // The reported range runs from the opening to the closing parenthesis, both included. For
        // "abs()" that is 3 to 4.
        const Failure f{Exception::InvalidArgumentCount, open, static_cast<std::int64_t>(text.size()) - 1, s.name};
        return exprtest::Throws([&] { d.expr.Parse(text); }, f) << " for " << text;
    };

    EXPECT_NO_THROW(d.expr.Parse(Call(s.name, s.minValues, s.refs)));
    // Without a maximum there is no upper count to probe, so a call with 12 values stands for the
    // long ones.
    if (s.maxValues == -1)
        EXPECT_NO_THROW(d.expr.Parse(Call(s.name, 12, s.refs)));
    else
        EXPECT_NO_THROW(d.expr.Parse(Call(s.name, s.maxValues, s.refs)));

    // A function that takes no values, such as rand, has no smaller count to try.
    if (s.minValues > 0) {
        EXPECT_TRUE(refused(s.minValues - 1, s.refs));
    }
    if (s.maxValues != -1) {
        EXPECT_TRUE(refused(s.maxValues + 1, s.refs));
    }
    if (s.refs > 0) {
        // The values stay at a permitted count, so only the number of references can be the cause
        // of the refusal.
        EXPECT_TRUE(refused(s.minValues, s.refs - 1));
    }
    EXPECT_TRUE(refused(s.minValues, s.refs + 1));
}

INSTANTIATE_TEST_SUITE_P(All, ExprEvalSignature, ::testing::ValuesIn(signatures),
                         [](const ::testing::TestParamInfo<Signature>& info) { return std::string(info.param.name); });

// ---------------------------------------------------------------------------
// Results

struct ValueCase {
    // A std::string rather than a pointer, because some rows are put together with inf at
    // start-up.
    std::string text;
    double expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << exprtest::Label(c.text); }

// select picks by sign: negative, zero, positive, and without a fourth argument positive shares
// the zero case. clamp wraps instead of limiting: 370 in 0 to 360 becomes 10, and the upper end
// itself becomes the lower one. poly takes x and then the coefficients from the highest power
// down, so poly(2, 1, 0, -1) is 1 * 4 + 0 * 2 - 1 = 3. min starts from its first argument, and a
// later NaN never replaces it. The rows use inf, which therefore has to be defined above this
// table.
const ValueCase valueCases[] = {
    {"abs(-2)", 2},
    {"abs(-0)", 0},
    {"mod(7, 3)", 1},
    {"mod(-7, 3)", -1},
    {"mod(7.5, 2)", 1.5},
    {"ipart(-2.7)", -2},
    {"ipart(2.7)", 2},
    {"fpart(-2.7)", -2.7 + 2.0},
    {"fpart(3.25)", 0.25},
    {"min(3, 1, 2)", 1},
    {"max(3, 1, 2)", 3},
    {"min(-1, -5)", -5},
    {"sqrt(4)", 2},
    {"sqr(-3)", 9},
    {"sin(PI / 2)", 1},
    {"cos(0)", 1},
    {"tan(PI / 4)", 1},
    {"sinh(1)", 1.1752011936438014},
    {"cosh(1)", 1.5430806348152437},
    {"tanh(1)", 0.7615941559557649},
    {"asin(1)", pi / 2},
    {"acos(1)", 0},
    {"atan(1)", pi / 4},
    {"atan2(1, 0)", pi / 2},
    {"atan2(0, -1)", pi},
    {"log(1000)", 3},
    {"ln(E)", 1},
    {"exp(1)", 2.718281828459045},
    {"logn(8, 2)", 3},
    {"logn(100, 10)", 2},
    {"ceil(-1.5)", -1},
    {"ceil(1.2)", 2},
    {"floor(-1.5)", -2},
    {"floor(1.8)", 1},
    {"deg(PI)", 180},
    {"rad(180)", pi},
    {"rect2pol(0, -1, &r, &a)", 1},
    {"pol2rect(2, 0, &x, &y)", 2},
    {"if(0, 1/0, 5)", 5},
    {"if(1, 5, 1/0)", 5},
    {"if(-0, 1, 2)", 2},
    {"select(-2, 10, 20, 30)", 10},
    {"select(0, 10, 20, 30)", 20},
    {"select(4, 10, 20, 30)", 30},
    {"select(4, 10, 20)", 20},
    {"select(-1, 10, 1/0)", 10},
    {"equal(0.1 + 0.2, 0.3)", 0},
    {"equal(2, 2)", 1},
    {"above(2, 1)", 1},
    {"above(1, 1)", 0},
    {"below(2, 1)", 0},
    {"below(1, 2)", 1},
    {"clip(5, 0, 3)", 3},
    {"clip(-1, 0, 3)", 0},
    {"clip(2, 0, 3)", 2},
    {"clip(2, 4, 1)", 4},
    {"clamp(370, 0, 360)", 10},
    {"clamp(-30, 0, 360)", 330},
    {"clamp(720, 0, 360)", 0},
    {"clamp(-30, 10, 370)", 330},
    {"clamp(5, 2, 2)", 2},
    {"rescale(5, 0, 10, 0, 100)", 50},
    {"rescale(5, 1, 1, 7, 9)", 7},
    {"rescale(0, 0, 10, 100, 0)", 100},
    {"poly(2, 1, 0, -1)", 3},
    {"poly(2, 5)", 5},
    {"poly(3, 2, 1)", 7},
    {"poly(0, 1, 2, 3)", 3},
    {"and(0, 1/0)", 0},
    {"or(1, 1/0)", 1},
    {"and(2, 3)", 1},
    {"and(2, 0)", 0},
    {"or(0, 0)", 0},
    {"or(0, -1)", 1},
    {"not(0)", 1},
    {"not(-0)", 1},
    {"not(5)", 0},
    // NaN (n) counts as "not 0" and compares false.
    {"min(n, 1)", nan},
    {"min(1, n)", 1},
    {"max(1, n, 3)", 3},
    {"if(n, 1, 2)", 1},
    {"select(n, 1, 2, 3)", 3},
    {"select(n, 1, 2)", 2},
    {"equal(n, n)", 0},
    {"above(n, 0)", 0},
    {"below(n, 0)", 0},
    {"not(n)", 0},
    {"and(n, 1)", 1},
    {"or(n, 0)", 1},
    {"clamp(" + inf + ", 0, 360)", nan},   // fmod fails, clamp does not look
};

class ExprEvalFunctionValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExprEvalFunctionValues, Evaluates)
{
    exprtest::Defaults d;
    // Must be set before Eval, since the rows with n read it during evaluation. The language has
    // no literal for NaN.
    d.Var("n") = nan;
    const ValueCase& c = GetParam();
    const double got = d.Eval(c.text);
    // Plain equality would fail for the rows that expect NaN, which is not equal even to itself.
    EXPECT_TRUE(exprtest::SameValue(got, c.expected)) << c.text << " gave " << got;
}

INSTANTIATE_TEST_SUITE_P(Table, ExprEvalFunctionValues, ::testing::ValuesIn(valueCases));

struct MathCase {
    std::string text;
    // The function the exception must name. With nested calls it need not be the outer one:
    // abs(sqrt(-1)) reports sqrt.
    const char* name;
};

void PrintTo(const MathCase& c, std::ostream* os) { *os << exprtest::Label(c.text); }

// The rows leave the domain of a function, as sqrt(-1) does, or its range: exp(1000) is too large
// for a double, and so is the square of 10^200 in the poly row. logn(8, 1) fails because the
// logarithm of the base is 0.
const MathCase mathCases[] = {
    {"mod(1, 0)", "mod"},
    {"sqrt(-1)", "sqrt"},
    {"ln(0)", "ln"},
    {"ln(-1)", "ln"},
    {"log(-1)", "log"},
    {"log(0)", "log"},
    {"asin(2)", "asin"},
    {"acos(-2)", "acos"},
    {"exp(1000)", "exp"},
    {"sinh(1000)", "sinh"},
    {"cosh(1000)", "cosh"},
    {"sin(" + inf + ")", "sin"},
    {"cos(" + inf + ")", "cos"},
    {"tan(" + inf + ")", "tan"},
    {"logn(8, 1)", "logn"},
    {"logn(-8, 2)", "logn"},
    {"logn(8, 0)", "logn"},
    {"pol2rect(1, " + inf + ", &x, &y)", "pol2rect"},
    {"poly(10^200, 1, 0, 0)", "poly"},
    // sqr itself cannot fail; it reports what its argument left in errno.
    {"sqr(clamp(" + inf + ", 0, 360))", "sqr"},
    {"abs(sqrt(-1))", "sqrt"},
};

class ExprEvalMathErrors : public ::testing::TestWithParam<MathCase> {};

TEST_P(ExprEvalMathErrors, ThrowWithTheFunctionName)
{
    exprtest::Defaults d;
    const MathCase& c = GetParam();
    // Parsing stays outside the check, so an exception thrown here fails the test and cannot pass
    // for the expected math error.
    d.expr.Parse(c.text);
    EXPECT_TRUE(exprtest::Throws([&] { d.expr.Evaluate(); }, {Exception::Math, -1, -1, c.name})) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ExprEvalMathErrors, ::testing::ValuesIn(mathCases));

// ---------------------------------------------------------------------------
// Order and choice of argument evaluation

TEST(ExprEvalFunctions, ArgumentsAreEvaluatedOnceInOrder)
{
    exprtest::Defaults d;
    // x goes through 1, 2 and 3. A second evaluation of any argument, or another order, would
    // leave a different number in x.
    EXPECT_EQ(d.Eval("min(x = 1, x = x + 1, x = x + 1); x"), 3.0);
    // Five arguments double y four times after setting it to 1, giving 16.
    EXPECT_EQ(d.Eval("rescale(y = 1, y = y * 2, y = y * 2, y = y * 2, y = y * 2); y"), 16.0);
}

TEST(ExprEvalFunctions, LognEvaluatesItsBaseFirst)
{
    exprtest::Defaults d;
    // The base sets x to 2 first and the value then sets it to 8, so 8 remains.
    EXPECT_EQ(d.Eval("logn(x = 8, x = 2); x"), 8.0);
    // Base 1 is refused before the first argument runs, which is why y still reads 0 below.
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("logn(y = 5, 1)"); }, {Exception::Math, -1, -1, "logn"}));
    EXPECT_EQ(d.Var("y"), 0.0);
}

TEST(ExprEvalFunctions, OnlyTheChosenArgumentsAreEvaluated)
{
    exprtest::Defaults d;
    // Each assignment marks an argument that was evaluated; the others leave their variable at 0.
    // The select with 0 takes its second choice, so only e is set there.
    d.Eval("if(1, a = 1, b = 1); select(0, c = 1, e = 1, f = 1); and(0, g = 1); or(1, h = 1)");
    EXPECT_EQ(d.Var("a"), 1.0);
    EXPECT_EQ(d.Var("b"), 0.0);
    EXPECT_EQ(d.Var("c"), 0.0);
    EXPECT_EQ(d.Var("e"), 1.0);
    EXPECT_EQ(d.Var("f"), 0.0);
    EXPECT_EQ(d.Var("g"), 0.0);
    EXPECT_EQ(d.Var("h"), 0.0);
}

TEST(ExprEvalFunctions, CoordinateConversionsWriteTheirReferences)
{
    exprtest::Defaults d;
    EXPECT_EQ(d.Eval("rect2pol(0, -1, &r, &a)"), 1.0);
    EXPECT_EQ(d.Var("r"), 1.0);
    // The angle is counted from 0 up to a full turn: straight down is three quarters of it, 3 * pi
    // / 2, where atan2 alone would give -pi / 2.
    EXPECT_NEAR(d.Var("a"), 4.71238898038469, 1e-14);

    EXPECT_EQ(d.Eval("pol2rect(2, 0, &x, &y)"), 2.0);
    EXPECT_EQ(d.Var("x"), 2.0);
    EXPECT_EQ(d.Var("y"), 0.0);

    // References and values may be interleaved.
    EXPECT_NEAR(d.Eval("rect2pol(&r, 3, &a, 4)"), 5.0, 1e-15);
    // Values and references are each numbered on their own, so 3 and 4 are the coordinates and r
    // is still the first reference, giving the radius sqrt(9 + 16) = 5.
    EXPECT_NEAR(d.Var("r"), 5.0, 1e-15);
    EXPECT_NEAR(d.Var("a"), std::atan2(4.0, 3.0), 1e-15);

    // A failure stores nothing.
    d.Var("x") = 7.0;
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("pol2rect(1, " + inf + ", &x, &y)"); },
                                 {Exception::Math, -1, -1, "pol2rect"}));
    EXPECT_EQ(d.Var("x"), 7.0);
}

TEST(ExprEvalFunctions, ConstantsCannotBeReferences)
{
    exprtest::Defaults d;
    // The range covers the name without the ampersand, here characters 6 and 7.
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("rand(&PI)"); }, {Exception::ConstantReference, 6, 7, "PI"}));
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("rect2pol(1, 2, &r, &E)"); },
                                 {Exception::ConstantReference, 20, 20, "E"}));
}

TEST(ExprEvalFunctions, ReferenceArgumentsMustBeOneName)
{
    exprtest::Defaults d;
    // An ampersand marks a reference only at the start of an argument. The range of a malformed
    // one runs from the ampersand to the closing parenthesis, 5 to 9 in "rand(&x y)". An empty
    // argument is reported at the comma or parenthesis found in its place.
    const struct {
        const char* text;
        Failure failure;
    } cases[] = {
        {"rand(&)", {Exception::Syntax, 5, 6}},
        {"rand(&1)", {Exception::Syntax, 5, 7}},
        {"rand(&x y)", {Exception::Syntax, 5, 9}},
        {"random(&s, 1, 2 &)", {Exception::Syntax, 14, 16}},   // "2 &" lacks an operand
        {"sin(,1)", {Exception::Syntax, 4, 4}},
        {"sin(1,)", {Exception::Syntax, 6, 6}},
        {"max(1,,2)", {Exception::Syntax, 6, 6}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(exprtest::Throws([&] { d.expr.Parse(c.text); }, c.failure)) << c.text;
    // A reference adds its name as a plain variable with value 0.
    d.expr.Parse("rand(&fresh)");
    // Starts as true so that the false expected below can only come from GetAddress.
    bool resolved = true;
    ASSERT_NE(d.values.GetAddress("fresh", &resolved), nullptr);
    EXPECT_FALSE(resolved);
}

// ---------------------------------------------------------------------------
// Random numbers

// The generator step written out independently: s * 214013 + 2531011 in
// 32-bit arithmetic, bits 16 to 30 scaled to 0..1.
double ReferenceStep(std::int32_t& s)
{
    // Unsigned arithmetic wraps at 32 bits by definition, whereas a signed overflow would be
    // undefined.
    s = static_cast<std::int32_t>(static_cast<std::uint32_t>(s) * 214013u + 2531011u);
    // The mask leaves 0 to 32767, so the result can reach both 0 and 1 exactly.
    return ((static_cast<std::uint32_t>(s) >> 16) & 0x7FFF) / 32767.0;
}

TEST(ExprEvalRandom, SeededSequenceIsReproducible)
{
    exprtest::Defaults d;
    d.Var("s") = 0.0;
    d.expr.Parse("rand(&s)");
    // From seed 0 the step gives 2531011, whose upper bits are 2531011 / 65536 = 38 after cutting.
    EXPECT_EQ(d.expr.Evaluate(), 38.0 / 32767.0);
    EXPECT_EQ(d.Var("s"), 2531011.0);

    std::int32_t reference = 2531011;
    std::vector<double> first;
    for (int i = 0; i < 50; ++i) {
        const double got = d.expr.Evaluate();
        EXPECT_EQ(got, ReferenceStep(reference)) << i;
        // The new state is written back to the variable after each call, which is what makes the
        // sequence go on.
        EXPECT_EQ(d.Var("s"), reference);
        first.push_back(got);
    }

    // The first value after reseeding is the one checked at the top and is not in the list, so one
    // evaluation is dropped before comparing.
    d.Var("s") = 0.0;
    d.expr.Parse("rand(&s)");
    d.expr.Evaluate();
    for (double want : first)
        EXPECT_EQ(d.expr.Evaluate(), want);
}

TEST(ExprEvalRandom, RandomStaysWithinItsRange)
{
    exprtest::Defaults d;
    d.Var("s") = 12345.0;
    d.expr.Parse("random(10, 20, &s)");
    for (int i = 0; i < 2000; ++i) {
        const double v = d.expr.Evaluate();
        ASSERT_GE(v, 10.0);
        // The upper limit is included because the generator can return exactly 1.
        ASSERT_LE(v, 20.0);
    }
}

TEST(ExprEvalRandom, SeedsAreTruncatedAndOutOfRangeSeedsAreTheMinimum)
{
    exprtest::Defaults d;
    d.expr.Parse("rand(&s)");
    // Seeds anew before each draw, since the previous one has overwritten s.
    auto first = [&](double seed) {
        d.Var("s") = seed;
        return d.expr.Evaluate();
    };
    // Truncation goes toward zero; rounding down would turn -2.9 into -3.
    EXPECT_EQ(first(-2.9), first(-2.0));
    EXPECT_EQ(first(7.99), first(7.0));
    const double minimum = first(-2147483648.0);
    EXPECT_EQ(first(nan), minimum);
    EXPECT_EQ(first(3e9), minimum);
    EXPECT_EQ(first(-3e9), minimum);
    // This seed is above the largest 32-bit integer but truncates to it, so it must not be treated
    // as out of range.
    EXPECT_EQ(first(2147483647.0), first(2147483647.5));
}

TEST(ExprEvalRandom, RandomizeSeedsFromTheClock)
{
    exprtest::Defaults d;
    d.expr.Parse("randomize(&s)");
    EXPECT_EQ(d.expr.Evaluate(), 0.0);
    // Copied at once, because the next evaluation stores its seed in the same variable.
    const double a = d.Var("s");
    d.expr.Evaluate();
    const double b = d.Var("s");
    for (double seed : {a, b}) {
        EXPECT_GE(seed, 0.0);
        EXPECT_LT(seed, 2176971487.0);
        EXPECT_EQ(seed, std::floor(seed));
    }
    // Two evaluations directly after one another must still give different seeds.
    EXPECT_NE(a, b);
    // A seed above the 32-bit range still drives the generator.
    d.Var("s") = 2176971486.0;
    d.expr.Parse("rand(&s)");
    const double v = d.expr.Evaluate();
    // The seed does not fit into 32 bits, so only the range of the result is checked here and not
    // a particular value.
    EXPECT_GE(v, 0.0);
    EXPECT_LE(v, 1.0);
}

} // namespace
