#pragma once
// The real program started for a bench of its window, with a CAM-like
// program written into the session's own folder.
#include "CamProgram.h"

#include "app/shell/kit/ProgramDriver.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace korvbench {

// Settings under which the preview reads and draws a program whole,
// whatever its length.
inline std::vector<std::string> WholePreviewSettings()
{
    return {"<displayLineLimit>0</displayLineLimit>", "<displayTimeLimit>0</displayTimeLimit>",
            "<displayLoopLimit>0</displayLoopLimit>"};
}

// Starts program and writes a CAM program of the given lines beside its
// profile; the file's path, or empty (the reason given to state) when
// either failed.
inline std::string StartWithCamProgram(korvtest::e2e::ProgramSession& program, long lines, benchmark::State& state)
{
    if (!program.Start()) {
        state.SkipWithError(("the program did not start: " + program.Why()).c_str());
        return {};
    }
    const std::string file = program.Root().getChildFile("surface.nc").getFullPathName().toStdString();
    if (!WriteCamProgram(file, lines)) {
        state.SkipWithError("the program file could not be written");
        return {};
    }
    return file;
}

} // namespace korvbench
