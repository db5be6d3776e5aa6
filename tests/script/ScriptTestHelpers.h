#pragma once
// An engine with the shared script functions and a way to read a global
// back as text, for the tests of the script layer.
#include "script/ScriptEngine.h"
#include "script/ScriptFunctions.h"

#include <gtest/gtest.h>

#include <string>

namespace scripttest {

inline constexpr int kShortTimeoutMs = 200;
// Scripts that end by themselves get a long limit, so that a slow
// (sanitizer) build still sees them end the way they do.
inline constexpr int kLongTimeoutMs = 20000;

// For scripts meant to run into the time limit.
inline Script::Limits ShortLimits(std::size_t memoryBytes = 8u << 20)
{
    Script::Limits limits;
    limits.timeoutMs = kShortTimeoutMs;
    limits.memoryBytes = memoryBytes;
    return limits;
}

inline Script::Limits LongLimits(std::size_t memoryBytes = 8u << 20)
{
    Script::Limits limits;
    limits.timeoutMs = kLongTimeoutMs;
    limits.memoryBytes = memoryBytes;
    return limits;
}

class TestEngine {
public:
    explicit TestEngine(const Script::Limits& limits = LongLimits()) : engine(limits, this)
    {
        auto registerAll = [this](duk_context* ctx) {
            Script::RegisterGlobalFunctions(ctx);
            Script::RegisterUtils(ctx, this);
            Script::RegisterMath(ctx, this);
        };
        std::string error;
        EXPECT_TRUE(engine.Run(registerAll, error)) << error;
    }

    bool Eval(const std::string& text) { return engine.Evaluate(text, "test", error); }

    // String(expression) evaluated in the global scope; "<error: ...>" when it throws.
    std::string Text(const std::string& expression)
    {
        if (!Eval("__result = String(" + expression + ");"))
            return "<error: " + error + ">";
        std::string text;
        auto read = [&text](duk_context* ctx) {
            duk_get_global_string(ctx, "__result");
            text = duk_get_string(ctx, -1);
            duk_pop(ctx);
        };
        std::string failure;
        EXPECT_TRUE(engine.Run(read, failure)) << failure;
        return text;
    }

    Script::Engine engine;
    std::string error;
};

} // namespace scripttest
