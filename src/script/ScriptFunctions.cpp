/*
 * Supplies the C functions that scripts call: Include, Debug and Print as globals, conversions
 * under Utils and arithmetic under Math. The Register functions near the end place them on a heap;
 * afterwards the engine calls each with its arguments on the value stack, and a return of 1 hands
 * back the stack top while 0 gives undefined. Arguments go through the readers of ScriptEngine, so
 * a wrong type becomes empty text, NaN or 0 instead of an error. The include nesting count lives
 * in the Engine, whereas the log hook is one object shared by all heaps.
 */
#include "script/ScriptFunctions.h"

#include "core/CodePage.h"
#include "core/FunctionHook.h"
#include "core/NumberText.h"

#include <sys/stat.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <limits>

namespace Script {

namespace {

FunctionHook<LogHook> logHook;

constexpr double kPi = 3.141592653589793;
constexpr double kE = 2.718281828459045;
constexpr int kPrintBytes = 512;                        // bytes of a "Print" text that reach the log
// 64 MiB, or 67108864 bytes; a file of exactly that size is still read. The text is held in a
// std::string, outside the counting allocator of the script heap, so this cap is what bounds it.
constexpr std::size_t kMaxIncludeBytes = 64u << 20;     // larger files are not read
// Each include level quotes the error of the level below it, so without a cut the message would
// grow with the nesting.
constexpr std::size_t kIncludedErrorBytes = 400;

// ---------------------------------------------------------------------------
// Globals

// A C string of the argument (the engine keeps its strings NUL-terminated);
// "" for anything but a string.
const char* ArgCString(duk_context* context, duk_idx_t index)
{
    return duk_is_string(context, index) ? duk_get_string(context, index) : "";
}

// Throws an Error whose "code" property lets a script tell the failures apart without parsing the
// message. The text goes through "%s" because it contains file names, where a percent sign would
// otherwise be read as a format.
[[noreturn]] void ThrowCodedError(duk_context* context, int code, const std::string& message)
{
    duk_push_error_object(context, DUK_ERR_ERROR, "%s", message.c_str());
    duk_push_int(context, code);
    // Takes the number off the stack, which leaves the error object on top, where duk_throw
    // expects it.
    duk_put_prop_string(context, -2, "code");
    duk_throw(context);
    std::abort(); // not reached: duk_throw does not return
}

// ScriptInclude reports cannotOpen and tooLarge under the same code; only their messages differ.
enum class ReadResult { ok, cannotOpen, tooLarge };

// Reads a regular file whole; devices, pipes and folders count as files that
// cannot be opened, so that a script cannot block on one.
ReadResult ReadScriptFile(const std::string& path, std::string& text)
{
    std::FILE* const file = path.empty() ? nullptr : std::fopen(path.c_str(), "rb");
    if (file == nullptr)
        return ReadResult::cannotOpen;
    struct stat info {};
    ReadResult result = ReadResult::ok;
    // The check is made on the opened file, not on the path, so it describes the same file that is
    // read below.
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
        result = ReadResult::cannotOpen;
    } else if (static_cast<unsigned long long>(info.st_size) > kMaxIncludeBytes) {
        result = ReadResult::tooLarge;
    } else {
        char buffer[65536];
        std::size_t got = 0;
        // The size is checked again while reading because the file may grow after fstat. The data
        // is appended, so the caller must pass an empty text, and after a result other than ok the
        // text may hold part of the file.
        while ((got = std::fread(buffer, 1, sizeof(buffer), file)) > 0 && result == ReadResult::ok) {
            if (text.size() + got > kMaxIncludeBytes)
                result = ReadResult::tooLarge;
            else
                text.append(buffer, got);
        }
        // fread returns 0 both at the end of the file and on an error; only ferror tells them
        // apart.
        if (std::ferror(file))
            result = ReadResult::cannotOpen;
    }
    std::fclose(file);
    return result;
}

// Counts one running include for the lifetime of the guard. The engine must not be null, which
// ScriptInclude checks before it creates one.
struct IncludeDepthGuard {
    explicit IncludeDepthGuard(Engine* e) : engine(e) { ++engine->includeDepth; }
    ~IncludeDepthGuard() { --engine->includeDepth; }
    IncludeDepthGuard(const IncludeDepthGuard&) = delete;
    IncludeDepthGuard& operator=(const IncludeDepthGuard&) = delete;
    Engine* engine;
};

duk_ret_t ScriptInclude(duk_context* context)
{
    const std::string path(ArgText(context, 0));
    Engine* const engine = Engine::Of(context);
    std::string text;
    const ReadResult read = ReadScriptFile(path, text);
    if (read == ReadResult::cannotOpen)
        ThrowCodedError(context, kIncludeOpenFailed, "Include: cannot open '" + path + "'");
    if (read == ReadResult::tooLarge)
        ThrowCodedError(context, kIncludeOpenFailed, "Include: '" + path + "' is too large");
    // This comes after the read, so at the depth limit a missing file is still reported as one
    // that cannot be opened.
    if (engine == nullptr || engine->includeDepth >= kMaxIncludeDepth)
        ThrowCodedError(context, kIncludeScriptFailed,
                        "Include: '" + path + "' nested deeper than " + std::to_string(kMaxIncludeDepth) + " files");

    const IncludeDepthGuard guard(engine);
    duk_push_lstring(context, text.data(), text.size());
    // The path becomes the file name of the compiled code, so error positions and stack traces
    // name the included file.
    duk_push_lstring(context, path.data(), path.size());
    // Flags of 0 compile the text as global code: its var and function declarations become globals
    // even when Include is called inside a function.
    duk_int_t rc = duk_pcompile(context, 0);
    if (rc == DUK_EXEC_SUCCESS)
        rc = duk_pcall(context, 0);
    if (rc != DUK_EXEC_SUCCESS) {
        std::string inner;
        ValueText(context, -1, inner, kIncludedErrorBytes);
        // The inner error is kept only as text. If a.js includes b.js and b.js includes a missing
        // file, the script that included a.js sees kIncludeScriptFailed, not kIncludeOpenFailed.
        ThrowCodedError(context, kIncludeScriptFailed, "Include: error in '" + path + "': " + inner);
    }
    duk_pop(context);
    return 0;
}

duk_ret_t ScriptDebug(duk_context* context)
{
    std::printf("%s\n", ArgCString(context, 0));
    return 0;
}

duk_ret_t ScriptPrint(duk_context* context)
{
    const char* const text = ArgCString(context, 0);
    std::printf("%s\n", text);
    const std::string_view bytes(text);
    // The console line above gets the whole text, the log at most the first 512 bytes. The clamp
    // also keeps the length within int.
    PostLog(StringFromCodePage(bytes.data(), static_cast<int>(std::min<std::size_t>(bytes.size(), kPrintBytes))));
    return 0;
}

// ---------------------------------------------------------------------------
// Utils

duk_ret_t ScriptStrToInt(duk_context* context)
{
    duk_push_int(context, TextToInt(std::string(ArgText(context, 0))));
    return 1;
}

const FunctionEntry kUtilsFunctions[] = {
    {"IntToStr", ScriptIntToStr, 1},
    {"NumToStr", ScriptNumToStr, 1},
    {"StrToInt", ScriptStrToInt, 1},
    {"StrToNum", ScriptStrToNum, 1},
};

// ---------------------------------------------------------------------------
// Math

using Unary = double (*)(double);
using Binary = double (*)(double, double);
using Predicate = bool (*)(double);

// These templates turn a plain function into an engine callback at compile time, one instance per
// function. A missing argument arrives as NaN and passes into the calculation.
template <Unary F>
duk_ret_t UnaryNumber(duk_context* context)
{
    duk_push_number(context, F(ArgNumber(context, 0)));
    return 1;
}

template <Binary F>
duk_ret_t BinaryNumber(duk_context* context)
{
    duk_push_number(context, F(ArgNumber(context, 0), ArgNumber(context, 1)));
    return 1;
}

// The result is saturated to int32: Floor of 3e9 gives 2147483647, and NaN gives 0.
template <Unary F>
duk_ret_t UnaryInt(duk_context* context)
{
    duk_push_int(context, ClampToInt32(F(ArgNumber(context, 0))));
    return 1;
}

template <Predicate F>
duk_ret_t NumberTest(duk_context* context)
{
    duk_push_boolean(context, F(ArgNumber(context, 0)));
    return 1;
}

template <const double& Value>
duk_ret_t Constant(duk_context* context)
{
    duk_push_number(context, Value);
    return 1;
}

double Abs(double x) { return std::fabs(x); }
// Halves go away from zero, so -2.5 gives -3, where the standard JavaScript Math.round gives -2.
double Round(double x) { return std::round(x); }
double Floor(double x) { return std::floor(x); }
double Ceil(double x) { return std::ceil(x); }
double Trunc(double x) { return std::trunc(x); }
// The result takes the sign of the dividend: Mod(-7, 3) is -1. A zero divisor gives NaN, while
// MathRem throws.
double Mod(double a, double b) { return std::fmod(a, b); }
double Pow(double a, double b) { return std::pow(a, b); }
double Sqr(double x) { return x * x; }
double Sqrt(double x) { return std::sqrt(x); }
double Cbrt(double x) { return std::cbrt(x); }
double Sin(double x) { return std::sin(x); }
double Cos(double x) { return std::cos(x); }
double Tan(double x) { return std::tan(x); }
double ASin(double x) { return std::asin(x); }
double ACos(double x) { return std::acos(x); }
double ATan(double x) { return std::atan(x); }
double ATan2(double y, double x) { return std::atan2(y, x); }
double R2D(double x) { return x * 180.0 / kPi; }
double D2R(double x) { return x * kPi / 180.0; }
double Exp(double x) { return std::exp(x); }
double Exp2(double x) { return std::exp2(x); }
double Exp10(double x) { return std::pow(10.0, x); }
double Log(double x) { return std::log(x); }
double Log2(double x) { return std::log2(x); }
double Log10(double x) { return std::log10(x); }
// A comparison with NaN is false, so Min and Max return the second argument when either one is
// NaN.
double Min(double a, double b) { return a < b ? a : b; }
double Max(double a, double b) { return a > b ? a : b; }
bool IsNan(double x) { return std::isnan(x); }
bool IsInf(double x) { return std::isinf(x); }
bool IsFinite(double x) { return std::isfinite(x); }

// Integer quotient and remainder have no answer for a zero divisor, and the
// quotient of the smallest int by -1 lies outside the int range: those throw
// a RangeError in the script instead of reaching the processor's division.
duk_ret_t MathDiv(duk_context* context)
{
    // Both operands are truncated before the division: Div(7.9, 2) computes 7 / 2 and gives 3. A
    // missing or non-numeric divisor reads as 0 and ends in the division by zero error.
    const int32_t a = ArgInt(context, 0);
    const int32_t b = ArgInt(context, 1);
    if (b == 0)
        return duk_error(context, DUK_ERR_RANGE_ERROR, "Math.Div: division by zero");
    if (a == std::numeric_limits<int32_t>::min() && b == -1)
        return duk_error(context, DUK_ERR_RANGE_ERROR, "Math.Div: quotient outside the integer range");
    duk_push_int(context, a / b);
    return 1;
}

duk_ret_t MathRem(duk_context* context)
{
    const int32_t a = ArgInt(context, 0);
    const int32_t b = ArgInt(context, 1);
    if (b == 0)
        return duk_error(context, DUK_ERR_RANGE_ERROR, "Math.Rem: division by zero");
    // Every remainder by -1 is 0; computing it would overflow for the smallest int.
    duk_push_int(context, b == -1 ? 0 : a % b);
    return 1;
}

// Pi and e are functions too, so a script writes Math.Pi() with parentheses. The row count is
// deduced from the array, so a new function needs only its row here.
const FunctionEntry kMathFunctions[] = {
    {"Abs", UnaryNumber<Abs>, 1},
    {"Round", UnaryInt<Round>, 1},
    {"Floor", UnaryInt<Floor>, 1},
    {"Ceil", UnaryInt<Ceil>, 1},
    {"Trunc", UnaryInt<Trunc>, 1},
    {"Div", MathDiv, 2},
    {"Rem", MathRem, 2},
    {"Mod", BinaryNumber<Mod>, 2},
    {"Pow", BinaryNumber<Pow>, 2},
    {"Sqr", UnaryNumber<Sqr>, 1},
    {"Sqrt", UnaryNumber<Sqrt>, 1},
    {"Cbrt", UnaryNumber<Cbrt>, 1},
    {"Sin", UnaryNumber<Sin>, 1},
    {"Cos", UnaryNumber<Cos>, 1},
    {"Tan", UnaryNumber<Tan>, 1},
    {"ASin", UnaryNumber<ASin>, 1},
    {"ACos", UnaryNumber<ACos>, 1},
    {"ATan", UnaryNumber<ATan>, 1},
    {"ATan2", BinaryNumber<ATan2>, 2},
    {"R2D", UnaryNumber<R2D>, 1},
    {"D2R", UnaryNumber<D2R>, 1},
    {"Pi", Constant<kPi>, 0},
    {"e", Constant<kE>, 0},
    {"Exp", UnaryNumber<Exp>, 1},
    {"Exp2", UnaryNumber<Exp2>, 1},
    {"Exp10", UnaryNumber<Exp10>, 1},
    {"Log", UnaryNumber<Log>, 1},
    {"Log2", UnaryNumber<Log2>, 1},
    {"Log10", UnaryNumber<Log10>, 1},
    {"Min", BinaryNumber<Min>, 2},
    {"Max", BinaryNumber<Max>, 2},
    {"IsNAN", NumberTest<IsNan>, 1},
    {"IsINF", NumberTest<IsInf>, 1},
    {"IsFinite", NumberTest<IsFinite>, 1},
};

} // namespace

void SetLogHook(LogHook hook)
{
    logHook.Set(hook);
}

void PostLog(const juce::String& text)
{
    logHook.Call(text);
}

// The engine calls made here can throw, so this and the two functions below must run inside
// Engine::Run.
void RegisterGlobalFunctions(duk_context* context)
{
    RegisterGlobalFunction(context, "Include", ScriptInclude, 1);
    RegisterGlobalFunction(context, "Debug", ScriptDebug, 1);
    RegisterGlobalFunction(context, "Print", ScriptPrint, 1);
}

void RegisterUtils(duk_context* context, void* parent)
{
    RegisterObject(context, "Utils", kUtilsFunctions, parent);
}

// Storing the object under "Math" replaces a global of that name, so scripts then find these
// capitalized functions there.
void RegisterMath(duk_context* context, void* parent)
{
    RegisterObject(context, "Math", kMathFunctions, parent);
}

std::string IntText(int32_t value)
{
    return std::to_string(value);
}

std::string NumberText(double value)
{
    // "%f" of the largest double has 309 integer digits.
    char buffer[400];
    // Six decimals without an exponent, and independent of the locale: 1.5 gives "1.500000". The
    // longest result has a sign, 309 digits, a point and 6 decimals, 317 characters in all, and
    // fits the buffer.
    const auto result = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    return result.ec == std::errc() ? std::string(buffer, result.ptr) : std::string();
}

int32_t TextToInt(const std::string& text)
{
    // Rounds before the clamp, which would otherwise truncate: a text read as 2.7 gives 3, not 2.
    return ClampToInt32(std::round(StrToDouble(text.c_str())));
}

} // namespace Script

duk_ret_t ScriptIntToStr(duk_context* context)
{
    const std::string text = Script::IntText(Script::ArgInt(context, 0));
    duk_push_lstring(context, text.data(), text.size());
    return 1;
}

duk_ret_t ScriptNumToStr(duk_context* context)
{
    const std::string text = Script::NumberText(Script::ArgNumber(context, 0));
    duk_push_lstring(context, text.data(), text.size());
    return 1;
}

duk_ret_t ScriptStrToNum(duk_context* context)
{
    // The copy supplies the terminating NUL that a string_view does not promise, and it lives
    // until the push is done.
    duk_push_number(context, StrToDouble(std::string(Script::ArgText(context, 0)).c_str()));
    return 1;
}
