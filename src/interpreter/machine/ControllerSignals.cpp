/*
 * Carries a driver's signals up to the motion engine through six function slots, so this layer
 * never names the engine. A setter fills its slot, and the matching call passes its argument to
 * whatever function the slot holds at that moment. The slots are independent, so a signal may
 * arrive while only some are filled.
 */
#include "interpreter/machine/ControllerSignals.h"

#include "core/FunctionHook.h"

namespace ControllerSignals {

namespace {

FunctionHook<EStopFn> engineEStopIndicated;
FunctionHook<SignalFn> engineEStopRequested;
FunctionHook<SignalFn> engineEStopReleased;
FunctionHook<EventFn> engineEvent;
FunctionHook<SignalFn> engineLimitReached;
FunctionHook<ControlWordFn> engineControlWord;

} // namespace

void SetEngineEStopIndicated(EStopFn function) { engineEStopIndicated.Set(function); }
void SetEngineEStopRequested(SignalFn function) { engineEStopRequested.Set(function); }
void SetEngineEStopReleased(SignalFn function) { engineEStopReleased.Set(function); }
void SetEngineEvent(EventFn function) { engineEvent.Set(function); }
void SetEngineLimitReached(SignalFn function) { engineLimitReached.Set(function); }
void SetEngineControlWord(ControlWordFn function) { engineControlWord.Set(function); }

void EngineEStopIndicated(bool active) { engineEStopIndicated.Call(active); }
void EngineEStopRequested() { engineEStopRequested.Call(); }
void EngineEStopReleased() { engineEStopReleased.Call(); }
void EngineEvent(int abortCode) { engineEvent.Call(abortCode); }
void EngineLimitReached() { engineLimitReached.Call(); }
// The one call that must return an answer, so it supplies the fallback; a caller cannot tell a
// missing engine from a control word of 0.
int EngineControlWord() { return engineControlWord.CallOr(0); }

} // namespace ControllerSignals
