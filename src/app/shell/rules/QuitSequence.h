#pragma once
// What quitting does while the machine may be moving. A quit never leaves
// buffered motion running without a window: when the machine runs, the user
// is asked first (a signal from the system is not asked: it means "stop and
// end"); once confirmed, the run is stopped softly and the sequence waits
// until the machine has stopped (the engine idle and the controller's buffer
// empty) before the program ends and the controller is disconnected. A
// machine that does not stop within softStopMs gets a hard stop, and after
// hardStopMs more the program ends in any case, so a quit is never stuck.
//
// Plain state: the caller polls Tick from a timer (the message thread never
// waits) and acts on what it returns.
#include <cstdint>

class QuitSequence {
public:
    // The machine as the sequence sees it.
    class Machine {
    public:
        virtual ~Machine() = default;
        // A controller connected with accepted firmware, and the engine not
        // idle or the controller's buffer not empty.
        virtual bool IsRunning() = 0;
        virtual void StopSoft() = 0;
        virtual void StopHard() = 0;
    };

    enum class Step {
        Idle,     // no quit asked
        Asking,   // the question is open
        Stopping, // a soft stop runs
        Hard,     // a hard stop runs
        Quit,     // the program may end now
    };

    enum class Origin { User, Signal };

    static constexpr int64_t kSoftStopMs = 15000;
    static constexpr int64_t kHardStopMs = 3000;

    explicit QuitSequence(Machine& machine, int64_t softStopMs = kSoftStopMs, int64_t hardStopMs = kHardStopMs);

    // A quit request at time nowMs. Returns the step it leads to: Quit at once
    // when the machine stands; Asking for a user's request while it runs (the
    // caller opens the question and passes the answer to Answer); Stopping
    // for a signal. A request while one is under way changes nothing, except
    // that a signal during the question stops without waiting for an answer.
    Step Request(Origin origin, int64_t nowMs);

    // The answer to the question: true stops the run (Stopping, or Quit when
    // the machine has stopped meanwhile), false keeps the program running.
    Step Answer(bool stopAndQuit, int64_t nowMs);

    // Polled while stopping: Quit once the machine stands, Hard after
    // softStopMs, Quit after hardStopMs more. While the machine runs, each
    // poll asks for its stop again (a stop asked for just as a run was
    // starting may have been cleared by the run's start).
    Step Tick(int64_t nowMs);

    Step GetStep() const { return step; }
    // Whether the end came after the machine had stopped (false when the
    // hard-stop time ran out).
    bool StoppedCleanly() const { return clean; }

private:
    Step BeginStop(int64_t nowMs);

    Machine& machine;
    const int64_t softStopMs;
    const int64_t hardStopMs;
    Step step = Step::Idle;
    int64_t since = 0;
    bool clean = true;
};
