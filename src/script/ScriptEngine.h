#pragma once
// One JavaScript engine heap (duktape) with the limits that a script from a
// G-code program, "Kinematics.txt" or an import needs:
//
// - memory: every block of the heap comes from a counting allocator that
//   refuses allocations above a byte limit; the engine then collects garbage
//   and, when that does not help, throws a RangeError the script may catch;
// - time: an evaluation that runs longer than its limit, or whose stop was
//   requested (RequestStop, or juce::Thread::signalThreadShouldExit on the
//   thread running it), fails with an error no script can catch;
// - engine faults: the engine's fatal path throws a C++ exception that the
//   calls below catch. The heap is then in an unknown state, so it is never
//   touched again: its blocks are freed by the allocator without calling back
//   into the engine, and Context() becomes null. The process goes on.
//
// Every call into the engine runs inside a protected call made by this class,
// so script errors never reach the fatal path; only a fault inside the engine
// itself could.
//
// A heap is used by one thread at a time; RequestStop may come from any thread.
#include "duktape.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace Script {

struct Limits {
    int timeoutMs = 30000;                          // longest top-level evaluation; 0 or less: none
    std::size_t memoryBytes = 256u * 1024u * 1024u; // heap bytes, block headers included; 0: none
};

// Bytes a heap may use above its memory limit after the limit refused a
// block, until the evaluation ends: room for the error and its unwinding.
inline constexpr std::size_t kMemoryReserveBytes = 64u * 1024u;

// One C function of a registered object: name, function and argument count
// (missing arguments read as undefined, extra ones are dropped).
struct FunctionEntry {
    const char* name;
    duk_c_function function;
    duk_idx_t argumentCount;
};

class Engine {
public:
    // Creates the heap with the counting allocator and ScriptFatalHandler.
    // owner is what FindParent accepts as the "parent" of a registered
    // object. Context() is null when the heap could not be created.
    Engine(const Limits& limits, void* owner);
    // Destroys the heap (finalizers run under a short time limit).
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Null when no heap could be created or after an engine fault.
    duk_context* Context() const { return context; }
    void* Owner() const { return owner; }
    // The message of the engine fault that ended the heap; empty when none.
    const std::string& FaultText() const { return faultText; }

    // The new limits apply from the next evaluation (memory at once).
    void SetLimits(const Limits& newLimits) { limits = newLimits; }
    const Limits& GetLimits() const { return limits; }

    // Makes a running evaluation fail as soon as possible; callable from any
    // thread. Every later evaluation fails too until ClearStop.
    void RequestStop() { stopRequested.store(true, std::memory_order_relaxed); }
    void ClearStop() { stopRequested.store(false, std::memory_order_relaxed); }
    // A flag of the owner that stops evaluations the same way while it is
    // set (it must outlive the engine); null for none.
    void WatchStopFlag(const std::atomic<bool>* flag) { externalStop = flag; }

    // Compiles text as a program and runs it in the global scope, protected.
    // On failure error holds the text of the thrown value or the reason
    // (time limit, stop, memory limit, engine fault, no heap).
    bool Evaluate(std::string_view text, const char* fileName, std::string& error);

    // Runs body(context, user) inside a protected call with the time limit
    // armed; body may use every engine call that throws. False with error
    // filled as by Evaluate when body threw. Not for use from inside a
    // running script (a C function is already protected).
    using Body = void (*)(duk_context* context, void* user);
    bool Run(Body body, void* user, std::string& error);

    template <typename F>
    bool Run(F& body, std::string& error)
    {
        return Run([](duk_context* c, void* u) { (*static_cast<F*>(u))(c); }, &body, error);
    }

    // Bytes the heap holds now, headers included.
    std::size_t UsedBytes() const { return usedBytes; }

    // Nesting of "Include" inside the running evaluation.
    int includeDepth = 0;

    // The engine of a context, for C functions; null for a foreign context.
    static Engine* Of(duk_context* context);

    // Hooks of the engine (allocator, execution check, fatal handler).
    static void* Allocate(void* udata, duk_size_t size);
    static void* Reallocate(void* udata, void* block, duk_size_t size);
    static void Release(void* udata, void* block);
    bool ShouldInterrupt();
    void NoteFault(const char* message);

private:
    enum class Interrupt { none, timeout, stop };
    struct alignas(alignof(std::max_align_t)) BlockHeader {
        BlockHeader* previous;
        BlockHeader* next;
        std::size_t size; // payload bytes
    };

    bool Allowed(std::size_t extraBytes);
    void Link(BlockHeader* block);
    void Unlink(BlockHeader* block);
    void FreeAllBlocks();
    void Abandon();
    void Arm(int timeoutMs);
    void Disarm();
    bool StopWanted() const;
    std::string FailureText(const std::string& engineText) const;

    duk_context* context = nullptr;
    void* owner;
    Limits limits;
    std::atomic<bool> stopRequested{false};
    const std::atomic<bool>* externalStop = nullptr;
    int depth = 0;                 // nesting of Run
    bool armed = false;            // an evaluation is running: the checks apply
    bool hasDeadline = false;
    std::chrono::steady_clock::time_point deadline;
    Interrupt interrupt = Interrupt::none; // sticky while armed, as the engine needs
    bool limitHit = false;         // an allocation was refused during this evaluation
    bool faulted = false;
    std::string faultText;
    BlockHeader* blocks = nullptr;
    std::size_t usedBytes = 0;
};

// Stores a C function as a global of the context. Engine calls that throw:
// use inside Engine::Run.
void RegisterGlobalFunction(duk_context* context, const char* name, duk_c_function function,
                            duk_idx_t argumentCount);

// Creates a plain object with one function property per table row and the
// property "parent" holding the pointer parent, and stores it as a global
// under name. Inside Engine::Run.
void RegisterObject(duk_context* context, const char* name, const FunctionEntry* table, std::size_t count,
                    void* parent);

template <std::size_t N>
void RegisterObject(duk_context* context, const char* name, const FunctionEntry (&table)[N], void* parent)
{
    RegisterObject(context, name, table, N, parent);
}

// Inside a C function: the "parent" pointer of the object the function was
// called on, when it is the owner of this context's engine; null otherwise
// (called without an object, on an object without "parent", or with a
// "parent" that a script forged).
void* FindParent(duk_context* context);

// Argument readers of the C functions. A string argument is read as the
// engine's bytes (UTF-8); any other value is the empty text, valid while the
// argument stays on the stack.
std::string_view ArgText(duk_context* context, duk_idx_t index);
// A number, or NaN for any other value.
double ArgNumber(duk_context* context, duk_idx_t index);
// ArgNumber as a 32-bit integer (ClampToInt32).
int32_t ArgInt(duk_context* context, duk_idx_t index);

// NaN gives 0, values beyond the int32 range the nearest end of it, others
// are truncated toward zero.
int32_t ClampToInt32(double value);

// Copies the text conversion of the value at index (as the engine's String()
// would give, guarded against a conversion that throws) into text, cut to
// at most maxBytes bytes. Inside a protected call.
void ValueText(duk_context* context, duk_idx_t index, std::string& text, std::size_t maxBytes);

} // namespace Script

// The fatal-error handler of every heap: records the message on the engine
// and throws the engine's fatal exception, which Engine's calls catch. It
// never returns and never ends the process.
void ScriptFatalHandler(void* udata, const char* message);
