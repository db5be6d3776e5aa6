#pragma once
// A program text run the way its owners run it (pre-pass, reset, program
// begin, one ProcessLine per line), for the O-word and script tests.
#include "interpreter/ExecTestSupport.h"

#include <memory>
#include <string>
#include <vector>

namespace owordtest {

struct ProgramRun : exectest::LoadedProgram {
    explicit ProgramRun(const std::string& program) : LoadedProgram(program) { interp->setup.commentCommands = 1; }

    void AddIncludePath(const juce::File& folder)
    {
        Interpreter::AddIncludePaths(interp->setup.includePaths, folder.getFullPathName());
    }

    // Pre-pass, reset and program begin: 0 when the program can run, else
    // the pre-pass's or the begin's result.
    int Start()
    {
        const int result = PrePass();
        if (result != -1)
            return result;
        interp->Reset();
        return interp->exec.Cmd_Program_Begin();
    }

    // ProcessLine until a non-zero result, at most lineLimit lines; then the
    // pending moves are flushed. 0 when the limit cut the run.
    int Lines(int lineLimit = 1000000)
    {
        int result = 0;
        for (int i = 0; result == 0 && i < lineLimit; ++i)
            result = interp->ProcessLine();
        interp->exec.MotionCmd_FlushPending(false);
        return result;
    }

    int Run(int lineLimit = 1000000)
    {
        const int start = Start();
        return start != 0 ? start : Lines(lineLimit);
    }

    double P(int number) const { return interp->runtime.numbered[number]; }
    std::string Message() const { return interp->error.message; }

    // "X,Y,Z" of every move's end, in order.
    std::vector<std::string> Ends() const
    {
        std::vector<std::string> ends;
        for (const MotionCmd::Data& record : sink.records) {
            if (record.IsMove()) {
                const double* end = record.move.end;
                ends.push_back(exectest::Num(end[0]) + "," + exectest::Num(end[1]) + "," + exectest::Num(end[2]));
            }
        }
        return ends;
    }
};

} // namespace owordtest
