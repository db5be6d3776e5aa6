#pragma once
// What the settings apply hands the 3D view: a view component that
// implements this gets the camera rotation and scale of the settings, the
// scene-rebuild request and its position timer's new period. The view sets
// theViewSettingsTarget while it exists (message thread); while it is null
// the apply does without.
class ViewSettingsTarget {
public:
    virtual ~ViewSettingsTarget() = default;
    virtual void SetRotationAndScale(const float rotation[3], const float scale[3]) = 0;
    virtual void RequestSceneRebuild() = 0;
    virtual void RestartPositionTimer(int milliseconds) = 0;
};

extern ViewSettingsTarget* theViewSettingsTarget;
