#pragma once
// The 3D view as the shell takes it: the component, made theComp_OpenGL for
// as long as it lives, with the command layer's camera port over it. The
// shell makes it through ShellParts::Parts::makeView. Message thread only.
#include "parts/ShellParts.h"
#include "parts/rules/ViewSettingsTarget.h"
#include "view3d/view/Comp_OpenGL.h"

#include <memory>

class MainWindowView final : public ShellParts::ViewPanel, private ViewPort, private ViewSettingsTarget {
public:
    MainWindowView();
    ~MainWindowView() override;

    juce::Component& GetComponent() override { return view; }
    ViewPort* GetPort() override { return this; }
    void StartTimer(int milliseconds) override { view.StartPositionTimer(milliseconds); }
    void StopTimer() override { view.StopPositionTimer(); }
    void RepaintContext() override { view.RepaintNow(); }
    Comp_OpenGL& View() { return view; }

private:
    // ViewPort. The field of view a command sets is kept inside (0, pi) and
    // written back to the settings.
    Camera GetCamera() override;
    void SetCamera(const Camera& camera) override;
    void Redraw() override { view.Redraw(); }
    void ResetToolpathHistory() override { view.ResetToolpathHistory(); }
    // The pan and the point the view turned about in its last frame; the
    // distance is the eye's. SetPlacement takes the pan: the frame itself
    // finds the point to turn about (the position it follows or the work zero).
    Placement GetPlacement() override;
    void SetPlacement(const Placement& placement) override;
    bool GetSimulationMarker(double& x, double& y, double& z) override;

    // ViewSettingsTarget: what a settings apply changes in the view.
    void SetRotationAndScale(const float rotation[3], const float scale[3]) override;
    void RequestSceneRebuild() override;
    void RestartPositionTimer(int milliseconds) override;

    Comp_OpenGL view;
};

// For ShellParts::Parts::makeView.
std::unique_ptr<ShellParts::ViewPanel> MakeMainWindowView();
