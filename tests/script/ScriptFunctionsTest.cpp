/*
 * Calls the shared script functions from scripts and compares what comes back as text. The tables
 * of cases go through ExpectAll, which evaluates each expression on one engine; a thrown error
 * comes back as "<error: ...>" and can be expected like a value. Print is checked through a log
 * capture and Include with real files in a temporary folder. The last test calls the C++ text
 * helpers directly.
 */
#include "ScriptTestHelpers.h"

#include "support/ScriptLogCapture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using scripttest::TestEngine;

namespace {

// expected is what String() makes of the result, so numbers and booleans stand as JavaScript
// writes them: "Infinity", "true".
struct Case {
    const char* expression;
    const char* expected;
};

// The rows share one engine, and a failing row does not keep the later ones from running.
void ExpectAll(TestEngine& t, const std::vector<Case>& cases)
{
    for (const Case& c : cases)
        EXPECT_EQ(t.Text(c.expression), c.expected) << c.expression;
}

TEST(ScriptFunctions, Utils)
{
    TestEngine t;
    // Arguments are not converted as JavaScript would do it: the text '12' is no number for
    // IntToStr, nor the number 12 a text for StrToInt, and both give 0. IntToStr cuts towards zero
    // (-7.9 gives -7), while StrToInt rounds halves away from zero (-2.5 gives -3). 1e300 has 301
    // digits, which with the point and six decimals makes 308 characters.
    ExpectAll(t, {
        {"Utils.IntToStr(42)", "42"},
        {"Utils.IntToStr(-7.9)", "-7"},
        {"Utils.IntToStr(NaN)", "0"},
        {"Utils.IntToStr(1e12)", "2147483647"},
        {"Utils.IntToStr(-1e12)", "-2147483648"},
        {"Utils.IntToStr('12')", "0"},
        {"Utils.NumToStr(1.5)", "1.500000"},
        {"Utils.NumToStr(-0.0000004)", "-0.000000"},
        {"Utils.NumToStr(1e20)", "100000000000000000000.000000"},
        {"Utils.NumToStr(1e300).length", "308"},
        {"Utils.NumToStr(Infinity)", "inf"},
        {"Utils.StrToInt('12.6')", "13"},
        {"Utils.StrToInt('-2.5')", "-3"},
        {"Utils.StrToInt('abc')", "0"},
        {"Utils.StrToInt('1e20')", "2147483647"},
        {"Utils.StrToInt(12)", "0"},
        {"Utils.StrToNum(' 3.25mm')", "3.25"},
        {"Utils.StrToNum('0x10')", "16"},
        {"Utils.StrToNum('-1e-3')", "-0.001"},
        {"Utils.StrToNum('x1')", "0"},
        {"Utils.StrToNum(null)", "0"},
    });
}

TEST(ScriptFunctions, MathRoundingAndIntegers)
{
    TestEngine t;
    // Round takes halves away from zero, unlike JavaScript's own Math.round, which gives -2 for
    // -2.5. Div and Rem cut their arguments to integers first: Div(7.9, 2.9) is 7 / 2 = 3, while
    // the plain quotient 2.72 would give 2. The remainder has the sign of the dividend: 7 = -2 *
    // -3 + 1.
    ExpectAll(t, {
        {"Math.Round(2.5)", "3"},
        {"Math.Round(-2.5)", "-3"},
        {"Math.Round(NaN)", "0"},
        {"Math.Round(1e10)", "2147483647"},
        {"Math.Floor(-2.1)", "-3"},
        {"Math.Ceil(2.1)", "3"},
        {"Math.Ceil(-1e10)", "-2147483648"},
        {"Math.Trunc(-2.7)", "-2"},
        {"Math.Div(7, -2)", "-3"},
        {"Math.Div(-7, 2)", "-3"},
        {"Math.Rem(7, -2)", "1"},
        {"Math.Rem(-7, 2)", "-1"},
        {"Math.Rem(-2147483648, -1)", "0"},
        {"Math.Div(7.9, 2.9)", "3"},
    });
}

TEST(ScriptFunctions, IntegerDivisionWithoutAnAnswerThrows)
{
    TestEngine t;
    // The check comes after the divisor is made an integer, so 0.5 and NaN count as 0 as well.
    // -2147483648 / -1 would be 2147483648, one more than an int32 holds; Math.Rem still has the
    // answer 0 for the same pair.
    ExpectAll(t, {
        {"Math.Div(1, 0)", "<error: RangeError: Math.Div: division by zero>"},
        {"Math.Div(1, 0.5)", "<error: RangeError: Math.Div: division by zero>"},
        {"Math.Div(1, NaN)", "<error: RangeError: Math.Div: division by zero>"},
        {"Math.Div(-2147483648, -1)", "<error: RangeError: Math.Div: quotient outside the integer range>"},
        {"Math.Rem(5, 0)", "<error: RangeError: Math.Rem: division by zero>"},
        {"(function() { try { Math.Div(1, 0); } catch (e) { return 'caught'; } })()", "caught"},
    });
}

TEST(ScriptFunctions, MathNumbers)
{
    TestEngine t;
    // Dividing by Math.Abs(-0) tells the zeros apart: a negative zero would give -Infinity, though
    // === sees no difference. With NaN the order of the arguments matters: Min(NaN, 1) is 1 but
    // Min(1, NaN) is NaN, so the second argument comes back. Text is not converted, so Sqrt('16')
    // is NaN.
    ExpectAll(t, {
        {"Math.Abs(-0) === 0 && 1 / Math.Abs(-0)", "Infinity"},
        {"Math.Abs(-3.5)", "3.5"},
        {"Math.Mod(7.5, 2)", "1.5"},
        {"Math.Mod(-7.5, 2)", "-1.5"},
        {"Math.Pow(2, 10)", "1024"},
        {"Math.Sqr(-3)", "9"},
        {"Math.Sqrt(16)", "4"},
        {"Math.Sqrt(-1)", "NaN"},
        {"Math.Abs(Math.Cbrt(-27) + 3) < 1e-12", "true"},
        {"Math.Sin(Math.D2R(90))", "1"},
        {"Math.Cos(0)", "1"},
        {"Math.R2D(Math.ATan2(1, 0))", "90"},
        {"Math.R2D(Math.ATan(1))", "45"},
        {"Math.Pi()", "3.141592653589793"},
        {"Math.e()", "2.718281828459045"},
        {"Math.Exp(0)", "1"},
        {"Math.Exp2(10)", "1024"},
        {"Math.Exp10(3)", "1000"},
        {"Math.Log(Math.e())", "1"},
        {"Math.Log2(8)", "3"},
        {"Math.Log10(1000)", "3"},
        {"Math.Min(NaN, 1)", "1"},
        {"Math.Min(1, NaN)", "NaN"},
        {"Math.Min(2, 1)", "1"},
        {"Math.Max(NaN, 1)", "1"},
        {"Math.Max(2, 1)", "2"},
        {"Math.Sqrt('16')", "NaN"},
        {"Math.IsNAN(NaN)", "true"},
        {"Math.IsNAN('text')", "true"},
        {"Math.IsNAN(1)", "false"},
        {"Math.IsINF(-Infinity)", "true"},
        {"Math.IsINF(NaN)", "false"},
        {"Math.IsFinite(1)", "true"},
        {"Math.IsFinite(Infinity)", "false"},
        {"Math.IsFinite('1')", "false"},
        {"typeof Math.parent", "pointer"},
    });
}

TEST(ScriptFunctions, PrintPostsTheFirst512BytesToTheLog)
{
    korvtest::ScriptLogCapture log;
    TestEngine t;
    // Joining 601 empty elements puts 600 letters between them, 88 more than the log line keeps.
    ASSERT_TRUE(t.Eval("Print('spindle on'); Print(42); Print(new Array(601).join('a')); Debug('not logged');"))
        << t.error;
    const std::vector<juce::String> logLines = log.Lines();
    // An ASSERT, because the lines below index into the vector.
    ASSERT_EQ(logLines.size(), 3u);
    EXPECT_EQ(logLines[0], "spindle on");
    EXPECT_EQ(logLines[1], ""); // a number is no text
    EXPECT_EQ(logLines[2], juce::String::repeatedString("a", 512));
}

TEST(ScriptFunctions, IncludeRunsTheFileInTheGlobalScope)
{
    korvtest::TempDir dir;
    const juce::File lib = dir.file("lib.js");
    korvtest::writeFile(lib, "var fromLib = 5;\nfunction twice(x) { return 2 * x; }\n");
    TestEngine t;
    const std::string path = lib.getFullPathName().toStdString();
    ASSERT_TRUE(t.Eval("Include('" + path + "');")) << t.error;
    EXPECT_EQ(t.Text("twice(fromLib)"), "10");
}

TEST(ScriptFunctions, IncludeFailuresThrowInTheCallingScript)
{
    korvtest::TempDir dir;
    korvtest::writeFile(dir.file("broken.js"), "var = ;\n");
    korvtest::writeFile(dir.file("throws.js"), "throw new Error('inner');\n");
    // This file includes itself, so the test ends only if the nesting is brought to a failure.
    korvtest::writeFile(dir.file("self.js"), "Include('" + dir.file("self.js").getFullPathName().toStdString() + "');\n");
    const std::string folder = dir.dir().getFullPathName().toStdString();
    struct FileCase {
        std::string file;
        std::string expectedCode;
        std::string messageStart;
    };
    // The code tells the two kinds of failure apart: -1000 when the file cannot be opened, which
    // takes in a folder and the endless device /dev/zero, and -1001 when it was opened but its
    // script failed.
    const FileCase cases[] = {
        {folder + "/missing.js", "-1000", "Error: Include: cannot open"},
        {"", "-1000", "Error: Include: cannot open ''"},
        {folder, "-1000", "Error: Include: cannot open"},
        {"/dev/zero", "-1000", "Error: Include: cannot open"},
        {folder + "/broken.js", "-1001", "Error: Include: error in"},
        {folder + "/throws.js", "-1001", "Error: Include: error in"},
        {folder + "/self.js", "-1001", "Error: Include: error in"},
    };
    for (const FileCase& c : cases) {
        TestEngine t;
        const std::string call = "Include('" + c.file + "')";
        EXPECT_FALSE(t.Eval(call + ";")) << c.file;
        EXPECT_EQ(t.error.compare(0, c.messageStart.size(), c.messageStart), 0) << c.file << ": " << t.error;
        // The first call let the error escape to show its message. This one catches it in the same
        // engine to read its code, inside a function because return is not allowed at the top
        // level.
        EXPECT_EQ(t.Text("(function() { try { " + call + "; } catch (e) { return e.code; } })()"), c.expectedCode)
            << c.file;
    }
}

TEST(ScriptFunctions, TextHelpers)
{
    EXPECT_EQ(Script::IntText(-2147483647 - 1), "-2147483648");
    EXPECT_EQ(Script::NumberText(0.1), "0.100000");
    EXPECT_EQ(Script::NumberText(-1234.5), "-1234.500000");
    EXPECT_EQ(Script::TextToInt("  7.5"), 8);
    // "nan" can be read as a floating-point NaN, which has no integer value, so 0 is expected as
    // for other text without a number.
    EXPECT_EQ(Script::TextToInt("nan"), 0);
}

} // namespace
