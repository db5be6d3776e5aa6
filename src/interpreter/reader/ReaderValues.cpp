// Values of a program line: numbers, parameter references, bracket
// expressions with the dialect's operators, and the reader's functions. All
// are evaluated at once, in doubles, from the interpreter's current state.
#include "interpreter/Interp.h"
#include "interpreter/reader/LineReader.h"
#include "interpreter/reader/ReaderInternal.h"

#include <cmath>
#include <cstdint>
#include <ctime>
#include <limits>
#include <string_view>
#include <utility>

namespace Interpreter {

using namespace reader;

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInchToMm = 25.4;
// Only eq and ne use this tolerance, and for finite values exactly one of them is 1. The other
// comparisons are exact, so 1.0000001 is both eq 1 and gt 1. When the difference is NaN, both eq
// and ne give 0.
constexpr double kEqualTolerance = 0.000001;
// An operator is left waiting only behind one that binds less strongly, so the waiting operators
// rise strictly through levels 2 to 6. That makes five of them plus the newest operand, as in [a
// or b eq c + d * e ** f], which fills six slots.
constexpr int kMaxOperands = 8; // the precedence levels keep at most six

// An operator of bracket expressions found in the text: its code and the
// length of its text; kOpNone when there is none.
struct OperatorMatch {
    int code;
    int length;
};

// The symbol operator a text beginning with first and second starts with:
// "**" wins over "*". Looked up by the first character, as every operand of
// a bracket expression is followed by an operator.
OperatorMatch SymbolOperator(char first, char second)
{
    // Both characters of "**" must be taken together: with "*" alone consumed, the second star
    // would be read as the start of the next operand and fail there.
    switch (first) {
    case ']': return {kOpClose, 1};
    case '+': return {kOpPlus, 1};
    case '-': return {kOpMinus, 1};
    case '*': return second == '*' ? OperatorMatch{kOpPower, 2} : OperatorMatch{kOpTimes, 1};
    case '/': return {kOpDivide, 1};
    default: return {kOpNone, 0};
    }
}

// The word operators, in either case, tried in this order when the text
// begins with no symbol operator.
struct OperatorWord {
    const char* text;
    int code;
};

// The texts must be in lower case, because their first letter is compared with a character already
// lowered. No word here begins another, so their order does not affect which one matches.
constexpr OperatorWord kOperatorWords[] = {
    {"mod", kOpMod}, {"and", kOpAnd}, {"or", kOpOr}, {"xor", kOpXor}, {"eq", kOpEq},
    {"ne", kOpNe},   {"ge", kOpGe},   {"gt", kOpGt}, {"le", kOpLe},   {"lt", kOpLt},
};

// Indexed directly by operator code, so the rows must stay in the order of the kOp codes, with
// kOpClose last. The ']' has the lowest level of the operators, which makes it reduce everything
// still waiting. As "and" and "or" share a level, [1 or 0 and 0] is (1 or 0) and 0, which gives 0.
constexpr int kPrecedence[kOpClose + 1] = {
    0, // none
    4, // +
    4, // -
    5, // *
    5, // /
    5, // mod
    6, // **
    3, 3, 3, 3, 3, 3, // eq ne gt lt ge le
    2, 2, 2,          // and or xor
    1,                // ]
};

struct FunctionName {
    const char* name;
    int arguments;
};

// By ReaderFunction; matched in this order, so that longer names sharing a
// beginning ("sqrt", "atan2", "exp10", "log10", "minute") come first.
constexpr FunctionName kFunctions[kFnCount] = {
    {"abs", 1},      {"sqrt", 1},  {"sqr", 1},    {"sin", 1},    {"cos", 1},     {"tan", 1},
    {"asin", 1},     {"acos", 1},  {"atan2", 2},  {"atan", 1},   {"pi", 0},      {"deg", 1},
    {"rad", 1},      {"pow", 2},   {"exp10", 1},  {"exp2", 1},   {"exp", 1},     {"log10", 1},
    {"log2", 1},     {"log", 1},   {"datetime", 0}, {"year", 1}, {"month", 1},   {"day", 1},
    {"hour", 1},     {"minute", 1}, {"second", 1}, {"min", 2},   {"max", 2},     {"and", 2},
    {"or", 2},       {"xor", 2},   {"not", 1},    {"shl", 2},    {"shr", 2},     {"hex", 1},
    {"bin", 1},      {"round", 1}, {"floor", 1},  {"fix", 1},    {"ceil", 1},    {"fup", 1},
    {"trunc", 1},    {"tomachine", 2}, {"towork", 2}, {"exists", 1},
};

// Counts the values being read inside each other and refuses to go deeper
// than kMaxValueNesting, so that a line of brackets cannot exhaust the stack.
class NestingGuard {
public:
    // The count goes up even when the level is then refused, and the destructor takes it back on
    // every return path. Errors therefore leave the reader's counter balanced for the next line.
    explicit NestingGuard(int& counter) : depth(counter) { ++depth; }
    ~NestingGuard() { --depth; }
    NestingGuard(const NestingGuard&) = delete;
    NestingGuard& operator=(const NestingGuard&) = delete;
    // The count already includes the level being entered, so exactly kMaxValueNesting levels are
    // accepted.
    bool TooDeep() const { return depth > kMaxValueNesting; }

private:
    int& depth;
};

double Radians(double degrees) { return degrees * kPi / 180.0; }
double Degrees(double radians) { return radians * 180.0 / kPi; }

// The rounded value as the low 32 bits of its two's complement; false for a
// value that is not finite.
bool ToBits(double value, std::uint32_t& bits)
{
    if (!std::isfinite(value))
        return false;
    // Halves round away from zero before wrapping. Converting a negative double to an unsigned
    // type is undefined, so negatives are first lifted by 2^32: -1 becomes 4294967295, while
    // 4294967297 has already been reduced to 1.
    double wrapped = std::fmod(std::round(value), 4294967296.0);
    if (wrapped < 0)
        wrapped += 4294967296.0;
    bits = static_cast<std::uint32_t>(wrapped);
    return true;
}

// op of the low 32 bits of both values; NaN when either is not finite.
template <typename Op>
double Bitwise(double a, double b, Op op)
{
    std::uint32_t bitsA = 0;
    std::uint32_t bitsB = 0;
    if (!ToBits(a, bitsA) || !ToBits(b, bitsB))
        return kNaN;
    // The result is read back as unsigned, so or[-1, 0] gives 4294967295 and not -1.
    return static_cast<double>(op(bitsA, bitsB));
}

// A field of the local calendar time of seconds since 1970; NaN when the
// time cannot be represented.
double CalendarField(double seconds, int function)
{
    // The bound keeps the conversion to time_t defined. NaN needs the isfinite test, since its
    // comparison with the bound is false.
    if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15)
        return kNaN;
    // Floor rather than truncation puts -0.5 into the second before 1970 instead of the first
    // second of 1970.
    const std::time_t time = static_cast<std::time_t>(std::floor(seconds));
    std::tm local{};
    if (localtime_r(&time, &local) == nullptr)
        return kNaN;
    switch (function) {
    // The C calendar structure counts years from 1900 and months from 0, hence the additions here
    // and in the next case.
    case kFnYear: return local.tm_year + 1900;
    case kFnMonth: return local.tm_mon + 1;
    case kFnDay: return local.tm_mday;
    case kFnHour: return local.tm_hour;
    case kFnMinute: return local.tm_min;
    default: return local.tm_sec;
    }
}

// C's fmod of a and b. Loop counters and indices are whole numbers, whose
// remainder the integer division gives exactly as fmod does, with the sign
// of a (a zero remainder too).
double ExactRemainder(double a, double b)
{
    constexpr double kExactIntegers = 9007199254740992.0; // 2^53
    // Below 2^53 in size, both casts are in range and whole values convert without loss. NaN and
    // infinity fail the comparison and are left to fmod.
    if (std::fabs(a) < kExactIntegers && std::fabs(b) < kExactIntegers) {
        const auto wholeA = static_cast<std::int64_t>(a);
        const auto wholeB = static_cast<std::int64_t>(b);
        // A zero divisor or a fraction falls through to fmod, which yields NaN for the zero and
        // the fractional remainder for the other. Integer division by zero would be undefined.
        if (wholeB != 0 && static_cast<double>(wholeA) == a && static_cast<double>(wholeB) == b) {
            const std::int64_t remainder = wholeA % wholeB;
            return remainder != 0 ? static_cast<double>(remainder) : std::copysign(0.0, a);
        }
    }
    return std::fmod(a, b);
}

bool IsWordCharacter(char c)
{
    return IsLetter(c) || c == '-' || c == '.' || c == '_';
}

} // namespace

// ---------------------------------------------------------------------------
// Values

int LineReaderCls::ReadNumberValue(double& value)
{
    // Reads one value at the cursor, chosen by its first character, and leaves the cursor behind
    // it. While a trace is recording, the steps of a usable trace add up to one value pushed on
    // the replay stack, so callers can combine values simply by adding a step after their
    // operands.
    ParsedLine& line = interp->parsedLine;
    NestingGuard guard(nesting);
    if (guard.TooDeep())
        return Fail(kReadNumberValue, "Expression nested too deeply");
    SkipWhiteSpace();
    const char c = Current();
    if (c == '\0')
        return Fail(kReadNumberValue, "Unexpected end of line");
    // A sign followed by a digit, a point or nothing belongs to the number.
    auto signOfValue = [&] {
        // "-5" and "-.5" go to ReadNumber whole, whereas "-#1", "-[2]" and "- 5" drop the sign
        // here and read the rest as a value of its own. Stacked signs recurse: "--5" negates -5
        // and gives 5.
        const char next = At(line.pos + 1);
        return !(next == '\0' || IsDigit(next) || next == '.');
    };

    int result = 0;
    if (c == '#') {
        int precision = -1;
        result = ReadParameter(value, precision, true);
    } else if (c == '+' && signOfValue()) {
        ++line.pos;
        result = ReadNumberValue(value);
    } else if (c == '-' && signOfValue()) {
        ++line.pos;
        result = ReadNumberValue(value);
        // The sign belongs to the operand and is applied before any operator is seen, so with #1 =
        // 3 the expression [-#1 ** 2] gives 9, not -9.
        value = -value;
        if (trace != nullptr)
            trace->Add(ExprStep::kNegate);
    } else if (IsLetter(c)) {
        result = ReadFunction(value);
    } else if (c == '[') {
        // Inside an expression being recorded the steps belong to it.
        result = trace != nullptr || !cacheExpressions ? ReadExpression(value) : ReadCachedExpression(value);
    } else {
        result = ReadNumber(value);
        if (trace != nullptr)
            trace->Add(ExprStep::kConstant, 0, value);
    }
    if (result != 0)
        return PassOn(result, kReadNumberValue);
    // Recorded whatever the mode, because ReplayExpression consults the mode at replay time. A
    // trace recorded while NaN was tolerated still stops at this point if machinePositions has
    // been set since.
    if (trace != nullptr)
        trace->Add(ExprStep::kCheckFinite);
    // Without machinePositions, NaN and infinity pass on as ordinary values, so one undefined
    // result does not end the reading of the line.
    if (interp->setup.machinePositions) {
        if (std::isnan(value))
            return Fail(kReadNumberValue, "Invalid number %s", "'NAN'");
        if (std::isinf(value))
            return Fail(kReadNumberValue, "Invalid number %s", "'INF'");
    }
    return 0;
}

// Reads a reference after '#', either a number or a name in '<'. With mustExist false, a missing
// name is no error and leaves value as NaN. The precision output is set only for names and stays
// -1 for numbered parameters.
int LineReaderCls::ReadParameter(double& value, int& precision, bool mustExist)
{
    ParsedLine& line = interp->parsedLine;
    RuntimeState& runtime = interp->runtime;
    precision = -1;
    // References inside names nest without passing through ReadNumberValue.
    NestingGuard guard(nesting);
    if (guard.TooDeep())
        return Fail(kReadParameter, "Expression nested too deeply");
    if (Current() != '#')
        return FailUnexpectedCurrent(kReadParameter);
    ++line.pos;
    SkipWhiteSpace();

    // A number or a name computed from other values cannot be replayed.
    const std::size_t stepsBefore = trace != nullptr ? trace->Size() : 0;
    // The recorded step holds a fixed number or name. In a reference such as ##1 the inner value
    // picks the parameter, so a replay could not follow a change of #1, and the steps of the inner
    // value would leave an extra entry on the stack.
    auto computedFromValues = [&] { return trace->Size() != stepsBefore; };
    if (Current() != '<') {
        int number = 0;
        if (const int result = ReadIntegerValue(number))
            return PassOn(result, kReadParameter);
        // The number indexes the array directly, so both ends must be checked before the read; 0
        // and kMaxNumberedParam are both accepted.
        if (number < 0 || number > kMaxNumberedParam)
            return Fail(kReadParameter, "Parameter is out of range '%d'", number);
        value = runtime.numbered[number];
        if (trace != nullptr) {
            if (computedFromValues())
                trace->MarkUnusable();
            else
                trace->Add(ExprStep::kNumbered, number);
        }
        return 0;
    }

    char name[kOWordNameSize];
    int length = 0;
    int namePrecision = -1;
    if (const int result = ReadParameterName(name, length, namePrecision))
        return PassOn(result, kReadParameter);
    // LookUpNamed reads the first character of the name, so an empty one has to be refused before
    // the lookup.
    if (length == 0)
        return Fail(kReadParameter, "Invalid parameter name");
    const std::string_view key(name, static_cast<std::size_t>(length));
    // LookUpNamed leaves its output alone when it finds nothing, so this NaN is what reaches
    // ReadExistsArgument for a missing name.
    value = kNaN;
    const bool found = LookUpNamed(key, value);
    if (mustExist && !found)
        return Fail(kReadParameter, "Parameter does not exist '%s'", name);
    // The named step makes a replay give up when the name is missing, so it cannot stand for a
    // reference that is allowed to be absent.
    if (trace != nullptr) {
        if (computedFromValues() || !mustExist)
            trace->MarkUnusable();
        else
            trace->AddNamed(key);
    }
    precision = namePrecision;
    return 0;
}

// A leading underscore selects the system parameters; any other name is sought only in the locals
// of the top frame, not in its callers. The name must not be empty. Replay calls this too, so a
// cached expression follows the current values, frame and units.
bool LineReaderCls::LookUpNamed(std::string_view name, double& value)
{
    RuntimeState& runtime = interp->runtime;
    if (name[0] == '_') {
        const NamedParam* parameter = runtime.systemParams.Find(name);
        if (parameter == nullptr)
            return false;
        value = parameter->value;
        // Stored values are millimetres; an inch program reads inches.
        if (runtime.modal.units == 1) {
            // Lengths and their reciprocals convert in opposite directions: 50.8 mm reads as 2
            // inches, while 100 steps per mm reads as 2540 steps per inch. Parameters of other
            // unit classes are returned unchanged.
            if (parameter->unitClass == kUnitLength)
                value /= kInchToMm;
            else if (parameter->unitClass == kUnitStepsPerLength)
                value *= kInchToMm;
        }
        return true;
    }
    // Without a valid frame no local exists, so the name counts as not found and the frame array
    // is not indexed.
    if (runtime.top < 0 || runtime.top > kMaxFrameIndex)
        return false;
    const NamedParam* parameter = runtime.frames[runtime.top].locals.Find(name);
    if (parameter == nullptr)
        return false;
    value = parameter->value;
    return true;
}

// ---------------------------------------------------------------------------
// Bracket expressions

int LineReaderCls::ReadExpression(double& value)
{
    // Expects the cursor on '[' and leaves it behind the matching ']', which is consumed as the
    // last operator.
    ParsedLine& line = interp->parsedLine;
    if (Current() != '[')
        return FailUnexpectedCurrent(kReadExpression);
    ++line.pos;

    // Operator precedence with a stack: a value waits while the operators
    // behind it bind more strongly; equal precedence reduces left to right.
    double values[kMaxOperands];
    // The operator at an index is the one behind the value at that index, so each slot holds an
    // operand and what follows it.
    int operators[kMaxOperands];
    auto readOperand = [&](int index) {
        if (const int result = ReadNumberValue(values[index]))
            return result;
        return ReadBinaryOperator(operators[index]);
    };
    auto precedenceOf = [&](int index, int& precedence) { return BinaryOperatorPrecedence(operators[index], precedence); };
    // Joins two neighbouring slots into the lower one, which then takes over the operator that
    // stood behind the right operand. The binary step is recorded after both operands have
    // recorded theirs, which gives the trace its postfix order.
    auto reduce = [&](int index) {
        if (const int result = ExecBinary(values[index - 1], operators[index - 1], values[index]))
            return result;
        if (trace != nullptr)
            trace->Add(ExprStep::kBinary, operators[index - 1]);
        operators[index - 1] = operators[index];
        return 0;
    };

    if (const int result = readOperand(0))
        return PassOn(result, kReadExpression);
    int i = 1;
    // The loop ends when everything has been folded into slot 0 and the operator behind it is ']'.
    // An expression such as [5] meets that after its first operand and skips the loop.
    while (operators[0] != kOpClose) {
        if (i >= kMaxOperands)
            return Fail(kReadExpression, "Unexpected");
        if (const int result = readOperand(i))
            return PassOn(result, kReadExpression);
        int current = 0;
        int previous = 0;
        if (const int result = precedenceOf(i, current) ? 1 : precedenceOf(i - 1, previous))
            return PassOn(result, kReadExpression);
        // In [2 + 3 * 4], "*" at level 5 beats "+" at level 4, so 2 waits and 4 goes into slot 2.
        // The ']' then reduces 3 * 4 to 12 and, in the inner loop, 2 + 12 to 14.
        if (current > previous) {
            ++i;
            continue;
        }
        // Equal levels reduce at once, which makes every operator left-associative, powers
        // included: [10 - 4 - 3] is 3 and [2 ** 3 ** 2] is 64, not 512.
        if (const int result = reduce(i))
            return PassOn(result, kReadExpression);
        // The operator moved down by the reduction may now bind no more strongly than the one
        // below it, so slots keep folding until it does or only slot 0 is left. Afterwards i is
        // the free slot that the next operand overwrites.
        while (i > 1) {
            int moved = 0;
            int below = 0;
            if (const int result = precedenceOf(i - 1, moved) ? 1 : precedenceOf(i - 2, below))
                return PassOn(result, kReadExpression);
            if (moved > below)
                break;
            --i;
            if (const int result = reduce(i))
                return PassOn(result, kReadExpression);
        }
    }
    value = values[0];
    return 0;
}

int LineReaderCls::ReadBinaryOperator(int& op)
{
    ParsedLine& line = interp->parsedLine;
    SkipWhiteSpace();
    const char first = ToLower(Current());
    if (first == '\0')
        return Fail(kReadBinaryOperator, "Missing right expression bracket");
    // Symbols are tried before words. The closing bracket is returned as an operator too, which is
    // how ReadExpression learns that the expression ends.
    OperatorMatch match = SymbolOperator(first, At(line.pos + 1));
    if (match.code == kOpNone) {
        for (const OperatorWord& word : kOperatorWords) {
            if (word.text[0] != first)
                continue;
            if (const int length = MatchNoCase(word.text)) {
                match = {word.code, length};
                break;
            }
        }
    }
    if (match.code != kOpNone) {
        line.pos += match.length;
        op = match.code;
        return 0;
    }
    char word[kOWordNameSize];
    if (const int result = ReadUnknownWord(word, sizeof word))
        return PassOn(result, kReadBinaryOperator);
    return Fail(kReadBinaryOperator, "Unknown operator '%s'", word);
}

int LineReaderCls::BinaryOperatorPrecedence(int op, int& precedence)
{
    // The code indexes the precedence table, so it is checked against the table's bounds first.
    if (op < 0 || op > kOpClose)
        return Fail(kBinaryOperatorPrecedence, "Unexpected");
    precedence = kPrecedence[op];
    return 0;
}

// Computes left op right into left, for both reading and replay, so the two cannot differ in
// arithmetic. It reports trouble through the Outcome instead of raising an error, because a failed
// replay must stay silent and let the text be read again. A refused operation leaves left
// unchanged.
LineReaderCls::Outcome LineReaderCls::BinaryValue(double& left, int op, double right)
{
    const double a = left;
    const double b = right;
    Outcome outcome;
    switch (op) {
    case kOpPlus: left = a + b; break;
    case kOpMinus: left = a - b; break;
    case kOpTimes: left = a * b; break;
    case kOpDivide:
        if (b == 0.0)
            return {"/", true, false};
        left = a / b;
        break;
    case kOpMod: {
        // The remainder takes the sign of a and is then lifted by the size of b, so the result is
        // not negative: -7 mod 3 gives -1 and then 2, and 7 mod -3 gives 1. A zero divisor is not
        // refused as in division but gives NaN.
        double remainder = ExactRemainder(a, b);
        if (remainder < 0)
            remainder += std::fabs(b);
        left = remainder;
        break;
    }
    case kOpPower:
        // A negative base has a real power only for whole exponents: -2 ** 3 is -8, while -2 **
        // 0.5 is refused.
        if (a < 0 && b != std::floor(b))
            return {"**", true, false};
        left = std::pow(a, b);
        break;
    case kOpEq: left = std::fabs(a - b) < kEqualTolerance ? 1.0 : 0.0; break;
    case kOpNe: left = std::fabs(a - b) >= kEqualTolerance ? 1.0 : 0.0; break;
    case kOpGt: left = a > b ? 1.0 : 0.0; break;
    case kOpLt: left = a < b ? 1.0 : 0.0; break;
    case kOpGe: left = a >= b ? 1.0 : 0.0; break;
    case kOpLe: left = a <= b ? 1.0 : 0.0; break;
    // In the logical operators NaN counts as not 0, as any comparison with 0 says.
    case kOpAnd: left = (a != 0.0 && b != 0.0) ? 1.0 : 0.0; break;
    case kOpOr: left = (a != 0.0 || b != 0.0) ? 1.0 : 0.0; break;
    case kOpXor: left = ((a != 0.0) != (b != 0.0)) ? 1.0 : 0.0; break;
    default: outcome.unexpected = true; break;
    }
    return outcome;
}

int LineReaderCls::ExecBinary(double& left, int op, double right)
{
    // Turns the outcome into an error. Unlike functions, a refused operator is an error in every
    // mode, not only with machinePositions.
    const Outcome outcome = BinaryValue(left, op, right);
    if (outcome.unexpected)
        return Fail(kExecBinary, "Unexpected");
    if (outcome.refused != nullptr)
        return Fail(kExecBinary, "Invalid argument for '%s'", outcome.refused);
    return 0;
}

int LineReaderCls::ReadUnknownWord(char* word, int size)
{
    // The word up to white space, for the message that names it; a digit or
    // another character no name has is reported instead.
    BoundedText text(word, size);
    // Looks ahead with its own index, so the cursor stays at the word. White space decides the
    // message: "foo [1]" yields the word foo, while "foo[1]" meets the bracket first and is
    // reported as an invalid string.
    for (int p = interp->parsedLine.pos; At(p) != '\0' && !IsSpace(At(p)); ++p) {
        if (!IsWordCharacter(At(p)))
            return Fail(kReadString, "Invalid string");
        text.Append(At(p));
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Functions

int LineReaderCls::ReadFunction(double& value)
{
    // Reads the name, hands the cursor to ExecFuction on the '[', and expects it back before the
    // closing ']', which is consumed here for all functions alike.
    ParsedLine& line = interp->parsedLine;
    int function = 0;
    int arguments = 0;
    if (const int result = ReadFunctionOperator(function, arguments))
        return PassOn(result, kReadFunction);
    SkipWhiteSpace();
    if (Current() != '[')
        return Fail(kReadFunction, "Missing left expression bracket");
    value = kNaN;
    if (const int result = ExecFuction(function, arguments, value))
        return PassOn(result, kReadFunction);
    SkipWhiteSpace();
    if (Current() != ']')
        return Fail(kReadFunction, "Missing right expression bracket");
    ++line.pos;
    return 0;
}

int LineReaderCls::ReadFunctionOperator(int& function, int& argumentCount)
{
    ParsedLine& line = interp->parsedLine;
    SkipWhiteSpace();
    const char first = ToLower(Current());
    if (first == '\0')
        return Fail(kReadFunctionOperator, "Unexpected end of line");
    // The first table entry that matches in full wins, whatever follows it in the text. "sinh[1]"
    // therefore matches "sin" and is rejected by ReadFunction, which finds 'h' where the bracket
    // should be.
    for (int candidate = 0; candidate < kFnCount; ++candidate) {
        const char* name = kFunctions[candidate].name;
        if (name[0] != first)
            continue;
        int k = 1;
        while (name[k] != '\0' && ToLower(At(line.pos + k)) == name[k])
            ++k;
        if (name[k] == '\0') {
            line.pos += k;
            function = candidate;
            argumentCount = kFunctions[candidate].arguments;
            return 0;
        }
    }
    char word[kOWordNameSize];
    if (const int result = ReadUnknownWord(word, sizeof word))
        return PassOn(result, kReadFunctionOperator);
    return Fail(kReadFunctionOperator, "Unknown function '%s'", word);
}

// Starts on the '[' and stops behind the second value, leaving the ']' to ReadFunction. Errors are
// already reported under the name of ExecFuction.
int LineReaderCls::ReadTwoArguments(double& first, double& second)
{
    ParsedLine& line = interp->parsedLine;
    ++line.pos; // '['
    if (const int result = ReadNumberValue(first))
        return PassOn(result, kExecFuction);
    SkipWhiteSpace();
    if (Current() != ',')
        return FailUnexpectedCurrent(kExecFuction);
    ++line.pos;
    if (const int result = ReadNumberValue(second))
        return PassOn(result, kExecFuction);
    return 0;
}

int LineReaderCls::ReadDigitsArgument(const char* function, int base, double& value)
{
    ParsedLine& line = interp->parsedLine;
    ++line.pos; // '['
    SkipWhiteSpace();
    std::uint32_t number = 0; // digits beyond 32 bits fall off the top
    int count = 0;
    for (;; ++count, ++line.pos) {
        const char c = ToLower(Current());
        unsigned digit = 0;
        if (IsDigit(c))
            digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f')
            digit = static_cast<unsigned>(c - 'a' + 10);
        else
            break;
        // A digit too large for the base ends the number instead of failing here: bin[102] reads
        // 10 as 2 and stops at the last digit, where ReadFunction then misses its bracket.
        if (digit >= static_cast<unsigned>(base))
            break;
        // In hex[1f] the number goes from 1 to 1 * 16 + 15 = 31. Unsigned arithmetic makes the
        // overflow well defined, so hex[100000001] gives 1.
        number = number * static_cast<std::uint32_t>(base) + digit;
    }
    // Zero digits must be told apart from the digit 0, which the number alone cannot show.
    if (count == 0)
        return Fail(function, "Invalid number %s", QuotedTextAt(line.text, line.pos).c_str());
    value = number;
    return 0;
}

int LineReaderCls::ReadExistsArgument(double& value)
{
    ++interp->parsedLine.pos; // '['
    SkipWhiteSpace();
    double parameter = kNaN;
    int precision = -1;
    if (const int result = ReadParameter(parameter, precision, false))
        return PassOn(result, kExecFuction);
    // Absence arrives as NaN, so the test is for a finite value: a parameter holding NaN or
    // infinity counts as not existing.
    value = std::isfinite(parameter) ? 1.0 : 0.0;
    return 0;
}

int LineReaderCls::ExecFuction(int function, int argumentCount, double& value)
{
    ParsedLine& line = interp->parsedLine;
    // The later steps handle no more than two arguments, and the function code must lie within the
    // table.
    if (argumentCount > 2 || function < 0 || function >= kFnCount)
        return Fail(kExecFuction, "Unexpected");
    // These read their argument's text themselves: no steps to replay.
    if ((function == kFnHex || function == kFnBin || function == kFnExists) && trace != nullptr)
        trace->MarkUnusable();
    if (function == kFnHex)
        return ReadDigitsArgument(kReadHex, 16, value);
    if (function == kFnBin)
        return ReadDigitsArgument(kReadBin, 2, value);
    if (function == kFnExists)
        return ReadExistsArgument(value);

    double a = kNaN;
    double b = kNaN;
    if (argumentCount == 0) {
        ++line.pos; // '['
    } else if (argumentCount == 1) {
        // The whole bracket is the argument; its ']' also closes the call.
        if (const int result = ReadExpression(a))
            return PassOn(result, kExecFuction);
        // ReadExpression has consumed the ']', but ReadFunction still checks for it, so the cursor
        // steps back onto it. After abs[-3] it would otherwise look at whatever follows the call.
        --line.pos;
    } else if (const int result = ReadTwoArguments(a, b)) {
        // Returned without PassOn, as ReadTwoArguments has already passed the error on under this
        // method's name.
        return result;
    }

    const Outcome outcome = FunctionValue(function, a, b, value);
    if (outcome.unexpected)
        return Fail(kExecFuction, "Unexpected");
    if (outcome.refused != nullptr) {
        // Domain errors stop a machine run; the preview and the exporters go
        // on with NaN.
        if (outcome.alwaysRefused || interp->setup.machinePositions != 0)
            return Fail(kExecFuction, "Invalid argument for '%s'", outcome.refused);
        value = kNaN;
    }
    // The argument count is stored because replay has no function table at hand and must know how
    // many values to take off its stack.
    if (trace != nullptr)
        trace->Add(ExprStep::kFunction, function, 0.0, argumentCount);
    return 0;
}

// Computes a function from its finished arguments, for reading and replay alike. The clock, the
// calendar and the axis positions are consulted at each call, so a cached expression containing
// them still gives current results: the cache keeps steps, not values.
LineReaderCls::Outcome LineReaderCls::FunctionValue(int function, double a, double b, double& value) const
{
    // Refused, but not in every mode: without machinePositions the caller replaces the result with
    // NaN and goes on.
    auto domainError = [](const char* name) { return Outcome{name, false, false}; };
    switch (function) {
    case kFnAbs: value = std::fabs(a); break;
    case kFnSqrt:
        if (a < 0)
            return domainError("SQRT");
        value = std::sqrt(a);
        break;
    case kFnSqr: value = a * a; break;
    case kFnSin: value = std::sin(Radians(a)); break;
    case kFnCos: value = std::cos(Radians(a)); break;
    case kFnTan: value = std::tan(Radians(a)); break;
    // Arguments outside -1 to 1 are not refused here. The library returns NaN, which
    // ReadNumberValue rejects when machinePositions is set.
    case kFnAsin: value = Degrees(std::asin(a)); break;
    case kFnAcos: value = Degrees(std::acos(a)); break;
    case kFnAtan: value = Degrees(std::atan(a)); break;
    case kFnAtan2:
        // With both arguments zero there is no direction to measure. The first argument is the
        // vertical part, so atan2[1, 0] is 90 degrees.
        if (a == 0 && b == 0)
            return domainError("ATAN2");
        value = Degrees(std::atan2(a, b));
        break;
    case kFnPi: value = kPi; break;
    case kFnDeg: value = Degrees(a); break;
    case kFnRad: value = Radians(a); break;
    case kFnPow:
        // The same condition as for the "**" operator, but here the refusal is a domain error, so
        // outside machinePositions it becomes NaN instead of stopping the line.
        if (a < 0 && b != std::floor(b))
            return domainError("POW");
        value = std::pow(a, b);
        break;
    case kFnExp: value = std::exp(a); break;
    case kFnExp10: value = std::pow(10.0, a); break;
    case kFnExp2: value = std::exp2(a); break;
    case kFnLog:
        if (a <= 0)
            return domainError("LOG");
        value = std::log(a);
        break;
    case kFnLog10:
        if (a <= 0)
            return domainError("LOG10");
        value = std::log10(a);
        break;
    case kFnLog2:
        if (a <= 0)
            return domainError("LOG2");
        value = std::log2(a);
        break;
    case kFnDatetime: value = static_cast<double>(std::time(nullptr)); break;
    case kFnYear: case kFnMonth: case kFnDay: case kFnHour: case kFnMinute: case kFnSecond:
        value = CalendarField(a, function);
        break;
    // A comparison with NaN is false, so the second argument is taken: min[NaN, 5] would give 5
    // and min[5, NaN] gives NaN. The maximum behaves the same way.
    case kFnMin: value = a < b ? a : b; break;
    case kFnMax: value = a > b ? a : b; break;
    // As functions, and, or and xor work on bits, unlike the operators of the same names, which
    // work on truth values: and[6, 3] is 2, while [6 and 3] is 1.
    case kFnAnd: value = Bitwise(a, b, [](std::uint32_t x, std::uint32_t y) { return x & y; }); break;
    case kFnOr: value = Bitwise(a, b, [](std::uint32_t x, std::uint32_t y) { return x | y; }); break;
    case kFnXor: value = Bitwise(a, b, [](std::uint32_t x, std::uint32_t y) { return x ^ y; }); break;
    // Logical rather than bitwise, and rounded first: not[0.4] is 1, not[0.5] is 0.
    case kFnNot: value = std::round(a) == 0 ? 1.0 : 0.0; break;
    case kFnShl:
        // Shifting a 32-bit value by 32 or more is undefined, so the count is reduced to its low
        // five bits: shl[1, 33] shifts by 1 and gives 2.
        value = Bitwise(a, b, [](std::uint32_t x, std::uint32_t y) { return static_cast<std::uint32_t>(x << (y & 31u)); });
        break;
    // The value is unsigned, so zeros come in from the top: shr[-1, 28] gives 15.
    case kFnShr: value = Bitwise(a, b, [](std::uint32_t x, std::uint32_t y) { return x >> (y & 31u); }); break;
    case kFnRound: value = std::round(a); break;
    // For negative values fix follows floor and fup follows ceil: fix[-2.5] is -3 and fup[-2.5] is
    // -2, the same as trunc[-2.5].
    case kFnFloor: case kFnFix: value = std::floor(a); break;
    case kFnCeil: case kFnFup: value = std::ceil(a); break;
    case kFnTrunc: value = std::trunc(a); break;
    case kFnToMachine: case kFnToWork: {
        const double axis = std::round(b);
        // Written as a negated range test so that a NaN axis is refused too; it must not reach the
        // conversion to int below.
        if (!(axis >= 0 && axis <= kAxisCount - 1))
            return Outcome{function == kFnToMachine ? "TOMACHINE" : "TOWORK", true, false};
        const int index = static_cast<int>(axis);
        const RuntimeState& runtime = interp->runtime;
        // The conversion takes a whole position, so the other axes come from the current one and
        // only the chosen axis is replaced by a. This works on a copy, leaving the interpreter's
        // position as it is.
        AxisVector from = function == kFnToMachine ? runtime.workPosition : runtime.machinePosition;
        AxisVector to{};
        *from.AxisPtr(index) = a;
        if (function == kFnToMachine)
            interp->utils.ToMachine(from, to, true);
        else
            interp->utils.ToWork(from, to, true);
        value = to.GetAxis(index);
        break;
    }
    // Also reached by hex, bin and exists, which ExecFuction answers before it calls this method.
    default: return Outcome{nullptr, false, true};
    }
    return {};
}

// ---------------------------------------------------------------------------
// The expression cache

namespace {

// Points the reader's recording at a trace while an expression is read.
class Recording {
public:
    // The destructor clears the slot instead of restoring an earlier trace. That is enough because
    // ReadNumberValue takes the cached path only while nothing is being recorded, so recordings do
    // not nest.
    Recording(ExprTrace*& slot, ExprTrace& trace) : recording(slot) { recording = &trace; }
    ~Recording() { recording = nullptr; }
    Recording(const Recording&) = delete;
    Recording& operator=(const Recording&) = delete;

private:
    ExprTrace*& recording;
};

} // namespace

// Gives the same value and cursor as ReadExpression, by one of three ways: replaying a stored
// record, reading plainly when the expression has not been met before, or reading while recording
// so that later meetings can replay.
int LineReaderCls::ReadCachedExpression(double& value)
{
    ParsedLine& line = interp->parsedLine;
    const int start = line.pos;
    if (line.text == nullptr || start < 0 || start >= kLineTextSize)
        return ReadExpression(value);
    // The record found is the one whose text stands here; the key only
    // chooses where to look.
    const uint64_t key = sourceText != nullptr ? ExprCache::KeyOfSource(sourceText, sourceLine, start, nesting)
                                               : ExprCache::KeyAt(line.text, start, kLineTextSize, nesting);
    // The nesting is part of the match because the same text can be read at one depth and exceed
    // the nesting limit at a greater one.
    if (const ExprRecord* record = expressions.Find(key, line.text, start, nesting)) {
        // A failed replay changes neither value nor cursor, so the text can be read from the start
        // as if no record existed.
        if (ReplayExpression(*record, value)) {
            ++replays;
            // The record's text runs from '[' through ']', so skipping its length puts the cursor
            // where ReadExpression would have left it.
            line.pos = start + static_cast<int>(record->text.size());
            return 0;
        }
        // A step would fail: the text says how.
        return ReadExpression(value);
    }
    if (!expressions.MetBefore(key))
        return ReadExpression(value);
    ExprTrace steps;
    int result = 0;
    {
        // The inner scope ends the recording before the steps are moved into the cache, and also
        // when the reading fails.
        const Recording recording(trace, steps);
        result = ReadExpression(value);
    }
    // Failed expressions are not kept, so they are read from the text each time and report their
    // error anew.
    if (result == 0 && steps.Usable())
        expressions.Store(key, line.text, start, line.pos - start, nesting, std::move(steps));
    return result;
}

// Runs the recorded steps on a stack of values. With #1 = 4, [#1 + 2 * 3] pushes 4, 2 and 3,
// reduces to 4 and 6, then to 10. It returns false without raising an error and sets value only on
// success.
bool LineReaderCls::ReplayExpression(const ExprRecord& record, double& value)
{
    const ExprTrace& steps = record.trace;
    const bool strict = interp->setup.machinePositions != 0;
    // The pushes below are not counted against this size, so a stored trace must not need more
    // than kMaxDepth values at once.
    double stack[ExprTrace::kMaxDepth];
    int depth = 0;
    for (const ExprStep& step : steps.Steps()) {
        switch (step.kind) {
        case ExprStep::kConstant: stack[depth++] = step.value; break;
        case ExprStep::kNumbered: stack[depth++] = interp->runtime.numbered[step.code]; break;
        case ExprStep::kNamed:
            stack[depth] = kNaN;
            // The name may have existed when recorded and be gone now, for instance in another
            // frame; reading the text then reports it.
            if (!LookUpNamed(steps.Name(step.code), stack[depth]))
                return false;
            ++depth;
            break;
        case ExprStep::kNegate: stack[depth - 1] = -stack[depth - 1]; break;
        case ExprStep::kBinary: {
            // The left operand is overwritten in place with the result, so dropping the right one
            // leaves the result on top.
            const Outcome outcome = BinaryValue(stack[depth - 2], step.code, stack[depth - 1]);
            if (outcome.unexpected || outcome.refused != nullptr)
                return false;
            --depth;
            break;
        }
        case ExprStep::kFunction: {
            // With two arguments a lies below b; with one, a is the top value; with none, both are
            // NaN and the result is simply pushed.
            const double a = step.count >= 1 ? stack[depth - step.count] : kNaN;
            const double b = step.count == 2 ? stack[depth - 1] : kNaN;
            depth -= step.count;
            double result = kNaN;
            const Outcome outcome = FunctionValue(step.code, a, b, result);
            if (outcome.unexpected)
                return false;
            // Must follow the same rule as ExecFuction, or a replayed expression would differ from
            // a read one.
            if (outcome.refused != nullptr) {
                if (outcome.alwaysRefused || strict)
                    return false;
                result = kNaN;
            }
            stack[depth++] = result;
            break;
        }
        case ExprStep::kCheckFinite:
            if (strict && !std::isfinite(stack[depth - 1]))
                return false;
            break;
        }
    }
    value = stack[0];
    return true;
}

} // namespace Interpreter
