#pragma once
// Building blocks of the look-ahead tests: records made as the interpreter
// makes them (through the record's own length calculation), a ring of
// records, default settings and the order in which the interpolator hands
// commands to the geometry.
#include "motion/lookahead/Backlash.h"
#include "motion/record/MotionCmd.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace lookaheadtest {

using MotionCmd::Data;
using Axes = std::array<double, 9>;

constexpr double kPi = 3.14159265358979323846;

inline Axes XYZ(double x, double y, double z = 0.0) { return { x, y, z, 0, 0, 0, 0, 0, 0 }; }

// The settings every default gives, with blending's speed cap out of the way
// unless a test sets it.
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

inline Data Line(const Axes& from, const Axes& to, double speed = 10.0, MotionCmd::Type type = MotionCmd::MoveLine)
{
    Data d;
    d.type = type;
    d.line = 1;
    for (int i = 0; i < 9; ++i) {
        d.move.start[i] = from[i];
        d.move.end[i] = to[i];
    }
    d.move.speed = speed;
    d.CalcLength();
    return d;
}

// An arc in the XY plane (or another plane through plane) about centre with
// radius r, from angle a0 over sweep, rising by rise along the normal axis.
inline Data Arc(const Axes& centre, double r, double a0, double sweep, double speed = 10.0, int plane = 0,
                double rise = 0.0)
{
    Data d;
    d.type = MotionCmd::MoveArc;
    d.line = 1;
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

// The corner angles the ring writes when it commits a move before the next one.
inline void LinkAngles(Data& prev, const Data& next)
{
    for (int g = 0; g < 3; ++g) {
        const double* e = prev.move.dirEnd + 3 * g;
        const double* s = next.move.dirStart + 3 * g;
        const double ne = std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]);
        const double ns = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
        double a = 0.0;
        if (ne > 0.0 && ns > 0.0) {
            double c = (e[0] * s[0] + e[1] * s[1] + e[2] * s[2]) / (ne * ns);
            c = c < -1.0 ? -1.0 : (c > 1.0 ? 1.0 : c);
            a = std::acos(c);
        }
        prev.move.angleToNext[g] = a;
    }
}

// Records in slots 0, 1, 2 ... of a ring of a given size.
class TestRing : public RingView {
public:
    explicit TestRing(int size = 64) : slots(static_cast<size_t>(size)) {}
    int RingSize() const override { return static_cast<int>(slots.size()); }
    Data* RingEntry(int index) const override
    {
        if (index < 0 || index >= RingSize())
            return nullptr;
        return slots[static_cast<size_t>(index)].get();
    }
    // Puts a copy of the record into the next slot; the previous move gets
    // its corner angle to this one, as the ring gives it.
    Data* Add(const Data& record)
    {
        const int index = next++ % RingSize();
        if (record.IsMove() && lastMove >= 0 && slots[static_cast<size_t>(lastMove)])
            LinkAngles(*slots[static_cast<size_t>(lastMove)], record);
        auto copy = std::make_unique<Data>(record);
        copy->ringIndex = index;
        lastMove = record.IsMove() ? index : (record.IsSpeedZero(true) ? -1 : lastMove);
        slots[static_cast<size_t>(index)] = std::move(copy);
        return slots[static_cast<size_t>(index)].get();
    }
    Data& operator[](int index) { return *slots[static_cast<size_t>(index)]; }

private:
    std::vector<std::unique_ptr<Data>> slots;
    int next = 0;
    int lastMove = -1;
};

// A Begin record at a position, with the controller's backlash state.
inline Data Begin(const Axes& position, const Axes& backlashState = {})
{
    Data d;
    d.type = MotionCmd::Begin;
    for (int i = 0; i < 9; ++i) {
        d.begin.position[i] = position[i];
        d.begin.backlashState[i] = backlashState[i];
    }
    return d;
}

// A Backlash set up as the interpolator sets it up at the start of a run.
class Analyzer {
public:
    explicit Analyzer(const SettingsData& s, int ringSize = 64) : settings(s), ring(ringSize)
    {
        backlash.SetSettings(&settings);
        backlash.SetRing(&ring);
    }

    void Start(const Axes& position = {}, const Axes& backlashState = {})
    {
        Data begin = Begin(position, backlashState);
        Data* b = ring.Add(begin);
        backlash.Init();
        for (int g = 0; g < 3; ++g)
            backlash.blend.tolerance[g] = settings.motionBlendTolerance[g];
        for (int i = 0; i < 9; ++i) {
            const double state = backlashState[i];
            backlash.offset[i] = state > 1e-11 ? settings.motorBacklash[i] : state;
            backlash.prevOffset[i] = backlash.offset[i];
            backlash.lastPos[i] = position[i] - (settings.motorBacklashType == 2 ? state : 0.0);
        }
        backlash.analyzeIndex = b->ringIndex;
        backlash.CheckMotionLimits(b, 0);
        backlash.CheckMotionLimits(b, 1);
    }

    // Takes a command into the look-ahead as the interpolator does.
    Data* Take(const Data& record)
    {
        Data* cmd = ring.Add(record);
        backlash.limitReached = false;
        backlash.limitPos.index = cmd->ringIndex;
        backlash.CheckMotionLimits(cmd, 0);
        lastIndex = backlash.Analyze(cmd);
        return cmd;
    }

    SettingsData settings;
    TestRing ring;
    Backlash backlash;
    int lastIndex = -1;
};

inline double Dist3(const double* a, const double* b)
{
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

// Every 8-byte slot of a move's payload read as a double is finite (the
// integer fields hold small values, which read as finite numbers too).
inline bool AllFinite(const Data& d)
{
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&d.move);
    for (size_t i = 0; i + sizeof(double) <= sizeof(MotionCmd::MovePayload); i += sizeof(double)) {
        double v = 0.0;
        std::memcpy(&v, bytes + i, sizeof v);
        if (!std::isfinite(v))
            return false;
    }
    return true;
}

} // namespace lookaheadtest
