#pragma once
// What the interpolator benchmarks run: the default settings without
// backlash and limits, and a wavy path of 0.5 mm lines with blended corners.
#include "motion/ring/MotionEngineBuffer.h"
#include "settings/SettingsData.h"
#include "settings/SettingsIO.h"

#include <cmath>

namespace interpbench {

inline SettingsData BenchSettings()
{
    LoadSettings();
    SettingsData s = theSettings;
    s.motorBacklashType = 0;
    s.ignoreLimits = 3;
    return s;
}

// Begin, the blending mode, the moves, End.
inline void WritePath(MotionEngineBuffer& ring, int moves)
{
    MotionCmd::Data begin;
    begin.type = MotionCmd::Begin;
    ring.Write(begin);
    MotionCmd::Data mode;
    mode.type = MotionCmd::MotionMode;
    mode.motionMode.blend = 1;
    mode.motionMode.tolerance = 0.01;
    ring.Write(mode);
    double x = 0.0;
    double y = 0.0;
    for (int i = 0; i < moves; ++i) {
        MotionCmd::Data d;
        d.type = MotionCmd::MoveLine;
        d.line = i;
        d.move.speed = 20.0;
        d.move.start[0] = x;
        d.move.start[1] = y;
        x += 0.5;
        y = 2.0 * std::sin(i * 0.05);
        d.move.end[0] = x;
        d.move.end[1] = y;
        d.CalcLength();
        ring.Write(d);
    }
    MotionCmd::Data end;
    end.type = MotionCmd::End;
    ring.Write(end);
}

} // namespace interpbench
