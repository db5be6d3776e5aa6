// Expression texts evaluated against an interpreter: param, paramset, named,
// namedset, the name resolver and EvaluateInterpExpressionText.
#include "interpreter/Interp.h"

#include "interpreter/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>

using namespace Interpreter;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
// Put into the result variable beforehand; finding it again proves that a failed evaluation wrote
// nothing.
constexpr double kUntouched = -12345.0;

// Gives each numbered parameter ten times its own number, so a result tells which one was read: 30
// can only come from parameter 3.
std::unique_ptr<InterpCls> PreparedInterp()
{
    auto interp = interptest::NewInterp();
    interp->RegisterSystemParams();
    // The upper bound is itself a valid parameter, hence the <=.
    for (int i = 0; i <= kMaxNumberedParam; ++i)
        interp->runtime.numbered[i] = i * 10.0;
    // One name of each kind: a local of the outermost frame without an underscore, and a system
    // parameter with one.
    interp->runtime.frames[0].locals.Set("depth", 4.0);
    interp->runtime.systemParams.Set("_myvalue", 2.5);
    return interp;
}

// NaN never compares equal to itself, so an expected NaN needs its own test.
bool SameValue(double a, double b)
{
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

} // namespace

TEST(ExprBridge, TableOfTexts)
{
    struct Case {
        const char* text;
        bool evaluates;
        double expected; // NaN: a NaN result
    };
    // Parameter numbers are rounded to the nearest integer before the range check: 2.5 reads
    // parameter 3, -0.4 reads 0, -0.5 becomes -1 and fails, and 5000.4 still reads 5000. Unknown
    // names are no failure but evaluate to NaN. In the sum with paramset the left side is stored
    // first, so param(12) already reads 7 and the total is 14.
    const Case cases[] = {
        {"param(2.5)", true, 30.0},
        {"param(-0.4)", true, 0.0},
        {"param(-0.5)", false, 0.0},
        {"param(5000)", true, 50000.0},
        {"param(5000.4)", true, 50000.0},
        {"param(5001)", false, 0.0},
        {"param(-1)", false, 0.0},
        {"param(1/0)", false, 0.0},
        {"paramset(6000, 1)", false, 0.0},
        {"paramset(12, 7) + param(12)", true, 14.0},
        {"named(_units)", true, 21.0},
        {"named(_myvalue * 2)", true, 5.0},
        {"named(3 + 4)", true, 7.0},
        {"_myvalue + depth", true, 6.5},
        {"_MYVALUE", true, 2.5},
        {"_nosuchname", true, kNaN},
        {"nosuchlocal", true, kNaN},
        {"namedset(foo, 5)", true, kNaN},
        {"namedset(3, 5)", true, kNaN},
        {"namedset(_a + 1, 5)", true, kNaN},
        {"PI * 0 + 1", true, 1.0},
        {"x = 4; x * 2", true, 8.0},
        // Argument counts are checked when the text is parsed.
        {"param()", false, 0.0},
        {"param(1, 2)", false, 0.0},
        {"paramset(1)", false, 0.0},
        {"named(1, 2)", false, 0.0},
        {"namedset(_a)", false, 0.0},
        {"namedset(_a, 1, 2)", false, 0.0},
        // Texts that do not parse.
        {"1 +", false, 0.0},
        {"", false, 0.0},
        {"nosuchfunction(1)", false, 0.0},
        {"(1", false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A new interpreter for each text, because the paramset cases change the parameters.
        auto interp = PreparedInterp();
        double out = kUntouched;
        EXPECT_EQ(EvaluateInterpExpressionText(*interp, c.text, out), c.evaluates);
        if (c.evaluates)
            EXPECT_TRUE(SameValue(out, c.expected)) << out;
        else
            EXPECT_EQ(out, kUntouched);
        // The parsed tree must be released whether the text evaluated, failed or did not parse.
        EXPECT_FALSE(interp->expression.HasTree());
    }
}

TEST(ExprBridge, ParamsetStoresAndFailedCallsStoreNothing)
{
    auto interp = PreparedInterp();
    double out = 0.0;
    EXPECT_TRUE(EvaluateInterpExpressionText(*interp, "paramset(7.5, 99)", out));
    EXPECT_EQ(out, 99.0);
    // 7.5 rounds up, so the value lands in parameter 8.
    EXPECT_EQ(interp->runtime.numbered[8], 99.0);
    EXPECT_FALSE(EvaluateInterpExpressionText(*interp, "paramset(-3, 1)", out));
    EXPECT_FALSE(EvaluateInterpExpressionText(*interp, "paramset(5001, 1)", out));
    // Both ends of the array keep their prepared values, 5000 * 10 and 0, so the refused numbers
    // were not clamped into range.
    EXPECT_EQ(interp->runtime.numbered[kMaxNumberedParam], 50000.0);
    EXPECT_EQ(interp->runtime.numbered[0], 0.0);
}

TEST(ExprBridge, NamedsetWritesSystemParametersAndNewPlainValues)
{
    auto interp = PreparedInterp();
    // A reference, so the checks below see what each evaluation stores.
    NamedParamMap& map = interp->runtime.systemParams;
    double out = 0.0;
    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, "namedset(_units, 20)", out));
    EXPECT_EQ(out, 20.0);
    // Writing the parameter switches the modal state: code 20 is held there as 1, and reading the
    // parameter gives 20 again.
    EXPECT_EQ(interp->runtime.modal.units, 1);
    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, "named(_units)", out));
    EXPECT_EQ(out, 20.0);

    // A refused mode code changes nothing, but still yields the value.
    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, "namedset(_units, 22)", out));
    EXPECT_EQ(out, 22.0);
    EXPECT_EQ(interp->runtime.modal.units, 1);

    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, "namedset(_counter, 3); namedset(_counter, _counter + 1)", out));
    const NamedParam* counter = map.Find("_counter");
    ASSERT_NE(counter, nullptr);
    // An unknown name with an underscore is created on the spot, as a plain value that does not
    // persist.
    EXPECT_EQ(counter->systemId, kSystemIdPlain);
    EXPECT_FALSE(counter->persistent);
    // Names are resolved when the text is parsed, so the second call still saw NaN.
    EXPECT_TRUE(std::isnan(counter->value));
    // As two separate texts the second is parsed after the first has stored 3, so it yields 4.
    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, "namedset(_counter, 3)", out));
    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, "namedset(_counter, _counter + 1)", out));
    EXPECT_EQ(map.Get("_counter"), 4.0);

    // Nothing is stored for a name without '_' or an expression.
    const std::size_t count = map.Count();
    // The inner paramset would set parameter 20 to 1 if it ran; the parameter keeping 200 shows
    // that it did not.
    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, "namedset(foo, paramset(20, 1))", out));
    EXPECT_TRUE(std::isnan(out));
    EXPECT_EQ(interp->runtime.numbered[20], 200.0) << "the value is not evaluated";
    EXPECT_EQ(map.Count(), count);
    EXPECT_TRUE(std::isnan(interp->runtime.frames[0].locals.Get("foo")));
}

TEST(ExprBridge, AssignmentsStayInTheExpressionsOwnValues)
{
    auto interp = PreparedInterp();
    double out = 0.0;
    // The assignment hides the frame's local within this text only; the local itself keeps 4.
    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, "depth = 9; depth", out));
    EXPECT_EQ(out, 9.0);
    EXPECT_EQ(interp->runtime.frames[0].locals.Get("depth"), 4.0);
}

TEST(ExprBridge, TheMachineInterpreterIsTheDefault)
{
    // This interpreter is global, so it is initialised before use and again at the end to keep
    // these values from other tests.
    theInterp.Init(nullptr, nullptr, nullptr);
    theInterp.RegisterSystemParams();
    theInterp.runtime.numbered[5] = 1.25;
    double out = 0.0;
    ASSERT_TRUE(EvaluateInterpExpressionText("param(5) * 4", out));
    EXPECT_EQ(out, 5.0);
    ASSERT_TRUE(EvaluateInterpExpressionText("namedset(_plane, 19)", out));
    EXPECT_EQ(theInterp.runtime.modal.plane, 1);
    // The last evaluation left its result here, so the marker is set again before the failing
    // text.
    out = kUntouched;
    EXPECT_FALSE(EvaluateInterpExpressionText("param(", out));
    EXPECT_EQ(out, kUntouched);
    EXPECT_FALSE(theInterp.expression.HasTree());
    theInterp.Init(nullptr, nullptr, nullptr);
}

TEST(ExprBridge, ResolverWithoutInterpreterAnswersFalse)
{
    double value = 1.0;
    EXPECT_FALSE(InterpCls::ResolveVariable(nullptr, "_x", &value));
    EXPECT_EQ(value, 1.0);
}

TEST(ExprBridge, LongNamesAreCutForTheLookUp)
{
    auto interp = PreparedInterp();
    const std::string name = "_" + std::string(600, 'q');
    // Stored under the first 511 characters of a name of 601; finding the value shows that the
    // lookup cuts the name at the same place.
    interp->runtime.systemParams.Set(name.substr(0, 511), 8.0);
    double out = 0.0;
    ASSERT_TRUE(EvaluateInterpExpressionText(*interp, juce::String(name), out));
    EXPECT_EQ(out, 8.0);
}
