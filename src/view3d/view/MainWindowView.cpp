#include "view3d/view/MainWindowView.h"

MainWindowView::MainWindowView()
{
    theComp_OpenGL = &view;
}

MainWindowView::~MainWindowView()
{
    if (theComp_OpenGL == &view)
        theComp_OpenGL = nullptr;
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
