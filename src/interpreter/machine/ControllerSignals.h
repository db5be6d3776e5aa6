#pragma once
// What a controller driver tells the motion engine from the controller's
// status: its emergency stop, its events and targets it cannot be sent. The
// engine lives above the controllers and registers its functions once it
// exists; until then, and in tests that install none, a call does nothing.
// Callable from any thread.
//
// Drivers call these with the machine-state lock held; the engine takes its
// control-word lock inside, so the lock order stays machine state first,
// then the engine's control word.
namespace ControllerSignals {

using SignalFn = void (*)();
using EStopFn = void (*)(bool active);
using EventFn = void (*)(int abortCode);
using ControlWordFn = int (*)();

// Null removes a function.
void SetEngineEStopIndicated(EStopFn function);
void SetEngineEStopRequested(SignalFn function);
void SetEngineEStopReleased(SignalFn function);
void SetEngineEvent(EventFn function);
void SetEngineLimitReached(SignalFn function);
void SetEngineControlWord(ControlWordFn function);

// What the controller's status says of its emergency stop, on every status
// that shows it. Active: the engine's control word becomes StopHardBegin
// unless it holds a hard stop already, and the hard stop is held for as long
// as the controller reports it. Not active: the controller's own stop is
// over; the hard stop ends with it once the engine has finished it, unless
// the engine asked for a hard stop of its own. A status never ends a hard
// stop the engine asked for.
void EngineEStopIndicated(bool active);
// The emergency stop was asked for (the operator, an alert closed with
// Escape): the engine holds a hard stop of its own until the release,
// whether or not the controller confirmed its stop.
void EngineEStopRequested();
// The controller's emergency stop was switched off on request (the
// operator's release): the engine's own hard stop is released with it.
void EngineEStopReleased();
// The controller reports an event: while the engine is not idle and its
// abort word is 0, the abort word becomes abortCode (under the control lock).
void EngineEvent(int abortCode);
// A motor target lies beyond what the controller can be sent (the step
// count left the 32-bit range): the engine ends the run as at a machine
// limit ("Machine limit reached.").
void EngineLimitReached();
// The engine's control word (MotionCmd::Ctrl as a number); 0 without an
// engine.
int EngineControlWord();

} // namespace ControllerSignals
