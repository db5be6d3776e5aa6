// The geometry of one time step: how the nine-axis position advances along
// the current command for a time at the current path velocity and
// acceleration. Each group follows its own parts within a command: its start
// transition (a blend arc or a straight take-up), the command's own line or
// arc (only XYZ follows an arc; ABC and UVW move straight), and its end
// transition. Where a region ends at a part boundary the stored end values
// are taken exactly, whatever the rounding of the steps before.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/InterpGeometry.h"
#include "motion/interp/MoveGeometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

void Interpolator_v1::PositionUpdate(bool atRegionEnd)
{
    const double s = velocity * dt + acceleration * dt * dt / 2.0;
    double previous[9];
    std::copy(std::begin(position), std::end(position), previous);
    MoveGeometry::StepAlongMove(*interpCmd, region, s, velocity, atRegionEnd, { arcRotation, &arcFollow }, position,
                                arcState, axisCentripetal);
    velocity += acceleration * dt;
    if (velocity < 0.0)
        velocity = 0.0;
    MotionUpdate(previous);
}

void Interpolator_v1::CalcRatio(Data* cmd) { MoveGeometry::CalcRatio(*cmd, region, GetLengthMax(cmd)); }

void Interpolator_v1::MotionUpdate(const double* previous)
{
    const SettingsData& s = *settings;
    double delta[9];
    double farthest = 0.0;
    for (int g = 0; g < 3; ++g) {
        for (int j = 0; j < 3; ++j)
            delta[3 * g + j] = position[3 * g + j] - previous[3 * g + j];
        farthest = std::max(farthest, Norm3(delta + 3 * g));
    }
    if (farthest > kTiny && dt > kTiny) {
        for (int j = 0; j < 9; ++j) {
            const double v = delta[j] / dt;
            const double span = (dtPrev + dt) / 2.0;
            axisAcceleration[j] = span > kTiny ? (v - axisVelocity[j]) / span : 0.0;
            axisVelocity[j] = v;
            if (phase == PhaseJog) {
                axisAccelerationPlanned[j] = axisAcceleration[j];
                axisCentripetal[j] = 0.0;
            } else {
                axisAccelerationPlanned[j] = delta[j] / farthest * acceleration;
            }
        }
        dtPrev = dt;
    } else if (farthest > kTiny) {
        dtPrev += dt;
    } else {
        std::fill(std::begin(axisVelocity), std::end(axisVelocity), 0.0);
        std::fill(std::begin(axisAcceleration), std::end(axisAcceleration), 0.0);
        std::fill(std::begin(axisAccelerationPlanned), std::end(axisAccelerationPlanned), 0.0);
    }
    // The offset follows the travel: it falls to 0 on positive travel and
    // rises to the axis's play on negative travel, by at most the distance moved.
    for (int j = 0; j < 9; ++j) {
        if (delta[j] > kTiny) {
            if (backlashLimit[j] > kTiny)
                backlashLimit[j] = 0.0;
            backlashOffset[j] -= std::min(delta[j], backlashOffset[j]);
        } else if (delta[j] < -kTiny) {
            if (backlashLimit[j] < kTiny)
                backlashLimit[j] = s.motorBacklash[j];
            backlashOffset[j] += std::min(-delta[j], backlashLimit[j] - backlashOffset[j]);
        }
    }
}
