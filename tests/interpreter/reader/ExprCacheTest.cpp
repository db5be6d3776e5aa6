// Bracket expressions read again and again (loop bodies, subs) are evaluated
// from the steps of an earlier reading: every run must give the records,
// the result and the error text that reading each expression from its text
// gives, whatever the values do from pass to pass.
#include "interpreter/ExecTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// Everything two runs are compared by, in plain text and numbers so that a mismatch prints
// readably.
struct Outcome {
    int result = 0;
    std::string error;
    std::vector<std::string> records; // as JSON
    long long replays = 0;            // expressions evaluated from their steps
};

// Builds a new run for every call, so neither parameters nor recorded steps carry over from one
// outcome to the next.
Outcome RunProgram(const std::string& program, bool cached, bool machineRun)
{
    exectest::ProgramRun run(program);
    run.interp->RegisterSystemParams();
    run.interp->setup.machinePositions = machineRun ? 1 : 0;
    // Needed by the case whose G-code line is added by a script.
    run.interp->setup.runScripts = 1;
    // Has to be set before the program runs, since the expressions are read during the run.
    run.interp->reader.SetExpressionCache(cached);
    Outcome out;
    out.result = run.Whole(20000);
    out.error = run.interp->GetErrorText().toStdString();
    for (const MotionCmd::Data& record : run.sink.records)
        out.records.push_back(Interpreter::RecordToJson(record));
    out.replays = run.interp->reader.ExpressionReplays();
    return out;
}

std::string Repeat(const std::string& text, int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += text;
    return out;
}

struct CacheCase {
    const char* name;
    std::string program;
    bool machineRun;
    // Only a part of the message is matched, and only on the run without the cache; the cached run
    // must then give exactly the same text.
    const char* errorPart; // null: the run ends normally
    bool failsAtOnce = false; // on the first pass: nothing to replay
};

// The body runs for #1 = 0 to 5. Its expressions are read from text on the first pass, which
// leaves five passes on which they can be replayed.
const std::string kLoopHead = "#1=0\no1 while [#1 lt 6]\n";
const std::string kLoopTail = "#1=[#1+1]\no1 endwhile\nM30\n";

// Each case puts its change on a later pass, where a replay that froze a first value, or skipped a
// check, would differ from reading the text.
std::vector<CacheCase> Cases()
{
    // In the failing cases the early passes are good: 12 / [3 - #1] and [2 - #1] ** 0.5 fail at #1
    // = 3, the square root of 3 - #1 turns negative at #1 = 4, acos[#1 - 1] gets 2 at #1 = 3, and
    // the axis number #1 + 6 reaches 9 at #1 = 3. The sub sets its local only for arguments below
    // 3, so the fourth call lacks it. The long sums differ only in their last digit, which catches
    // a cache that tells expressions apart by their beginning.
    return {
        {"values follow the parameters",
         "#<v>=0.25\n" + kLoopHead +
             "G1 X[#1 * 2 + sin[#1 * 30]] Y[#<v> - cos[#1 * 45] / 3] Z[-[#1 mod 4] * 0.5] F[100 + #1]\n"
             "#<v>=[#<v> + [#1 mod 3] * 0.125]\n"
             "#[10 + #1]=[#1 ** 2 - atan2[#1, 2] + max[#1, 2.5] + round[#1 / 4]]\n"
             "#2=[#[10 + #1] + ##1 + [#1 eq 2] + [#1 ge 3 and #1 le 4] - not[#1 - 1]]\n"
             "G1 X#2 Y[-#1 + pi[] - -#1] Z[+[#1 / 8]]\n" +
             kLoopTail,
         false, nullptr},
        {"division by zero on the fourth pass", kLoopHead + "G1 X[12 / [3 - #1]] F100\n" + kLoopTail, false,
         "Invalid argument for '/'"},
        {"power of a negative base on a later pass", kLoopHead + "G1 X[[2 - #1] ** 0.5] F100\n" + kLoopTail, false,
         "Invalid argument for '**'"},
        {"square root of a negative value on a machine run", kLoopHead + "G1 X[sqrt[3 - #1] + 1] F100\n" + kLoopTail,
         true, "Invalid argument for 'SQRT'"},
        {"square root of a negative value in the preview", kLoopHead + "G1 X[sqrt[3 - #1] + 1] F100\n" + kLoopTail,
         false, "not a finite number"},
        {"a value that is no number on a machine run", kLoopHead + "G1 X[acos[#1 - 1] + 1] F100\n" + kLoopTail, true,
         "Invalid number 'NAN'"},
        {"a machine axis out of range on a later pass",
         kLoopHead + "G1 X[tomachine[1, [#1 + 6]] + towork[2, 1]] F100\n" + kLoopTail, false,
         "Invalid argument for 'TOMACHINE'"},
        {"a named parameter that a later call lacks",
         "o<s> sub\n"
         "o2 if [#1 lt 3]\n"
         "#<a>=[#1 * 2]\n"
         "o2 endif\n"
         "G1 X[#<a> + 1] F100\n"
         "o<s> endsub\n"
         "#5=0\n"
         "o1 while [#5 lt 5]\n"
         "o<s> call [#5]\n"
         "#5=[#5+1]\n"
         "o1 endwhile\n"
         "M30\n",
         false, "Parameter does not exist 'a'"},
        {"numbers and names computed from values, functions reading their own text",
         "#<p0>=7\n" + kLoopHead +
             "#<p#1>=[#1 * 3]\n"
             "G1 X[#<p#1> + #[20 + #1] + ##1] Y[hex[ff] + bin[101] + exists[#<nothere>] + exists[#<p0>]] F100\n" +
             kLoopTail,
         false, nullptr},
        {"a system length read in inches and in millimetres",
         kLoopHead +
             "o2 if [[#1 mod 2] eq 0]\n"
             "G20\n"
             "o2 else\n"
             "G21\n"
             "o2 endif\n"
             "G1 X[#<_x> + 1 + #1] F100\n" +
             kLoopTail,
         false, nullptr},
        {"expressions whose first characters are the same",
         kLoopHead + "#2=[#1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 2]\n"
                     "#3=[#1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 3]\n"
                     "G1 X#2 Y#3 Z[#1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 1 + 4] F100\n" +
             kLoopTail,
         false, nullptr},
        {"nesting at the limit", kLoopHead + "G1 X" + Repeat("[", 61) + "#1 + 1" + Repeat("]", 61) + " F100\n" + kLoopTail,
         false, nullptr},
        {"nesting beyond the limit", kLoopHead + "G1 X" + Repeat("[", 62) + "#1 + 1" + Repeat("]", 62) + " F100\n" + kLoopTail,
         false, "nested too deeply", true},
        {"lines a script writes", kLoopHead + "!GCode.Add('G1 X[#1 * 2 + 1] Y[[#1 mod 4] - 0.5] F100');\n" + kLoopTail,
         false, nullptr},
        {"operands of O-words, call arguments and return values",
         "o<t> sub\n"
         "G1 X[#1 + #2] Y[#2 * 2] F100\n"
         "o<t> endsub [#1 * #2]\n"
         "#5=0\n"
         "o1 while [#5 lt 4]\n"
         "o<t> call [#5] [#5 * 0.5]\n"
         "o2 if [#<_returnvalue> gt 1]\n"
         "G0 Z[#0]\n"
         "o2 endif\n"
         "#5=[#5+1]\n"
         "o1 endwhile\n"
         "o3 repeat [2 + 1]\n"
         "G1 Z[-#5] F100\n"
         "#5=[#5 + 0.5]\n"
         "o3 endrepeat\n"
         "M30\n",
         false, nullptr},
    };
}

class ExpressionCache : public testing::TestWithParam<CacheCase> {};

TEST_P(ExpressionCache, GivesWhatReadingTheTextGives)
{
    const CacheCase& c = GetParam();
    // The run without the cache is the reference.
    const Outcome read = RunProgram(c.program, false, c.machineRun);
    const Outcome cached = RunProgram(c.program, true, c.machineRun);
    // The case runs what it is meant to run.
    if (c.errorPart == nullptr) {
        // -1 is a normal end and 1 an error. Without this check a program failing early for
        // another reason would agree in both runs and prove nothing.
        EXPECT_EQ(read.result, -1) << read.error;
    } else {
        EXPECT_EQ(read.result, 1);
        EXPECT_NE(read.error.find(c.errorPart), std::string::npos) << read.error;
    }
    if (!c.failsAtOnce) {
        EXPECT_GE(read.records.size(), 4u);
        // At least one replay must have happened, or the comparisons below would only set two
        // plain readings side by side.
        EXPECT_GT(cached.replays, 0);
    }
    EXPECT_EQ(read.replays, 0);
    EXPECT_EQ(cached.result, read.result);
    EXPECT_EQ(cached.error, read.error);
    // Equal JSON means the same records in the same order.
    EXPECT_EQ(cached.records, read.records);
}

INSTANTIATE_TEST_SUITE_P(Cases, ExpressionCache, testing::ValuesIn(Cases()),
                         [](const testing::TestParamInfo<CacheCase>& info) {
                             // The test framework accepts only letters, digits and underscores in
                             // these names, so everything else becomes '_'. Case names must still
                             // differ after that, since duplicates are refused.
                             std::string name;
                             for (const char ch : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                             return name;
                         });

// The values of a recorded expression are those of each pass, not of the
// pass it was recorded in.
TEST(ExpressionCacheValues, FollowEveryPass)
{
    const Outcome out = RunProgram(kLoopHead + "G1 X[#1 * 2 + sin[#1 * 30]] Y[#1 * #1] F100\n" + kLoopTail, true, false);
    ASSERT_EQ(out.result, -1) << out.error;
    // The first run keeps its records only as JSON, so a second run of the same program supplies
    // the end positions as numbers.
    exectest::ProgramRun run(kLoopHead + "G1 X[#1 * 2 + sin[#1 * 30]] Y[#1 * #1] F100\n" + kLoopTail);
    ASSERT_EQ(run.Whole(20000), -1);
    std::vector<double> ends;
    for (const MotionCmd::Data& record : run.sink.records) {
        // Other records may lie between the moves and carry no end position to compare.
        if (record.IsMove())
            ends.push_back(record.move.end[0]);
    }
    // One move per pass; the loop below indexes by pass, so a wrong count has to stop here.
    ASSERT_EQ(ends.size(), 6u);
    constexpr double kPi = 3.14159265358979323846;
    // Compared without tolerance. Pass 1 gives 2 + sin 30 degrees, about 2.5; a value frozen at
    // the first pass would give 0 each time.
    for (int pass = 0; pass < 6; ++pass)
        EXPECT_EQ(ends[static_cast<std::size_t>(pass)], pass * 2 + std::sin(pass * 30.0 * kPi / 180.0)) << pass;
}

} // namespace
