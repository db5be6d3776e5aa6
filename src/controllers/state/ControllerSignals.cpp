#include "controllers/state/ControllerSignals.h"

#include "core/FunctionHook.h"

namespace ControllerSignals {

namespace {

FunctionHook<SignalFn> engineStopHardBegin;
FunctionHook<SignalFn> engineStopHardNone;
FunctionHook<EventFn> engineEvent;
FunctionHook<SignalFn> engineLimitReached;
FunctionHook<SignalFn> spindleAndCoolantOff;

} // namespace

void SetEngineStopHardBegin(SignalFn function) { engineStopHardBegin.Set(function); }
void SetEngineStopHardNone(SignalFn function) { engineStopHardNone.Set(function); }
void SetEngineEvent(EventFn function) { engineEvent.Set(function); }
void SetEngineLimitReached(SignalFn function) { engineLimitReached.Set(function); }
void SetSpindleAndCoolantOff(SignalFn function) { spindleAndCoolantOff.Set(function); }

void EngineStopHardBegin() { engineStopHardBegin.Call(); }
void EngineStopHardNone() { engineStopHardNone.Call(); }
void EngineEvent(int abortCode) { engineEvent.Call(abortCode); }
void EngineLimitReached() { engineLimitReached.Call(); }
void SpindleAndCoolantOff() { spindleAndCoolantOff.Call(); }

} // namespace ControllerSignals
