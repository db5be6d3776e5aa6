// Entries of the jog, spindle-synchronised and max-speed modes. The look-ahead
// and the stepper call them; the modes themselves are not run yet. A jog
// ends at once where it started, so the run goes on after the Jog command; a
// spindle-following move is planned to a stop before it and the run ends
// with StateSyncFailed; max-speed mode, which only outside code can switch
// on, ends the run the same way.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/InterpGeometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

void Interpolator_v1::GetJogDirection(unsigned bits)
{
    const SettingsData& s = *settings;
    for (int i = 0; i < 9; ++i)
        jogDirection[i] = ((bits >> (2 * i + 1)) & 1u ? 1.0 : 0.0) - ((bits >> (2 * i)) & 1u ? 1.0 : 0.0);
    // The longest group direction gets length 1.
    double longest = 0.0;
    for (int g = 0; g < 3; ++g) {
        const double length = Norm3(jogDirection + 3 * g);
        if (length > kTiny)
            longest = std::max(longest, length);
    }
    if (longest > kTiny)
        for (double& d : jogDirection)
            d /= longest;
    if (s.motorBacklashType == 0)
        return;
    bool changed = false;
    for (int i = 0; i < 9; ++i) {
        backlashPrev[i] = backlashCur[i];
        if (jogDirection[i] > kTiny)
            backlashCur[i] = 0.0;
        else if (jogDirection[i] < -kTiny)
            backlashCur[i] = s.motorBacklash[i];
        changed = changed || std::fabs(backlashCur[i] - backlashPrev[i]) > kTiny;
    }
    if (s.motorBacklashType == 1 && changed)
        Emit(interpPos.index, interpCmd, true);
}

void Interpolator_v1::CheckJogSpeed()
{
    const SettingsData& s = *settings;
    bool pathGroupMoves = false;
    for (int g = 0; g < 3; ++g)
        for (int j = 0; j < 3; ++j)
            pathGroupMoves = pathGroupMoves || (groupInLength[g] != 0 && std::fabs(jogDirection[3 * g + j]) > kTiny);
    if (pathGroupMoves && s.motionMaxSpeed > kTiny && s.motionMaxSpeed < jogSpeed)
        jogSpeed = s.motionMaxSpeed;
    for (int i = 0; i < 9; ++i)
        if (s.motorMaxSpeed[i] > kTiny && s.motorMaxSpeed[i] < std::fabs(jogDirection[i] * jogSpeed))
            jogSpeed = std::fabs(s.motorMaxSpeed[i] / jogDirection[i]);
}

void Interpolator_v1::InterpolateJog()
{
    // The jog ends where it stands; the look-ahead continues after it.
    std::fill(std::begin(jogVelocity), std::end(jogVelocity), 0.0);
    std::fill(std::begin(jogDirection), std::end(jogDirection), 0.0);
    if (readCmd == nullptr) {
        state = StateAnalyze;
        return;
    }
    windowStart = { readCmd->ringIndex, 0 };
    phase = PhaseCollect;
    state = StateAnalyze;
    if (!Emit(interpPos.index, readCmd))
        return;
    if (readCmd->type == MotionCmd::Jog) {
        readCmd->type = MotionCmd::Synchronize;
        if (!Emit(interpPos.index, readCmd))
            return;
    }
    dt = settings->cycleTime;
}

void Interpolator_v1::AnalyzeSpeedMode4()
{
    // Plan what is analysed to a stop; the run then ends with the sync error.
    planEnd = analyzePos;
    PlanToStandstill(PhaseSyncError, StateSyncFailed);
}

void Interpolator_v1::InterpolateSpeedMode4() { state = StateSyncFailed; }

void Interpolator_v1::InterpolateMaxSpeed() { state = StateSyncFailed; }
