// The built-in function library of the expression engine.
//
// Each function is a node class name_FunctionNode with its name and argument
// limits, and a factory name_FunctionFactory that makes it. Functions that
// rely on the C math library clear errno before their arguments are
// evaluated and throw MathException (their name) when errno is set
// afterwards; the others never look at errno.
#include "core/ExprEval.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <ctime>
#include <limits>

namespace ExprEval {
namespace {

// Both constants are in radians: deg and rad convert with Pi, and rect2pol moves negative angles
// up by TwoPi.
constexpr double Pi = 3.141592653589793;
constexpr double TwoPi = 6.283185307179586;

// Field order follows the parameters of SetArgumentLimits, because the aggregate initialisers
// below and BuiltinFactory rely on position. A maximum of -1 means no limit.
struct Limits {
    std::int32_t minArgs, maxArgs, minRefs, maxRefs;
};
// Exactly n value arguments and no references: equal minimum and maximum leave no optional
// arguments.
constexpr Limits Values(std::int32_t n) { return {n, n, 0, 0}; }
constexpr Limits ValuesAndRefs(std::int32_t values, std::int32_t refs) { return {values, values, refs, refs}; }
// For functions with an open-ended argument list. The minimum of two lets min, max and poly read
// argument 0 and at least one more without testing the count themselves.
constexpr Limits AtLeastTwoValues() { return {2, -1, 0, 0}; }

// Whether a function relies on the C math library, and so reports what it
// leaves in errno.
enum class MathErrors { Ignored, Reported };

// Common base of the built-ins: short access to value and reference arguments plus the errno
// protocol. A derived class supplies Name and limits, which BuiltinFactory reads at compile time,
// and Evaluate.
class BuiltinNode : public FunctionNode {
public:
    using FunctionNode::FunctionNode;

protected:
    // Every call evaluates the argument's subtree again and pays another evaluation step, so a
    // value needed twice is kept in a local. Repeating the call would also repeat side effects,
    // such as a nested rand advancing its seed.
    double Arg(std::size_t index) { return EvaluateArgument(index); }
    // Refers directly to the variable's storage in the value list, so a write is seen at once by
    // every other node bound to the same variable and lasts beyond this evaluation.
    double& Ref(std::size_t index) const { return *GetReference(index); }
    // Works only if errno was cleared earlier in the same Evaluate, as Computed, rect2pol and
    // pol2rect do. The exception carries the function's name as its value text.
    void CheckErrno() const
    {
        if (errno != 0)
            throw MathException(GetName());
    }

    // The result of compute, which evaluates the arguments. A function that
    // reports math errors clears errno before and checks it after.
    template <MathErrors errors, class Compute>
    double Computed(Compute compute)
    {
        // Library calls set errno on failure but do not reset it on success, so a value left by
        // unrelated earlier code would otherwise be reported as this function's error.
        if constexpr (errors == MathErrors::Reported)
            errno = 0;
        // An exception thrown by a nested argument passes straight through here, so the innermost
        // failing function is the one named and the check below is skipped.
        const double result = compute();
        if constexpr (errors == MathErrors::Reported)
            CheckErrno();
        return result;
    }
};

// A function whose result is one expression of its single argument.
#define KORV_ONE_ARGUMENT_NODE(NodeName, text, errors, expression)   \
    class NodeName : public BuiltinNode {                            \
    public:                                                          \
        using BuiltinNode::BuiltinNode;                              \
        static constexpr const char* Name = text;                    \
        static constexpr Limits limits = Values(1);                  \
        double Evaluate() override                                   \
        {                                                            \
            return Computed<errors>([this] {                         \
                const double a = Arg(0);                             \
                return expression;                                   \
            });                                                      \
        }                                                            \
    };

// A function whose result is one expression of its two arguments, which are
// evaluated left to right.
#define KORV_TWO_ARGUMENT_NODE(NodeName, text, errors, expression)   \
    class NodeName : public BuiltinNode {                            \
    public:                                                          \
        using BuiltinNode::BuiltinNode;                              \
        static constexpr const char* Name = text;                    \
        static constexpr Limits limits = Values(2);                  \
        double Evaluate() override                                   \
        {                                                            \
            return Computed<errors>([this] {                         \
                const double a = Arg(0);                             \
                const double b = Arg(1);                             \
                return expression;                                   \
            });                                                      \
        }                                                            \
    };

// The short names of the table below.
constexpr MathErrors Math = MathErrors::Reported;
// With this choice both errno steps in Computed are compiled out, and an infinity or NaN result is
// simply returned.
constexpr MathErrors Plain = MathErrors::Ignored;

// Truncates toward zero, unlike floor: -2.7 gives -2, where floor gives -3.
double IntegerPart(double a)
{
    double whole = 0.0;
    std::modf(a, &whole);
    return whole;
}

// The fraction keeps the sign of its argument: -2.7 gives about -0.7, so that ipart and fpart of a
// value add up to the value again.
double FractionalPart(double a)
{
    double whole = 0.0;
    return std::modf(a, &whole);
}

// Each row defines one node class; a is the argument, already evaluated. Angles are in radians. A
// new row becomes callable only once it also has a factory alias and an entry in
// AddDefaultFunctions below.
KORV_ONE_ARGUMENT_NODE(sqrt_FunctionNode, "sqrt", Math, std::sqrt(a))
KORV_ONE_ARGUMENT_NODE(sqr_FunctionNode, "sqr", Math, a * a)
KORV_ONE_ARGUMENT_NODE(sin_FunctionNode, "sin", Math, std::sin(a))
KORV_ONE_ARGUMENT_NODE(cos_FunctionNode, "cos", Math, std::cos(a))
KORV_ONE_ARGUMENT_NODE(tan_FunctionNode, "tan", Math, std::tan(a))
KORV_ONE_ARGUMENT_NODE(sinh_FunctionNode, "sinh", Math, std::sinh(a))
KORV_ONE_ARGUMENT_NODE(cosh_FunctionNode, "cosh", Math, std::cosh(a))
KORV_ONE_ARGUMENT_NODE(tanh_FunctionNode, "tanh", Math, std::tanh(a))
KORV_ONE_ARGUMENT_NODE(asin_FunctionNode, "asin", Math, std::asin(a))
KORV_ONE_ARGUMENT_NODE(acos_FunctionNode, "acos", Math, std::acos(a))
KORV_ONE_ARGUMENT_NODE(atan_FunctionNode, "atan", Math, std::atan(a))
KORV_ONE_ARGUMENT_NODE(log_FunctionNode, "log", Math, std::log10(a))
KORV_ONE_ARGUMENT_NODE(ln_FunctionNode, "ln", Math, std::log(a))
KORV_ONE_ARGUMENT_NODE(exp_FunctionNode, "exp", Math, std::exp(a))
KORV_ONE_ARGUMENT_NODE(abs_FunctionNode, "abs", Plain, std::fabs(a))
KORV_ONE_ARGUMENT_NODE(ipart_FunctionNode, "ipart", Plain, IntegerPart(a))
KORV_ONE_ARGUMENT_NODE(fpart_FunctionNode, "fpart", Plain, FractionalPart(a))
KORV_ONE_ARGUMENT_NODE(ceil_FunctionNode, "ceil", Plain, std::ceil(a))
KORV_ONE_ARGUMENT_NODE(floor_FunctionNode, "floor", Plain, std::floor(a))
KORV_ONE_ARGUMENT_NODE(deg_FunctionNode, "deg", Plain, a * 180.0 / Pi)
KORV_ONE_ARGUMENT_NODE(rad_FunctionNode, "rad", Plain, a * Pi / 180.0)
KORV_ONE_ARGUMENT_NODE(not_FunctionNode, "not", Plain, a == 0.0 ? 1.0 : 0.0)

KORV_TWO_ARGUMENT_NODE(mod_FunctionNode, "mod", Math, std::fmod(a, b))
KORV_TWO_ARGUMENT_NODE(atan2_FunctionNode, "atan2", Math, std::atan2(a, b)) // atan2(y, x)
KORV_TWO_ARGUMENT_NODE(equal_FunctionNode, "equal", Plain, a == b ? 1.0 : 0.0)
KORV_TWO_ARGUMENT_NODE(above_FunctionNode, "above", Plain, a > b ? 1.0 : 0.0)
KORV_TWO_ARGUMENT_NODE(below_FunctionNode, "below", Plain, a < b ? 1.0 : 0.0)

#undef KORV_ONE_ARGUMENT_NODE
#undef KORV_TWO_ARGUMENT_NODE

// The base is evaluated first; base 1 fails at once.
class logn_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "logn";
    // The value comes first and the base second: logn(8, 2) is ln 8 / ln 2, about 3.
    static constexpr Limits limits = Values(2);
    double Evaluate() override
    {
        return Computed<Math>([this] {
            // Taking the base before the value means that base 1, whose logarithm is exactly 0,
            // throws before argument 0 is evaluated. Nothing in that argument then takes effect,
            // and the division below never has a zero divisor.
            const double logBase = std::log(Arg(1));
            if (logBase == 0.0)
                throw MathException(GetName());
            return std::log(Arg(0)) / logBase;
        });
    }
};

// A NaN in first place stays; a NaN later never compares smaller or greater.
class min_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "min";
    static constexpr Limits limits = AtLeastTwoValues();
    double Evaluate() override
    {
        // The limits guarantee that argument 0 exists, so it can seed the search. For min(3, 1, 2)
        // the result goes 3, 1, 1.
        double result = Arg(0);
        for (std::size_t i = 1; i < GetArgumentCount(); ++i) {
            const double v = Arg(i);
            if (v < result)
                result = v;
        }
        return result;
    }
};

// Mirror image of min with the comparison reversed: max(1, 3, 2) goes 1, 3, 3. The strict
// comparison keeps the earlier of two equal values, and a NaN is treated as in min.
class max_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "max";
    static constexpr Limits limits = AtLeastTwoValues();
    double Evaluate() override
    {
        double result = Arg(0);
        for (std::size_t i = 1; i < GetArgumentCount(); ++i) {
            const double v = Arg(i);
            if (v > result)
                result = v;
        }
        return result;
    }
};

// ---------------------------------------------------------------------------
// Random numbers: a linear congruential generator whose state is the seed
// variable passed by reference.

std::int32_t SeedToInt32(double seed)
{
    // Truncation toward zero stays within the 32-bit range exactly for
    // values strictly between these bounds; NaN fails both tests.
    if (!(seed > -2147483649.0 && seed < 2147483648.0))
        return std::numeric_limits<std::int32_t>::min();
    // Converting a double outside the target range is undefined behaviour in C++, so this cast
    // depends on the test above. A value such as -2147483648.5 passes it and truncates to
    // -2147483648.
    return static_cast<std::int32_t>(seed);
}

// Advances the seed and returns a number from 0 to 1, both included.
double NextRandom(double& seed)
{
    // Unsigned arithmetic wraps modulo 2^32, where signed overflow would be undefined. Seed 0
    // gives 2531011; seed 1 gives 214013 + 2531011 = 2745024.
    const auto s = static_cast<std::uint32_t>(SeedToInt32(seed)) * 214013u + 2531011u;
    // Stored as a signed 32-bit number, so the next call's SeedToInt32 gets the full state back
    // unchanged; a double holds every such integer exactly. States of 2^31 and above appear as
    // negative seeds.
    seed = static_cast<double>(static_cast<std::int32_t>(s));
    // Uses bits 16 to 30 of the state, a number from 0 to 32767, so dividing by 32767 can reach
    // both 0 and 1. With state 2531011 the shift gives 38 and the result is about 0.00116.
    return static_cast<double>((s >> 16) & 0x7FFFu) / 32767.0;
}

class rand_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "rand";
    static constexpr Limits limits = ValuesAndRefs(0, 1);
    // The sequence depends solely on the referenced variable: setting it back to an earlier value
    // repeats the same numbers, and two variables give independent sequences.
    double Evaluate() override { return NextRandom(Ref(0)); }
};

class random_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "random";
    // Two values, the low and high ends, and one reference, the seed.
    static constexpr Limits limits = ValuesAndRefs(2, 1);
    double Evaluate() override
    {
        const double low = Arg(0);
        const double high = Arg(1);
        // The seed is advanced after both ends have been evaluated, so an argument that itself
        // changes the seed variable does so first. Both ends can be returned. With seed 0, low 10
        // and high 20 the result is 38 / 32767 * 10 + 10, about 10.01.
        return NextRandom(Ref(0)) * (high - low) + low;
    }
};

// Set when this translation unit's static variables are initialised. The steady clock does not
// jump when the system time is changed, so the elapsed time taken from it in randomize never goes
// backwards.
const auto processStart = std::chrono::steady_clock::now();
// Makes seeds taken within one millisecond differ. Atomic so that two
// threads seeding at once neither race nor share a value.
std::atomic<std::uint32_t> randomizeCounter{1};

class randomize_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "randomize";
    static constexpr Limits limits = ValuesAndRefs(0, 1);
    double Evaluate() override
    {
        const auto seconds = static_cast<std::int64_t>(std::time(nullptr));
        const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now() - processStart).count();
        // fetch_add returns the count before the increment, so the first call at 0 ms gives 1 +
        // 1024 + 0 = 1025, and a second call in the same millisecond gives 1026. The sum wraps at
        // 32 bits.
        const std::uint32_t mix = randomizeCounter.fetch_add(1) + 1024u + static_cast<std::uint32_t>(elapsed);
        // The product wraps like the 64-bit multiplication it stands for
        // instead of overflowing.
        const auto product = static_cast<std::int64_t>(static_cast<std::uint64_t>(seconds) * mix);
        // The remainder keeps the sign of the product and its magnitude stays below the divisor,
        // so the double stores it exactly.
        Ref(0) = static_cast<double>(product % 2176971487LL);
        // The useful result is the seed written through the reference; the call itself is worth 0
        // in an expression.
        return 0.0;
    }
};

// ---------------------------------------------------------------------------
// Coordinates

class rect2pol_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "rect2pol";
    static constexpr Limits limits = ValuesAndRefs(2, 2);
    double Evaluate() override
    {
        // Clears errno by hand instead of through Computed, because the check has to come before
        // the reference writes.
        errno = 0;
        const double x = Arg(0);
        const double y = Arg(1);
        // Both arguments are already evaluated here. A nested function that clears errno therefore
        // cannot erase an error recorded by these library calls.
        const double distance = std::sqrt(y * y + x * x);
        double angle = std::atan2(y, x);
        // atan2 returns -Pi to Pi; negative angles are moved up one turn to give a range from 0.
        // For x = 0, y = -1 it returns -Pi/2, which becomes 3*Pi/2, about 4.712.
        if (angle < 0.0)
            angle += TwoPi;
        // Checked before the references are written, so a math error leaves both target variables
        // as they were.
        CheckErrno();
        // Written last, after x and y were read into locals, so the same variables may serve as
        // inputs and outputs. The distance is also the function's value.
        Ref(0) = distance;
        Ref(1) = angle;
        return distance;
    }
};

class pol2rect_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "pol2rect";
    static constexpr Limits limits = ValuesAndRefs(2, 2);
    // The inverse of rect2pol, with the angle in radians: distance 2 and angle Pi/2 give x near 0
    // and y = 2.
    double Evaluate() override
    {
        errno = 0;
        const double distance = Arg(0);
        const double angle = Arg(1);
        const double x = distance * std::cos(angle);
        const double y = distance * std::sin(angle);
        // As in rect2pol, the check precedes the writes, so the two variables change together or
        // not at all.
        CheckErrno();
        Ref(0) = x;
        Ref(1) = y;
        return x;
    }
};

// ---------------------------------------------------------------------------
// Choices: only the chosen arguments are evaluated. "Not 0" includes NaN.

class if_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "if";
    static constexpr Limits limits = Values(3);
    // The branch not taken costs no evaluation steps, cannot throw and has no side effects; a rand
    // inside it does not advance its seed.
    double Evaluate() override { return Arg(0) != 0.0 ? Arg(1) : Arg(2); }
};

class select_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "select";
    // The condition, then the results for negative, zero and, optionally, positive.
    static constexpr Limits limits = {3, 4, 0, 0};
    double Evaluate() override
    {
        const double a = Arg(0);
        if (a < 0.0)
            return Arg(1);
        if (a == 0.0)
            return Arg(2);
        // Reached for positive values and for NaN, which fails both tests above. Without a fourth
        // argument, zero and positive share the third: select(5, 1, 2) gives 2, while select(5, 1,
        // 2, 3) gives 3.
        return Arg(GetArgumentCount() == 4 ? 3 : 2);
    }
};

class and_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "and";
    static constexpr Limits limits = Values(2);
    double Evaluate() override
    {
        // A zero first argument settles the result, so the second is not evaluated and its errors
        // and side effects do not occur.
        if (Arg(0) == 0.0)
            return 0.0;
        // The result is reduced to 1 or 0 instead of passing the operand on: and(2, 5) is 1.
        return Arg(1) != 0.0 ? 1.0 : 0.0;
    }
};

class or_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "or";
    static constexpr Limits limits = Values(2);
    double Evaluate() override
    {
        // The reverse of and: a first argument that is not 0 settles the result as 1 and leaves
        // the second unevaluated.
        if (Arg(0) != 0.0)
            return 1.0;
        return Arg(1) != 0.0 ? 1.0 : 0.0;
    }
};

// ---------------------------------------------------------------------------
// Ranges and polynomials

// The lower limit wins when the limits are crossed.
class clip_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "clip";
    static constexpr Limits limits = Values(3);
    double Evaluate() override
    {
        const double a = Arg(0);
        const double low = Arg(1);
        const double high = Arg(2);
        // Testing the lower limit first decides the crossed case: clip(5, 10, 0) returns 10. A NaN
        // value fails both comparisons and is returned unchanged.
        if (low > a)
            return low;
        if (a > high)
            return high;
        return a;
    }
};

// Wraps a1 into [a2, a3), for example an angle into 0..360.
class clamp_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "clamp";
    static constexpr Limits limits = Values(3);
    double Evaluate() override
    {
        const double a = Arg(0);
        const double low = Arg(1);
        const double high = Arg(2);
        // An empty range would make the divisor of fmod zero and the result NaN, so the single
        // limit is returned instead.
        if (high == low)
            return low;
        // fmod keeps the sign of its first operand, so a value below the range leaves a negative
        // remainder. Adding high instead of low then moves it up by one full width: clamp(5, 10,
        // 20) has g = -5 and gives 15, while clamp(450, 0, 360) has g = 90 and gives 90.
        const double g = std::fmod(a - low, high - low);
        return g < 0.0 ? g + high : g + low;
    }
};

class rescale_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "rescale";
    static constexpr Limits limits = Values(5);
    double Evaluate() override
    {
        const double a = Arg(0);
        const double fromLow = Arg(1);
        const double fromHigh = Arg(2);
        const double toLow = Arg(3);
        const double toHigh = Arg(4);
        const double d = fromHigh - fromLow;
        // A source range of zero width cannot be divided by, so every input maps to the low end of
        // the target.
        if (d == 0.0)
            return toLow;
        // Linear mapping without clipping: rescale(5, 0, 10, 100, 200) is 100 * 5 / 10 + 100 =
        // 150, and an input of 15 continues the line to 250.
        return (toHigh - toLow) * (a - fromLow) / d + toLow;
    }
};

// poly(x, c_n, ..., c_0): the coefficients from the highest power down.
class poly_FunctionNode : public BuiltinNode {
public:
    using BuiltinNode::BuiltinNode;
    static constexpr const char* Name = "poly";
    static constexpr Limits limits = AtLeastTwoValues();
    double Evaluate() override
    {
        // Evaluated once and captured by value, since each term below needs it. This happens
        // before Computed clears errno, so an errno value left behind by this argument is not
        // reported by poly.
        const double x = Arg(0);
        return Computed<Math>([this, x] {
            const std::size_t count = GetArgumentCount();
            double result = 0.0;
            for (std::size_t i = 1; i < count; ++i) {
                const double coefficient = Arg(i);
                // The exponent falls from count - 2 at the first coefficient to 0 at the last. For
                // poly(2, 3, 4, 5) count is 4 and the terms are 3*4, 4*2 and 5*1, giving 25.
                // pow(x, 0) is 1 even for x = 0, so the constant term always counts.
                result += coefficient * std::pow(x, static_cast<double>(count - 1 - i));
            }
            return result;
        });
    }
};

// ---------------------------------------------------------------------------
// Factories

template <class NodeType>
class BuiltinFactory : public FunctionFactory {
public:
    std::string GetName() const override { return NodeType::Name; }
    // Works for any node class that has a constructor from Expression*, a static Name and static
    // limits; a class lacking one of them fails to compile.
    std::unique_ptr<FunctionNode> CreateNode(Expression* expression) override
    {
        auto node = std::make_unique<NodeType>(expression);
        const Limits l = NodeType::limits;
        // Must happen before the node parses its arguments, because the counts are checked there;
        // the default limits are all 0 and would allow no arguments.
        node->SetArgumentLimits(l.minArgs, l.maxArgs, l.minRefs, l.maxRefs);
        return node;
    }
};

using abs_FunctionFactory = BuiltinFactory<abs_FunctionNode>;
using mod_FunctionFactory = BuiltinFactory<mod_FunctionNode>;
using ipart_FunctionFactory = BuiltinFactory<ipart_FunctionNode>;
using fpart_FunctionFactory = BuiltinFactory<fpart_FunctionNode>;
using min_FunctionFactory = BuiltinFactory<min_FunctionNode>;
using max_FunctionFactory = BuiltinFactory<max_FunctionNode>;
using sqrt_FunctionFactory = BuiltinFactory<sqrt_FunctionNode>;
using sqr_FunctionFactory = BuiltinFactory<sqr_FunctionNode>;
using sin_FunctionFactory = BuiltinFactory<sin_FunctionNode>;
using cos_FunctionFactory = BuiltinFactory<cos_FunctionNode>;
using tan_FunctionFactory = BuiltinFactory<tan_FunctionNode>;
using sinh_FunctionFactory = BuiltinFactory<sinh_FunctionNode>;
using cosh_FunctionFactory = BuiltinFactory<cosh_FunctionNode>;
using tanh_FunctionFactory = BuiltinFactory<tanh_FunctionNode>;
using asin_FunctionFactory = BuiltinFactory<asin_FunctionNode>;
using acos_FunctionFactory = BuiltinFactory<acos_FunctionNode>;
using atan_FunctionFactory = BuiltinFactory<atan_FunctionNode>;
using atan2_FunctionFactory = BuiltinFactory<atan2_FunctionNode>;
using log_FunctionFactory = BuiltinFactory<log_FunctionNode>;
using ln_FunctionFactory = BuiltinFactory<ln_FunctionNode>;
using exp_FunctionFactory = BuiltinFactory<exp_FunctionNode>;
using logn_FunctionFactory = BuiltinFactory<logn_FunctionNode>;
using ceil_FunctionFactory = BuiltinFactory<ceil_FunctionNode>;
using floor_FunctionFactory = BuiltinFactory<floor_FunctionNode>;
using rand_FunctionFactory = BuiltinFactory<rand_FunctionNode>;
using random_FunctionFactory = BuiltinFactory<random_FunctionNode>;
using randomize_FunctionFactory = BuiltinFactory<randomize_FunctionNode>;
using deg_FunctionFactory = BuiltinFactory<deg_FunctionNode>;
using rad_FunctionFactory = BuiltinFactory<rad_FunctionNode>;
using rect2pol_FunctionFactory = BuiltinFactory<rect2pol_FunctionNode>;
using pol2rect_FunctionFactory = BuiltinFactory<pol2rect_FunctionNode>;
using if_FunctionFactory = BuiltinFactory<if_FunctionNode>;
using select_FunctionFactory = BuiltinFactory<select_FunctionNode>;
using equal_FunctionFactory = BuiltinFactory<equal_FunctionNode>;
using above_FunctionFactory = BuiltinFactory<above_FunctionNode>;
using below_FunctionFactory = BuiltinFactory<below_FunctionNode>;
using clip_FunctionFactory = BuiltinFactory<clip_FunctionNode>;
using clamp_FunctionFactory = BuiltinFactory<clamp_FunctionNode>;
using rescale_FunctionFactory = BuiltinFactory<rescale_FunctionNode>;
using poly_FunctionFactory = BuiltinFactory<poly_FunctionNode>;
using and_FunctionFactory = BuiltinFactory<and_FunctionNode>;
using or_FunctionFactory = BuiltinFactory<or_FunctionNode>;
using not_FunctionFactory = BuiltinFactory<not_FunctionNode>;

// The comma fold runs left to right, so the factories are appended in the order of the template
// arguments.
template <class... Factories>
void AppendFactories(std::vector<std::unique_ptr<FunctionFactory>>& list)
{
    (list.push_back(std::make_unique<Factories>()), ...);
}

} // namespace

// Since nothing is tested for duplicates, a factory the owner added earlier under a built-in name
// takes precedence over the built-in. Adding one afterwards through Add throws
// AlreadyExistsException. A second call appends another full set that lookups do not reach.
void FunctionList::AddDefaultFunctions()
{
    // In this order; lookups take the first factory of a name.
    AppendFactories<abs_FunctionFactory, mod_FunctionFactory, ipart_FunctionFactory,
                    fpart_FunctionFactory, min_FunctionFactory, max_FunctionFactory,
                    sqrt_FunctionFactory, sqr_FunctionFactory, sin_FunctionFactory,
                    cos_FunctionFactory, tan_FunctionFactory, sinh_FunctionFactory,
                    cosh_FunctionFactory, tanh_FunctionFactory, asin_FunctionFactory,
                    acos_FunctionFactory, atan_FunctionFactory, atan2_FunctionFactory,
                    log_FunctionFactory, ln_FunctionFactory, exp_FunctionFactory,
                    logn_FunctionFactory, ceil_FunctionFactory, floor_FunctionFactory,
                    rand_FunctionFactory, random_FunctionFactory, randomize_FunctionFactory,
                    deg_FunctionFactory, rad_FunctionFactory, rect2pol_FunctionFactory,
                    pol2rect_FunctionFactory, if_FunctionFactory, select_FunctionFactory,
                    equal_FunctionFactory, above_FunctionFactory, below_FunctionFactory,
                    clip_FunctionFactory, clamp_FunctionFactory, rescale_FunctionFactory,
                    poly_FunctionFactory, and_FunctionFactory, or_FunctionFactory,
                    not_FunctionFactory>(factories);
}

} // namespace ExprEval
