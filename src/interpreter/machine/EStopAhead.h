#pragma once
// A controller's own way for its emergency-stop request to reach the machine
// at once, from any thread, without the machine-state lock.
//
// The lock is held across every exchange with the controller. An exchange
// under way gives way to an emergency stop within a few milliseconds, but
// only once its thread runs again, and a loaded host can keep that thread
// (and the one woken for the stop after it) off the processor for much
// longer than a stop may take. Sent ahead, the request leaves on the
// thread that asks for the stop while that thread runs anyway; the
// controller's exchange under the lock afterwards repeats it and takes the
// answer.
class EStopAhead {
public:
    virtual ~EStopAhead() = default;

    // Sends the emergency-stop request; false when it did not go out (then
    // only the exchange under the lock sends it).
    virtual bool Send() = 0;

protected:
    EStopAhead() = default;
    EStopAhead(const EStopAhead&) = delete;
    EStopAhead& operator=(const EStopAhead&) = delete;
};
