// The geometry of one time step: how the nine-axis position advances along
// the current command for a time at the current path velocity and
// acceleration. Each group follows its own parts within a command: its start
// transition (a blend arc or a straight take-up), the command's own line or
// arc (only XYZ follows an arc; ABC and UVW move straight), and its end
// transition. Where a region ends at a part boundary the stored end values
// are taken exactly, whatever the rounding of the steps before.
#include "motion/interp/Interpolator_v1.h"

#include "motion/interp/InterpGeometry.h"

#include <algorithm>
#include <cmath>

using MotionCmd::Data;
using namespace InterpGeometry;

namespace {

double SignOf(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }

// A point of a transition arc: the rotation of (r cos a, r sin a, 0) plus the centre.
void ArcPoint(const double* rotation, double r, double a, const double* centre, double* out)
{
    const double local[2] = { r * std::cos(a), r * std::sin(a) };
    for (int i = 0; i < 3; ++i)
        out[i] = rotation[3 * i] * local[0] + rotation[3 * i + 1] * local[1] + centre[i];
}

} // namespace

void Interpolator_v1::PositionUpdate(bool atRegionEnd)
{
    Data& c = *interpCmd;
    const MotionCmd::MovePayload& m = c.move;
    const int r = std::clamp<int>(region, 0, 6);
    const double hi = RegionHigh(c, r);
    const double lo = RegionLow(c, r);
    const double s = velocity * dt + acceleration * dt * dt / 2.0;
    double previous[9];
    std::copy(std::begin(position), std::end(position), previous);
    const GroupSpans spans = SpansOf(c);
    const double longestAll = c.GetLengthMax();
    std::fill(std::begin(axisCentripetal), std::end(axisCentripetal), 0.0);

    for (int g = 0; g < 3; ++g) {
        if (!(spans.total[g] > 0.0))
            continue;
        double* axes = position + 3 * g;
        const double* ratio = m.ratio + 3 * g;
        const double vg = longestAll > 0.0 ? velocity * spans.total[g] / longestAll : 0.0;
        const auto centripetal = [&](const double* centre, double radius) {
            if (radius > kTiny)
                for (int j = 0; j < 3; ++j)
                    axisCentripetal[3 * g + j] = (centre[j] - axes[j]) / radius * vg * vg / radius;
        };
        switch (PartOf(spans, g, lo, hi)) {
        case Part::Start: {
            const MotionCmd::TransitionBlock& t = m.transitionStart;
            const double radius = t.radius[g];
            if (atRegionEnd && std::fabs(spans.start[g] - hi) < kTiny) {
                arcState[3 * g] = t.angleStart[g] + t.angle[g];
                std::copy(t.point + 3 * g, t.point + 3 * g + 3, axes);
            } else if (radius > kTiny) {
                arcState[3 * g] += SignOf(t.angle[g]) * ratio[0] * s / radius;
                ArcPoint(arcRotation + 9 * g, radius, arcState[3 * g], t.center + 3 * g, axes);
            } else {
                // A straight take-up: along its direction.
                for (int j = 0; j < 3; ++j)
                    axes[j] += s * ratio[j];
            }
            centripetal(t.center + 3 * g, radius);
            break;
        }
        case Part::End: {
            const MotionCmd::TransitionBlock& t = m.transitionEnd;
            const double radius = t.radius[g];
            if (atRegionEnd && std::fabs(1.0 - hi) < kTiny) {
                arcState[3 * g + 2] = t.angleStart[g] + t.angle[g];
                std::copy(t.point + 3 * g, t.point + 3 * g + 3, axes);
            } else if (radius > kTiny) {
                arcState[3 * g + 2] += SignOf(t.angle[g]) * ratio[0] * s / radius;
                ArcPoint(arcRotation + 9 * g, radius, arcState[3 * g + 2], t.center + 3 * g, axes);
            }
            centripetal(t.center + 3 * g, radius);
            break;
        }
        case Part::Main:
            if (atRegionEnd && std::fabs(spans.end[g] - hi) < kTiny) {
                if (g == 0)
                    arcState[1] = m.angleStart + m.angle;
                std::copy(m.end + 3 * g, m.end + 3 * g + 3, axes);
            } else if (g == 0 && c.type == MotionCmd::MoveArc && m.radius > kTiny) {
                const MotionCmd::PlaneAxes plane = MotionCmd::AxesOfPlane(m.plane);
                arcState[1] += SignOf(m.angle) * m.ratio[plane.first] * s / m.radius;
                position[plane.first] = m.radius * std::cos(arcState[1]) + m.center[plane.first];
                position[plane.second] = m.radius * std::sin(arcState[1]) + m.center[plane.second];
                position[plane.normal] += s * m.ratio[plane.normal];
            } else {
                for (int j = 0; j < 3; ++j)
                    axes[j] += s * ratio[j];
            }
            if (g == 0 && c.type == MotionCmd::MoveArc)
                centripetal(m.center, m.radius);
            break;
        }
    }
    velocity += acceleration * dt;
    if (velocity < 0.0)
        velocity = 0.0;
    MotionUpdate(previous);
}

void Interpolator_v1::CalcRatio(Data* cmd)
{
    MotionCmd::MovePayload& m = cmd->move;
    const int r = std::clamp<int>(region, 0, 6);
    const double lo = RegionLow(*cmd, r);
    const double hi = RegionHigh(*cmd, r);
    const double longest = GetLengthMax(cmd);
    const GroupSpans spans = SpansOf(*cmd);
    for (int g = 0; g < 3; ++g) {
        double* ratio = m.ratio + 3 * g;
        if (!(spans.total[g] > 0.0) || !(longest > kTiny)) {
            std::fill(ratio, ratio + 3, 0.0);
            continue;
        }
        // The group covers its own total in proportion to the path.
        const double share = spans.total[g] / longest;
        switch (PartOf(spans, g, lo, hi)) {
        case Part::Start:
            if (m.transitionStart.radius[g] > kTiny) {
                ratio[0] = ratio[1] = share;
                ratio[2] = 0.0;
            } else {
                for (int j = 0; j < 3; ++j)
                    ratio[j] = share * m.transitionStart.dir[3 * g + j];
            }
            break;
        case Part::End:
            ratio[0] = ratio[1] = share;
            ratio[2] = 0.0;
            break;
        case Part::Main:
            if (g == 0 && cmd->type == MotionCmd::MoveArc) {
                // The circle takes the in-plane share of the arc's length, the
                // arc's axis the rest.
                const MotionCmd::PlaneAxes plane = MotionCmd::AxesOfPlane(m.plane);
                const double inPlane = m.length[0] > kTiny ? std::fabs(m.radius * m.angle) / m.length[0] : 0.0;
                m.ratio[plane.first] = m.ratio[plane.second] = share * inPlane;
                m.ratio[plane.normal] = share * m.dirStart[plane.normal];
            } else {
                for (int j = 0; j < 3; ++j)
                    ratio[j] = share * m.dirStart[3 * g + j];
            }
            break;
        }
    }
}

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
