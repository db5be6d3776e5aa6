#pragma once
// Records and a log capture for the command ring tests.
#include "support/LogCapture.h"
#include "interpreter/record/MotionCmd.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace ringtest {

// A line move whose start and end directions are given directly (the ring
// reads only the directions of a move); each direction is three components
// per group.
inline MotionCmd::Data Move(int line, const double (&dir)[3], const double (&dirEnd)[3], bool stopAtEnd = false)
{
    MotionCmd::Data d;
    d.type = MotionCmd::MoveLine;
    d.line = line;
    std::fill(d.move.dirStart, d.move.dirStart + 9, 0.0);
    std::fill(d.move.dirEnd, d.move.dirEnd + 9, 0.0);
    std::copy(dir, dir + 3, d.move.dirStart);
    std::copy(dirEnd, dirEnd + 3, d.move.dirEnd);
    d.move.stopAtEnd = stopAtEnd ? 1 : 0;
    return d;
}

inline MotionCmd::Data Line(int line, const double (&dir)[3]) { return Move(line, dir, dir); }

// A real line from the interpreter's length calculation.
inline MotionCmd::Data LineBetween(int line, const double (&from)[3], const double (&to)[3])
{
    MotionCmd::Data d;
    d.type = MotionCmd::MoveLine;
    d.line = line;
    std::copy(from, from + 3, d.move.start);
    std::copy(to, to + 3, d.move.end);
    d.CalcLength();
    return d;
}

inline MotionCmd::Data Of(MotionCmd::Type type, int line)
{
    MotionCmd::Data d;
    d.type = type;
    d.line = line;
    return d;
}

using korvtest::LogCapture;

} // namespace ringtest
