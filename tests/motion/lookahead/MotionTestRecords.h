#pragma once
// Motion command records made as the interpreter makes them (through the
// record's own length calculation), and the default settings, for the tests
// of the look-ahead geometry and of the interpolator.
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <array>
#include <cmath>

namespace motiontest {

using MotionCmd::Data;
using Axes = std::array<double, 9>;

constexpr double kPi = 3.14159265358979323846;

inline Axes XYZ(double x, double y, double z = 0.0) { return { x, y, z, 0, 0, 0, 0, 0, 0 }; }

// Every setting at its default.
inline SettingsData DefaultSettings()
{
    static const SettingsData defaults = [] {
        const SettingsData saved = theSettings;
        LoadSettings();
        const SettingsData loaded = theSettings;
        theSettings = saved;
        return loaded;
    }();
    return defaults;
}

inline Data SimpleRecord(MotionCmd::Type type, int line = 1)
{
    Data d;
    d.type = type;
    d.line = line;
    return d;
}

inline Data LineMove(const Axes& from, const Axes& to, double speed = 10.0,
                     MotionCmd::Type type = MotionCmd::MoveLine, int line = 1)
{
    Data d = SimpleRecord(type, line);
    for (int i = 0; i < 9; ++i) {
        d.move.start[i] = from[i];
        d.move.end[i] = to[i];
    }
    d.move.speed = speed;
    d.CalcLength();
    return d;
}

// An arc about centre with radius r, from angle a0 over sweep, in the plane
// given (0 XY, -1 YZ, -2 ZX), rising by rise along the plane's normal axis.
inline Data ArcMove(const Axes& centre, double r, double a0, double sweep, double speed = 10.0, int plane = 0,
                    double rise = 0.0, int line = 1)
{
    Data d = SimpleRecord(MotionCmd::MoveArc, line);
    const MotionCmd::PlaneAxes ax = MotionCmd::AxesOfPlane(plane);
    for (int i = 0; i < 9; ++i) {
        d.move.start[i] = centre[i];
        d.move.end[i] = centre[i];
    }
    d.move.start[ax.first] = centre[ax.first] + r * std::cos(a0);
    d.move.start[ax.second] = centre[ax.second] + r * std::sin(a0);
    d.move.end[ax.first] = centre[ax.first] + r * std::cos(a0 + sweep);
    d.move.end[ax.second] = centre[ax.second] + r * std::sin(a0 + sweep);
    d.move.end[ax.normal] += rise;
    d.move.plane = plane;
    d.move.radius = r;
    d.move.arcLength = std::hypot(sweep * r, rise);
    for (int k = 0; k < 3; ++k) {
        d.move.center[k] = centre[k];
        d.move.normal[k] = k == ax.normal ? 1.0 : 0.0;
        d.move.helix[k] = k == ax.normal ? rise : 0.0;
    }
    d.move.angle = sweep;
    d.move.angleStart = std::remainder(a0, 2 * kPi);
    d.move.angleEnd = std::remainder(a0 + sweep, 2 * kPi);
    d.move.speed = speed;
    d.CalcLength();
    return d;
}

inline Data MotionModeRecord(bool blend, double tolerance)
{
    Data d = SimpleRecord(MotionCmd::MotionMode);
    d.motionMode.blend = blend ? 1 : 0;
    d.motionMode.tolerance = tolerance;
    return d;
}

} // namespace motiontest
