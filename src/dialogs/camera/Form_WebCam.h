#pragma once
// The camera window's content: a device choice, a zoom choice, the overlay
// colour and the circle slider over the live picture of a camera, with the
// measuring reticle (circle, crosshair, ruler ticks one unit of length
// apart) drawn over it. It answers the colour samples of the script
// function "GetColor" while it paints.
//
// Threads: the camera's capture thread delivers into the frame box (see
// rules/CameraFrames.h), which the window and the device share; the box
// wakes the window through an asynchronous update; everything else runs on
// the message thread. The window owns the open device and stops it (a
// bounded wait) before it lets go of anything the device could reach.
#include "kit/widgets/MyColorPicker.h"
#include "dialogs/camera/rules/CameraFrames.h"
#include "dialogs/camera/rules/CameraView.h"
#include "platform/camera/CameraBackend.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <optional>

class Form_WebCam : public juce::Component,
                    public juce::ComboBox::Listener,
                    public MyBaseComp::Listener,
                    private juce::Timer {
public:
    // Opens the backend's first camera once the message loop runs.
    explicit Form_WebCam(std::shared_ptr<Camera::Backend> backend);
    ~Form_WebCam() override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void comboBoxChanged(juce::ComboBox* box) override;
    void myValueChanged(MyBaseComp* sender, int argb) override;

    juce::ComboBox deviceChoice;
    juce::ComboBox zoomChoice;
    MyColorPicker colourPicker;
    juce::Slider circleSlider;

    bool HasCamera() const { return camera != nullptr; }
    // The message shown over the picture; empty when none.
    juce::String GetMessage() const;
    juce::uint32 GetOverlayColour() const { return overlayColour; }
    // The colour sample last answered, outlined over its frame.
    std::optional<CameraFrames::Sample> GetOutlinedSample() const { return outline; }

private:
    class Waker;

    void timerCallback() override;
    void CloseCamera();
    void OpenCamera(int index);
    // The latest frame as an image (converted once per frame).
    const juce::Image& ImageOf(const Camera::FramePtr& frame);
    void PaintPicture(juce::Graphics& g, const Camera::FramePtr& frame, const CameraView::Fit& fit);
    void PaintReticle(juce::Graphics& g, const CameraView::Fit& fit);
    void PaintMessage(juce::Graphics& g, const juce::String& message, const CameraView::Fit& fit);

    std::shared_ptr<Camera::Backend> backend;
    std::shared_ptr<CameraFrames::CameraFrameBox> frames = std::make_shared<CameraFrames::CameraFrameBox>();
    std::shared_ptr<Waker> waker;
    std::unique_ptr<Camera::Device> camera; // stopped and deleted before the box goes
    juce::uint32 overlayColour = 0xff000000u;

    Camera::FramePtr imageFrame; // the frame image was made from
    juce::Image image;
    std::optional<CameraFrames::Sample> outline;
    Camera::FramePtr outlineFrame;
};
