#pragma once
// The 3D view of the main window (theComp_OpenGL): the OpenGL_Context
// renderer attached to this component, turned with the right mouse button,
// panned with the left, zoomed with the wheel; a mouse move asks for a pick
// of the line under the mouse and a double click selects that line in the
// listing. Its position timer follows the machine and asks for frames while
// it moves, records it in the tool-path history, and notices a new preview
// or selection.
//
// The history belongs to this component: it is made before the renderer
// (whose render thread draws and resets it) and destroyed after the renderer
// has been detached, so no user ever reaches a deleted history.
//
// Message thread only. Redraw is cheap and never blocks: inside the throttle
// interval it schedules one trailing frame instead of dropping the request.
// The view's own camera moves are not throttled (RedrawCamera).
// While the user turns, pans or zooms the view (and for a moment after the
// last such move) frames may draw the toolpath thinned; once the view
// stands still a frame draws it whole.
// When there is nothing to draw (no OpenGL context could be made, the
// preview failed, the program has no moves) the view stays empty and says
// why in its middle.
#include "kit/snapshot/SnapshotPage.h"
#include "view3d/view/OpenGL_Context.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

class GCode_Loader;

class Comp_OpenGL : public juce::Component, public UiSnapshot::DrawnElsewhere, private juce::Timer {
public:
    // loader gives the preview loader to draw (theGCodeLoader by default).
    explicit Comp_OpenGL(std::function<GCode_Loader*()> loader = {});
    ~Comp_OpenGL() override;

    // A new frame, unless the machine moves; throttled as the header says.
    void Redraw();
    // A frame without the checks (resizes, the position timer).
    void RepaintNow();
    // A frame for a camera the user moves (a drag, a wheel step): not held
    // to Redraw's interval, so that the view turns as fast as frames are
    // drawn (the render thread folds the requests that come while it draws
    // into one frame of the newest camera); nothing while the machine moves,
    // when the position timer draws.
    void RedrawCamera();
    // The view is being turned, panned or zoomed: frames may thin the
    // toolpath until it has stood still for kSettleMs, when a whole frame
    // follows.
    void NoteViewChanging();
    bool IsViewChanging() const { return viewChanging; }
    static constexpr int kSettleMs = 300;

    void StartPositionTimer(int milliseconds) { startTimer(std::max(milliseconds, 1)); }
    void StopPositionTimer() { stopTimer(); }

    View3D::OpenGL_Context& Renderer() { return renderer; }
    Scene::ToolpathHistory& History() { return history; }
    // Empties the trail (the View command that switches it off).
    void ResetToolpathHistory() { history.Reset(history.SlotCount()); }
    // The camera's angles, pans and field of view; written back into the
    // settings' displayCamera* values.
    Scene::CameraRecord GetCamera() const { return renderer.GetCamera(); }
    void SetCamera(const Scene::CameraRecord& camera);

    // The next frame read back from OpenGL (for tools/ui-snapshot); an
    // invalid image when none came within a few seconds.
    juce::Image TakePicture() override;

    // What the view says instead of drawing; empty while it draws.
    juce::String GetMessage() const { return message; }
    // What the view has drawn so far, as its accessible value (and so as its
    // text in the control socket's "ui" reply): "<frames> frames, <points>
    // points, stride <n>, <ms> ms, toolpath complete|uploading|none, <p>
    // picks, <a> abandoned".
    juce::String DrawnText() const;
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

    // Selects a program line (0-based) in the listing; by default through the
    // command layer's listing port.
    std::function<void(int line)> selectLine;
    // The frame's inputs; FrameInputs::FromProgram by default.
    std::function<View3D::FrameInputs(GCode_Loader* loader)> inputSource;
    // Whether the engine moves (frames then come from the timer only).
    std::function<bool()> machineMoves;

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;

    // The position timer's work, for tests.
    void timerCallback() override;

private:
    struct TrailingFrame : juce::Timer {
        std::function<void()> fire;
        void timerCallback() override
        {
            stopTimer();
            fire();
        }
    };

    GCode_Loader* Loader() const;
    void CaptureInputs();
    void StoreCamera(const Scene::CameraRecord& camera);
    void UpdateMessage();

    std::function<GCode_Loader*()> loaderSource;
    Scene::ToolpathHistory history; // before renderer: outlives its render thread
    View3D::OpenGL_Context renderer;
    TrailingFrame trailing;
    TrailingFrame settle;
    bool viewChanging = false;
    juce::Point<int> dragLast, moveLast;
    double lastMachine[9] = {}, lastWork[9] = {};
    uint64_t seenGeneration = 0;
    const void* seenSelection = nullptr;
    int seenExecutingLine = -1;
    int ticksWithoutContext = 0;
    juce::String message;
};

// The main window's view, reachable by the command layer and the listing;
// null before and after.
extern Comp_OpenGL* theComp_OpenGL;
