#pragma once
// A program text run the way a machine run goes (pre-pass, reset, program
// begin, one ProcessLine per line, program end) on a fresh interpreter whose
// records are collected, and the check that no move leaves an axis unset.
#include "interpreter/ExecTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace runtest {

// A program run as a machine run: pre-pass, reset, begin, lines, end. A
// motion callback that refuses record refuseAt (-1 never) stops the run.
struct ProgramRun : exectest::LoadedProgram {
    explicit ProgramRun(const std::string& program, int refuseAt = -1) : LoadedProgram(program)
    {
        sink.refuseAt = refuseAt;
        PrePass();
        interp->Reset();
        result = interp->exec.Cmd_Program_Begin();
        for (int i = 0; result == 0 && i < 100000; ++i)
            result = interp->ProcessLine();
        interp->exec.Cmd_Program_End(result);
    }

    std::vector<MotionCmd::Data> MovesOfLine(int lineFrom1) const
    {
        std::vector<MotionCmd::Data> out;
        for (const MotionCmd::Data& r : sink.records)
            if (r.IsMove() && r.line == lineFrom1 - 1)
                out.push_back(r);
        return out;
    }

    std::vector<MotionCmd::Data> OfType(MotionCmd::Type type) const
    {
        std::vector<MotionCmd::Data> out;
        for (const MotionCmd::Data& r : sink.records)
            if (r.type == type)
                out.push_back(r);
        return out;
    }

    std::string Message() const { return interp->error.message; }

    int result = 0;
};

// Every axis of every move has a value: all nine start from a set position.
inline void ExpectNoUnsetPositions(const std::vector<MotionCmd::Data>& records)
{
    for (const MotionCmd::Data& r : records) {
        if (!r.IsMove())
            continue;
        for (int i = 0; i < kAxisCount; ++i) {
            EXPECT_TRUE(std::isfinite(r.move.start[i])) << exectest::Brief(r) << " start axis " << i;
            EXPECT_TRUE(std::isfinite(r.move.end[i])) << exectest::Brief(r) << " end axis " << i;
        }
    }
}

} // namespace runtest
