#pragma once
// What the interpreter needs of the layers above it: the user's script of a
// machine command, and the main form's status label and log. The upper
// layers register their functions once they exist; until then (and in the
// tests, the preview and the syntax check) the calls do nothing and the
// script reads as empty, so the interpreter runs without them.
//
// Registration may happen on any thread; the calls may come from the
// engine thread, so every hook is an atomic pointer.
#include <juce_core/juce_core.h>

namespace Interpreter::Hooks {

// The command whose user script runs at the start of a program run.
inline constexpr int kMachineStartCommand = 230; // "Machine/Start"

// Returns the user's script text of a command id (empty when none).
using ReadScriptFileFn = juce::String (*)(int commandId);
// Posts a text to the main form's status label or log; callable from any thread.
using PostTextFn = void (*)(const juce::String& text);

// Null removes a hook.
void SetReadScriptFile(ReadScriptFileFn function);
void SetPostStatusText(PostTextFn function);
void SetPostLog(PostTextFn function);

// The user's script of commandId; empty without a registered hook.
juce::String ReadScriptFile(int commandId);
// Nothing happens without a registered hook.
void PostStatusText(const juce::String& text);
void PostLog(const juce::String& text);

} // namespace Interpreter::Hooks
