#pragma once
// The tool symbol the 3D view draws at a position: a small red tip cone with
// its point at the position, a shaft of the tool's diameter (a cone widening
// upwards without one), the tool number or a free text as label above it
// and a "*" mark at the position. The shapes come from Scene::MarkerShape;
// the GL objects are rebuilt only when the label or the size changes.
//
// Render thread only, with the context current (as every GL object).
#include "view3d/scene/MarkerShape.h"
#include "view3d/view/GLObjects.h"

namespace View3D {

class PositionMarker {
public:
    struct Style {
        uint32_t colour = 0xffffff00u;     // the shaft's
        uint32_t starColour = 0xff53cc42u; // color3DToolpathCompleted
        float handleSize = 1.0f;           // displayHandleSize
        float angles[3] = {};              // radians about X, Y, Z
    };
    PositionMarker(const GLFunctions* functions, const Style& style, const juce::String& label);
    ~PositionMarker() { Release(); }
    PositionMarker(const PositionMarker&) = delete;
    PositionMarker& operator=(const PositionMarker&) = delete;

    void SetLabel(const GLFunctions* functions, const juce::String& text, float size);
    void SetTool(const GLFunctions* functions, int number, float diameter);
    void SetPosition(float px, float py, float pz) { x = px, y = py, z = pz; }
    Scene::Vec3f Position() const { return {x, y, z}; }
    // Translated to the position and turned by the angles (X, then Y, then Z).
    void Draw() const;
    void Release();

    const Scene::MarkerShape& Shape() const { return shape; }
    uint32_t LabelColour() const { return labelColour; }
    // How often the shaft and label were built (construction included).
    int Builds() const { return builds; }

private:
    void Rebuild(const GLFunctions* functions);

    Style style;
    Scene::MarkerShape shape;
    uint32_t labelColour;
    float x = 0, y = 0, z = 0;
    SolidObject tip, shaft;
    StrokeText label, star;
    int builds = 0;
};

} // namespace View3D
