/*
 * Builds a marker from four GL objects and draws them at one position. The tip and star are built
 * once in the constructor, while the shaft and label are built again when the shape reports a
 * change. SetLabel and SetTool therefore hand their values to the shape first, and Rebuild then
 * reads the radii, length and label back from it. Draw uses the last position set.
 */
#include "view3d/view/PositionMarker.h"

namespace View3D {

using namespace juce::gl;

namespace {

constexpr uint32_t kTipColour = 0xffff0000u;
constexpr float kDegreesPerRadian = 180.0f / 3.1415927f;

} // namespace

PositionMarker::PositionMarker(const GLFunctions* functions, const Style& markerStyle, const juce::String& text)
    : style(markerStyle), shape(markerStyle.handleSize, text.toStdString()),
      labelColour(Scene::MarkerLabelColour(markerStyle.colour))
{
    tip.Build(functions, 18, {0, 0, 0}, 2, false, 0, true, 0.5f, 2, kTipColour);
    Rebuild(functions);
    BuildStrokeText(star, functions, "*", {0, 0, 0}, 1.5f, style.starColour);
}

void PositionMarker::Rebuild(const GLFunctions* functions)
{
    const Scene::ShaftRadii r = shape.Shaft();
    shaft.Build(functions, 18, {0, 0, 2}, shape.ShaftLength(), true, r.base, true, r.far, 2, style.colour);
    BuildStrokeText(label, functions, juce::String(shape.Label()), {0, 0, shape.LabelHeight()}, shape.LabelSize(),
                    labelColour);
    ++builds;
}

void PositionMarker::SetLabel(const GLFunctions* functions, const juce::String& text, float size)
{
    if (shape.SetLabel(text.toStdString(), size))
        Rebuild(functions);
}

void PositionMarker::SetTool(const GLFunctions* functions, int number, float diameter)
{
    if (shape.SetTool(number, diameter))
        Rebuild(functions);
}

void PositionMarker::Draw() const
{
    glPushMatrix();
    glTranslatef(x, y, z);
    glRotatef(style.angles[0] * kDegreesPerRadian, 1.0f, 0.0f, 0.0f);
    glRotatef(style.angles[1] * kDegreesPerRadian, 0.0f, 1.0f, 0.0f);
    // OpenGL applies the latest call first: a vertex turns about Z, then Y, then X, and is
    // translated last.
    glRotatef(style.angles[2] * kDegreesPerRadian, 0.0f, 0.0f, 1.0f);
    glEnable(GL_DEPTH_TEST);
    tip.Draw();
    shaft.Draw();
    // With the depth test off, label and star show through whatever lies in front. It stays off on
    // return.
    glDisable(GL_DEPTH_TEST);
    DrawStrokeText(label);
    DrawStrokeText(star);
    glPopMatrix();
}

void PositionMarker::Release()
{
    tip.Release();
    shaft.Release();
    ReleaseLineObjects(label.objects);
    ReleaseLineObjects(star.objects);
}

} // namespace View3D
