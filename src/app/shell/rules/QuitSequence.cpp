/*
 * Steps a quit from the request to the end of the program, driven by times the caller passes in.
 * Request and Answer lead into BeginStop, and Tick then moves from the soft stop to the hard stop
 * to Quit. Quit is final: no method leaves it.
 */
#include "app/shell/rules/QuitSequence.h"

QuitSequence::QuitSequence(Machine& m, int64_t softMs, int64_t hardMs) : machine(m), softStopMs(softMs), hardStopMs(hardMs)
{
}

QuitSequence::Step QuitSequence::Request(Origin origin, int64_t nowMs)
{
    switch (step) {
    case Step::Idle:
        if (!machine.IsRunning())
            return step = Step::Quit;
        if (origin == Origin::Signal)
            return BeginStop(nowMs);
        return step = Step::Asking;
    case Step::Asking:
        return origin == Origin::Signal ? BeginStop(nowMs) : step;
    default:
        return step;
    }
}

QuitSequence::Step QuitSequence::Answer(bool stopAndQuit, int64_t nowMs)
{
    // A late answer is ignored, as when a signal has already begun the stop while the question was
    // open.
    if (step != Step::Asking)
        return step;
    if (!stopAndQuit)
        return step = Step::Idle;
    return BeginStop(nowMs);
}

QuitSequence::Step QuitSequence::BeginStop(int64_t nowMs)
{
    if (!machine.IsRunning())
        return step = Step::Quit;
    machine.StopSoft();
    since = nowMs;
    return step = Step::Stopping;
}

QuitSequence::Step QuitSequence::Tick(int64_t nowMs)
{
    if (step != Step::Stopping && step != Step::Hard)
        return step;
    if (!machine.IsRunning())
        return step = Step::Quit;
    if (step == Step::Stopping && nowMs - since >= softStopMs) {
        machine.StopHard();
        // The hard-stop time counts from here: with the defaults and a stop begun at 0, polls at
        // 15000 and 18000 give Hard and then Quit.
        since = nowMs;
        return step = Step::Hard;
    }
    if (step == Step::Hard && nowMs - since >= hardStopMs) {
        clean = false;
        return step = Step::Quit;
    }
    if (step == Step::Stopping)
        machine.StopSoft();
    else
        machine.StopHard();
    return step;
}
