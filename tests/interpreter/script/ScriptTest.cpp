/*
 * Runs blocks of JavaScript through ScriptCls and checks what they leave behind: numbered and
 * named parameters, collected G-code lines, error texts and the state of the context. Most tests
 * take a fresh interpreter from MakeInterp, feed it text with RunBlock, then read the
 * interpreter's runtime or the lines copied by OutputLines. The kinematics tests work on the
 * global theKinematicsScript instead, so whatever one of them leaves in that context is there for
 * the next. The colour tests put a requesting thread and an answering thread on either side of a
 * ScriptColorRequest.
 */
#include "interpreter/Interp.h"
#include "interpreter/script/Script.h"
#include "interpreter/script/ScriptBindings.h"
#include "script/ScriptFunctions.h"
#include "support/ScriptLogCapture.h"
#include "support/TestSupport.h"

#include "interpreter/InterpTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace Interpreter;

namespace {

// The time limit case in FailingBlockGeneratesNoGCode expects the text "(200 ms)", so the two must
// change together.
constexpr int kTestTimeoutMs = 200;

// Scripts that end by themselves get a long time limit, so that a slow
// (sanitizer) build still sees them end the way they do; those meant to run
// into the limit get the short one.
constexpr int kLongTimeoutMs = 20000;

// The limits are set before CreateContext, so the context is made under them. The heap gets 2u <<
// 20 = 2097152 bytes and the output 1u << 20 = 1048576 bytes, the number quoted by the output
// limit message that FailingBlockGeneratesNoGCode expects.
std::unique_ptr<InterpCls> MakeInterp(int timeoutMs = kLongTimeoutMs)
{
    auto interp = interptest::NewInterp();
    Script::Limits limits;
    limits.timeoutMs = timeoutMs;
    limits.memoryBytes = 2u << 20;
    interp->script.SetLimits(limits, 1u << 20);
    interp->script.CreateContext();
    return interp;
}

// Adds the block's lines to the source as line execution does, then runs it.
bool RunBlock(ScriptCls& script, const std::string& text)
{
    juce::StringArray lines;
    // addLines splits at the line breaks and drops them, so "a;\nb;" becomes two AddLine calls
    // without line ends.
    lines.addLines(juce::String(text));
    for (const juce::String& line : lines) {
        // The copy keeps the UTF-8 bytes alive while AddLine reads them; its size counts bytes,
        // not characters.
        const std::string bytes = line.toStdString();
        script.source.AddLine(static_cast<int>(bytes.size()), bytes.data());
    }
    return script.Run();
}

// Copies each line out of its view, so the result no longer depends on the storage of the output
// list, which the next run empties.
std::vector<std::string> OutputLines(const ScriptCls& script)
{
    std::vector<std::string> lines;
    for (int i = 0; i < script.output.GetLineCount(); ++i)
        lines.emplace_back(script.output.GetLineView(i));
    return lines;
}

TEST(Script, ProgramSetParamWritesNumberedParameters)
{
    auto interp = MakeInterp();
    // Standard JavaScript has only Math.sqrt; the capitalised form is one of the functions added
    // to Math for scripts.
    ASSERT_TRUE(RunBlock(interp->script, "Program.SetParam(100, Math.Sqrt(16));")) << interp->script.GetErrorText();
    EXPECT_EQ(interp->runtime.numbered[100], 4.0);
    EXPECT_STREQ(interp->script.GetErrorText(), "");
}

// The highest usable index is 5000. Reading 5001 or -1 gives 0 without an error, and writing there
// is ignored, so the block as a whole still succeeds.
TEST(Script, ProgramNumberedParametersOutsideTheRange)
{
    auto interp = MakeInterp();
    interp->runtime.numbered[5000] = 7.0;
    interp->runtime.numbered[0] = 3.0;
    ASSERT_TRUE(RunBlock(interp->script,
                         "Program.SetParam(1, Program.GetParam(5001));\n"
                         "Program.SetParam(2, Program.GetParam(-1));\n"
                         "Program.SetParam(3, Program.GetParam(5000));\n"
                         "Program.SetParam(5001, 9); Program.SetParam(-1, 9);\n"
                         "Program.SetParam(4, 'text');\n"
                         "Program.SetParam(5, Program.GetParam(0));"))
        << interp->script.GetErrorText();
    EXPECT_EQ(interp->runtime.numbered[1], 0.0);
    EXPECT_EQ(interp->runtime.numbered[2], 0.0);
    EXPECT_EQ(interp->runtime.numbered[3], 7.0);
    // The write of 9 to index 5001 must not be clamped onto the last slot, which still holds the 7
    // set above.
    EXPECT_EQ(interp->runtime.numbered[5000], 7.0);
    // Text that is no number converts to NaN, and that NaN is stored; the write is not refused.
    EXPECT_TRUE(std::isnan(interp->runtime.numbered[4]));
    EXPECT_EQ(interp->runtime.numbered[5], 3.0);
}

TEST(Script, GCodeAddCollectsLinesForAfterTheBlock)
{
    auto interp = MakeInterp();
    ScriptCls& script = interp->script;
    ASSERT_TRUE(RunBlock(script, "GCode.Add('G0 X' + Utils.NumToStr(1.5));\nGCode.Add('G1 Y2 F100');"))
        << script.GetErrorText();
    // A successful run marks its output as ready and puts the reading position at the first line,
    // so the lines can be taken from the start.
    EXPECT_EQ(script.outputReady, 1);
    EXPECT_EQ(script.readIndex, 0);
    // NumToStr writes six decimals here, so 1.5 becomes "1.500000".
    EXPECT_EQ(OutputLines(script), (std::vector<std::string>{"G0 X1.500000", "G1 Y2 F100"}));
    EXPECT_EQ(script.source.GetLineCount(), 0); // Run empties the source

    ASSERT_TRUE(RunBlock(script, "GCode.Add('G0 Z5'); GCode.Clear(); GCode.Add('M3');")) << script.GetErrorText();
    // Only M3 is left: neither the two lines of the first block nor the G0 Z5 added before
    // GCode.Clear survive.
    EXPECT_EQ(OutputLines(script), (std::vector<std::string>{"M3"}));
}

TEST(Script, FailingBlockGeneratesNoGCode)
{
    struct Case {
        // The error text is compared only as far as errorStart goes, because the engine may add
        // details after it, as with "SyntaxError".
        const char* block;
        const char* errorStart;
        int timeoutMs = kLongTimeoutMs;
    };
    // Where the block throws or divides by zero, a line was already collected when the error came,
    // so the empty output below shows that it was thrown away. In the output limit case each line
    // has 8 + 1000 = 1008 bytes, so roughly a thousand calls reach 1048576. The line of 299999
    // bytes is far below that total and fails on the separate limit for one line.
    const Case cases[] = {
        {"GCode.Add('G0 X1');\nthrow new Error('tool missing');", "Error: tool missing"},
        {"GCode.Add('G0 X1');\nvar = ;", "SyntaxError"},
        {"GCode.Add('G0 X1'); Math.Div(1, 0);", "RangeError: Math.Div: division by zero"},
        {"GCode.Add('G0 X1'); for (;;) {}", "Script time limit exceeded (200 ms)", kTestTimeoutMs},
        {"GCode.Add('G0 X1'); (function() { var a = []; for (;;) a.push('x'.repeat(1000) + a.length); })();",
         "Script memory limit exceeded"},
        {"var l = 'G1 X1 Y' + '1'.repeat(1000); for (;;) GCode.Add(l);", "RangeError: GCode.Add: output limit reached (1048576 bytes)"},
        {"GCode.Add('x'.repeat(299999));", "RangeError: GCode.Add: line too long (299999 bytes)"},
        {"Include('/no/such/file.js');", "Error: Include: cannot open '/no/such/file.js'"},
    };
    for (const Case& c : cases) {
        // Each case gets its own interpreter, since the time limit differs and no globals or
        // errors may carry over.
        auto interp = MakeInterp(c.timeoutMs);
        ScriptCls& script = interp->script;
        EXPECT_FALSE(RunBlock(script, c.block)) << c.block;
        const std::string error = script.GetErrorText();
        // compare cuts the count to the length of the error, so a text shorter than errorStart
        // counts as different and does not throw.
        EXPECT_EQ(error.compare(0, std::strlen(c.errorStart), c.errorStart), 0) << c.block << " gave " << error;
        EXPECT_EQ(script.output.GetLineCount(), 0) << c.block;
        EXPECT_EQ(script.output.GetTotalBytes(), 0) << c.block;
        EXPECT_EQ(script.outputReady, 0) << c.block;
        // The source must be emptied after a failure too, or the next block would run the failed
        // lines again in front of its own.
        EXPECT_EQ(script.source.GetLineCount(), 0) << c.block;
        // The next block runs again.
        EXPECT_TRUE(RunBlock(script, "GCode.Add('M5');")) << c.block << ": " << script.GetErrorText();
    }
}

TEST(Script, IncludeFailureCanBeCaught)
{
    auto interp = MakeInterp();
    // A failed Include is an ordinary exception for the script. The handler sees the code -1000
    // and the block goes on to succeed, whereas the same call without a handler fails the block.
    ASSERT_TRUE(RunBlock(interp->script,
                         "try { Include('/no/such/file.js'); } catch (e) { Program.SetParam(1, e.code); }"))
        << interp->script.GetErrorText();
    EXPECT_EQ(interp->runtime.numbered[1], -1000.0);
}

TEST(Script, BlockOfMoreThanOneChunkIsTooLarge)
{
    auto interp = MakeInterp();
    ScriptCls& script = interp->script;
    // The text is a JavaScript comment, so nothing but its size can make the block fail. One line
    // has 3 + 1000 = 1003 bytes.
    const std::string line = "// " + std::string(1000, 'x');
    // Stops at the first line that takes the total past one chunk, which keeps the source just
    // over the limit. The loop ends only because AddLine raises the total each time.
    while (script.source.GetTotalBytes() <= LineListCls::chunkBufferSize)
        script.source.AddLine(static_cast<int>(line.size()), line.data());
    // Puts a line into the output by hand (5 is its length in bytes), to show that a refused run
    // clears old output as well as the source.
    script.output.AddLine(5, "G0 X1");
    EXPECT_FALSE(script.Run());
    EXPECT_STREQ(script.GetErrorText(), "Block too large");
    EXPECT_EQ(script.source.GetTotalBytes(), 0);
    EXPECT_EQ(script.output.GetTotalBytes(), 0);
}

TEST(Script, GlobalsStayUntilTheContextIsCreatedAnew)
{
    auto interp = MakeInterp();
    ScriptCls& script = interp->script;
    // Variables and functions declared at the top level become globals of the context, so the next
    // block can call move, which in turn still sees feed.
    ASSERT_TRUE(RunBlock(script, "var feed = 250; function move(x) { GCode.Add('G1 X' + x + ' F' + feed); }"));
    ASSERT_TRUE(RunBlock(script, "move(3);")) << script.GetErrorText();
    EXPECT_EQ(OutputLines(script), (std::vector<std::string>{"G1 X3 F250"}));
    // Init is given the interpreter's own setup and runtime again; what matters is that it
    // replaces the script context, after which move is an unknown name.
    interp->Init(nullptr, &interp->setup, &interp->runtime);
    EXPECT_FALSE(RunBlock(script, "move(4);"));
    // 14 is the length of "ReferenceError".
    EXPECT_EQ(std::string(script.GetErrorText()).compare(0, 14, "ReferenceError"), 0) << script.GetErrorText();
}

// Most runs hold no script block: the heap is made for the first block and
// kept for the blocks after it until the context is created anew; a stop
// asked for before that first block still ends it.
TEST(Script, TheHeapIsMadeForTheFirstBlockAndKeptUntilTheContextIsCreatedAnew)
{
    auto interp = MakeInterp();
    ScriptCls& script = interp->script;
    // MakeInterp has already called CreateContext, yet no engine exists until a block runs.
    EXPECT_EQ(script.GetEngine(), nullptr);
    ASSERT_TRUE(RunBlock(script, "var x = 7;")) << script.GetErrorText();
    Script::Engine* const made = script.GetEngine();
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(RunBlock(script, "GCode.Add('G0 X' + x);")) << script.GetErrorText();
    // The same engine serves the second block, which is also why x still has its value 7.
    EXPECT_EQ(script.GetEngine(), made);
    EXPECT_EQ(OutputLines(script), (std::vector<std::string>{"G0 X7"}));

    script.CreateContext();
    EXPECT_EQ(script.GetEngine(), nullptr);
    // The order matters: CreateContext forgets an earlier stop, as StopRequestEndsTheBlock shows,
    // so the request has to come after it. No engine exists at this point, so the request must be
    // remembered until the block starts.
    script.RequestStop();
    EXPECT_FALSE(RunBlock(script, "GCode.Add('G0');"));
    EXPECT_STREQ(script.GetErrorText(), "Script stopped");
}

TEST(Script, NoContextWhenTheHeapCannotBeMade)
{
    auto interp = MakeInterp();
    ScriptCls& script = interp->script;
    Script::Limits tiny;
    // Far too little for an engine's heap. CreateContext then leaves the context null, and the
    // next run reports that as an error.
    tiny.memoryBytes = 1000;
    script.SetLimits(tiny, 1u << 20);
    script.CreateContext();
    EXPECT_EQ(script.context, nullptr);
    EXPECT_FALSE(RunBlock(script, "GCode.Add('G0');"));
    EXPECT_STREQ(script.GetErrorText(), "Context not valid");
}

TEST(Script, ErrorTextIsCutTo511Bytes)
{
    auto interp = MakeInterp();
    // Joining 2000 empty elements gives 1999 letters, well past the 511 that are kept. The thrown
    // value is a plain string, not an Error object, and still becomes the error text.
    EXPECT_FALSE(RunBlock(interp->script, "throw new Array(2000).join('e');"));
    EXPECT_EQ(std::strlen(interp->script.GetErrorText()), 511u);
}

TEST(Script, StopRequestEndsTheBlock)
{
    auto interp = MakeInterp();
    ScriptCls& script = interp->script;
    Script::Limits noTimeout = script.GetLimits();
    // Zero switches the time limit off, so the endless loop below can end only through the stop
    // request.
    noTimeout.timeoutMs = 0;
    // SetLimits takes both limits at once, so the present output limit is passed back unchanged.
    script.SetLimits(noTimeout, script.GetOutputLimit());
    std::thread stopper([&script] {
        // The pause lets the loop get going first. The result does not hang on it, because a stop
        // asked for before the block starts ends it as well.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        script.RequestStop();
    });
    EXPECT_FALSE(RunBlock(script, "for (;;) {}"));
    // Joined before CreateContext, so the stop cannot arrive late and end the next block.
    stopper.join();
    EXPECT_STREQ(script.GetErrorText(), "Script stopped");
    script.CreateContext(); // a new run starts without the stop
    EXPECT_TRUE(RunBlock(script, "GCode.Add('M5');")) << script.GetErrorText();
}

// Names that begin with an underscore go to systemParams, others to the locals of the current
// frame, and case is ignored in both. An unknown local name reads as NaN, but an unknown
// underscore name reads as 0.
TEST(Script, NamedParameters)
{
    auto interp = MakeInterp();
    RuntimeState& runtime = interp->runtime;
    runtime.frames[0].locals.Set("depth", 2.5);
    ASSERT_TRUE(RunBlock(interp->script,
                         "Program.SetParam(1, Program.GetNamedParam('DEPTH'));\n"
                         "Program.SetParam(2, Program.GetNamedParam('nothere'));\n"
                         "Program.SetParam(3, Program.GetNamedParam('_nothere'));\n"
                         "Program.SetNamedParam('width', 4);\n"
                         "Program.SetNamedParam('_user_value', 6);\n"
                         "Program.SetNamedParam('bad', 'text');\n"
                         "Program.SetParam(4, Program.GetNamedParam('_user_value'));"))
        << interp->script.GetErrorText();
    EXPECT_EQ(runtime.numbered[1], 2.5);
    EXPECT_TRUE(std::isnan(runtime.numbered[2]));
    EXPECT_EQ(runtime.numbered[3], 0.0);
    EXPECT_EQ(runtime.frames[0].locals.Get("width"), 4.0);
    EXPECT_EQ(runtime.systemParams.Get("_USER_VALUE"), 6.0);
    // As with numbered parameters, text is stored as NaN and does not fail the block.
    EXPECT_TRUE(std::isnan(runtime.frames[0].locals.Get("bad")));
    EXPECT_EQ(runtime.numbered[4], 6.0);
}

// With units 1 a stored length is divided by 25.4 (25.4 gives 1) and steps per length are
// multiplied by it (200 * 25.4 = 5080), while an angle stays as it is. With units 0 the value
// passes through unchanged.
TEST(Script, SystemParametersReadInTheProgramsUnitsWithoutChange)
{
    struct Case {
        int32_t unitClass;
        double stored;
        int units;
        double expected;
    };
    const Case cases[] = {
        {kUnitLength, 25.4, 1, 1.0},
        {kUnitStepsPerLength, 200.0, 1, 5080.0},
        {kUnitAngle, 90.0, 1, 90.0},
        {kUnitLength, 25.4, 0, 25.4},
        {kUnitStepsPerLength, 200.0, 0, 200.0},
    };
    for (const Case& c : cases) {
        auto interp = MakeInterp();
        interp->runtime.systemParams.Set("_probe_value", c.stored, kSystemIdPlain, nullptr, c.unitClass);
        interp->runtime.modal.units = c.units;
        ASSERT_TRUE(RunBlock(interp->script, "Program.SetParam(1, Program.GetNamedParam('_probe_value'));"))
            << interp->script.GetErrorText();
        EXPECT_DOUBLE_EQ(interp->runtime.numbered[1], c.expected) << c.unitClass << " " << c.units;
        // The conversion applies only to the value handed to the script; the stored one must stay
        // exactly the same, or repeated reads would drift.
        EXPECT_EQ(interp->runtime.systemParams.Get("_probe_value"), c.stored);
    }
}

// The functions find their interpreter through the object they are called on. A bare call, an
// object whose parent points elsewhere and an object without a parent all lead to no interpreter:
// reads then give 0 and writes do nothing, but the block does not fail.
TEST(Script, FunctionsWithoutTheirContextDoNothing)
{
    auto interp = MakeInterp();
    // A value other than 0, so that a read that did get through would show in slots 2 and 3, and
    // the write of 99 would show here.
    interp->runtime.numbered[1] = 5.0;
    ASSERT_TRUE(RunBlock(interp->script,
                         "var get = Program.GetParam;\n"
                         "var forged = { parent: Duktape.Pointer({}) };\n"
                         "Program.SetParam(2, get(1));\n"
                         "Program.SetParam(3, Program.GetParam.call(forged, 1));\n"
                         "Program.SetParam.call(forged, 1, 99);\n"
                         "Program.SetParam(4, Program.GetNamedParam.call({}, '_x'));\n"
                         "GCode.Add.call(forged, 'G0 X9');\n"
                         "Program.SetParam.call(Math, 6, 1);\n"))
        << interp->script.GetErrorText();
    EXPECT_EQ(interp->runtime.numbered[1], 5.0);
    EXPECT_EQ(interp->runtime.numbered[2], 0.0);
    EXPECT_EQ(interp->runtime.numbered[3], 0.0);
    EXPECT_EQ(interp->runtime.numbered[4], 0.0);
    EXPECT_EQ(interp->runtime.numbered[6], 1.0); // Math's parent is this context too
    EXPECT_EQ(interp->script.output.GetLineCount(), 0);
}

TEST(Script, ObjectsFollowTheEnableFlags)
{
    auto interp = MakeInterp();
    // A second script object on the same interpreter. Only the middle flag is true, and GCode is
    // the only one of the three optional objects that the script then finds.
    ScriptCls plain(interp.get(), false, true, false);
    // typeof gives "undefined" for a name that does not exist and throws no ReferenceError, so one
    // block can ask about all of them.
    ASSERT_TRUE(RunBlock(plain,
                         "GCode.Add([typeof Include, typeof Debug, typeof Print, typeof Utils, typeof Math,"
                         " typeof Program, typeof GCode, typeof Misc].join(' '));"))
        << plain.GetErrorText();
    EXPECT_EQ(OutputLines(plain),
              (std::vector<std::string>{"function function function object object undefined object undefined"}));
}

TEST(Script, KinematicsContextHasUtilsAndMathOnly)
{
    ScriptCls& script = theKinematicsScript;
    EXPECT_EQ(script.interp, &theInterp);
    EXPECT_EQ(script.enableProgram, 0);
    EXPECT_EQ(script.enableGCode, 0);
    EXPECT_EQ(script.enableMisc, 0);
    // Without GCode or Program the script has no way to hand out a result, so it checks for itself
    // and throws, which makes the run fail.
    ASSERT_TRUE(RunBlock(script, "if (typeof Program !== 'undefined' || typeof GCode !== 'undefined'"
                                 " || typeof Misc !== 'undefined' || typeof Utils !== 'object') throw 1;"))
        << script.GetErrorText();
}

TEST(Script, KinematicsFile)
{
    korvtest::TempDir dir;
    korvtest::ScriptLogCapture log;

    const juce::File good = dir.file("Kinematics.txt");
    korvtest::writeFile(good, "var armLength = 150;\r\nfunction reach(a) { return armLength * Math.Cos(a); }\r\n");
    EXPECT_TRUE(RunKinematicsScript(good));
    // Math.Cos(0) is 1, so reach(0) is 150. This needs both the function and the variable of the
    // file to be still there in a later block.
    ASSERT_TRUE(RunBlock(theKinematicsScript, "if (reach(0) !== 150) throw 'lost';"))
        << theKinematicsScript.GetErrorText();

    // A missing file and an empty one both count as success and log nothing; a kinematics file is
    // optional.
    EXPECT_TRUE(RunKinematicsScript(dir.file("missing.txt")));
    const juce::File empty = dir.file("empty.txt");
    korvtest::writeFile(empty, "");
    EXPECT_TRUE(RunKinematicsScript(empty));
    EXPECT_TRUE(log.Lines().empty());

    const juce::File bad = dir.file("bad.txt");
    // armLength is set before the error is thrown, so a context that was kept would still hold it.
    // The check at the end of the test relies on that.
    korvtest::writeFile(bad, "var armLength = 150;\nthrow new Error('no arm');\n");
    EXPECT_FALSE(RunKinematicsScript(bad));
    ASSERT_EQ(log.Lines().size(), 2u);
    EXPECT_EQ(log.Lines()[0], "ERROR: Kinematics failed to initialize");
    EXPECT_TRUE(log.Lines()[1].startsWith("Kinematics script " + bad.getFullPathName() + " left out: "));
    EXPECT_TRUE(log.Lines()[1].contains("no arm")) << log.Lines()[1];
    // The context was created anew: nothing of the failed file is left.
    ASSERT_TRUE(RunBlock(theKinematicsScript, "if (typeof armLength !== 'undefined') throw 'kept';"))
        << theKinematicsScript.GetErrorText();
}

// A "Kinematics.txt" that never ends, or one too large to read, holds the
// start up for no longer than the start's own time limit; the log names
// the file and why it was left out. Later blocks get the usual limit again.
TEST(Script, AKinematicsFileThatNeverEndsOrCannotBeReadIsLeftOutWithALogLine)
{
    korvtest::TempDir dir;
    const int usualTimeoutMs = theKinematicsScript.GetLimits().timeoutMs;
    // If the two limits were equal, the check after each file could not tell whether the usual
    // limit had been put back.
    ASSERT_GT(usualTimeoutMs, kKinematicsStartTimeoutMs);
    struct Case {
        const char* name;
        std::string text;
        const char* reason;
    };
    // Each file fails in its own way: the first while running, the second by being one byte over
    // kMaxTableBytes, the third through a single line of 600 * 1024 = 614400 blanks.
    const Case cases[] = {
        {"endless.txt", "var x = 0;\nwhile (true) { x++; }\n", "time limit"},
        {"huge.txt", std::string(static_cast<size_t>(FileRead::kMaxTableBytes) + 1, '\n'), "too large"},
        {"longline.txt", "var a = 1;\n" + std::string(600 * 1024, ' ') + "\n", "line too long"},
    };
    for (const Case& c : cases) {
        // A new capture for each file, so that exactly the two lines of that file are counted.
        korvtest::ScriptLogCapture log;
        const juce::File file = dir.file(c.name);
        korvtest::writeFile(file, c.text);
        EXPECT_FALSE(RunKinematicsScript(file)) << c.name;
        ASSERT_EQ(log.Lines().size(), 2u) << c.name;
        EXPECT_EQ(log.Lines()[0], "ERROR: Kinematics failed to initialize");
        EXPECT_TRUE(log.Lines()[1].startsWith("Kinematics script " + file.getFullPathName() + " left out: "))
            << log.Lines()[1];
        EXPECT_TRUE(log.Lines()[1].containsIgnoreCase(c.reason)) << log.Lines()[1];
        // The shorter limit must be undone on the failing paths too, or later blocks would run
        // under it.
        EXPECT_EQ(theKinematicsScript.GetLimits().timeoutMs, usualTimeoutMs);
    }
}

// The hue is a fraction of the colour circle from 0 up to, but not including, 1. Greys, black and
// white have no hue and give 0. Red with a trace of blue lies just below the full circle: 1 - 1 /
// (6 * 255), about 0.99935, not a small negative number.
TEST(Script, HueOfColor)
{
    struct Case {
        uint32_t argb;
        double hue;
    };
    const Case cases[] = {
        {0xffff0000u, 0.0},         {0xff00ff00u, 1.0 / 3.0}, {0xff0000ffu, 2.0 / 3.0},
        {0xffffff00u, 1.0 / 6.0},   {0xffff00ffu, 5.0 / 6.0}, {0xff808080u, 0.0},
        {0x00000000u, 0.0},         {0xffffffffu, 0.0},       {0xffff0001u, 1.0 - 1.0 / (6.0 * 255.0)},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(HueOfColor(c.argb), c.hue, 1e-12) << std::hex << c.argb;
}

TEST(Script, GetColorIsAnsweredByTheCameraWindow)
{
    auto interp = MakeInterp();
    // Shared between this thread and the camera thread, hence atomic.
    std::atomic<bool> done{false};
    std::atomic<int> seenX{0}, seenY{0};
    std::thread camera([&] {
        while (!done) {
            ScriptColorRequest::PendingPoint point;
            if (theScriptColorRequest.GetPendingPoint(point)) {
                seenX = point.x;
                seenY = point.y;
                // The answer carries the point it was read from, so it can be matched to the
                // request that is still waiting.
                theScriptColorRequest.Answer(point, 0xff00ff00u); // green
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // The answer may arrive after the 250 ms wait on a loaded machine; ask
    // again until it has arrived.
    const bool ok = RunBlock(interp->script,
                             "var hue = 0; for (var i = 0; i < 40 && hue === 0; ++i) hue = Misc.GetColor(12, 34.9);"
                             " Program.SetParam(1, hue);");
    // The thread is ended and joined before the first ASSERT, since leaving the test with a
    // running std::thread object would terminate the program.
    done = true;
    camera.join();
    ASSERT_TRUE(ok) << interp->script.GetErrorText();
    EXPECT_NEAR(interp->runtime.numbered[1], 1.0 / 3.0, 1e-12);
    EXPECT_EQ(seenX, 12);
    // The script passed 34.9; the fraction is dropped, not rounded.
    EXPECT_EQ(seenY, 34);
    EXPECT_FALSE(theScriptColorRequest.IsPending());
}

TEST(Script, GetColorWithoutAnswerGivesZeroAndWithdrawsItsRequest)
{
    ScriptColorRequest request;
    // Nobody answers, so the call waits out its 10 ms, returns 0 and takes the request back.
    EXPECT_EQ(request.Request(1, 2, 10), 0u);
    EXPECT_FALSE(request.IsPending());
    // The next request is its own: its point is the one the camera sees.
    std::thread script([&] { EXPECT_EQ(request.Request(5, 6, 10000), 0xff0000ffu); });
    ScriptColorRequest::PendingPoint point;
    ASSERT_TRUE(korvtest::WaitFor([&] { return request.GetPendingPoint(point); }));
    EXPECT_EQ(point.x, 5);
    EXPECT_EQ(point.y, 6);
    EXPECT_TRUE(request.Answer(point, 0xff0000ffu));
    script.join();
    // An answered request is no longer pending, so the camera side will not answer it twice.
    EXPECT_FALSE(request.GetPendingPoint(point));
}

TEST(Script, GetColorAnswerToAWithdrawnRequestIsDropped)
{
    ScriptColorRequest request;
    // The camera sees a request but answers only after it timed out. A
    // request can time out before the camera side looks: try again then.
    ScriptColorRequest::PendingPoint late;
    bool seen = false;
    for (int attempt = 0; attempt < 50 && !seen; ++attempt) {
        // Nobody answers here either, so each request ends with 0 after 50 ms, while late keeps a
        // copy of what the camera side saw.
        std::thread script([&] { EXPECT_EQ(request.Request(1, 1, 50), 0u); });
        seen = korvtest::WaitFor([&] { return request.GetPendingPoint(late); }, 200);
        script.join();
    }
    ASSERT_TRUE(seen);
    EXPECT_FALSE(request.IsPending());
    // Once the thread is joined the request has been withdrawn, so the late answer is refused.
    EXPECT_FALSE(request.Answer(late, 0xffff0000u));

    std::thread script([&] { EXPECT_EQ(request.Request(7, 8, 10000), 0xff00ff00u); });
    ScriptColorRequest::PendingPoint point;
    // The new request must be waiting before the late answer is tried again; otherwise the refusal
    // would prove nothing about mixing up the two.
    ASSERT_TRUE(korvtest::WaitFor([&] { return request.GetPendingPoint(point); }));
    EXPECT_FALSE(request.Answer(late, 0xffff0000u)); // still not taken for the new one
    EXPECT_EQ(point.x, 7);
    EXPECT_TRUE(request.Answer(point, 0xff00ff00u));
    script.join();
}

} // namespace
