/*
 * Joins the 3D view to the interfaces that the shell, the camera commands and the settings use.
 * The constructor enters the view in two globals and gives the reports a callback for the GL
 * texts; the destructor takes all three back. In between, calls go on to the component or its
 * renderer, and camera values are translated between the scene's record and the port's smaller
 * structs.
 */
#include "view3d/view/MainWindowView.h"

#include "parts/rules/OpenGlFacts.h"
#include "view3d/sim/SimSlider.h"
#include "settings/SettingsData.h"
#include "view3d/rules/ViewCamera.h"

#include <cmath>

MainWindowView::MainWindowView()
{
    theComp_OpenGL = &view;
    theViewSettingsTarget = this;
    // The reports ask on the message thread; the texts are copies taken
    // under the renderer's lock. Removed again before the view goes.
    Reports::SetOpenGlFacts([this] {
        const View3D::OpenGL_Context::GlTexts t = view.Renderer().GetGlTexts();
        Reports::OpenGlFacts facts;
        facts.vendor = t.vendor;
        facts.renderer = t.renderer;
        facts.version = t.version;
        facts.extensions = t.extensions;
        facts.bindBuffer = t.bindBuffer;
        return facts;
    });
}

MainWindowView::~MainWindowView()
{
    Reports::SetOpenGlFacts({});
    // Each global is cleared only while it still points here, so a view registered later keeps its
    // place.
    if (theViewSettingsTarget == this)
        theViewSettingsTarget = nullptr;
    if (theComp_OpenGL == &view)
        theComp_OpenGL = nullptr;
}

void MainWindowView::SetRotationAndScale(const float rotation[3], const float scale[3])
{
    // The renderer just stores the values, so a redraw is asked for to show them.
    view.Renderer().SetModelRotationAndScale(rotation, scale);
    view.Redraw();
}

void MainWindowView::RequestSceneRebuild()
{
    view.Renderer().RequestSceneRebuild();
    view.Redraw();
}

void MainWindowView::RestartPositionTimer(int milliseconds)
{
    view.StartPositionTimer(milliseconds);
}

ViewPort::Camera MainWindowView::GetCamera()
{
    const Scene::CameraRecord record = view.GetCamera();
    Camera camera;
    camera.angleX = record.angle[0];
    camera.angleY = record.angle[1];
    camera.angleZ = record.angle[2];
    camera.fieldOfView = record.fieldOfView;
    return camera;
}

void MainWindowView::SetCamera(const Camera& camera)
{
    // The current record is read first because the port's camera carries no pan; a fresh record
    // would lose it.
    Scene::CameraRecord record = view.GetCamera();
    record.angle[0] = camera.angleX;
    record.angle[1] = camera.angleY;
    record.angle[2] = camera.angleZ;
    record.fieldOfView = camera.fieldOfView;
    view.SetCamera(record);
}

ViewPort::Placement MainWindowView::GetPlacement()
{
    const Scene::CameraRecord record = view.GetCamera();
    const Scene::Vec3f centre = view.Renderer().LastViewCentre();
    Placement placement;
    placement.panX = record.panX;
    placement.panY = record.panY;
    placement.originX = centre.x;
    placement.originY = centre.y;
    placement.originZ = centre.z;
    placement.distance = Scene::kEyeDistance;
    return placement;
}

void MainWindowView::SetPlacement(const Placement& placement)
{
    Scene::CameraRecord record = view.GetCamera();
    record.panX = placement.panX;
    record.panY = placement.panY;
    view.SetCamera(record);
}

// All nine axes must be finite, even A to W, which the result does not use; otherwise x, y and z
// stay untouched and the answer is false. The display origin is added: X 10 with origin 5 gives
// 15.
bool MainWindowView::GetSimulationMarker(double& x, double& y, double& z)
{
    const AxisVector sim = Panels::GetSimPosition();
    const double values[9] = {sim.X, sim.Y, sim.Z, sim.A, sim.B, sim.C, sim.U, sim.V, sim.W};
    for (const double v : values)
        if (!std::isfinite(v))
            return false;
    x = sim.X + theSettings.displayAxisOrigin[0];
    y = sim.Y + theSettings.displayAxisOrigin[1];
    z = sim.Z + theSettings.displayAxisOrigin[2];
    return true;
}

std::unique_ptr<ShellParts::ViewPanel> MakeMainWindowView()
{
    return std::make_unique<MainWindowView>();
}
