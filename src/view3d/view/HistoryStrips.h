#pragma once
// The GL side of the tool-path history: three display lists, one line strip
// per axis group (XYZ, ABC, UVW), compiled from the history's copy of its
// ring whenever the history changed. The history itself (Scene::ToolpathHistory)
// is owned by the view, not by the scene; this object only draws it.
//
// Render thread only, with the context current.
#include "view3d/scene/ToolpathHistory.h"

#include <juce_opengl/juce_opengl.h>

namespace View3D {

class HistoryStrips {
public:
    ~HistoryStrips() { Release(); }
    // Lighting off, line width 1; recompiles the strips when the history
    // changed (or nothing is compiled yet), then calls the three lists.
    void Draw(Scene::ToolpathHistory& history);
    void Release();
    // How often the strips were compiled.
    int Compiles() const { return compiles; }
    // Points in group g's strip when it was compiled last.
    int PointCount(int group) const { return pointCount[group]; }

private:
    GLuint lists[3] = {};
    int pointCount[3] = {};
    int compiles = 0;
};

} // namespace View3D
