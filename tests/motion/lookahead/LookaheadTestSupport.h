#pragma once
// Building blocks of the look-ahead tests: records made as the interpreter
// makes them (through the record's own length calculation), a ring of
// records, default settings and the order in which the interpolator hands
// commands to the geometry.
#include "MotionTestRecords.h"
#include "motion/lookahead/Backlash.h"
#include "interpreter/record/MotionCmd.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace lookaheadtest {

using namespace motiontest;

inline Data Line(const Axes& from, const Axes& to, double speed = 10.0, MotionCmd::Type type = MotionCmd::MoveLine)
{
    return LineMove(from, to, speed, type);
}

inline Data Arc(const Axes& centre, double r, double a0, double sweep, double speed = 10.0, int plane = 0,
                double rise = 0.0)
{
    return ArcMove(centre, r, a0, sweep, speed, plane, rise);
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
