/*
 * Checks how expression text is split into tokens, parsed and evaluated, including the exception
 * type and character range for text that is refused. Two tables cover the values and the failures
 * of whole expressions, while the tokenizer tests call Tokenize directly on a Parser and look at
 * its tokens. Further tests cover very long numbers, bitwise operands beyond the integer range and
 * the order of evaluation. The last group builds very large texts to check that nesting is limited
 * while the number of statements is not.
 */
#include "core/ExprEvalParser.h"
#include "ExprEvalTestHelpers.h"

using ExprEval::Exception;
using exprtest::Failure;

namespace {

struct ValueCase {
    // Equal operators group from the left, even powers: 2 ^ 3 ^ 2 is 8 ^ 2 = 64. A prefix minus or
    // tilde applies after a power, so -2 ^ 2 is -4. The bitwise & and | share one level below the
    // sum: 4 | 1 & 1 is 5 & 1 = 1, and 1 + 2 & 6 is 3 & 6 = 2.
    const char* text;
    // Bitwise results are read as unsigned 32-bit numbers, so -1 | 0 gives 4294967295. Operands
    // are first rounded with halves away from zero: 2.5 counts as 3 and -2.5 as -3.
    double expected;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << exprtest::Label(c.text); }

// Precedence, grouping, prefix operators, bitwise operators, statements,
// numbers, names and comments.
const ValueCase valueCases[] = {
    {"1 + 2 * 3", 7},
    {"(1 + 2) * 3", 9},
    {"10 - 4 - 3", 3},
    {"24 / 4 / 2", 3},
    {"10 - 2 * 3 + 1", 5},
    {"1 - (2 - 3)", 2},
    {"2 ^ 3 ^ 2", 64},
    {"2 ^ 3 * 2", 16},
    {"2 * 3 ^ 2", 18},
    {"-2 ^ 2", -4},
    {"2 ^ -1", 0.5},
    {"2 * -3", -6},
    {"-2 * 3", -6},
    {"2 - -3", 5},
    {"--3", 3},
    {"+3", 3},
    {"+-+3", -3},
    {"-(2)", -2},
    {"(((7)))", 7},
    {"5 & 3", 1},
    {"5 | 3", 7},
    {"4 | 1 & 1", 1},
    {"2.5 & 3", 3},
    {"-2.5 | 0", 4294967293.0},
    {"-1 | 0", 4294967295.0},
    {"~0", 4294967295.0},
    {"~-1", 0},
    {"~(~0)", 0},
    {"~1 + 1", 4294967295.0},
    {"~1 & 1", 0},
    {"~2^2", 4294967291.0},
    {"1 + 2 & 6", 2},
    {"a = b = 3; a + b", 6},
    {"x = 2; x ^ 2;", 4},
    {"x = 5; x = x + 1; x", 6},
    {"(y = 4) * 2", 8},
    {"12.5", 12.5},
    {".5", 0.5},
    {"5.", 5},
    {".", 0},
    {"007", 7},
    {"0.125", 0.125},
    {"a.b = 2; a.b * 3", 6},
    {"axis.x_1 = 4; axis.x_1", 4},
    {"_x1 = 3; _x1 * 2", 6},
    {"1 + # note\n2", 3},
    {"1 + 2 # to the end", 3},
    {"1 + # note\r2", 3},
    {"# first line\n4", 4},
    {"1\t+\t2", 3},
    {"\n 1 \r\n", 1},
    {"sin (0)", 0},
    {"abs(-(2 + 3))", 5},
    {"max(1, (2), 3 * 2)", 6},
};

class ExprEvalValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ExprEvalValues, Evaluates)
{
    exprtest::Defaults d;
    const ValueCase& c = GetParam();
    // The message evaluates the parsed tree once more, but gtest builds it only when the check has
    // failed.
    EXPECT_TRUE(exprtest::SameValue(d.Eval(c.text), c.expected)) << c.text << " gave " << d.expr.Evaluate();
}

INSTANTIATE_TEST_SUITE_P(Table, ExprEvalValues, ::testing::ValuesIn(valueCases));

struct FailureCase {
    const char* text;
    // Fields left out of a row keep the defaults of Failure.
    Failure failure;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << exprtest::Label(c.text); }

// Positions count characters from 0 and include both ends. An assignment to a constant is marked
// from the name to the equals sign, so "x = PI = 3" gives 4 to 7. A missing closing parenthesis is
// reported at the end of the text, a surplus one where it stands: in "(1))+((2)" index 3 is
// reported although a later parenthesis is never closed.
const FailureCase failureCases[] = {
    {"", {Exception::EmptyExpression}},
    {"  \t\n ", {Exception::EmptyExpression}},
    {"# only a comment", {Exception::EmptyExpression}},
    {"2 $ 3", {Exception::UnknownToken, 2, 2}},
    {"x\xc3\xa4", {Exception::UnknownToken, 1, 1}},
    {"1 + \x01", {Exception::UnknownToken, 4, 4}},
    {"\"1\"", {Exception::UnknownToken, 0, 0}},
    {"(1 + 2", {Exception::UnmatchedParenthesis, 5, 5}},
    {"1 + 2)", {Exception::UnmatchedParenthesis, 5, 5}},
    {"(1))+((2)", {Exception::UnmatchedParenthesis, 3, 3}},
    {"()", {Exception::Syntax, 0, 1}},
    {"(1)(2)", {Exception::Syntax, 0, 2}},
    {"f(1)(2)", {Exception::Syntax, 1, 3}},
    {"2(3)", {Exception::NotFound, 0, 0, ""}},
    {"2 3", {Exception::Syntax}},
    {"a b", {Exception::Syntax}},
    {"(2 3)", {Exception::Syntax, 4, 4}},
    {"(2 3) + 1", {Exception::Syntax, 4, 4}},
    {"1.2.3", {Exception::Syntax}},
    {"1e5", {Exception::Syntax}},
    {"a.5", {Exception::Syntax}},
    {"1a", {Exception::Syntax}},
    {"+", {Exception::Syntax}},
    {"-", {Exception::Syntax, 0, 0}},
    {"1 +", {Exception::Syntax, 0, 2}},
    {"* 2", {Exception::Syntax, 0, 2}},
    {"1 & ", {Exception::Syntax, 0, 2}},
    {"~", {Exception::Syntax, 0, 0}},
    {"~~0", {Exception::Syntax}},
    {"(~~0)", {Exception::Syntax, 4, 4}},
    {"2~-3", {Exception::Syntax, 2, 2}},
    {",", {Exception::Syntax, 0, 0}},
    {"; x", {Exception::Syntax, 0, 0}},
    {"x;; y", {Exception::Syntax, 2, 2}},
    {";", {Exception::Syntax}},
    {"2 = 3", {Exception::Syntax, 0, 4}},
    {"(a) = 3", {Exception::Syntax, 0, 6}},
    {"a =", {Exception::Syntax, 0, 2}},
    {"PI = 3", {Exception::ConstantAssign, 0, 3, "PI"}},
    {"x = PI = 3", {Exception::ConstantAssign, 4, 7, "PI"}},
    {"SIN(0)", {Exception::NotFound, 0, 2, "SIN"}},
    {"1 + nosuch(2)", {Exception::NotFound, 4, 9, "nosuch"}},
    {"1/0", {Exception::DivideByZero}},
    {"1/-0", {Exception::DivideByZero}},
    {"0/0", {Exception::DivideByZero}},
    {"(-1)^0.5", {Exception::Math, -1, -1, "^"}},
    {"0^-1", {Exception::Math, -1, -1, "^"}},
    {"10^400", {Exception::Math, -1, -1, "^"}},
};

class ExprEvalFailures : public ::testing::TestWithParam<FailureCase> {};

TEST_P(ExprEvalFailures, ThrowsWithPositions)
{
    exprtest::Defaults d;
    const FailureCase& c = GetParam();
    // Eval covers both stages, which the table needs: "1/0" is well formed and fails only when it
    // is evaluated.
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval(c.text); }, c.failure)) << "text: " << c.text;
}

INSTANTIATE_TEST_SUITE_P(Table, ExprEvalFailures, ::testing::ValuesIn(failureCases));

TEST(ExprEvalTokenize, KindsPositionsAndNumbers)
{
    ExprEval::Expression expr;
    ExprEval::Parser parser(&expr);
    // The parenthesis and the dollar sign stand in the comment and must give no tokens; outside a
    // comment the dollar sign would be refused as unknown. The line break ends the comment, so the
    // last number is read again.
    ExprEval::Tokenize(parser, "a.b=(12.5+.5)-x_1*3/2^1&4|5~,;  # comment ( $\n7.");
    using K = ExprEval::Token;
    const ExprEval::Token::Kind kinds[] = {
        K::Identifier, K::Assign, K::OpenParen, K::Number, K::Plus, K::Number, K::CloseParen,
        K::Minus, K::Identifier, K::Multiply, K::Number, K::Divide, K::Number, K::Power,
        K::Number, K::Ampersand, K::Number, K::Pipe, K::Number, K::Tilde, K::Comma,
        K::Semicolon, K::Number};
    const auto& tokens = parser.GetTokens();
    // Stops on a different count, since the loop below indexes kinds by the number of tokens.
    ASSERT_EQ(tokens.size(), std::size(kinds));
    for (std::size_t i = 0; i < tokens.size(); ++i)
        EXPECT_EQ(tokens[i].kind, kinds[i]) << "token " << i;

    EXPECT_EQ(tokens[0].text, "a.b");
    EXPECT_EQ(tokens[0].start, 0);
    // The end is the index of the last character, not one past it, so three characters give 0 to
    // 2.
    EXPECT_EQ(tokens[0].end, 2);
    EXPECT_EQ(tokens[3].number, 12.5);
    EXPECT_EQ(tokens[3].start, 5);
    EXPECT_EQ(tokens[3].end, 8);
    EXPECT_EQ(tokens[5].number, 0.5);
    EXPECT_EQ(tokens[8].text, "x_1");
    EXPECT_EQ(tokens.back().number, 7.0);
    EXPECT_EQ(tokens.back().start, 46);
    EXPECT_EQ(tokens.back().end, 47);
}

TEST(ExprEvalTokenize, EmptyTextThrowsAndBlankTextGivesNoTokens)
{
    ExprEval::Expression expr;
    ExprEval::Parser parser(&expr);
    EXPECT_TRUE(exprtest::Throws([&] { ExprEval::Tokenize(parser, ""); }, {Exception::EmptyExpression}));
    // Blanks and a comment are no error for the tokenizer. The exception for such text in the
    // failure table comes from a later step.
    ExprEval::Tokenize(parser, " \t# (\r\n");
    EXPECT_TRUE(parser.GetTokens().empty());
}

TEST(ExprEvalTokenize, NumbersAreReadWithoutTheLocale)
{
    // Digits accumulate as value * 10 + digit and are divided once at the
    // end, so this is exactly 1234.5678 as the division gives it.
    ExprEval::Expression expr;
    ExprEval::Parser parser(&expr);
    ExprEval::Tokenize(parser, "1234.5678 00000000000000000000001");
    ASSERT_EQ(parser.GetTokens().size(), 2u);
    EXPECT_EQ(parser.GetTokens()[0].number, 12345678.0 / 10000.0);
    EXPECT_EQ(parser.GetTokens()[1].number, 1.0);
}

TEST(ExprEvalParse, NumbersOfHundredsOfDigitsStayDefined)
{
    exprtest::Defaults d;
    const std::string digits(400, '9');
    // 400 nines are beyond the range of a double, so adding digit after digit ends at infinity.
    EXPECT_TRUE(std::isinf(d.Eval(digits)));
    // Digits and divisor both overflow here, and infinity divided by infinity is NaN.
    EXPECT_TRUE(std::isnan(d.Eval(digits + "." + digits)));
    EXPECT_EQ(d.Eval("0." + std::string(350, '0') + "1"), 0.0);   // the divisor overflows
}

TEST(ExprEvalParse, BitwiseOperandsOutsideTheIntegerRangeStayDefined)
{
    exprtest::Defaults d;
    const std::string huge(30, '9');
    // An operand too large for the conversion counts as 0, and so does NaN below. Its complement
    // therefore has all 32 bits set.
    EXPECT_EQ(d.Eval(huge + " | 0"), 0.0);
    EXPECT_EQ(d.Eval("~" + huge), 4294967295.0);
    d.Var("n") = std::nan("");
    EXPECT_EQ(d.Eval("n & 7"), 0.0);
}

TEST(ExprEvalParse, DivisorIsEvaluatedFirst)
{
    exprtest::Defaults d;
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval("(x = 5) / 0"); }, {Exception::DivideByZero}));
    // The assignment in the dividend has not run, because the zero divisor was found first.
    EXPECT_EQ(d.Var("x"), 0.0);
    EXPECT_EQ(d.Eval("(x = 6) / (y = 2)"), 3.0);
}

TEST(ExprEvalParse, AssignmentGroupsToTheRight)
{
    exprtest::Defaults d;
    EXPECT_EQ(d.Eval("a = b = 3"), 3.0);
    EXPECT_EQ(d.Var("a"), 3.0);
    EXPECT_EQ(d.Var("b"), 3.0);
}

// Deeply nested text is refused with a clear exception instead of running the
// recursive parser, evaluator or destructor off the stack.
struct DeepCase {
    // Serves as the suffix of the test name, so it has to be unique and free of blanks and
    // symbols.
    const char* name;
    std::string text;
};

// Prints the name only, because the text can be 200001 characters long.
void PrintTo(const DeepCase& c, std::ostream* os) { *os << c.name; }

std::string Repeat(const std::string& piece, int count)
{
    std::string s;
    for (int i = 0; i < count; ++i)
        s += piece;
    return s;
}

class ExprEvalDeep : public ::testing::TestWithParam<DeepCase> {};

TEST_P(ExprEvalDeep, RefusedAsTooDeep)
{
    exprtest::Defaults d;
    // Caught by hand because the exact range depends on the shape of the text. Only its order is
    // required: a start that is not negative and an end not before it.
    try {
        d.expr.Parse(GetParam().text);
        FAIL() << "parsed";
    } catch (const ExprEval::Exception& e) {
        EXPECT_EQ(e.GetType(), Exception::NestingTooDeep);
        EXPECT_GE(e.GetStart(), 0);
        EXPECT_GE(e.GetEnd(), e.GetStart());
    }
    // A refused text must not leave a partly built tree that could be evaluated.
    EXPECT_FALSE(d.expr.HasTree());
}

// Far beyond the limit; the region scans cost time proportional to the text
// size times the limit, so only the parentheses use the largest size.
const int deep = 100000;
// Derived from the limit so that these cases stay beyond it when the limit changes. Sums and power
// chains belong here although they have no parentheses, since each further operator adds a level
// to the tree.
const int beyond = 10 * ExprEval::MaxParseDepth;

INSTANTIATE_TEST_SUITE_P(Table, ExprEvalDeep, ::testing::Values(
    DeepCase{"Parentheses", Repeat("(", deep) + "1" + Repeat(")", deep)},
    DeepCase{"Negations", Repeat("-", beyond) + "1"},
    DeepCase{"PrefixPlus", Repeat("+", beyond) + "1"},
    DeepCase{"LongSum", "1" + Repeat("+1", beyond)},
    DeepCase{"PowerChain", "1" + Repeat("^1", beyond)},
    DeepCase{"NestedCalls", Repeat("abs(", beyond) + "1" + Repeat(")", beyond)},
    DeepCase{"NestedArguments", Repeat("max(1,", beyond) + "1" + Repeat(")", beyond)}),
    [](const ::testing::TestParamInfo<DeepCase>& info) { return std::string(info.param.name); });

TEST(ExprEvalDeepText, UnclosedParenthesesFailWithoutRecursion)
{
    exprtest::Defaults d;
    // The parentheses are matched before any nesting is followed, so this reports the missing
    // partner at the last character and not the depth.
    EXPECT_TRUE(exprtest::Throws([&] { d.Eval(Repeat("(", deep)); },
                                 {Exception::UnmatchedParenthesis, deep - 1, deep - 1}));
}

TEST(ExprEvalDeepText, NestingWellWithinTheLimitWorks)
{
    exprtest::Defaults d;
    // Stays a few levels below the limit, leaving room for the levels that the innermost operand
    // needs.
    const int n = ExprEval::MaxParseDepth - 10;
    EXPECT_EQ(d.Eval(Repeat("(", n) + "1" + Repeat(")", n)), 1.0);
    EXPECT_EQ(d.Eval("0" + Repeat("+1", n)), n);
    // Pairs of minus signs cancel out, so this result holds only while MaxParseDepth is even.
    EXPECT_EQ(d.Eval(Repeat("-", n) + "1"), 1.0);   // n is even
    EXPECT_EQ(d.Eval(Repeat("abs(", n / 2) + "-3" + Repeat(")", n / 2)), 3.0);
}

TEST(ExprEvalDeepText, LongStatementListsAreFlat)
{
    // Statements split at one level, so their number is not limited.
    exprtest::Defaults d;
    // x starts at 0 and each of the 20000 statements adds 1; the final x returns the total.
    EXPECT_EQ(d.Eval(Repeat("x = x + 1;", 20000) + "x"), 20000.0);
}

} // namespace
