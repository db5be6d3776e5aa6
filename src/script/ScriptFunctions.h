#pragma once
// The script functions every context has, shared by the interpreter's
// script lines, "Kinematics.txt" and the import scripts:
//   globals "Include", "Debug", "Print";
//   object "Utils": IntToStr, NumToStr, StrToInt, StrToNum;
//   object "Math": Abs .. IsFinite (numbers; integers where the name says so).
// "Print" goes to standard output and to the main form's log through the
// log hook, which the application installs.
#include "script/ScriptEngine.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <string>

namespace Script {

// Receives the lines of "Print" (and other log lines of the script layer);
// callable from any thread. Null removes the hook.
using LogHook = void (*)(const juce::String& text);
void SetLogHook(LogHook hook);
// Nothing happens without a hook.
void PostLog(const juce::String& text);

// Deepest nesting of "Include" (a file that includes itself fails cleanly).
inline constexpr int kMaxIncludeDepth = 32;
// Codes carried by the errors "Include" throws (property "code").
inline constexpr int kIncludeOpenFailed = -1000;
inline constexpr int kIncludeScriptFailed = -1001;

// "Include", "Debug" and "Print" as globals, one argument each. Inside Engine::Run.
void RegisterGlobalFunctions(duk_context* context);
// The objects "Utils" and "Math" with parent as their "parent". Inside Engine::Run.
void RegisterUtils(duk_context* context, void* parent);
void RegisterMath(duk_context* context, void* parent);

// The text forms behind Utils: "%d", "%f" with '.' whatever the locale
// (never cut), and strtod in the "C" locale rounded half away from zero to
// an int32 (clamped; NaN 0).
std::string IntText(int32_t value);
std::string NumberText(double value);
int32_t TextToInt(const std::string& text);

} // namespace Script

// Utils.IntToStr, Utils.NumToStr and Utils.StrToNum, which the import
// converters register too.
duk_ret_t ScriptIntToStr(duk_context* context);
duk_ret_t ScriptNumToStr(duk_context* context);
duk_ret_t ScriptStrToNum(duk_context* context);
