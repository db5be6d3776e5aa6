/*
 * Keeps five file-local hooks, each filled by a Set function and called through by the matching
 * Engine function, so callers reach the installed function without depending on who supplies it.
 */
#include "controllers/state/ControllerSignals.h"

#include "core/FunctionHook.h"

namespace ControllerSignals {

namespace {

FunctionHook<SignalFn> engineStopHardBegin;
FunctionHook<SignalFn> engineStopHardNone;
FunctionHook<EventFn> engineEvent;
FunctionHook<SignalFn> engineLimitReached;
FunctionHook<ControlWordFn> engineControlWord;

} // namespace

void SetEngineStopHardBegin(SignalFn function) { engineStopHardBegin.Set(function); }
void SetEngineStopHardNone(SignalFn function) { engineStopHardNone.Set(function); }
void SetEngineEvent(EventFn function) { engineEvent.Set(function); }
void SetEngineLimitReached(SignalFn function) { engineLimitReached.Set(function); }
void SetEngineControlWord(ControlWordFn function) { engineControlWord.Set(function); }

void EngineStopHardBegin() { engineStopHardBegin.Call(); }
void EngineStopHardNone() { engineStopHardNone.Call(); }
void EngineEvent(int abortCode) { engineEvent.Call(abortCode); }
void EngineLimitReached() { engineLimitReached.Call(); }
// The one call here that hands an answer back, so it passes a fallback, 0, along to the hook.
int EngineControlWord() { return engineControlWord.CallOr(0); }

} // namespace ControllerSignals
