// Spindle-synchronised moves (rigid tapping). The path speed follows the
// measured spindle speed so that the tool advances the programmed pitch per
// revolution. The move runs as a cycle of stages: 0 feeding in, 1 spindle
// reversed at the end (waiting for standstill), 2 feeding back out, 3 spindle
// reversed near the start (waiting for standstill), after which the overrun
// past the start runs as an ordinary move that stops at the start. Stages 4
// and 5 are a pause or soft stop waiting for standstill, 6 the pause itself.
// The move is checked against the limits before it starts, for both
// directions, and at every step; a limit stops the spindle and ends the move
// as an ordinary move that stops where the axis can still stop.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/SpindleSteps.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

namespace {


// The smallest of two deceleration limits, a limit not above kTiny meaning none.
double SmallerLimit(double a, double b)
{
    if (!(a > kTiny))
        return b > kTiny ? b : 0.0;
    if (!(b > kTiny))
        return a;
    return std::min(a, b);
}

// The longest main length of the groups of a move.
double LongestMainLength(const MotionCmd::MovePayload& m)
{
    return std::max({ Positive(m.length[0]), Positive(m.length[1]), Positive(m.length[2]) });
}

} // namespace

void Interpolator_v1::AnalyzeSpeedMode4()
{
    Data* cmd = readCmd;
    const int n = RingN();
    if (cmd == nullptr || n <= 0)
        return;
    const bool fail = CheckSpeedMode4LimitsBegin(cmd);
    if (!fail)
        analyzeLimit = backlash.Analyze(cmd);
    const int before = (cmd->ringIndex - 1 + n) % n;
    if (before == planEnd.index) {
        // The machine stands before the move.
        if (fail) {
            phase = PhaseLimit;
            state = StateLimit;
            return;
        }
        analyzePos = { cmd->ringIndex, 0 };
        analyzeLimit = cmd->ringIndex;
        Analyze(); // starts the synchronised phase
        return;
    }
    // Motion is planned to run into the move: it stops before it first, and
    // the move is taken again once the machine stands.
    const int slot = fail ? backlash.limitPos.index : before;
    Data* at = RingAt(slot);
    const int count = at != nullptr ? at->DataExCount() : 0;
    readCmd = count > 0 ? at->DataEx(count - 1) : at;
    planEnd = { slot, count };
    if (fail) {
        phase = PhaseLimit;
        CalcSpeed(&windowStart.index, &planEnd.index);
        return;
    }
    phase = PhaseStop;
    analyzePos = { slot, count };
    analyzeSubCount = count;
    Analyze();
}

bool Interpolator_v1::CheckSpeedMode4LimitsBegin(Data* cmd)
{
    if (!IsMove(cmd))
        return false;
    const SettingsData& s = *settings;
    const MotionCmd::MovePayload& m = cmd->move;
    const int mode = backlash.EffectiveLimitMode(*cmd);
    const bool soft = mode == 0 || mode == 1;
    const bool machine = mode == 0 || mode == 2;
    bool fail = false;
    for (int i = 0; i < 9 && !fail; ++i) {
        // The backlash offsets in force on the way in and on the way back.
        double forward = 0.0;
        double back = 0.0;
        if (s.motorBacklashType != 0) {
            const double d = m.dirStart[i];
            forward = d > kTiny ? 0.0 : (d < -kTiny ? s.motorBacklash[i] : backlash.prevOffset[i]);
            back = -d > kTiny ? 0.0 : (-d < -kTiny ? s.motorBacklash[i] : forward);
        }
        const double start = backlash.lastPos[i] + backlash.prevOffset[i];
        const double end = m.end[i];
        if (soft) {
            const double neg = s.motionLimitNeg[i] - kTiny;
            const double pos = s.motionLimitPos[i] + kTiny;
            fail = fail || (s.motionLimitNegAct[i] == 1 && (neg > end || neg > start));
            fail = fail || (s.motionLimitPosAct[i] == 1 && (end > pos || start > pos));
        }
        if (machine) {
            const double neg = s.motorLimitNeg[i] - kTiny;
            const double pos = s.motorLimitPos[i] + kTiny;
            fail = fail || (s.motorLimitNegAct[i] == 1 && (neg > end - forward || neg > end - back ||
                                                            neg > start - forward || neg > start - back));
            fail = fail || (s.motorLimitPosAct[i] == 1 && (end > pos || start > pos));
        }
    }
    if (fail) {
        const int n = RingN();
        backlash.limitPos.index = n > 0 ? (cmd->ringIndex - 1 + n) % n : 0;
        cmd->move.speedMode = 0; // planned from now on as an ordinary feed move
    }
    return fail;
}

void Interpolator_v1::InterpolateSpeedMode4()
{
    const SettingsData& s = *settings;
    Data* cmd = interpCmd;
    if (dt < kTiny)
        dt = s.cycleTime;
    if (!IsMove(cmd)) {
        dt = s.cycleTime;
        return;
    }
    MotionCmd::MovePayload& m = cmd->move;
    double previous[9];
    std::copy(std::begin(position), std::end(position), previous);
    const double before = velocity;
    const double travel = SpindleSteps::Follow(*this, m, dt);
    for (int i = 0; i < 9; ++i)
        position[i] += travel * m.dirStart[i];

    if (CheckSpeedMode4Limits(previous, before)) {
        if (engine != nullptr)
            engine->SpindleStop();
        m.speedMode = 0;
        m.stopAtEnd = 1;
        phase = PhaseLimit;
        CalcSpeed(&windowStart.index, &planEnd.index);
        dt = s.cycleTime;
        return;
    }
    MotionUpdate(previous);
    if (!Emit(interpPos.index, cmd))
        return;
    const double fedLength = cmd->GetLengthMax() - m.transitionStart.length[0];
    SpindleSteps::Advance(
        *this, m, fedLength, engine, s.cycleTime, [this]() { UpdatePointSpindleTurn(); },
        [this, &m]() {
            // The overrun past the start runs back as an ordinary move that
            // stops there.
            m.stopAtEnd = 1;
            phase = PhaseStop;
            UpdatePointSpindleTurn();
        });
    dt = s.cycleTime;
}

void Interpolator_v1::UpdatePointSpindleTurn()
{
    if (!IsMove(interpCmd))
        return;
    SpindleSteps::TurnAround(*this, interpCmd->move);
    std::copy(std::begin(position), std::end(position), backlash.lastPos);
    backlash.Analyze(interpCmd);
    interpCmd->move.speed = settings->speedTraverse / 60.0;
    CalcSpeed(&windowStart.index, &planEnd.index);
}

bool Interpolator_v1::CheckSpeedMode4Limits(const double* previousPosition, double previousVelocity)
{
    if (!(std::fabs(velocity) > kTiny) || !IsMove(interpCmd))
        return false;
    const SettingsData& s = *settings;
    MotionCmd::MovePayload& m = interpCmd->move;
    const int mode = backlash.EffectiveLimitMode(*interpCmd);
    const bool soft = mode == 0 || mode == 1;
    const bool machine = mode == 0 || mode == 2;
    // The remaining path distance to the nearest limit that the axes could
    // not stop before.
    double shortest = -1.0;
    const auto shortenAt = [&](int i, double limit) {
        if (!(std::fabs(m.ratio[i]) > kTiny))
            return;
        const double d = std::fabs((previousPosition[i] - limit) / m.ratio[i]);
        if (shortest < 0.0 || d < shortest)
            shortest = d;
    };
    for (int i = 0; i < 9; ++i) {
        const double e = m.dirStart[i];
        const double g = SmallerLimit(s.motionMaxDeceleration, s.motorMaxDeceleration[i]);
        const double stopping = g > kTiny ? std::fabs(velocity * velocity / (2.0 * g) * e) : 0.0;
        if (soft) {
            const double neg = s.motionLimitNeg[i] - (s.motorBacklashType == 2 ? s.motorBacklash[i] : 0.0);
            if (e < -kTiny && s.motionLimitNegAct[i] == 1 && neg - kTiny > position[i] - stopping)
                shortenAt(i, neg);
            if (e > kTiny && s.motionLimitPosAct[i] == 1 && position[i] + stopping > s.motionLimitPos[i] + kTiny)
                shortenAt(i, s.motionLimitPos[i]);
        }
        if (machine) {
            if (e < -kTiny && s.motorLimitNegAct[i] == 1 && s.motorLimitNeg[i] - kTiny > position[i] - stopping)
                shortenAt(i, s.motorLimitNeg[i]);
            if (e > kTiny && s.motorLimitPosAct[i] == 1 && position[i] + stopping > s.motorLimitPos[i] + kTiny)
                shortenAt(i, s.motorLimitPos[i]);
        }
    }
    if (shortest < 0.0)
        return false;
    // The move now ends at the limit, from the position before this step.
    const double longest = LongestMainLength(m);
    for (int j = 0; j < 9; ++j)
        m.end[j] = previousPosition[j] + shortest * m.ratio[j];
    for (int g = 0; g < 3; ++g)
        m.length[g] = longest > kTiny ? m.length[g] / longest * shortest : 0.0;
    std::copy(previousPosition, previousPosition + 9, position);
    for (int i = 0; i < 9; ++i) {
        m.transitionStart.point[i] = 0.0;
        m.transitionStart.dir[i] = 0.0;
        backlash.lastPos[i] = position[i];
    }
    for (int g = 0; g < 3; ++g)
        m.transitionStart.length[g] = 0.0;
    velocity = previousVelocity;
    m.speed = previousVelocity;
    return true;
}
