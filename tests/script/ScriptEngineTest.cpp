/*
 * Runs scripts into errors, time and memory limits, stop requests and engine faults, and checks
 * both the error text and what the engine can still do afterwards. The usual course is to build a
 * TestEngine, let Eval fail, read its error, and evaluate something simple on the same engine.
 * After a script error or a limit the engine goes on; after a fatal error, or when the heap could
 * not be made, it has no context and refuses further scripts. Native probe functions are put in
 * through Engine::Run before a script calls them.
 */
#include "ScriptTestHelpers.h"

#include <juce_core/juce_core.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <thread>

using scripttest::ShortLimits;
using scripttest::TestEngine;

namespace {

// A text shorter than the prefix compares as unequal, so it gives false. An empty prefix fits
// every text, which the tests use where only the failure itself counts.
bool StartsWith(const std::string& text, const std::string& prefix)
{
    return text.compare(0, prefix.size(), prefix) == 0;
}

TEST(ScriptEngine, GlobalsOfOneEvaluationStayForTheNext)
{
    TestEngine t;
    ASSERT_TRUE(t.Eval("var total = 40; function add(a, b) { return a + b; }")) << t.error;
    // Text makes a second Evaluate call, so total and add are found only if the first call left
    // them in the global object.
    EXPECT_EQ(t.Text("add(total, 2)"), "42");
}

TEST(ScriptEngine, ThrownValuesBecomeTheErrorText)
{
    struct Case {
        const char* script;
        const char* expectedPrefix;
    };
    const Case cases[] = {
        {"var = ;", "SyntaxError"},
        {"throw new Error('broken part')", "Error: broken part"},
        {"throw 'plain text'", "plain text"},
        {"undefinedFunction()", "ReferenceError"},
        // A value whose conversion throws still gives some text.
        {"throw { toString: function() { throw 1; } }", ""},
    };
    for (const Case& c : cases) {
        TestEngine t;
        EXPECT_FALSE(t.Eval(c.script)) << c.script;
        // Only the start is compared, because the rest of a SyntaxError or ReferenceError is the
        // script engine's own wording.
        EXPECT_TRUE(StartsWith(t.error, c.expectedPrefix)) << c.script << " gave " << t.error;
        EXPECT_EQ(t.Text("1 + 1"), "2") << "engine unusable after " << c.script;
    }
}

TEST(ScriptEngine, EndlessLoopFailsWithTheTimeLimitAndTheEngineGoesOn)
{
    TestEngine t(ShortLimits());
    EXPECT_FALSE(t.Eval("for (;;) {}"));
    // The 200 is kShortTimeoutMs from the helpers; the two must change together.
    EXPECT_EQ(t.error, "Script time limit exceeded (200 ms)");
    // The time is counted anew for each evaluation: a limit that has run out does not fail the
    // next script.
    EXPECT_EQ(t.Text("6 * 7"), "42");
}

TEST(ScriptEngine, ScriptCannotCatchTheTimeLimit)
{
    struct Case {
        const char* script;
    };
    // An ordinary script error would be swallowed here: the first script would catch it and loop
    // again, the second would enter another loop in finally, the third would start over from its
    // catch block.
    const Case cases[] = {
        {"for (;;) { try { for (;;) {} } catch (e) {} }"},
        {"try { for (;;) {} } finally { for (;;) {} }"},
        {"function f() { try { for (;;) {} } catch (e) { f(); } } f();"},
        // A thrown value whose text conversion loops.
        {"throw { toString: function() { for (;;) {} } }"},
    };
    for (const Case& c : cases) {
        TestEngine t(ShortLimits());
        EXPECT_FALSE(t.Eval(c.script)) << c.script;
        EXPECT_EQ(t.error, "Script time limit exceeded (200 ms)") << c.script;
    }
}

TEST(ScriptEngine, StopRequestFromAnotherThreadEndsTheScript)
{
    Script::Limits limits = ShortLimits();
    limits.timeoutMs = 0; // no time limit: only the stop ends the loop
    TestEngine t(limits);
    // The pause lets the loop get going first. Should the stop come before Eval, the result is the
    // same, since a stop request holds until it is cleared.
    std::thread stopper([&t] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        t.engine.RequestStop();
    });
    // This is an EXPECT so that join is always reached: leaving the test with a joinable
    // std::thread would end the whole program, and the thread holds a reference to t.
    EXPECT_FALSE(t.Eval("for (;;) {}"));
    stopper.join();
    EXPECT_EQ(t.error, "Script stopped");
    // The stop stays until it is cleared.
    EXPECT_FALSE(t.Eval("1"));
    t.engine.ClearStop();
    EXPECT_TRUE(t.Eval("1")) << t.error;
}

TEST(ScriptEngine, OwnerStopFlagEndsTheScript)
{
    // Declared before the engine, so that it is destroyed after the engine that holds its address.
    std::atomic<bool> stop{true};
    TestEngine t;
    t.engine.WatchStopFlag(&stop);
    EXPECT_FALSE(t.Eval("1"));
    EXPECT_EQ(t.error, "Script stopped");
    // Setting the owner's flag back is enough here; ClearStop is for requests made through
    // RequestStop.
    stop = false;
    EXPECT_TRUE(t.Eval("1")) << t.error;
}

// A thread that runs an endless script until it is asked to exit.
class ScriptThread : public juce::Thread {
public:
    ScriptThread() : juce::Thread("script test") {}
    void run() override
    {
        Script::Limits limits = ShortLimits();
        limits.timeoutMs = 0;
        TestEngine t(limits);
        // Set only once the engine exists, so the waiting test does not ask for the exit while the
        // engine is still being built.
        started = true;
        ok = t.Eval("for (;;) {}");
        error = t.error;
    }
    std::atomic<bool> started{false};
    // ok and error are plain fields: the thread writes them and the test reads them only after
    // stopThread has seen the thread end. ok starts as true, so a run that never stored its result
    // fails the test.
    bool ok = true;
    std::string error;
};

TEST(ScriptEngine, ThreadAskedToExitStopsItsScript)
{
    ScriptThread thread;
    thread.startThread();
    while (!thread.started)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // stopThread asks the thread to exit and waits up to 10 seconds; false means that it had to be
    // killed. The test hands the engine nothing about the thread, so the engine has to notice the
    // request by itself.
    ASSERT_TRUE(thread.stopThread(10000));
    EXPECT_FALSE(thread.ok);
    EXPECT_EQ(thread.error, "Script stopped");
}

// The long time limit leaves the memory limit as the one that ends these scripts, also in a slow
// build.
Script::Limits MemoryLimits(std::size_t memoryBytes)
{
    return scripttest::LongLimits(memoryBytes);
}

TEST(ScriptEngine, MemoryLimitFailsTheScriptAndKeepsTheHeapBelowIt)
{
    const std::size_t limit = 1u << 20;
    TestEngine t(MemoryLimits(limit));
    // The length at the end makes each string different. Duktape keeps equal strings only once, so
    // without it the array would hold one string over and over and fill up far more slowly. The
    // function keeps hoard out of the global object, so it can be freed afterwards.
    EXPECT_FALSE(t.Eval("(function() { var hoard = []; for (;;) hoard.push('x'.repeat(1000) + hoard.length); })();"));
    EXPECT_TRUE(StartsWith(t.error, "Script memory limit exceeded (1048576 bytes): Error: alloc failed")) << t.error;
    EXPECT_LE(t.engine.UsedBytes(), limit + Script::kMemoryReserveBytes);
    // The hoard was garbage once the function had left: there is room again.
    EXPECT_TRUE(t.Eval("var s = 'y'.repeat(1000);")) << t.error;
}

TEST(ScriptEngine, ScriptMayCatchAnAllocationFailure)
{
    TestEngine t(MemoryLimits(1u << 20));
    // The array is a global here and would stay alive after the catch, so a = null gives its
    // memory back for the scripts that follow.
    ASSERT_TRUE(t.Eval("var caught = false; try { var a = []; for (;;) a.push('x'.repeat(1000) + a.length); }"
                       " catch (e) { caught = e instanceof Error; a = null; }"))
        << t.error;
    EXPECT_EQ(t.Text("caught"), "true");
}

TEST(ScriptEngine, HugeSingleAllocationsFailCleanly)
{
    // Each result needs about 1e9 bytes in one piece against a limit of 1048576, so a single
    // request fails instead of many small ones adding up.
    const char* const scripts[] = {
        "var s = 'x'.repeat(1e9);",
        "var b = new ArrayBuffer(1e9);",
        "var u = new Uint8Array(1e9);",
    };
    for (const char* script : scripts) {
        TestEngine t(MemoryLimits(1u << 20));
        EXPECT_FALSE(t.Eval(script)) << script;
        EXPECT_FALSE(t.error.empty());
        EXPECT_EQ(t.Text("1 + 2"), "3") << script;
    }
}

TEST(ScriptEngine, HeapThatCannotBeCreatedGivesNoContext)
{
    // 1000 bytes are too few for a heap. The engine is built directly because TestEngine's
    // constructor expects its registration to succeed.
    Script::Engine engine(ShortLimits(1000), nullptr);
    EXPECT_EQ(engine.Context(), nullptr);
    EXPECT_EQ(engine.UsedBytes(), 0u);
    std::string error;
    EXPECT_FALSE(engine.Evaluate("1", "test", error));
    EXPECT_EQ(error, "Context not valid");
}

// duk_fatal does not return; the return statement only satisfies the signature.
duk_ret_t CallFatal(duk_context* ctx)
{
    duk_fatal(ctx, "deliberate engine fault");
    return 0;
}

TEST(ScriptEngine, FatalErrorFailsTheCallAndAbandonsTheHeap)
{
    TestEngine t;
    auto registerFatal = [](duk_context* ctx) { Script::RegisterGlobalFunction(ctx, "fault", CallFatal, 0); };
    std::string error;
    ASSERT_TRUE(t.engine.Run(registerFatal, error)) << error;
    // Leaves a live block on the heap, so that the count of 0 further down shows it was freed.
    ASSERT_TRUE(t.Eval("var big = 'z'.repeat(1000);")) << t.error;

    // The catch block gets nothing to catch, because a fatal error is not a script exception.
    EXPECT_FALSE(t.Eval("try { fault(); } catch (e) {}"));
    EXPECT_EQ(t.error, "Script engine failure: deliberate engine fault");
    EXPECT_EQ(t.engine.Context(), nullptr);
    EXPECT_EQ(t.engine.UsedBytes(), 0u); // every block was freed without the engine
    EXPECT_FALSE(t.Eval("1"));
    EXPECT_EQ(t.error, "Context not valid");
}

TEST(ScriptEngine, FinalizerThatLoopsDoesNotHoldUpTheHeapsEnd)
{
    auto t = std::make_unique<TestEngine>();
    // kept is a global and stays reachable, so its finalizer runs when the heap is destroyed and
    // not in an earlier garbage collection.
    ASSERT_TRUE(t->Eval("var kept = {}; Duktape.fin(kept, function() { for (;;) {} });")) << t->error;
    t.reset(); // returns: the finalizer is cut off
    SUCCEED();
}

duk_ret_t HasParent(duk_context* ctx)
{
    duk_push_boolean(ctx, Script::FindParent(ctx) != nullptr);
    return 1;
}

TEST(ScriptEngine, ParentIsFoundOnlyOnTheOwnersObjects)
{
    TestEngine t;
    auto registerProbe = [&t](duk_context* ctx) {
        static const Script::FunctionEntry table[] = {{"HasParent", HasParent, 0}};
        Script::RegisterObject(ctx, "Probe", table, &t);
    };
    std::string error;
    ASSERT_TRUE(t.engine.Run(registerProbe, error)) << error;
    struct Case {
        const char* expression;
        const char* expected;
    };
    // What counts is the object the function is called on. A plain call loses it, and a parent
    // property that a script writes itself is not accepted, even as a pointer. A getter that
    // throws is passed on as the script's error.
    const Case cases[] = {
        {"Probe.HasParent()", "true"},
        {"(function() { var f = Probe.HasParent; return f(); })()", "false"},
        {"Probe.HasParent.call({})", "false"},
        {"Probe.HasParent.call({ parent: Duktape.Pointer(Probe) })", "false"},
        {"Probe.HasParent.call(42)", "false"},
        {"Probe.HasParent.call({ get parent() { throw new Error('no'); } })", "<error: Error: no>"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(t.Text(c.expression), c.expected) << c.expression;
}

TEST(ScriptEngine, ClampToInt32)
{
    struct Case {
        double value;
        int32_t expected;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Fractions are cut towards zero, NaN gives 0, and values outside the range stop at its ends:
    // 3e9 gives 2147483647. The least value is written as -2147483647 - 1 because 2147483648 does
    // not fit an int.
    const Case cases[] = {
        {0.0, 0},
        {2.9, 2},
        {-2.9, -2},
        {std::numeric_limits<double>::quiet_NaN(), 0},
        {inf, 2147483647},
        {-inf, -2147483647 - 1},
        {3e9, 2147483647},
        {-3e9, -2147483647 - 1},
        {2147483647.0, 2147483647},
        {-2147483648.0, -2147483647 - 1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Script::ClampToInt32(c.value), c.expected) << c.value;
}

TEST(ScriptEngine, EngineOfAForeignContextIsNull)
{
    duk_context* const foreign = duk_create_heap_default();
    ASSERT_NE(foreign, nullptr);
    // An EXPECT, so that the foreign heap is destroyed even when the check fails.
    EXPECT_EQ(Script::Engine::Of(foreign), nullptr);
    duk_destroy_heap(foreign);
    TestEngine t;
    EXPECT_EQ(Script::Engine::Of(t.engine.Context()), &t.engine);
}

} // namespace
