#include "view3d/view/MainWindowView.h"

MainWindowView::MainWindowView()
{
    theComp_OpenGL = &view;
    theViewSettingsTarget = this;
}

MainWindowView::~MainWindowView()
{
    if (theViewSettingsTarget == this)
        theViewSettingsTarget = nullptr;
    if (theComp_OpenGL == &view)
        theComp_OpenGL = nullptr;
}

void MainWindowView::SetRotationAndScale(const float rotation[3], const float scale[3])
{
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
    Scene::CameraRecord record = view.GetCamera();
    record.angle[0] = camera.angleX;
    record.angle[1] = camera.angleY;
    record.angle[2] = camera.angleZ;
    record.fieldOfView = camera.fieldOfView;
    view.SetCamera(record);
}

std::unique_ptr<ShellParts::ViewPanel> MakeMainWindowView()
{
    return std::make_unique<MainWindowView>();
}
