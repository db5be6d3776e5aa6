#pragma once
// What one 3D frame reads of the rest of the program, captured on the message
// thread (the settings, the machine status, the interpreter's work zero and
// origin, the executing line, the loader and its selection) and handed to
// the render thread as one copy, so that the render thread never reads the
// settings record or the interpreter while the message thread changes them.
#include "view3d/mesh/UserObjectInputs.h"
#include "view3d/rules/SceneGeometry.h"
#include "view3d/scene/GaugeLayout.h"

#include <cstdint>
#include <memory>
#include <vector>

class GCode_Loader;
class Toolpath;

namespace View3D {

struct FrameInputs {
    GCode_Loader* loader = nullptr; // outlives the view; null for none
    // A toolpath shown instead of the loader's (the benchmark's ready-made one).
    std::shared_ptr<const Toolpath> fixedToolpath;
    std::shared_ptr<const std::vector<int32_t>> selection;

    double machine[9] = {};         // machine position; NaN where unknown
    double workZero[9] = {};        // offsets of the active coordinate system
    double workZeroRotation = 0;    // its R, degrees
    double workOrigin[9] = {};      // machine position of the work origin
    double workOriginAngle = 0;     // degrees
    int executingLine = -1;         // program line the machine executes, -1 none (no completed part)

    // Show flags.
    bool grid = true, axesLines = true, axesCenter = true, limits = true, extents = true, hover = true;
    bool depthTest = false, multisample = true, followPosition = false, axisLink = false;
    // The user is turning, panning or zooming the view: the toolpath may be
    // drawn thinned (see Scene::ThinningStride).
    bool viewMoving = false;
    // What the view says instead of a toolpath (empty: nothing); drawn
    // over the frame.
    juce::String message;
    bool axisEnabled[9] = {true, true, true, false, false, false, false, false, false};

    // Colours (ARGB) and the toolpath's line thickness.
    uint32_t back = 0xffffffffu, extentsAll = 0xff808080u, extentsFeed = 0xff404040u;
    uint32_t selected = 0xff0000ffu, completed = 0xff00ff00u, hovered = 0xffff00ffu;
    uint32_t wire = 0xff000000u, wireSkin = 0x80808080u;
    float thickness = 1.0f;
    Scene::SceneLimits scene;
    Mesh::UserObjectInputs userObjects;

    // The tool-path history, the position markers and the gauge strip.
    bool toolpathHistory = false;         // displayToolpathHistory
    uint32_t historyColour = 0xff282828u; // color3DToolpathHistory
    uint32_t positionColour = 0xffffff00u, simColour = 0xffff4500u; // color3DPositionPos, color3DPositionSim
    float handleSize = 1.0f;              // displayHandleSize
    float orientation[9] = {};            // displayAxisOrientation, radians
    int activeTool = 0;                   // the interpreter's tool in the spindle
    float activeToolDiameter = 0;         // its diameter from the tool table (0 above 300)
    bool simVisible = false;              // every value of the simulated position set
    double sim[9] = {};                   // the simulated position plus displayAxisOrigin
    Scene::GaugeInputs gauges;            // mask 0: no strip; the frame sets the position (machine) and height
    uint32_t gaugeColour = 0xffa4a4a4u;   // color3DGauges

    bool GroupDrawn(int group) const
    {
        return axisEnabled[3 * group] || axisEnabled[3 * group + 1] || axisEnabled[3 * group + 2];
    }

    // The current values: theSettings, theMachineState, theMotionEngine and
    // its ring, theInterp, the listing's simulated position. Message thread.
    static FrameInputs FromProgram(GCode_Loader* loader);
};

// The program line the machine executes when the completed part is shown
// (displayCompleted, a connected controller with accepted firmware, an engine
// that is not idle or a controller buffer that is not empty); -1 otherwise.
int ExecutingLineForCompletedPart();

} // namespace View3D
