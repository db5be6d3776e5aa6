#pragma once
// The transformed output of a program: the text run through a private
// interpreter prepared from another one the way the preview prepares its
// own (setup, modal state, transformation and warp set copied), every
// tool-path end point collected in machine coordinates.
#include "interpreter/Interp.h"

#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <vector>

namespace dialogtest {

using PathPoint = std::array<double, 3>;

inline bool CollectPoint(void* user, int, const double position[kAxisCount], int, double)
{
    static_cast<std::vector<PathPoint>*>(user)->push_back({position[0], position[1], position[2]});
    return true;
}

inline std::vector<PathPoint> TransformedPath(const std::string& program, Interpreter::InterpCls& source)
{
    Interpreter::LineListCls text;
    text.SetText(program.data(), program.size());
    text.BuildLineIndex();
    auto interp = std::make_unique<Interpreter::InterpCls>();
    interp->Init(&text, &source.setup, &source.runtime);
    interp->transformation.CopyStateFrom(source.transformation);
    interp->setup.PrepareOffMachineRun();
    interp->setup.machinePositions = 0;
    interp->setup.commentCommands = 0;
    interp->setup.runScripts = 0;
    interp->runtime.machinePosition.Zero();
    interp->runtime.syncPosition.Zero();
    interp->runtime.workPosition.Zero();
    std::vector<PathPoint> points;
    interp->segmentCallback = &CollectPoint;
    interp->segmentUser = &points;
    interp->RunToEnd();
    return points;
}

// The smallest and largest X, Y and Z of a path (the other axes 0).
inline void PathExtents(const std::vector<PathPoint>& path, AxisVector& low, AxisVector& high)
{
    low = high = AxisVector{};
    for (std::size_t i = 0; i < path.size(); ++i) {
        double* lows[3] = {&low.X, &low.Y, &low.Z};
        double* highs[3] = {&high.X, &high.Y, &high.Z};
        for (int a = 0; a < 3; ++a) {
            const double v = path[i][static_cast<std::size_t>(a)];
            *lows[a] = i == 0 ? v : std::min(*lows[a], v);
            *highs[a] = i == 0 ? v : std::max(*highs[a], v);
        }
    }
}

// A small program: a square of feed moves at Z -1.
inline const std::string kSquareProgram = "G21 G90\nG0 X0 Y0 Z5\nG1 Z-1 F100\nG1 X10\nG1 Y20\nG1 X0\nG1 Y0\nG0 Z5\nM2\n";

} // namespace dialogtest
