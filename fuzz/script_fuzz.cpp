// Evaluates arbitrary bytes as a script block of an interpreter's context
// with small time and memory limits. Script errors, time-outs and exhausted
// memory are normal outcomes; crashes, leaks and undefined behaviour are not.
#include "interpreter/Interp.h"
#include "interpreter/script/Script.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

struct Fixture {
    Fixture() : interp(std::make_unique<Interpreter::InterpCls>())
    {
        // Misc is left out: GetColor waits for a camera window that is not there.
        script = std::make_unique<Interpreter::ScriptCls>(interp.get(), true, true, false);
        Script::Limits limits;
        limits.timeoutMs = 100;
        limits.memoryBytes = 4u << 20;
        script->SetLimits(limits, 256u << 10);
    }
    std::unique_ptr<Interpreter::InterpCls> interp;
    std::unique_ptr<Interpreter::ScriptCls> script;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Fixture fixture;
    Interpreter::ScriptCls& script = *fixture.script;
    script.CreateContext();
    // The bytes as script lines, split where the reader would split them.
    const char* const text = reinterpret_cast<const char*>(data);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || text[i] == '\n') {
            script.source.AddLine(static_cast<int>(i - start), text + start);
            start = i + 1;
        }
    }
    if (script.Run()) {
        // Read the generated lines as the interpreter would.
        for (int line = 0; line < script.output.GetLineCount(); ++line)
            (void)script.output.GetLineView(line);
    }
    // A second block in the same heap sees what the first left behind.
    const char second[] = "GCode.Add(String(typeof Program));";
    script.source.AddLine(static_cast<int>(sizeof second - 1), second);
    script.Run();
    return 0;
}
