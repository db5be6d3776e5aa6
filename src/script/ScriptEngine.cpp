#include "script/ScriptEngine.h"

#include "core/IntRange.h"

#include <juce_core/juce_core.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

// Defined next to the engine's source, where its fatal exception type lives.
[[noreturn]] void KorvScriptThrowFatal(const char* message);
void KorvScriptPokeInterrupt(duk_context* ctx);

// The engine's execution check (DUK_USE_EXEC_TIMEOUT_CHECK), called about
// every 256k instructions with the heap's user data.
int KorvScriptInterruptCheck(void* heap_udata)
{
    auto* const engine = static_cast<Script::Engine*>(heap_udata);
    return engine != nullptr && engine->ShouldInterrupt() ? 1 : 0;
}

void ScriptFatalHandler(void* udata, const char* message)
{
    if (auto* const engine = static_cast<Script::Engine*>(udata))
        engine->NoteFault(message);
    KorvScriptThrowFatal(message);
}

namespace Script {

namespace {

// Finalizers of the script run when the heap is destroyed; one that loops
// must not hold up the program.
constexpr int kDestroyTimeoutMs = 1000;
constexpr std::size_t kMaxErrorBytes = 4096;

struct PendingCall {
    PendingCall(Engine::Body b, void* u) : body(b), user(u) {}
    Engine::Body body;
    void* user;
    bool failed = false;
    std::string errorText;
};

duk_ret_t CallBody(duk_context* context, void* udata)
{
    auto* const call = static_cast<PendingCall*>(udata);
    call->body(context, call->user);
    return 0;
}

// Runs the body in a nested protected call, so that a thrown value can be
// described while the outer call still guards the description itself.
duk_ret_t CallAndDescribe(duk_context* context, void* udata)
{
    auto* const call = static_cast<PendingCall*>(udata);
    if (duk_safe_call(context, CallBody, udata, 0, 1) != DUK_EXEC_SUCCESS) {
        call->failed = true;
        ValueText(context, -1, call->errorText, kMaxErrorBytes);
    }
    return 1;
}

const char* CurrentExceptionText()
{
    try {
        throw;
    } catch (const std::exception& fault) {
        return fault.what();
    } catch (...) {
        return "unknown exception";
    }
}

struct EvaluateArgs {
    std::string_view text;
    const char* fileName;
};

void CompileAndRun(duk_context* context, void* udata)
{
    const auto* const args = static_cast<const EvaluateArgs*>(udata);
    duk_push_lstring(context, args->text.data(), args->text.size());
    duk_push_string(context, args->fileName != nullptr ? args->fileName : "script");
    duk_compile(context, 0);
    duk_call(context, 0);
    duk_pop(context);
}

} // namespace

// ---------------------------------------------------------------------------
// Heap lifetime

Engine::Engine(const Limits& heapLimits, void* heapOwner) : owner(heapOwner), limits(heapLimits)
{
    try {
        context = duk_create_heap(&Engine::Allocate, &Engine::Reallocate, &Engine::Release, this,
                                  &ScriptFatalHandler);
    } catch (...) {
        context = nullptr;
    }
    if (context == nullptr)
        Abandon();
}

Engine::~Engine()
{
    if (context != nullptr) {
        Arm(kDestroyTimeoutMs);
        try {
            duk_destroy_heap(context);
        } catch (...) {
            // A fault while tearing down: the blocks are freed below anyway.
        }
        context = nullptr;
        Disarm();
    }
    FreeAllBlocks();
}

void Engine::Abandon()
{
    context = nullptr;
    FreeAllBlocks();
}

// ---------------------------------------------------------------------------
// The counting allocator: every block carries a header that links it into the
// heap's list, so that the whole heap can be freed without the engine.

bool Engine::Allowed(std::size_t extraBytes)
{
    if (limits.memoryBytes == 0)
        return true;
    // Once the limit has refused a block, a small reserve above it lets the
    // engine build and throw its error without a garbage collection storm
    // for every further block it needs (each refusal costs ten collections).
    const std::size_t allowed = limitHit ? limits.memoryBytes + kMemoryReserveBytes : limits.memoryBytes;
    if (usedBytes <= allowed && extraBytes <= allowed - usedBytes)
        return true;
    limitHit = true;
    // Let the execution check run at the next instruction, so that the time
    // limit and a stop still work while allocations fail.
    if (armed && context != nullptr)
        KorvScriptPokeInterrupt(context);
    return false;
}

void Engine::Link(BlockHeader* block)
{
    block->previous = nullptr;
    block->next = blocks;
    if (blocks != nullptr)
        blocks->previous = block;
    blocks = block;
}

void Engine::Unlink(BlockHeader* block)
{
    if (block->previous != nullptr)
        block->previous->next = block->next;
    else
        blocks = block->next;
    if (block->next != nullptr)
        block->next->previous = block->previous;
}

void* Engine::Allocate(void* udata, duk_size_t size)
{
    auto* const engine = static_cast<Engine*>(udata);
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(BlockHeader))
        return nullptr;
    const std::size_t total = size + sizeof(BlockHeader);
    if (!engine->Allowed(total))
        return nullptr;
    auto* const block = static_cast<BlockHeader*>(std::malloc(total));
    if (block == nullptr)
        return nullptr;
    block->size = size;
    engine->Link(block);
    engine->usedBytes += total;
    return block + 1;
}

void* Engine::Reallocate(void* udata, void* payload, duk_size_t size)
{
    if (payload == nullptr)
        return Allocate(udata, size);
    auto* const engine = static_cast<Engine*>(udata);
    BlockHeader* const old = static_cast<BlockHeader*>(payload) - 1;
    if (size > std::numeric_limits<std::size_t>::max() - sizeof(BlockHeader))
        return nullptr;
    const std::size_t oldSize = old->size;
    if (size > oldSize && !engine->Allowed(size - oldSize))
        return nullptr;
    // realloc may move the block: take it out of the list first and link the
    // result (or the untouched old block, when realloc failed) back in.
    engine->Unlink(old);
    auto* const block = static_cast<BlockHeader*>(std::realloc(old, size + sizeof(BlockHeader)));
    if (block == nullptr) {
        engine->Link(old);
        return nullptr;
    }
    block->size = size;
    engine->Link(block);
    engine->usedBytes = engine->usedBytes - oldSize + size;
    return block + 1;
}

void Engine::Release(void* udata, void* payload)
{
    if (payload == nullptr)
        return;
    auto* const engine = static_cast<Engine*>(udata);
    BlockHeader* const block = static_cast<BlockHeader*>(payload) - 1;
    engine->Unlink(block);
    engine->usedBytes -= block->size + sizeof(BlockHeader);
    std::free(block);
}

void Engine::FreeAllBlocks()
{
    while (blocks != nullptr) {
        BlockHeader* const next = blocks->next;
        std::free(blocks);
        blocks = next;
    }
    usedBytes = 0;
}

// ---------------------------------------------------------------------------
// Time limit and stop

void Engine::Arm(int timeoutMs)
{
    armed = true;
    interrupt = Interrupt::none;
    limitHit = false;
    hasDeadline = timeoutMs > 0;
    if (hasDeadline)
        deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
}

void Engine::Disarm()
{
    armed = false;
}

bool Engine::StopWanted() const
{
    return stopRequested.load(std::memory_order_relaxed) ||
           (externalStop != nullptr && externalStop->load(std::memory_order_relaxed)) ||
           juce::Thread::currentThreadShouldExit();
}

bool Engine::ShouldInterrupt()
{
    if (!armed)
        return false;
    // Once it fired, the check keeps firing until the evaluation has left the
    // engine, so that no try/catch or finally of the script can carry on.
    if (interrupt != Interrupt::none)
        return true;
    if (StopWanted())
        interrupt = Interrupt::stop;
    else if (hasDeadline && std::chrono::steady_clock::now() >= deadline)
        interrupt = Interrupt::timeout;
    return interrupt != Interrupt::none;
}

void Engine::NoteFault(const char* message)
{
    faulted = true;
    faultText = message != nullptr ? message : "fatal error";
}

// ---------------------------------------------------------------------------
// Protected calls

std::string Engine::FailureText(const std::string& engineText) const
{
    if (interrupt == Interrupt::timeout)
        return "Script time limit exceeded (" + std::to_string(limits.timeoutMs) + " ms)";
    if (interrupt == Interrupt::stop)
        return "Script stopped";
    if (limitHit)
        return "Script memory limit exceeded (" + std::to_string(limits.memoryBytes) + " bytes): " + engineText;
    return engineText;
}

bool Engine::Run(Body body, void* user, std::string& error)
{
    error.clear();
    if (context == nullptr) {
        error = "Context not valid";
        return false;
    }
    if (depth > 0) {
        error = "Script engine is busy";
        return false;
    }
    ++depth;
    Arm(limits.timeoutMs);
    // A stop that was asked for before the evaluation began counts as well.
    if (StopWanted())
        interrupt = Interrupt::stop;
    PendingCall call(body, user);
    bool ok = false;
    if (interrupt != Interrupt::none) {
        call.failed = true;
    } else {
        try {
            if (!duk_check_stack(context, 4)) {
                call.failed = true;
                call.errorText = "RangeError: out of memory";
            } else {
                const duk_int_t rc = duk_safe_call(context, CallAndDescribe, &call, 0, 1);
                duk_pop(context);
                if (rc != DUK_EXEC_SUCCESS && !call.failed) {
                    // Describing the error itself failed (memory).
                    call.failed = true;
                    call.errorText = "Error (no description: out of memory)";
                }
            }
            ok = !call.failed;
        } catch (...) {
            if (!faulted)
                NoteFault(CurrentExceptionText());
            Abandon();
            error = "Script engine failure: " + faultText;
            Disarm();
            --depth;
            return false;
        }
    }
    if (!ok)
        error = FailureText(call.errorText);
    Disarm();
    --depth;
    return ok;
}

bool Engine::Evaluate(std::string_view text, const char* fileName, std::string& error)
{
    EvaluateArgs args{text, fileName};
    return Run(&CompileAndRun, &args, error);
}

Engine* Engine::Of(duk_context* ctx)
{
    if (ctx == nullptr)
        return nullptr;
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    if (functions.alloc_func != &Engine::Allocate)
        return nullptr;
    return static_cast<Engine*>(functions.udata);
}

// ---------------------------------------------------------------------------
// Registration and arguments

void RegisterGlobalFunction(duk_context* context, const char* name, duk_c_function function,
                            duk_idx_t argumentCount)
{
    duk_push_c_function(context, function, argumentCount);
    duk_put_global_string(context, name);
}

void RegisterObject(duk_context* context, const char* name, const FunctionEntry* table, std::size_t count,
                    void* parent)
{
    duk_push_object(context);
    for (std::size_t i = 0; i < count; ++i) {
        duk_push_c_function(context, table[i].function, table[i].argumentCount);
        duk_put_prop_string(context, -2, table[i].name);
    }
    duk_push_pointer(context, parent);
    duk_put_prop_string(context, -2, "parent");
    duk_put_global_string(context, name);
}

void* FindParent(duk_context* context)
{
    const Engine* const engine = Engine::Of(context);
    if (engine == nullptr || engine->Owner() == nullptr)
        return nullptr;
    void* parent = nullptr;
    duk_push_this(context);
    if (duk_is_object(context, -1)) {
        duk_get_prop_string(context, -1, "parent");
        parent = duk_get_pointer(context, -1);
        duk_pop(context);
    }
    duk_pop(context);
    // Only the owner's own pointer is taken: a script can make pointer values
    // of its own (Duktape.Pointer) and call the functions on any object.
    return parent == engine->Owner() ? parent : nullptr;
}

std::string_view ArgText(duk_context* context, duk_idx_t index)
{
    if (!duk_is_string(context, index))
        return {};
    duk_size_t length = 0;
    const char* const text = duk_get_lstring(context, index, &length);
    return text != nullptr ? std::string_view(text, length) : std::string_view();
}

double ArgNumber(duk_context* context, duk_idx_t index)
{
    return duk_is_number(context, index) ? duk_get_number(context, index)
                                         : std::numeric_limits<double>::quiet_NaN();
}

int32_t ArgInt(duk_context* context, duk_idx_t index)
{
    return ClampToInt32(ArgNumber(context, index));
}

int32_t ClampToInt32(double value)
{
    return SaturateToInt32(value);
}

void ValueText(duk_context* context, duk_idx_t index, std::string& text, std::size_t maxBytes)
{
    duk_dup(context, index);
    duk_size_t length = 0;
    const char* const bytes = duk_safe_to_lstring(context, -1, &length);
    text.assign(bytes != nullptr ? bytes : "", bytes != nullptr ? std::min<std::size_t>(length, maxBytes) : 0);
    duk_pop(context);
}

} // namespace Script
