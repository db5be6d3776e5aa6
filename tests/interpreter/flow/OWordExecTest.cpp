// O-word execution through whole programs: subs passed over and called,
// arguments saved and restored, return values, every loop form with break
// and continue, numbered programs of M98, M99 and G65, sub files from the
// include paths, the call-frame limit, the loop limit, an owner stopping an
// endless loop, and the errors of malformed O-word structures.
#include "interpreter/OWordTestSupport.h"

#include "interpreter/run/HeadlessRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <string>
#include <vector>

using namespace Interpreter;
using owordtest::ProgramRun;

namespace {

// A sub r that calls itself depth - 1 more times and counts its levels in
// #1000; it returns from inside its if block at the bottom.
std::string Recursion(int depth)
{
    // With depth 3 the first call passes 2, the levels see #1 as 2, 1 and 0, and #1000 ends at 3.
    // The bottom level returns that count, and endsub [#0] hands it up through each level, so
    // #1001 gets it too. The if block is closed before the call, as a label that is still open
    // can't be opened again by the next level.
    return "o<r> sub\n"
           "  #1000=[#1000+1]\n"
           "  o1 if [#1 le 0]\n"
           "    o<r> return [#1000]\n"
           "  o1 endif\n"
           "  o<r> call [#1-1]\n"
           "o<r> endsub [#0]\n"
           "o<r> call [" + std::to_string(depth - 1) + "]\n"
           "#1001=#0\n";
}

} // namespace

TEST(OWordSubs, DefinitionIsPassedOverAndCallArgumentsAreRestored)
{
    // The call fills #1 and #2 with 1 and 2, so the sub gives #100=3, a move to 1,2 and the value
    // 2. Afterwards the caller has its 11 and 22 back. The call is written in capitals to show
    // that the case of a sub name does not matter.
    ProgramRun run("#1=11 #2=22\n"
                   "o<add> sub\n"
                   "  #100=[#1+#2]\n"
                   "  #<inner>=5\n"
                   "  G0 X[#1] Y[#2]\n"
                   "o<add> endsub [#1*#2]\n"
                   "#101=1\n"
                   "o<ADD> call [1] [2]\n"
                   "#102=#1 #103=#2 #104=#0 #105=#<_returnvalue>\n"
                   "G0 Z3\n");
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(100), 3.0);
    EXPECT_EQ(run.P(101), 1.0) << "the line after the definition ran";
    EXPECT_EQ(run.P(102), 11.0);
    EXPECT_EQ(run.P(103), 22.0);
    EXPECT_EQ(run.P(104), 2.0);
    EXPECT_EQ(run.P(105), 2.0);
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"1,2,0", "1,2,3"})) << "the sub's move ran once, at the call";
    // The sub assigned inner in its own frame; frame 0 is the main program's and must not know the
    // name.
    EXPECT_EQ(run.interp->runtime.frames[0].locals.Find("inner"), nullptr) << "locals stay in the sub's frame";
    EXPECT_EQ(run.interp->runtime.top, 0);
}

TEST(OWordSubs, EndsubWithoutValueReturnsZero)
{
    // o2 is called first and returns 9, so that a value left over from it would show in #100 after
    // o1, which returns none.
    ProgramRun run("o1 sub\n"
                   "o1 endsub\n"
                   "o2 sub\n"
                   "o2 endsub [9]\n"
                   "o2 call\n"
                   "#99=#0\n"
                   "o1 call\n"
                   "#100=#0\n");
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(99), 9.0);
    EXPECT_EQ(run.P(100), 0.0);
    // Internally no value is kept as NaN, while the program reads 0 from both #0 and _returnvalue.
    EXPECT_TRUE(std::isnan(run.interp->runtime.returnValue));
    EXPECT_EQ(run.interp->runtime.systemParams.Get("_returnvalue"), 0.0);
}

TEST(OWordSubs, ReturnFromInsideABlockLeavesTheSubCallableAgain)
{
    // Calls 1 and 3 return from inside the while and the if, with both blocks open. Were they left
    // open, the next call would fail at its own o1 while. Call 2 has #1=0, leaves by break and
    // reaches endsub [2].
    ProgramRun run("o<f> sub\n"
                   "  o1 while [1]\n"
                   "    o2 if [#1 gt 0]\n"
                   "      o<f> return [1]\n"
                   "    o2 endif\n"
                   "    o1 break\n"
                   "  o1 endwhile\n"
                   "o<f> endsub [2]\n"
                   "o<f> call [1]\n"
                   "#100=#0\n"
                   "o<f> call [0]\n"
                   "#101=#0\n"
                   "o<f> call [5]\n"
                   "#102=#0\n");
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(100), 1.0);
    EXPECT_EQ(run.P(101), 2.0);
    EXPECT_EQ(run.P(102), 1.0);
    EXPECT_EQ(run.interp->runtime.blockDepth, 0);
}

TEST(OWordSubs, HundredNestedCallsWorkAndOneMoreFails)
{
    // The main program is frame 0, so a hundred levels fill frames 1 to 100 and use up the last
    // one.
    ProgramRun deepest(Recursion(100));
    ASSERT_EQ(deepest.Run(), -1) << deepest.Message();
    EXPECT_EQ(deepest.P(1000), 100.0);
    EXPECT_EQ(deepest.P(1001), 100.0) << "the value of the deepest return came back up";
    EXPECT_EQ(deepest.interp->runtime.top, 0);

    ProgramRun tooDeep(Recursion(101));
    EXPECT_EQ(tooDeep.Run(), 1);
    EXPECT_EQ(tooDeep.Message(), "O-word 'call' has too many levels 'r'");
    // The count stays at 100 because the level that was refused did not run its first line.
    EXPECT_EQ(tooDeep.P(1000), 100.0);
    EXPECT_EQ(tooDeep.interp->runtime.top, 100) << "no frame was pushed by the failing call";
}

TEST(OWordSubs, SelfCallInsideItsOwnIfBlockFailsAtTheInnerIf)
{
    // The first level has #1=2, opens its block and calls itself from inside it. The second level
    // has #1=1 and meets the same label, r#1, still open. Block labels are made from the name of
    // the sub and not from the frame, so a recursive sub has to close its blocks before it calls
    // itself.
    ProgramRun run("o<r> sub\n"
                   "  o1 if [#1 gt 0]\n"
                   "    o<r> call [#1-1]\n"
                   "  o1 endif\n"
                   "o<r> endsub\n"
                   "o<r> call [2]\n");
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(run.Message(), "Unexpected O-word 'if' 'r#1'");
}

TEST(OWordSubs, BlockLabelsAreLocalToTheirSub)
{
    // The main program has its own o1 open while the sub opens another o1. This works because the
    // sub's label carries its name, as in a#1, and the main program's is just #1.
    ProgramRun run("o<a> sub\n"
                   "  o1 if [1]\n"
                   "    #100=[#100+1]\n"
                   "  o1 endif\n"
                   "o<a> endsub\n"
                   "o1 if [1]\n"
                   "  o<a> call\n"
                   "o1 endif\n");
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(100), 1.0);
}

// ---------------------------------------------------------------------------
// Blocks and loops

struct FlowCase {
    const char* what;
    const char* program; // appends each pass's #3 to #100 as a digit
    // The value of #100 at the end of the run. Passes with #3 at 1, 2 and 3 give 123, so one
    // number shows both how many passes ran and in which order.
    double trace;
};

class OWordFlow : public testing::TestWithParam<FlowCase> {};

TEST_P(OWordFlow, GivesItsTrace)
{
    const FlowCase& c = GetParam();
    ProgramRun run(c.program);
    ASSERT_EQ(run.Run(), -1) << c.what << ": " << run.Message();
    EXPECT_EQ(run.P(100), c.trace) << c.what;
    // A right trace is not enough: a block left open or a skip still pending would upset whatever
    // came after the structure.
    EXPECT_EQ(run.interp->runtime.blockDepth, 0) << c.what;
    EXPECT_TRUE(run.interp->runtime.skipName.IsEmpty()) << c.what;
}

// The less plain cases: repeat [0] still makes one pass. A continue in pass 2 of 5 leaves that
// digit out, giving 1345. In a do loop continue goes on to the condition at the tail, giving 134.
// The break of the outer loop from the repeat happens in pass 2, after its digit is added, giving
// 12. The nested loops append #4*#3, which is 1, 2, 2 and 4. The do loop left by break skips
// #100=9 and then adds #3, giving 1.
const FlowCase kFlowCases[] = {
    {"if true, else skipped", "#3=1\no1 if [#3]\n#100=1\no1 else\n#100=2\no1 endif\n", 1},
    {"if false, else taken", "o1 if [0]\n#100=1\no1 else\n#100=2\no1 endif\n", 2},
    {"elseif chain takes the first true branch",
     "#3=2\no1 if [#3 eq 1]\n#100=1\no1 elseif [#3 eq 2]\n#100=2\no1 elseif [#3 gt 0]\n#100=3\no1 else\n#100=4\n"
     "o1 endif\n",
     2},
    {"nested ifs", "o1 if [1]\no2 if [0]\n#100=1\no2 else\n#100=2\no2 endif\no1 endif\n", 2},
    {"do with a false tail runs once", "#3=0\no1 do\n#3=[#3+1]\n#100=[#100*10+#3]\no1 while [0]\n", 1},
    {"do loop", "#3=0\no1 do\n#3=[#3+1]\n#100=[#100*10+#3]\no1 while [#3 lt 4]\n", 1234},
    {"while with a false head never runs", "o1 while [0]\n#100=9\no1 endwhile\n", 0},
    {"while loop", "#3=0\no1 while [#3 lt 3]\n#3=[#3+1]\n#100=[#100*10+#3]\no1 endwhile\n", 123},
    {"repeat [0] runs once", "#3=1\no1 repeat [0]\n#100=[#100*10+#3]\no1 endrepeat\n", 1},
    {"repeat [1] runs once", "#3=1\no1 repeat [1]\n#100=[#100*10+#3]\no1 endrepeat\n", 1},
    {"repeat [3] runs three times", "#3=0\no1 repeat [3]\n#3=[#3+1]\n#100=[#100*10+#3]\no1 endrepeat\n", 123},
    {"continue inside an if goes to the next pass",
     "#3=0\no1 while [#3 lt 5]\n#3=[#3+1]\no2 if [#3 eq 2]\no1 continue\no2 endif\n#100=[#100*10+#3]\n"
     "o1 endwhile\n",
     1345},
    {"continue twice in a row inside an if",
     "#3=0\no1 while [#3 lt 5]\n#3=[#3+1]\no2 if [[#3 eq 2] or [#3 eq 3]]\no1 continue\no2 endif\n"
     "#100=[#100*10+#3]\no1 endwhile\n",
     145},
    {"break inside an if ends the loop",
     "#3=0\no1 while [1]\n#3=[#3+1]\no2 if [#3 gt 3]\no1 break\no2 endif\n#100=[#100*10+#3]\no1 endwhile\n", 123},
    {"continue in a do loop reaches its tail",
     "#3=0\no1 do\n#3=[#3+1]\no2 if [#3 eq 2]\no1 continue\no2 endif\n#100=[#100*10+#3]\no1 while [#3 lt 4]\n",
     134},
    {"break in a do loop", "#3=0\no1 do\n#3=[#3+1]\no1 break\n#100=9\no1 while [1]\n#100=[#100+#3]\n", 1},
    {"break of an outer loop from a repeat inside it",
     "#3=0\no1 while [1]\no2 repeat [5]\n#3=[#3+1]\n#100=[#100*10+#3]\no3 if [#3 eq 2]\no1 break\no3 endif\n"
     "o2 endrepeat\no1 endwhile\n",
     12},
    {"nested loops",
     "#4=0\no1 while [#4 lt 2]\n#4=[#4+1]\n#3=0\no2 repeat [2]\n#3=[#3+1]\n#100=[#100*10+#4*#3]\no2 endrepeat\n"
     "o1 endwhile\n",
     1224},
    {"a break while a false head is passed over", "o1 while [0]\no1 break\no1 endwhile\n#100=7\n", 7},
};

INSTANTIATE_TEST_SUITE_P(Cases, OWordFlow, testing::ValuesIn(kFlowCases));

// ---------------------------------------------------------------------------
// Numbered programs

TEST(OWordNumbered, M98RepeatsTheProgramAndSeeksItsStart)
{
    // Three full passes add 101 each, which gives 303. With Q20 the two passes start at N20 and
    // add 1 each, which gives 2. The M30 keeps the main program from running on into O100, whose
    // M99 would have no caller there.
    ProgramRun run("M98 P100 L3\n"
                   "#1001=#1000\n"
                   "#1000=0\n"
                   "M98 P100 L2 Q20\n"
                   "M30\n"
                   "O100\n"
                   "#1000=[#1000+100]\n"
                   "N20 #1000=[#1000+1]\n"
                   "M99\n");
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(1001), 303.0);
    EXPECT_EQ(run.P(1000), 2.0) << "Q20 starts each pass at N20";
}

TEST(OWordNumbered, M99WithPContinuesAtThatNumberOfTheCaller)
{
    // The return goes to N20 of the main program, so the lines after the M98 and at N10 are jumped
    // over and leave #1000 and #1001 at 0.
    ProgramRun run("M98 P200\n"
                   "#1000=1\n"
                   "N10 #1001=1\n"
                   "N20 #1002=1\n"
                   "M30\n"
                   "O200\n"
                   "M99 P20\n");
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(1000), 0.0);
    EXPECT_EQ(run.P(1001), 0.0);
    EXPECT_EQ(run.P(1002), 1.0);
}

TEST(OWordNumbered, G65PassesItsWordsAsParameters)
{
    // Each letter is given the number of the parameter it fills, such as D7 for #7 and X24 for
    // #24, so the sum inside O300 is 284. No letter fills #10, which reads 0. The caller's #1 and
    // #24 start negative to show that they come back after the return.
    ProgramRun run("#1=-1 #24=-24\n"
                   "G65 P300 A1 B2 C3 I4 J5 K6 D7 E8 F9 H11 M13 Q17 R18 S19 T20 U21 V22 W23 X24 Y25 Z26\n"
                   "#1002=#1 #1003=#24\n"
                   "M30\n"
                   "O300\n"
                   "#1000=[#1+#2+#3+#4+#5+#6+#7+#8+#9+#11+#13+#17+#18+#19+#20+#21+#22+#23+#24+#25+#26]\n"
                   "#1001=#10\n"
                   "M99\n");
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(1000), 1 + 2 + 3 + 4 + 5 + 6 + 7 + 8 + 9 + 11 + 13 + 17 + 18 + 19 + 20 + 21 + 22 + 23 + 24 + 25 + 26);
    EXPECT_EQ(run.P(1001), 0.0);
    EXPECT_EQ(run.P(1002), -1.0);
    EXPECT_EQ(run.P(1003), -24.0);
    EXPECT_TRUE(run.Ends().empty()) << "the words of a G65 line move nothing";
}

// ---------------------------------------------------------------------------
// The loop limit and the owner

struct LimitCase {
    const char* what;
    const char* program; // counts its passes in #100
    double passes;
    // Counts the loops that were cut, not the passes made beyond the limit.
    unsigned hits;
};

class OWordLoopLimit : public testing::TestWithParam<LimitCase> {};

TEST_P(OWordLoopLimit, CutsTheLoopAfterItsPasses)
{
    const LimitCase& c = GetParam();
    ProgramRun run(c.program);
    // The limit applies to each loop by itself and ends it without an error, so the run still
    // finishes with -1.
    run.interp->setup.loopLimit = 10;
    ASSERT_EQ(run.Run(), -1) << c.what << ": " << run.Message();
    EXPECT_EQ(run.P(100), c.passes) << c.what;
    EXPECT_EQ(run.interp->runtime.loopLimitHits, c.hits) << c.what;
    EXPECT_EQ(run.P(101), 1.0) << c.what << ": the program goes on after the loop";
}

// Loops that would go past ten passes stop at ten with one hit; the three passes of the short
// repeat give none. 2**31 is 2147483648, one more than a 32-bit int can hold, and must still count
// as a long repeat rather than wrap to a negative count. In the last case the second loop has no
// counter of its own and shows up as the second hit.
const LimitCase kLimitCases[] = {
    {"endless while", "o1 while [1]\n#100=[#100+1]\no1 endwhile\n#101=1\n", 10, 1},
    {"endless do", "o1 do\n#100=[#100+1]\no1 while [1]\n#101=1\n", 10, 1},
    {"long repeat", "o1 repeat [50]\n#100=[#100+1]\no1 endrepeat\n#101=1\n", 10, 1},
    {"numbered program", "M98 P7 L50\n#101=1\nM30\nO7\n#100=[#100+1]\nM99\n", 10, 1},
    {"short loop is not cut", "o1 repeat [3]\n#100=[#100+1]\no1 endrepeat\n#101=1\n", 3, 0},
    // A count beyond an int is a count all the same.
    {"repeat beyond an int", "o1 repeat [2**31]\n#100=[#100+1]\no1 endrepeat\n#101=1\n", 10, 1},
    {"repeat of 10**300", "o1 repeat [10**300]\n#100=[#100+1]\no1 endrepeat\n#101=1\n", 10, 1},
    {"two endless loops", "o1 while [1]\n#100=[#100+1]\no1 endwhile\no2 while [1]\no2 endwhile\n#101=1\n", 10, 2},
};

INSTANTIATE_TEST_SUITE_P(Cases, OWordLoopLimit, testing::ValuesIn(kLimitCases));

TEST(OWordLoopLimit, SyntaxCheckEndsAnEndlessLoop)
{
    // The test can only finish if the check ends such a loop by itself. The cut loop is not
    // reported as an error, so the text that comes back is empty.
    EXPECT_EQ(InterpCls::CheckGCode(InterpCls::kCheckMemory, {}, {}, "o1 while [1]\no1 endwhile\n", 25), "");
}

namespace {

// An owner thread that runs lines until it is asked to stop, as the motion
// engine's thread does.
class OwnerThread : public juce::Thread {
public:
    // Keeps a reference to the interpreter and does not own it, so the thread has to end before
    // the run that holds the interpreter is destroyed.
    explicit OwnerThread(InterpCls& interpreter) : juce::Thread("interpreter owner"), interp(interpreter) {}
    void run() override
    {
        // The request to stop is looked at between two lines. This is enough for an endless loop
        // because ProcessLine comes back after a line instead of staying in the loop.
        while (!threadShouldExit()) {
            result = interp.ProcessLine();
            lines.fetch_add(1);
            if (result != 0)
                break;
        }
    }
    InterpCls& interp;
    // The test thread reads the line count while this thread is still writing it, which is why
    // these two are atomic.
    std::atomic<int> lines{0};
    std::atomic<int> result{0};
};

} // namespace

TEST(OWordLoopLimit, WithoutALimitTheOwnerStopsAnEndlessLoop)
{
    ProgramRun run("o1 while [1]\n#100=[#100+1]\no1 endwhile\n");
    // Zero switches the limit off, so only the owner can end this loop.
    run.interp->setup.loopLimit = 0;
    ASSERT_EQ(run.Start(), 0);
    OwnerThread owner(*run.interp);
    owner.startThread();
    // Waits at most 6000 times 5 ms, about thirty seconds, for 30000 lines.
    for (int wait = 0; wait < 6000 && owner.lines.load() < 30000; ++wait)
        juce::Thread::sleep(5);
    // The thread must have ended before the checks below, since the interpreter's parameters are
    // plain data that it writes. A true result means that it left its loop within ten seconds and
    // was not killed.
    ASSERT_TRUE(owner.stopThread(10000));
    EXPECT_GE(owner.lines.load(), 30000) << "the loop was still running";
    // Zero is the result of an ordinary line, so the loop had neither ended nor failed when it was
    // stopped.
    EXPECT_EQ(owner.result.load(), 0);
    EXPECT_EQ(run.interp->runtime.loopLimitHits, 0u);
    // The loop has three lines, so 30000 lines are about 10000 passes; the bound leaves some room
    // below that.
    EXPECT_GT(run.P(100), 9000.0);
}

// ---------------------------------------------------------------------------
// Sub files

namespace {

struct SubFolder {
    SubFolder()
    {
        // The definition does not start on the first line here, so the loader has to get past the
        // comments in front of it.
        korvtest::writeFile(folder.file("probe.sub"), "; probing sub\n"
                                                       "(with comments before its definition)\n"
                                                       "o<probe> sub\n"
                                                       "  G0 Z[#1]\n"
                                                       "o<probe> endsub [#1*2]\n");
        korvtest::writeFile(folder.file("plain"), "o<plain> sub\nG0 X7\no<plain> endsub\n");
        // This sub has no endsub, so reading it runs into the end of the file.
        korvtest::writeFile(folder.file("open"), "o<open> sub\nG0 X1\n");
        korvtest::writeFile(folder.file("empty.sub"), "");
        // A folder named dir stands beside dir.sub. The search tries the bare name first and must
        // not take the folder for a file.
        folder.file("dir").createDirectory();
        korvtest::writeFile(folder.file("dir.sub"), "o<dir> sub\nG0 Y4\no<dir> endsub\n");
    }
    korvtest::TempDir folder;
};

} // namespace

TEST(OWordSubFiles, SubsAreLoadedFromTheIncludePaths)
{
    SubFolder subs;
    korvtest::TempDir other;
    // Both folders have a file named plain. Only the searched order decides between X99 from this
    // one and X7 from the other.
    korvtest::writeFile(other.file("plain"), "o<plain> sub\nG0 X99\no<plain> endsub\n");
    // The ends follow the calls: Z-3, Z-4, X7 and Y4. The first call returns -3*2, which is -6.
    // The name in capitals reaches the same sub as the one in small letters.
    ProgramRun run("o<probe> call [-3]\n"
                   "#100=#0\n"
                   "o<PROBE> call [-4]\n"
                   "o<plain> call\n"
                   "o<dir> call\n");
    run.AddIncludePath(other.dir());
    run.AddIncludePath(subs.folder.dir()); // the head of the list is searched first
    ASSERT_EQ(run.Run(), -1) << run.Message();
    EXPECT_EQ(run.P(100), -6.0);
    EXPECT_EQ(run.Ends(), (std::vector<std::string>{"0,0,-3", "0,0,-4", "7,0,-4", "7,4,-4"}));
    const SubCls* probe = run.interp->runtime.subs.Find("probe");
    ASSERT_NE(probe, nullptr);
    // The sub stays in the list after its call, marked as loaded and with the path it was read
    // from.
    EXPECT_TRUE(probe->fromFile);
    EXPECT_EQ(probe->text.GetPath(), subs.folder.file("probe.sub").getFullPathName());
}

TEST(OWordSubFiles, FindSubFileTriesTheNameThenDotSub)
{
    SubFolder subs;
    auto interp = exectest::MakeInterp();
    AddIncludePaths(interp->setup.includePaths, subs.folder.dir().getFullPathName());
    juce::String path;
    EXPECT_TRUE(interp->exec.FindSubFile("plain", 5, path, nullptr));
    EXPECT_EQ(path, subs.folder.file("plain").getFullPathName());
    EXPECT_TRUE(interp->exec.FindSubFile("probe", 5, path, nullptr));
    EXPECT_EQ(path, subs.folder.file("probe.sub").getFullPathName());
    EXPECT_TRUE(interp->exec.FindSubFile("dir", 3, path, nullptr)) << "a folder of the name is no sub file";
    EXPECT_EQ(path, subs.folder.file("dir.sub").getFullPathName());
    EXPECT_FALSE(interp->exec.FindSubFile("probe", 5, path, "gcode"));
    // The call before the failing one left the path of dir.sub in this variable, so an empty path
    // shows that a failed search clears it.
    EXPECT_TRUE(path.isEmpty());
    // Two dots name the parent folder, which is no sub file either.
    EXPECT_FALSE(interp->exec.FindSubFile("..", 2, path, nullptr));
}

struct SubFileError {
    const char* program;
    const char* message;
};

class OWordSubFileErrors : public testing::TestWithParam<SubFileError> {};

// The folder is searched in each case, so the errors come from what the files hold or from a name
// that has no file.
TEST_P(OWordSubFileErrors, AreReported)
{
    SubFolder subs;
    ProgramRun run(GetParam().program);
    run.AddIncludePath(subs.folder.dir());
    EXPECT_EQ(run.Run(), 1);
    EXPECT_EQ(run.Message(), GetParam().message);
}

// A file that exists but defines no sub gives the same message as no file at all. For the open sub
// the end of its own file counts: the G0 X5 that follows the call in the program is not taken as
// part of the sub.
INSTANTIATE_TEST_SUITE_P(Cases, OWordSubFileErrors,
                         testing::Values(SubFileError{"o<missing> call\n", "O-word 'call' can not find 'sub' 'missing'"},
                                         SubFileError{"o<empty> call\n", "O-word 'call' can not find 'sub' 'empty'"},
                                         SubFileError{"o<open> call\nG0 X5\n", "Unexpected end of file"}));

TEST(OWordSubFiles, HeadlessRunSearchesTheSettingsFolders)
{
    SubFolder subs;
    korvtest::TempDir profile;
    // The folder of the subs is given only through this settings file in the profile folder. The
    // program in main.gcode finds plain only if the headless run reads the setting and adds it to
    // its search.
    korvtest::writeFile(profile.file("Settings.settings"),
                        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Settings><gcodeSubprocedureFolders>" +
                            subs.folder.dir().getFullPathName().toStdString() +
                            "</gcodeSubprocedureFolders></Settings>\n");
    korvtest::writeFile(profile.file("main.gcode"), "o<plain> call\nM30\n");
    HeadlessRunOptions options;
    options.profileFolder = profile.dir();
    std::vector<std::string> lines;
    const HeadlessRunResult result =
        RunProgramHeadless(profile.file("main.gcode"), options, [&](const std::string& line) { lines.push_back(line); });
    EXPECT_EQ(result.result, -1) << result.errorText;
    // An ASSERT, because the line with index 1 is read next and has to exist.
    ASSERT_EQ(lines.size(), 3u);
    // The move in the middle line ends at X7, which only the sub in the folder produces.
    EXPECT_NE(lines[1].find("\"end\":[7.0,"), std::string::npos) << lines[1];
}

// ---------------------------------------------------------------------------
// Malformed structures

struct ErrorCase {
    const char* program;
    const char* message;
};

class OWordErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(OWordErrors, GiveTheirMessage)
{
    const ErrorCase& c = GetParam();
    ProgramRun run(c.program);
    EXPECT_EQ(run.Run(), 1) << c.program;
    EXPECT_EQ(run.Message(), c.message) << c.program;
}

// The quoted name tells what was looked for: a sub appears as '1', a block of the main program as
// '#1'. A continue without a loop is reported with the word break, and a repeat does not accept
// break. sqrt[-1] gives the NaN that conditions and counts refuse. A bare o1 line already takes
// the name, so a later o1 sub is a duplicate. At the end of the program an open block, an open sub
// or an N number that was not found all give the end-of-file message.
const ErrorCase kErrorCases[] = {
    {"o1 endsub\n", "Unexpected O-word 'endsub' without 'sub' '1'"},
    {"o1 return\n", "Unexpected O-word 'return' without 'sub' '1'"},
    {"M99\n", "Unexpected O-word 'return' without 'sub' 'MAIN'"},
    {"o1 sub\no1 endsub\no1 call\no1 return\n", "Unexpected O-word 'return' without 'sub' '1'"},
    {"o1 sub\no1 endsub\no2 sub\no1 endsub\no2 endsub\no2 call\n", "Unexpected O-word 'endsub' without 'sub' '1'"},
    {"o1 break\n", "Unexpected O-word 'break' without 'do' or 'while' '#1'"},
    {"o1 continue\n", "Unexpected O-word 'break' without 'do' or 'while' '#1'"},
    {"o1 repeat [2]\no1 break\no1 endrepeat\n", "Unexpected O-word 'break' without 'do' or 'while' '#1'"},
    {"o1 repeat [sqrt[-1]]\n#100=1\no1 endrepeat\n", "O-word 'repeat' count 'NAN' is no number '#1'"},
    // A condition that is no number is neither true nor false.
    {"o1 if [sqrt[-1]]\n#100=1\no1 endif\n", "O-word 'if' condition 'NAN' is no number '#1'"},
    {"o1 if [0]\no1 elseif [sqrt[-1]]\no1 endif\n", "O-word 'elseif' condition 'NAN' is no number '#1'"},
    {"o1 while [sqrt[-1]]\n#100=1\no1 endwhile\n", "O-word 'while' condition 'NAN' is no number '#1'"},
    {"#1=1\no1 while [#1 LT 3]\n#1=[#1+1]\n#2=[sqrt[-#1]]\no2 if [#2]\no2 endif\no1 endwhile\n",
     "O-word 'if' condition 'NAN' is no number '#2'"},
    {"o1 do\n#100=1\no1 while [sqrt[-1]]\n", "O-word 'while' condition 'NAN' is no number '#1'"},
    {"o1 endif\n", "Unexpected O-word 'endif' without 'if' '#1'"},
    {"o1 else\n", "Unexpected O-word 'else' without 'if' '#1'"},
    {"o1 elseif [1]\n", "Unexpected O-word 'elseif' without 'if' '#1'"},
    {"o1 while [1]\no1 endif\n", "Unexpected O-word 'endif' without 'if' '#1'"},
    {"o1 endwhile\n", "Unexpected O-word 'endwhile' without 'while' '#1'"},
    {"o1 repeat [2]\no1 endwhile\n", "Unexpected O-word 'endwhile' without 'while' '#1'"},
    {"o1 endrepeat\n", "Unexpected O-word 'endrepeat' without 'repeat' '#1'"},
    {"o1 if [1]\no1 if [1]\n", "Unexpected O-word 'if' '#1'"},
    {"o1 do\no1 do\n", "Unexpected O-word 'do' '#1'"},
    {"o1 if [1]\no1 do\n", "Unexpected O-word 'do' '#1'"},
    {"o1 if [1]\no1 while [1]\n", "Unexpected O-word 'while' '#1'"},
    {"o1 if [1]\no1 repeat [1]\n", "Unexpected O-word 'repeat' '#1'"},
    {"o1 sub\no2 sub\no2 endsub\no1 endsub\n", "O-word 'sub' should not be nested '2'"},
    {"o1 if [1]\no2 sub\no2 endsub\no1 endif\n", "O-word 'sub' should not be nested '2'"},
    {"o1 sub\no1 endsub\no1 sub\no1 endsub\n", "O-word with same name exists '1'"},
    {"o1\no1 sub\n", "O-word with same name exists '1'"},
    {"o<nope> call\n", "O-word 'call' can not find 'sub' 'nope'"},
    {"M98 P5\n", "O-word 'call' can not find 'sub' '5'"},
    {"o1 frobnicate\n", "Unknown O-word 'frobnicate'"},
    {"o<a$b> call\n", "Invalid string"},
    {"G0 X1 o1 call\n", "O should be first word in line"},
    {"o1 if [0]\nG0 X1\n", "Unexpected end of file"},
    {"o1 if [1]\nG0 X1\n", "Unexpected end of file"},
    {"o1 while [1]\nG0 X1\n", "Unexpected end of file"},
    {"o1 sub\nG0 X1\n", "Unexpected end of file"},
    {"o<s> call\nM30\no<s> sub\nG0 X1\n", "Unexpected end of file"},
    {"M98 P7 Q40\nM30\nO7\nN10 M99\n", "Unexpected end of file"},
};

INSTANTIATE_TEST_SUITE_P(Cases, OWordErrors, testing::ValuesIn(kErrorCases));

TEST(OWordErrors, NameTheLineOfTheFailingOWord)
{
    ProgramRun run("G0 X1\no1 sub\no1 endsub\no1 call\no1 endwhile\n");
    ASSERT_EQ(run.Run(), 1);
    // A call into a sub that is defined in the program shows the main
    // program's line; the frames are not left half-popped.
    EXPECT_EQ(run.interp->GetErrorText(), "Unexpected O-word 'endwhile' without 'while' '#1'\n\nLine (5):\no1 endwhile");
    EXPECT_EQ(run.interp->runtime.top, 0);
}

TEST(OWordErrors, AConditionThatIsNoNumberNamesItsLine)
{
    // The message gives the value of the condition as NAN, while the last line quotes the source
    // as written, with #1 and not -1.
    ProgramRun run("G0 X1\n#1=-1\no2 if [sqrt[#1]]\nG0 X2\no2 endif\n");
    ASSERT_EQ(run.Run(), 1);
    EXPECT_EQ(run.interp->GetErrorText(), "O-word 'if' condition 'NAN' is no number '#2'\n\nLine (3):\no2 if [sqrt[#1]]");
}

// A condition that is not looked at may be anything: the branch after one
// taken, the end of a do loop left by break, a block passed over.
TEST(OWordErrors, ConditionsNotLookedAtAreNotChecked)
{
    // Each program holds the sqrt[-1] that is an error in kErrorCases once it is evaluated. Ending
    // with -1 therefore shows that the condition was passed over without a look at its value.
    for (const char* program : {"o1 if [1]\n#100=1\no1 elseif [sqrt[-1]]\n#100=2\no1 endif\nM30\n",
                                "o1 do\no1 break\no1 while [sqrt[-1]]\nM30\n",
                                "o1 if [0]\no2 if [sqrt[-1]]\no2 endif\no1 endif\nM30\n",
                                "o1 if [0]\no2 while [sqrt[-1]]\no2 endwhile\no1 endif\nM30\n"}) {
        ProgramRun run(program);
        EXPECT_EQ(run.Run(), -1) << program << run.Message();
    }
}

TEST(OWordErrors, OWordsFromAScriptAreRefused)
{
    ProgramRun run("G0 X1\n");
    ASSERT_EQ(run.Start(), 0);
    // Puts a line into the script output by hand. With the read index at 0 the next ProcessLine
    // takes this line before G0 X1 of the program, and the index has to be built before it can be
    // read.
    run.interp->script.output.AddLine(9, "o1 if [1]");
    run.interp->script.output.BuildLineIndex();
    run.interp->script.readIndex = 0;
    EXPECT_EQ(run.interp->ProcessLine(), 1);
    EXPECT_EQ(run.Message(), "O-word inside script is not allowed");
}
