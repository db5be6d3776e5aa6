#pragma once
// A rigid tap as both interpolators run it, one cycle at a time and
// following the spindle: the path speed heads for the spindle's speed times
// the pitch; the move feeds in, the spindle is reversed at its end, the
// motion comes to rest and the move turns around, feeds back out, the
// spindle is reversed again near the start, and once the motion stands what
// it ran past the start is left to the interpolator. A pause or soft stop
// stops the spindle and waits for the motion to rest.
//
// Every wait for the spindle is bounded: a standing spindle that does not
// turn (kStartWait), and a reversal or stop that does not bring the motion
// to rest (kChangeWait). Past the bound the spindle is stopped, the motion
// brakes to a standstill and the run ends in StateSyncFailed.
//
// What differs between the interpolators is passed in: how the move turns
// around and how the overrun past the start is taken back.
#include "motion/interp/InterpEngine.h"
#include "motion/interp/InterpGeometry.h"
#include "motion/interp/Interpolator_v1.h"
#include "interpreter/record/MotionCmd.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace SpindleSteps {

enum Stage : int32_t {
    FeedIn = 0,
    ReversedAtEnd = 1,
    FeedOut = 2,
    ReversedAtStart = 3,
    PauseRequested = 4,
    StopRequested = 5,
    Paused = 6,
};

// The longest waits, in seconds.
constexpr double kStartWait = 10.0;
constexpr double kChangeWait = 5.0;

// The speed of a move synchronised with the spindle from the spindle's
// speed in rpm: while analysing, the speed it will start with; while it
// runs (following: its main part is being interpolated), the direction
// the spindle turns is watched, and a reversal (or a stop at an end of the
// move) holds the speed at 0 until the move has turned.
template <class Interp>
void SpeedFromSpindle(Interp& ip, MotionCmd::MovePayload& m, double rpm, bool following)
{
    using InterpGeometry::kTiny;
    if (!following) {
        const double speed = rpm * m.speedValue / 60.0;
        ip.spindleDirectionChanged = 0;
        ip.spindleDirection = std::fabs(speed) > kTiny ? (speed > 0 ? 1 : -1) : 0;
        m.speed = std::fabs(speed);
        return;
    }
    const int d = std::fabs(rpm) > kTiny ? (rpm > 0 ? 1 : -1) : 0;
    if (d != 0) {
        if (ip.spindleDirection == 0) {
            ip.spindleDirection = d;
        } else if (ip.spindleDirection != d) {
            ip.spindleDirection = d;
            ip.spindleDirectionChanged = 1;
        }
    } else if (ip.spindleDirection != 0 && (ip.syncStage == ReversedAtEnd || ip.syncStage == ReversedAtStart)) {
        ip.spindleDirection = 0;
        ip.spindleDirectionChanged = 1;
    }
    m.speed = ip.spindleDirectionChanged != 0 ? 0.0 : std::fabs(rpm * m.speedValue / 60.0);
}

// The path distance of one cycle dt towards the move's speed (none once the
// synchronisation failed) at the rates of its main part.
template <class Interp>
double Follow(Interp& ip, const MotionCmd::MovePayload& m, double dt)
{
    const double target = ip.syncFailing == 0 ? m.speed : 0.0;
    double v = ip.velocity;
    const double travel = InterpGeometry::RampTowards(v, target, m.accelerationMax[3], m.decelerationMax[3], dt);
    ip.velocity = v;
    ip.spindleTurn += travel;
    return travel;
}

// One cycle of waiting for the spindle, at most `seconds` in a row; false
// (and the spindle stopped for good, so that nothing turns in the work
// while the machine stands) once the wait is over.
template <class Interp>
bool Wait(Interp& ip, InterpEngine* engine, double seconds, double cycleTime)
{
    const double cycle = cycleTime > InterpGeometry::kTiny ? cycleTime : 0.001;
    if (++ip.spindleWait <= static_cast<int32_t>(std::ceil(seconds / cycle)))
        return true;
    if (engine != nullptr)
        engine->SpindleStop();
    return false;
}

// The machine stands: the move points back to the start of the
// synchronised move, as long as the way in (or, after the second reversal,
// as what was run past the start), every moving group the path distance.
template <class Interp>
void TurnAround(Interp& ip, MotionCmd::MovePayload& m)
{
    for (int i = 0; i < 9; ++i) {
        m.dirStart[i] = -m.dirStart[i];
        m.dirEnd[i] = -m.dirEnd[i];
        m.end[i] = ip.syncStart[i];
        m.transitionStart.point[i] = 0.0;
        m.transitionStart.dir[i] = 0.0;
    }
    double longest = 0.0;
    for (int g = 0; g < 3; ++g)
        longest = std::max(longest, m.length[g]);
    const double length = ip.syncStage == FeedOut ? ip.spindleTurn : ip.spindleTurn - longest;
    for (int g = 0; g < 3; ++g) {
        m.transitionStart.length[g] = 0.0;
        m.length[g] = m.length[g] > InterpGeometry::kTiny ? std::max(length, 0.0) : 0.0;
    }
    ip.spindleTurn = 0.0;
}

// The stage after a cycle whose point went out, with fedLength the path
// length of the way in and out. turn() turns the move around at
// standstill; finish() takes over once the motion stands after the second
// reversal.
template <class Interp, class Turn, class Finish>
void Advance(Interp& ip, MotionCmd::MovePayload& m, double fedLength, InterpEngine* engine, double cycleTime,
             Turn turn, Finish finish)
{
    using InterpGeometry::kTiny;
    const bool standing = ip.velocity < kTiny;
    if (ip.syncFailing != 0) {
        // The spindle did not do what was asked of it: the motion has braked.
        if (standing)
            ip.state = StateSyncFailed;
        return;
    }
    const auto reverse = [engine]() {
        if (engine != nullptr)
            engine->SpindleReverse();
    };
    const int32_t before = ip.syncStage;
    switch (ip.syncStage) {
    case FeedIn:
        if (ip.spindleTurn > fedLength) {
            ip.syncStage = ReversedAtEnd;
            reverse();
        }
        break;
    case ReversedAtEnd:
        if (standing) {
            ip.spindleDirectionChanged = 0;
            ip.syncStage = FeedOut;
            turn();
        }
        break;
    case FeedOut:
        if (ip.spindleTurn > fedLength) {
            ip.syncStage = ReversedAtStart;
            reverse();
        }
        break;
    case ReversedAtStart:
        if (ip.spindleDirectionChanged != 0) {
            // The spindle turns the feed way again: slow down to standstill,
            // then the overrun back to the start.
            m.speedMode = 0;
            m.speed = 0.0;
            if (standing) {
                ip.spindleDirectionChanged = 0;
                finish();
                ip.syncStage = FeedIn;
            }
        }
        break;
    case PauseRequested:
    case StopRequested:
        if (standing) {
            ip.spindleDirectionChanged = 0;
            ip.spindleDirection = 0;
            ip.state = ip.syncStage == PauseRequested ? StatePaused : StateStopSoft;
            ip.syncStage = ip.syncStage == PauseRequested ? Paused : FeedIn;
        }
        break;
    case Paused:
        if (m.speed > kTiny) // the spindle runs again after the resume
            ip.syncStage = ip.syncStagePrev;
        break;
    default:
        break;
    }
    const bool asked = ip.syncStage == ReversedAtEnd || ip.syncStage == ReversedAtStart ||
                       ip.syncStage == PauseRequested || ip.syncStage == StopRequested;
    const bool spindleStands = standing && !(m.speed > kTiny) && m.speedMode == 4;
    if (ip.syncStage != before || !(asked || spindleStands))
        ip.spindleWait = 0;
    else if (!Wait(ip, engine, asked ? kChangeWait : kStartWait, cycleTime))
        ip.syncFailing = 1;
}

} // namespace SpindleSteps
