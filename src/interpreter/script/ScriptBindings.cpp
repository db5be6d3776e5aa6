// The interpreter's script objects: "Program" (numbered and named
// parameters), "GCode" (lines that run after the block) and "Misc" (a colour
// of the camera image). Each function finds its interpreter through the
// "parent" of the object it is called on; without one it does nothing.
#include "interpreter/script/ScriptBindings.h"

#include "interpreter/Interp.h"
#include "interpreter/params/SystemParams.h"
#include "interpreter/script/Script.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

namespace Interpreter {

// All script contexts meet the camera window through this one object, so when two scripts ask at
// the same moment the second gets 0 at once instead of queueing.
ScriptColorRequest theScriptColorRequest;

namespace {


// The cast holds because ScriptCls::RegisterObject passes its own this as the parent; an object
// registered with a parent of another type must not use these functions.
ScriptCls* FindScript(duk_context* ctx)
{
    return static_cast<ScriptCls*>(Script::FindParent(ctx));
}

InterpCls* FindInterp(duk_context* ctx)
{
    ScriptCls* const script = FindScript(ctx);
    return script != nullptr ? script->interp : nullptr;
}

// Both ends count as valid, so the numbered array needs kMaxNumberedParam + 1 elements.
bool IsNumberedIndex(int32_t index)
{
    return index >= 0 && index <= kMaxNumberedParam;
}

// ---------------------------------------------------------------------------
// Program

duk_ret_t ProgramGetParam(duk_context* ctx)
{
    const int32_t index = Script::ArgInt(ctx, 0);
    InterpCls* const interp = FindInterp(ctx);
    // A bad index reads as 0.0 and raises no script error, so a script cannot tell it from a
    // parameter that holds 0.
    const double value = interp != nullptr && IsNumberedIndex(index) ? interp->runtime.numbered[index] : 0.0;
    duk_push_number(ctx, value);
    return 1;
}

duk_ret_t ProgramSetParam(duk_context* ctx)
{
    const int32_t index = Script::ArgInt(ctx, 0);
    const double value = Script::ArgNumber(ctx, 1);
    // A write outside the range is dropped silently, matching the read above.
    if (InterpCls* const interp = FindInterp(ctx); interp != nullptr && IsNumberedIndex(index))
        interp->runtime.numbered[index] = value;
    return 0;
}

// A system parameter reads and writes in the program's units, as #<_name>
// in a program line does: lengths in inches and steps per inch in inch mode.
double ReadSystemParam(InterpCls& interp, std::string_view name)
{
    double value = 0.0;
    // A name that cannot be read gives 0.0 here, while an unknown local gives NaN.
    return ReadSystemParamInProgramUnits(interp, name, value) != nullptr ? value : 0.0;
}

double ReadLocalParam(InterpCls& interp, std::string_view name)
{
    RuntimeState& runtime = interp.runtime;
    // top indexes the frames array below, so it is checked first. The lookup covers the current
    // frame alone: a local of the calling sub is not found from inside the called one.
    if (runtime.top < 0 || runtime.top > kMaxFrameIndex)
        return std::numeric_limits<double>::quiet_NaN();
    const NamedParam* const parameter = runtime.frames[runtime.top].locals.Find(name);
    return parameter != nullptr ? parameter->value : std::numeric_limits<double>::quiet_NaN();
}

duk_ret_t ProgramGetNamedParam(duk_context* ctx)
{
    const std::string_view name = Script::ArgText(ctx, 0);
    InterpCls* const interp = FindInterp(ctx);
    double value = 0.0;
    if (interp != nullptr)
        value = !name.empty() && name[0] == '_' ? ReadSystemParam(*interp, name) : ReadLocalParam(*interp, name);
    duk_push_number(ctx, value);
    return 1;
}

duk_ret_t ProgramSetNamedParam(duk_context* ctx)
{
    const std::string_view name = Script::ArgText(ctx, 0);
    const double value = Script::ArgNumber(ctx, 1);
    InterpCls* const interp = FindInterp(ctx);
    // An empty name could never be read back by a program line.
    if (interp == nullptr || name.empty())
        return 0;
    // The leading underscore alone decides where a name goes, by the same test as in
    // ProgramGetNamedParam, so a value is read back from the place it was written to.
    if (name[0] != '_') {
        interp->runtime.CurrentFrame().locals.Set(name, value);
        return 0;
    }
    // As on a program line, a write the parameter does not take fails.
    const std::string text(name);
    // The messages print the copy in text because %s needs a terminating NUL, which a string_view
    // does not promise.
    switch (WriteSystemParamInProgramUnits(*interp, name, value)) {
    case kParamWritten: return 0;
    case kParamReadOnly:
        return duk_error(ctx, DUK_ERR_TYPE_ERROR, "Program.SetNamedParam: parameter is read-only '%s'", text.c_str());
    case kParamValueRefused:
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "Program.SetNamedParam: value is not valid for parameter '%s'",
                         text.c_str());
    default: return duk_error(ctx, DUK_ERR_ERROR, "Program.SetNamedParam: %s", interp->error.message);
    }
}

// The number in each row equals the count of arguments its function reads; change both together.
const Script::FunctionEntry kProgramFunctions[] = {
    {"GetParam", ProgramGetParam, 1},
    {"SetParam", ProgramSetParam, 2},
    {"GetNamedParam", ProgramGetNamedParam, 1},
    {"SetNamedParam", ProgramSetNamedParam, 2},
};

// ---------------------------------------------------------------------------
// GCode

duk_ret_t GCodeClear(duk_context* ctx)
{
    // The read index goes back with the lines, or ProcessLine would skip the first lines added
    // afterwards.
    if (ScriptCls* const script = FindScript(ctx)) {
        script->output.Clear();
        script->readIndex = 0;
    }
    return 0;
}

duk_ret_t GCodeAdd(duk_context* ctx)
{
    const std::string_view line = Script::ArgText(ctx, 0);
    ScriptCls* const script = FindScript(ctx);
    if (script == nullptr)
        return 0;
    // A line the store cannot take fails the script rather than going
    // missing from the generated program.
    if (line.size() >= static_cast<std::size_t>(LineListCls::chunkBufferSize))
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "GCode.Add: line too long (%lu bytes)",
                         static_cast<unsigned long>(line.size()));
    const std::size_t limit = script->GetOutputLimit();
    // A negative total is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    const std::size_t held = static_cast<std::size_t>(std::max<int64_t>(script->output.GetTotalBytes(), 0));
    // A limit of 0 means no limit. The one extra byte stands for the line's end, and testing held
    // > limit first keeps the subtraction from wrapping. With limit 100 and 90 held, a line of 9
    // bytes fits and one of 10 fails.
    if (limit != 0 && (held > limit || line.size() + 1 > limit - held))
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "GCode.Add: output limit reached (%lu bytes)",
                         static_cast<unsigned long>(limit));
    if (script->output.AddLine(static_cast<int>(line.size()), line.data()) == 0)
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "GCode.Add: out of memory");
    return 0;
}

const Script::FunctionEntry kGCodeFunctions[] = {
    {"Clear", GCodeClear, 0},
    {"Add", GCodeAdd, 1},
};

// ---------------------------------------------------------------------------
// Misc

duk_ret_t MiscGetColor(duk_context* ctx)
{
    const int32_t x = Script::ArgInt(ctx, 0);
    const int32_t y = Script::ArgInt(ctx, 1);
    // Blocks the script until the camera window answers or the wait runs out. The script receives
    // a hue, so no answer and a grey pixel both read as 0.
    duk_push_number(ctx, HueOfColor(theScriptColorRequest.Request(x, y)));
    return 1;
}

const Script::FunctionEntry kMiscFunctions[] = {
    {"GetColor", MiscGetColor, 2},
};

} // namespace

// Runs while MakeWantedEngine builds a heap, so a changed enable flag has no effect until the next
// heap is made.
void RegisterInterpreterObjects(ScriptCls& script, duk_context* ctx)
{
    if (script.enableProgram != 0)
        script.RegisterObject(ctx, "Program", kProgramFunctions, std::size(kProgramFunctions));
    if (script.enableGCode != 0)
        script.RegisterObject(ctx, "GCode", kGCodeFunctions, std::size(kGCodeFunctions));
    if (script.enableMisc != 0)
        script.RegisterObject(ctx, "Misc", kMiscFunctions, std::size(kMiscFunctions));
}

// ---------------------------------------------------------------------------
// The colour request

uint32_t ScriptColorRequest::Request(int x, int y, int waitMs)
{
    uint64_t mine = 0;
    {
        const std::lock_guard<std::mutex> guard(lock);
        if (pending.load(std::memory_order_relaxed))
            return 0; // another thread's request: its answer is not ours
        // Tickets start at 1, so the initial answerTicket of 0 matches no request.
        mine = ++ticket;
        pointX = x;
        pointY = y;
        // The event is manual reset and stays signalled after an earlier answer; without this the
        // wait would return at once.
        answered.reset();
        pending.store(true, std::memory_order_release);
    }
    // Waits with the lock released, since Answer needs it. The wait's result is ignored: the state
    // is read again under the lock, so an answer that arrives just after the time-out still
    // counts.
    answered.wait(waitMs);
    const std::lock_guard<std::mutex> guard(lock);
    // Withdraws its own request and no other. If ticket 5 was answered and another thread has
    // already posted 6, pending belongs to 6 and must stay set.
    if (ticket == mine && pending.load(std::memory_order_relaxed)) {
        pending.store(false, std::memory_order_release); // withdrawn: no answer came
        return 0;
    }
    return answerTicket == mine ? answer : 0;
}

bool ScriptColorRequest::GetPendingPoint(PendingPoint& point) const
{
    const std::lock_guard<std::mutex> guard(lock);
    if (!pending.load(std::memory_order_relaxed))
        return false;
    // Point and ticket are copied under one lock, so they belong to the same request.
    point = PendingPoint{pointX, pointY, ticket};
    return true;
}

// Drops the ticket that Answer needs, so it suits callers that just want the position; x and y
// stay untouched on false.
bool ScriptColorRequest::GetPendingPoint(int& x, int& y) const
{
    PendingPoint point;
    if (!GetPendingPoint(point))
        return false;
    x = point.x;
    y = point.y;
    return true;
}

bool ScriptColorRequest::Answer(const PendingPoint& point, uint32_t argb)
{
    const std::lock_guard<std::mutex> guard(lock);
    // Pending alone is not enough: a newer request may have replaced the one this point was taken
    // from.
    if (!pending.load(std::memory_order_relaxed) || point.ticket != ticket)
        return false;
    answer = argb;
    answerTicket = point.ticket;
    pending.store(false, std::memory_order_release);
    // Under the lock, so the signal cannot reach a later request's wait.
    answered.signal();
    return true;
}

double HueOfColor(uint32_t argb)
{
    const int red = static_cast<int>((argb >> 16) & 0xff);
    const int green = static_cast<int>((argb >> 8) & 0xff);
    const int blue = static_cast<int>(argb & 0xff);
    const int high = std::max({red, green, blue});
    const int low = std::min({red, green, blue});
    // Grey has no hue, and leaving here also avoids a division by zero below.
    if (high == low)
        return 0.0;
    const double range = high - low;
    double hue;
    // Each branch places the hue in sixths around the colour circle, starting from the strongest
    // channel: pure blue gives 4 / 6, about 0.667.
    if (high == red)
        hue = (green - blue) / range;
    else if (high == green)
        hue = 2.0 + (blue - red) / range;
    else
        hue = 4.0 + (red - green) / range;
    hue /= 6.0;
    // Reds that lean to blue come out negative and wrap round: red 255, green 0, blue 128 gives
    // about -0.084, which becomes 0.916.
    if (hue < 0.0)
        hue += 1.0;
    return hue >= 1.0 ? 0.0 : hue;
}

} // namespace Interpreter
