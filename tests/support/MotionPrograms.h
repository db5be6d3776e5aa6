#pragma once
// Real-sized generated G-code programs and what is measured on their runs:
// a realistic machine, programs of every kind of motion (random corners,
// arcs in every plane, tiny segments, Z moves, U/V/W moving with X/Y/Z,
// 3D surfacing, trochoidal pockets), the speed and acceleration of every
// axis in every cycle of a run, and the time a time-optimal traversal of the
// same path needs under the same limits. Shared by the property tests and
// the benchmark of the interpolators.
#include "settings/SettingsData.h"
#include "support/TimeOptimalPath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace motionprograms {

// X/Y 100 mm/s and 500 mm/s^2, Z 50 mm/s and 250 mm/s^2, the rotary axes
// like X, U/V like X/Y and W like Z; blend tolerance 0.05 mm, 1 ms cycle;
// no backlash, no limits.
inline void RealisticMachine(SettingsData& s)
{
    const double speed[9] = { 100, 100, 50, 100, 100, 100, 100, 100, 50 };
    const double accel[9] = { 500, 500, 250, 500, 500, 500, 500, 500, 250 };
    for (int i = 0; i < 9; ++i) {
        s.motorMaxSpeed[i] = speed[i];
        s.motorMaxAcceleration[i] = s.motorMaxDeceleration[i] = accel[i];
        s.motorLimitNegAct[i] = s.motorLimitPosAct[i] = 0;
        s.motionLimitNegAct[i] = s.motionLimitPosAct[i] = 0;
        s.motorBacklash[i] = 0.0;
    }
    for (int g = 0; g < 3; ++g)
        s.motionBlendTolerance[g] = 0.05;
    s.motionMaxSpeed = 100;
    s.motionMaxAcceleration = 500;
    s.motionMaxDeceleration = 500;
    s.motorBacklashType = 0;
    s.cycleTime = 0.001;
    s.speedTraverse = 6000;
    s.speedFeedOverride = 1.0;
    s.speedTraverseOverride = 1.0;
}

// Writes a program line by line, keeping the position of every axis.
class Writer {
public:
    Writer() { text = "G21 G90 G17 G64\nG0 X0 Y0 Z1\nG1 Z0 F1200\n"; }

    double pos[9] = { 0, 0, 0, 0, 0, 0, 0, 0, 0 };

    // G1 (or `code`) to the given axes (NaN keeps an axis), at feed f
    // mm/min, with `words` after them (a pitch, say).
    void Line(const double* to, double feed, const char* code = "G1", const std::string& words = "")
    {
        static const char* names = "XYZABCUVW";
        std::string line = code;
        for (int i = 0; i < 9; ++i) {
            if (std::isnan(to[i]))
                continue;
            line += ' ';
            line += names[i];
            line += Num(to[i]);
            pos[i] = Rounded(to[i]);
        }
        if (feed > 0.0)
            line += " F" + Num(feed);
        Add(line + words);
    }
    void LineXYZ(double x, double y, double z, double feed)
    {
        const double to[9] = { x, y, z, NAN, NAN, NAN, NAN, NAN, NAN };
        Line(to, feed);
    }
    // An arc in the plane 17 (XY), 18 (XZ) or 19 (YZ) around a centre at
    // offsets (i, j) of the plane's first two axes, turning by sweep
    // (positive counter-clockwise); `rise` along the third axis (a helix).
    void Arc(int plane, double ci, double cj, double sweep, double rise, double feed)
    {
        const int first = plane == 17 ? 0 : (plane == 18 ? 2 : 1);
        const int second = plane == 17 ? 1 : (plane == 18 ? 0 : 2);
        const int normal = plane == 17 ? 2 : (plane == 18 ? 1 : 0);
        const double cx = pos[first] + ci;
        const double cy = pos[second] + cj;
        const double r = std::hypot(ci, cj);
        const double start = std::atan2(-cj, -ci);
        const double end = start + sweep;
        double to[9];
        std::fill(to, to + 9, NAN);
        to[first] = cx + r * std::cos(end);
        to[second] = cy + r * std::sin(end);
        if (rise != 0.0)
            to[normal] = pos[normal] + rise;
        static const char* names = "XYZ";
        static const char* offsets = "IJK";
        std::string line = plane == 17 ? "G17 " : (plane == 18 ? "G18 " : "G19 ");
        line += sweep < 0 ? "G2" : "G3";
        for (int i = 0; i < 3; ++i)
            if (!std::isnan(to[i])) {
                line += ' ';
                line += names[i];
                line += Num(to[i]);
            }
        line += ' ';
        line += offsets[first];
        line += Num(ci);
        line += ' ';
        line += offsets[second];
        line += Num(cj);
        line += " F" + Num(feed);
        Add(line);
        for (int i = 0; i < 3; ++i)
            if (!std::isnan(to[i]))
                pos[i] = Rounded(to[i]);
        if (plane != 17)
            Add("G17");
    }

    // A line that moves nothing the writer keeps track of (spindle words,
    // a rigid tap, which returns to where it starts).
    void Code(const std::string& line) { Add(line); }

    std::string Finish()
    {
        Add("M30");
        return text;
    }
    int Lines() const { return lines; }

    static std::string Num(double v)
    {
        char buffer[40];
        std::snprintf(buffer, sizeof buffer, "%.4f", v);
        return buffer;
    }
    static double Rounded(double v) { return std::round(v * 1e4) / 1e4; }

private:
    void Add(const std::string& line)
    {
        text += line;
        text += '\n';
        ++lines;
    }
    std::string text;
    int lines = 0;
};

// Every kind of motion in random order: corners of any angle, arcs in the
// three planes and helices, runs of tiny segments, near-collinear chains,
// plunges and retracts, W moving with Z and U/V with X/Y, rapid moves.
inline std::string MixedInto(Writer& w, uint32_t seed, int moves)
{
    std::mt19937 random(seed);
    const auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    const double feeds[] = { 600, 1500, 3000, 4800, 6000 };
    // Keeps the tool near the origin.
    const auto pull = [&w](double value, int axis) { return value - 0.05 * w.pos[axis]; };
    while (w.Lines() < moves) {
        const double feed = feeds[random() % 5];
        const double pick = uniform(0, 1);
        if (pick < 0.25) {
            const double a = uniform(-M_PI, M_PI);
            const double l = uniform(0.3, 8);
            w.LineXYZ(w.pos[0] + pull(l * std::cos(a), 0), w.pos[1] + pull(l * std::sin(a), 1),
                      w.pos[2] + pull(uniform(-0.5, 0.5), 2), feed);
        } else if (pick < 0.40) {
            const double r = uniform(0.3, 6);
            const double a = uniform(-M_PI, M_PI);
            // One draw a statement: the order of a call's arguments (or of an
            // operator's operands) differs between compilers.
            const double turn = uniform(0.3, 5);
            const double sweep = turn * (random() % 2 ? 1 : -1);
            const double rise = random() % 3 == 0 ? uniform(-1, 1) : 0.0;
            w.Arc(17, r * std::cos(a) - 0.02 * w.pos[0], r * std::sin(a) - 0.02 * w.pos[1], sweep, rise, feed);
        } else if (pick < 0.47) {
            const double r = uniform(0.5, 4);
            const double a = uniform(-M_PI, M_PI);
            const double sweep = uniform(-3, 3);
            const int plane = random() % 2 ? 18 : 19;
            w.Arc(plane, r * std::cos(a), r * std::sin(a) - 0.1 * w.pos[2], sweep, 0.0, feed);
        } else if (pick < 0.60) {
            // A run of tiny segments turning a little each.
            double a = uniform(-M_PI, M_PI);
            const int n = 3 + static_cast<int>(random() % 20);
            for (int k = 0; k < n; ++k) {
                a += uniform(-0.3, 0.3);
                const double l = uniform(0.002, 0.06);
                w.LineXYZ(w.pos[0] + l * std::cos(a), w.pos[1] + l * std::sin(a), w.pos[2] + uniform(-0.01, 0.01),
                          feed);
            }
        } else if (pick < 0.67) {
            // Nearly straight on: turns below the join angle's margin.
            const double a = uniform(-M_PI, M_PI);
            const int n = 3 + static_cast<int>(random() % 10);
            for (int k = 0; k < n; ++k) {
                const double b = a + uniform(-0.0008, 0.0008);
                const double l = uniform(0.05, 2);
                w.LineXYZ(w.pos[0] + l * std::cos(b), w.pos[1] + l * std::sin(b), w.pos[2], feed);
            }
        } else if (pick < 0.75) {
            const double to[9] = { NAN, NAN, pull(uniform(-3, 3), 2), NAN, NAN, NAN, NAN, NAN, NAN };
            w.Line(to, feed);
        } else if (pick < 0.88) {
            // W with Z, U and V with X and Y, each at its own ratio.
            const double a = uniform(-M_PI, M_PI);
            const double l = uniform(0.2, 6);
            const double x = w.pos[0] + pull(l * std::cos(a), 0);
            const double y = w.pos[1] + pull(l * std::sin(a), 1);
            const double z = w.pos[2] + pull(uniform(-1, 1), 2);
            const double to[9] = { x, y, z, NAN, NAN, NAN, 0.5 * x, 0.25 * y, 2.0 * z };
            w.Line(to, feed);
        } else if (pick < 0.93) {
            const double to[9] = { w.pos[0] + pull(uniform(-10, 10), 0), w.pos[1] + pull(uniform(-10, 10), 1),
                                   NAN, NAN, NAN, NAN, NAN, NAN, NAN };
            w.Line(to, 0.0, "G0");
        } else {
            // A rotary move with the linear axes.
            const double to[9] = { w.pos[0] + pull(uniform(-3, 3), 0), NAN, NAN, w.pos[3] + uniform(-20, 20),
                                   NAN, NAN, NAN, NAN, NAN };
            w.Line(to, feed);
        }
    }
    return w.Finish();
}

// A CAM-like 3D surfacing program: zig-zag rows of short lines following a
// wavy surface, stepping over between rows.
inline std::string SurfacingInto(Writer& w, int rows, int columns, double step = 0.3)
{
    for (int row = 0; row < rows; ++row) {
        const double y = row * step * 1.5;
        for (int col = 0; col < columns; ++col) {
            const int c = row % 2 == 0 ? col : columns - 1 - col;
            const double x = c * step;
            const double z = 2.0 * std::sin(x * 0.21) * std::cos(y * 0.17) + 0.5 * std::sin(x * y * 0.01);
            w.LineXYZ(x, y, z, 4800);
        }
    }
    return w.Finish();
}

// A trochoidal slot: loops of radius r, each advancing by `advance`.
inline std::string TrochoidalInto(Writer& w, int loops, double r = 1.5, double advance = 0.2)
{
    w.LineXYZ(0, -r, -1, 1200);
    for (int k = 0; k < loops; ++k) {
        w.Arc(17, 0, r, M_PI, 0.0, 3600);
        w.Arc(17, advance / 2, -r, M_PI, 0.0, 3600);
    }
    return w.Finish();
}

// A program in which W moves with Z (and U with X) over a wavy 3D path.
inline std::string CoupledInto(Writer& w, uint32_t seed, int moves)
{
    std::mt19937 random(seed);
    const auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    double a = 0.0;
    for (int k = 0; k < moves; ++k) {
        a += uniform(-0.6, 0.6);
        const double l = uniform(0.1, 3);
        const double x = w.pos[0] + l * std::cos(a) - 0.02 * w.pos[0];
        const double y = w.pos[1] + l * std::sin(a) - 0.02 * w.pos[1];
        const double z = std::sin(x * 0.3) + std::cos(y * 0.2);
        const double to[9] = { x, y, z, NAN, NAN, NAN, 0.3 * x, NAN, 1.5 * z };
        w.Line(to, 3000);
    }
    return w.Finish();
}

// Thread passes (G33) along Z, each deeper in X, with their retracts: in
// at X at a feed, along Z at the pitch per spindle revolution, out in X and
// back in Z by rapid moves. The spindle starts on the way to the first
// pass, which the look-ahead reads before the spindle turns.
inline std::string ThreadingInto(Writer& w, int passes, double pitch = 2.0, int rpm = 700)
{
    const auto rapid = [&w](double x, double z) {
        const double to[9] = { x, NAN, z, NAN, NAN, NAN, NAN, NAN, NAN };
        w.Line(to, 0.0, "G0");
    };
    rapid(11, 5);
    w.Code("M3 S" + std::to_string(rpm));
    for (int k = 0; k < passes; ++k) {
        const double in[9] = { 9.0 - 0.08 * k, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN };
        w.Line(in, 600);
        const double end[9] = { NAN, NAN, -20, NAN, NAN, NAN, NAN, NAN, NAN };
        w.Line(end, 0.0, "G33", " K" + Writer::Num(pitch));
        rapid(11, -20);
        rapid(11, 5);
    }
    w.Code("M5");
    return w.Finish();
}

// Rigid taps (G33.1) in a grid of holes: over the hole, down to just above
// it, the tap (in to its depth at the pitch per spindle revolution and out
// again with the spindle reversed), up and on; every fourth hole deep.
inline std::string RigidTapsInto(Writer& w, int holes, int rpm = 5000)
{
    const auto rapid = [&w](double x, double y, double z) {
        const double to[9] = { x, y, z, NAN, NAN, NAN, NAN, NAN, NAN };
        w.Line(to, 0.0, "G0");
    };
    w.Code("M3 S" + std::to_string(rpm));
    for (int k = 0; k < holes; ++k) {
        const double x = 8.0 * (k % 6);
        const double y = 8.0 * (k / 6);
        rapid(x, y, 5);
        rapid(NAN, NAN, 0.5);
        w.Code(k % 4 == 3 ? "G33.1 Z-6 K0.1" : "G33.1 Z-0.95 K0.05");
        rapid(NAN, NAN, 5);
    }
    w.Code("M5");
    return w.Finish();
}

// Helical drilling: over each hole, down to just above it, turns of a helix
// of a tiny radius down to the depth (slow and steep, fast and flat, either
// way round), straight up again.
inline std::string TinyHelicesInto(Writer& w)
{
    const double radii[] = { 0.004, 0.01, 0.05, 0.2 };
    const struct {
        double feed;
        double rise;
        double turn;
    } ways[] = { { 900, -0.25, -2 * M_PI }, { 3000, -0.05, 2 * M_PI }, { 300, -1.0, -2 * M_PI } };
    int k = 0;
    for (const double r : radii) {
        for (const auto& way : ways) {
            const double x = 6.0 * k++;
            const double up[9] = { x, 0, 1, NAN, NAN, NAN, NAN, NAN, NAN };
            w.Line(up, 0.0, "G0");
            w.LineXYZ(x, 0, 0.1, 600);
            for (int turn = 0; turn < 4; ++turn)
                w.Arc(17, r, 0, way.turn, way.rise, way.feed);
            const double out[9] = { NAN, NAN, 1, NAN, NAN, NAN, NAN, NAN, NAN };
            w.Line(out, 0.0, "G0");
        }
    }
    return w.Finish();
}

// V-carving: strokes whose depth follows the width of the letter, with sharp
// turns at the tips where the path goes out and back, and retracts between.
inline std::string VCarveInto(Writer& w, uint32_t seed, int strokes)
{
    std::mt19937 random(seed);
    const auto uniform = [&random](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
    for (int k = 0; k < strokes; ++k) {
        const double x0 = uniform(-20, 20);
        const double y0 = uniform(-20, 20);
        const double up[9] = { x0, y0, 1, NAN, NAN, NAN, NAN, NAN, NAN };
        w.Line(up, 0.0, "G0");
        w.LineXYZ(x0, y0, -0.05, 600);
        double a = uniform(-M_PI, M_PI);
        const int n = 6 + static_cast<int>(random() % 30);
        for (int j = 0; j < n; ++j) {
            // Mostly gentle bends, now and then a tip where the stroke turns back.
            a += random() % 7 == 0 ? M_PI - uniform(0.05, 0.4) : uniform(-0.4, 0.4);
            const double l = uniform(0.05, 2.5);
            const double depth = -uniform(0.05, 1.5);
            w.LineXYZ(w.pos[0] + l * std::cos(a), w.pos[1] + l * std::sin(a), depth, 2400);
        }
        const double out[9] = { NAN, NAN, 1, NAN, NAN, NAN, NAN, NAN, NAN };
        w.Line(out, 0.0, "G0");
    }
    return w.Finish();
}

// Straight reversals: rapid and feed moves that turn back on themselves
// along X, along Z and along a diagonal.
inline std::string ReversalsInto(Writer& w, int count)
{
    for (int k = 0; k < count; ++k) {
        const double there[9] = { 20, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN };
        const double back[9] = { 10, NAN, NAN, NAN, NAN, NAN, NAN, NAN, NAN };
        w.Line(there, 0.0, "G0");
        w.Line(back, 0.0, "G0");
        const double up[9] = { NAN, NAN, 5, NAN, NAN, NAN, NAN, NAN, NAN };
        const double down[9] = { NAN, NAN, 1, NAN, NAN, NAN, NAN, NAN, NAN };
        w.Line(up, 0.0, "G0");
        w.Line(down, 0.0, "G0");
        w.LineXYZ(18, 4, 1, 3000);
        w.LineXYZ(12, 1, 1, 3000);
    }
    return w.Finish();
}

// Short segments (0.3 mm) turning a little each, all blended: a CAM
// program's finishing pass.
inline std::string BlendedSegmentsInto(Writer& w, int segments, double feed)
{
    std::mt19937 random(5);
    double a = 0.0;
    for (int k = 0; k < segments; ++k) {
        a += std::uniform_real_distribution<double>(-0.25, 0.25)(random);
        w.LineXYZ(w.pos[0] + 0.3 * std::cos(a) - 0.001 * w.pos[0], w.pos[1] + 0.3 * std::sin(a) - 0.001 * w.pos[1], 0,
                  feed);
    }
    return w.Finish();
}

inline std::string MixedProgram(uint32_t seed, int moves)
{
    Writer w;
    return MixedInto(w, seed, moves);
}
inline std::string SurfacingProgram(int rows, int columns)
{
    Writer w;
    return SurfacingInto(w, rows, columns);
}
inline std::string TrochoidalProgram(int loops)
{
    Writer w;
    return TrochoidalInto(w, loops);
}
inline std::string CoupledProgram(uint32_t seed, int moves)
{
    Writer w;
    return CoupledInto(w, seed, moves);
}

// ---------------------------------------------------------------------------
// Measuring a run

// The per-axis speed and acceleration of every cycle, from the points one
// cycle apart (the first from the start position at rest).
struct AxisMeasure {
    double dt = 0.001;
    double last[9] = {};
    double lastSpeed[9] = {};
    double speedRatio[9] = {};       // largest |v| / limit
    double accelRatio[9] = {};       // largest |dv / dt| / limit
    double feedRatio = 0.0;          // largest path speed / programmed speed
    int64_t cycles = 0;
    int64_t cyclesOver = 0;          // cycles with some axis beyond 1.01 of a limit
    int worstAxis = -1;
    int64_t worstCycle = -1;
    int64_t feedCycle = -1;          // where the feed ratio is largest
    double lastProgrammed = 0.0;
    double speedLimit[9] = {};
    double accelLimit[9] = {};
    bool allGroupsInLength = false; // how the path length counts the groups
    // The first keptOver cycles beyond 1.01x: the cycle, the axis most over
    // and its ratio (acceleration or speed, whichever is larger).
    struct OverCycle {
        int64_t cycle;
        int axis;
        double ratio;
    };
    size_t keptOver = 0;
    std::vector<OverCycle> overCycles;

    AxisMeasure(const SettingsData& s, const double* start, bool allGroups)
        : dt(s.cycleTime), allGroupsInLength(allGroups)
    {
        std::copy(start, start + 9, last);
        std::copy(s.motorMaxSpeed, s.motorMaxSpeed + 9, speedLimit);
        for (int i = 0; i < 9; ++i)
            accelLimit[i] = std::min(s.motorMaxAcceleration[i], s.motorMaxDeceleration[i]);
    }

    void Add(const double* p, double programmed)
    {
        ++cycles;
        bool over = false;
        OverCycle most{ cycles, -1, 0.0 };
        double v[9];
        for (int i = 0; i < 9; ++i) {
            v[i] = (p[i] - last[i]) / dt;
            const double sr = std::fabs(v[i]) / speedLimit[i];
            const double ar = std::fabs(v[i] - lastSpeed[i]) / dt / accelLimit[i];
            if (ar > WorstAccel()) {
                worstAxis = i;
                worstCycle = cycles;
            }
            speedRatio[i] = std::max(speedRatio[i], sr);
            accelRatio[i] = std::max(accelRatio[i], ar);
            over = over || sr > 1.01 || ar > 1.01;
            if (std::max(sr, ar) > most.ratio)
                most = { cycles, i, std::max(sr, ar) };
        }
        if (over && overCycles.size() < keptOver)
            overCycles.push_back(most);
        // A cycle in which one move hands over to the next covers both: the
        // faster of their feeds holds for it.
        const double path = PathLength(p, last) / dt;
        const double feed = std::max(programmed, lastProgrammed);
        lastProgrammed = programmed;
        if (programmed > 1e-9 && path / feed > feedRatio) {
            feedRatio = path / feed;
            feedCycle = cycles;
        }
        if (over)
            ++cyclesOver;
        std::copy(v, v + 9, lastSpeed);
        std::copy(p, p + 9, last);
    }

    double PathLength(const double* a, const double* b) const
    {
        double g[3];
        for (int k = 0; k < 3; ++k)
            g[k] = std::sqrt((a[3 * k] - b[3 * k]) * (a[3 * k] - b[3 * k]) +
                             (a[3 * k + 1] - b[3 * k + 1]) * (a[3 * k + 1] - b[3 * k + 1]) +
                             (a[3 * k + 2] - b[3 * k + 2]) * (a[3 * k + 2] - b[3 * k + 2]));
        if (allGroupsInLength)
            return std::max({ g[0], g[1], g[2] });
        const double counted = std::max(g[0], g[2]);
        return counted > 1e-11 ? counted : g[1];
    }

    double WorstAccel() const { return *std::max_element(accelRatio, accelRatio + 9); }
    double WorstSpeed() const { return *std::max_element(speedRatio, speedRatio + 9); }
};

} // namespace motionprograms
