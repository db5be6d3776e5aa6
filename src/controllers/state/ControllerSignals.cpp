#include "controllers/state/ControllerSignals.h"

#include "core/FunctionHook.h"

namespace ControllerSignals {

namespace {

FunctionHook<SignalFn> engineStopHardBegin;
FunctionHook<SignalFn> engineStopHardNone;
FunctionHook<EventFn> engineEvent;
FunctionHook<SignalFn> engineLimitReached;

} // namespace

void SetEngineStopHardBegin(SignalFn function) { engineStopHardBegin.Set(function); }
void SetEngineStopHardNone(SignalFn function) { engineStopHardNone.Set(function); }
void SetEngineEvent(EventFn function) { engineEvent.Set(function); }
void SetEngineLimitReached(SignalFn function) { engineLimitReached.Set(function); }

void EngineStopHardBegin() { engineStopHardBegin.Call(); }
void EngineStopHardNone() { engineStopHardNone.Call(); }
void EngineEvent(int abortCode) { engineEvent.Call(abortCode); }
void EngineLimitReached() { engineLimitReached.Call(); }

} // namespace ControllerSignals
