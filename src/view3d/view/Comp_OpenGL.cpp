/*
 * Ties the renderer to the message thread: input events and timer ticks change the camera, pick
 * point, trail or message, then ask for a frame by one of three routes. Redraw is throttled,
 * RedrawCamera only gives way to a moving machine, and RepaintNow goes straight through. Each
 * route ends in CaptureInputs, which hands the renderer a fresh set of frame inputs before the
 * repaint is triggered. Camera changes are also written to the settings. The position timer
 * compares what it reads with the last tick's values, and it also decides when to stop waiting for
 * a GL context.
 */
#include "view3d/view/Comp_OpenGL.h"

#include "commands/dispatch/Command.h"
#include "interpreter/machine/MachineState.h"
#include "interpreter/Interp.h"
#include "motion/engine/MotionEngine.h"
#include "settings/SettingsData.h"
#include "view3d/glx/GlxProbe.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/rules/RedrawRules.h"
#include "view3d/view/GaugePainter.h"

#include <algorithm>
#include <cmath>

Comp_OpenGL* theComp_OpenGL = nullptr;

namespace {

// Ticks of the position timer the view waits for its GL context before it
// gives up and says so.
constexpr int kTicksBeforeNoContext = 40;

void SelectInListing(int line)
{
    if (Command* command = theCommand.load())
        if (ListingPort* listing = command->GetPorts().listing)
            listing->SelectLine(line);
}

// Without an engine the answer is false, so Redraw and RedrawCamera are not held back when no
// machine is running.
bool EngineMovesNow()
{
    MotionEngine* engine = theMotionEngine.load();
    return engine != nullptr && Scene::EngineMoves(engine->GetState(), engine->GetInterpState());
}

void ReadPositions(double (&machine)[9], double (&work)[9])
{
    AxisVector m{};
    // Both this table and wv list the axes in the order X Y Z A B C U V W, so index a means the
    // same axis in machine and work.
    double* mv[9] = {&m.X, &m.Y, &m.Z, &m.A, &m.B, &m.C, &m.U, &m.V, &m.W};
    MachineState* state = theMachineState.load();
    // With no machine state every axis becomes NaN. The finite test in timerCallback then keeps
    // such a reading out of the trail.
    for (int a = 0; a < 9; ++a)
        *mv[a] = state != nullptr ? static_cast<double>(state->machine[a]) : std::nan("");
    AxisVector w{};
    theInterp.utils.ToWork(m, w, true);
    const double wv[9] = {w.X, w.Y, w.Z, w.A, w.B, w.C, w.U, w.V, w.W};
    for (int a = 0; a < 9; ++a) {
        machine[a] = *mv[a];
        work[a] = wv[a];
    }
}

} // namespace

Comp_OpenGL::Comp_OpenGL(std::function<GCode_Loader*()> loader) : loaderSource(std::move(loader)), renderer(history)
{
    // paint draws a message at most and never fills the area, so JUCE must not treat the component
    // as opaque.
    setOpaque(false);
    setWantsKeyboardFocus(false);
    selectLine = &SelectInListing;
    machineMoves = &EngineMovesNow;
    // Must be set before CaptureInputs below, which does nothing while inputSource is empty.
    inputSource = [](GCode_Loader* l) { return View3D::FrameInputs::FromProgram(l); };
    trailing.fire = [this] { Redraw(); };
    settle.fire = [this] {
        viewChanging = false;
        RepaintNow();
    };
    // Hands over the inputs before Attach, so that the renderer has them before it can draw a
    // first frame.
    CaptureInputs();
    if (DisplayOffersGlx())
        renderer.Attach(*this);
    else
        ticksWithoutContext = kTicksBeforeNoContext; // nothing to wait for
}

Comp_OpenGL::~Comp_OpenGL()
{
    // The timers stop first because their callbacks use the renderer, which is detached next. The
    // global is cleared only if it still points at this view.
    stopTimer();
    trailing.stopTimer();
    settle.stopTimer();
    renderer.Detach();
    if (theComp_OpenGL == this)
        theComp_OpenGL = nullptr;
}

// A given loaderSource wins even when it returns null; the global loader is not tried after it.
// Callers here therefore test the result for null.
GCode_Loader* Comp_OpenGL::Loader() const
{
    return loaderSource ? loaderSource() : theGCodeLoader.load();
}

void Comp_OpenGL::CaptureInputs()
{
    if (!inputSource)
        return;
    View3D::FrameInputs in = inputSource(Loader());
    // The view's own two fields are laid over whatever inputSource filled in, so a replaced source
    // cannot override them.
    in.viewMoving = viewChanging;
    in.message = message;
    renderer.SetInputs(in);
}

void Comp_OpenGL::NoteViewChanging()
{
    viewChanging = true;
    // Starting a running JUCE timer restarts its countdown: moves at 0 ms and 200 ms settle at
    // about 500 ms, not 300.
    settle.startTimer(kSettleMs);
}

void Comp_OpenGL::RepaintNow()
{
    CaptureInputs();
    renderer.TriggerRepaint();
}

juce::Image Comp_OpenGL::TakePicture()
{
    juce::Image frame;
    renderer.RequestCapture();
    const auto deadline = juce::Time::getMillisecondCounter() + 5000;
    // Keeps asking for frames and runs the message loop for 20 ms per pass, so timers and other
    // events are handled while this waits. After 5 seconds the image is returned as it stands,
    // invalid if no capture came.
    while (!renderer.TakeCapture(frame) && juce::Time::getMillisecondCounter() < deadline) {
        RepaintNow();
        juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    }
    return frame;
}

void Comp_OpenGL::Redraw()
{
    const Scene::RedrawDecision decision = Scene::DecideRedraw(
        machineMoves && machineMoves(), theSettings.display3DRefresh, juce::Time::getMillisecondCounter(),
        renderer.FrameStartTime());
    switch (decision.kind) {
    case Scene::RedrawDecision::Ignore:
        return;
    case Scene::RedrawDecision::Now:
        RepaintNow();
        return;
    case Scene::RedrawDecision::Later:
        // A timer already running is left alone, since restarting it at each request would let a
        // steady stream of requests put the frame off again and again. The extra millisecond lets
        // the interval run out first: a delay of 7 waits 8. When it fires, Redraw decides afresh.
        if (!trailing.isTimerRunning())
            trailing.startTimer(static_cast<int>(decision.delayMs) + 1);
        return;
    }
}

void Comp_OpenGL::RedrawCamera()
{
    // Nothing is lost by returning here: SetCamera has already given the camera to the renderer,
    // and the next frame uses it.
    if (machineMoves && machineMoves())
        return;
    RepaintNow();
}

void Comp_OpenGL::SetCamera(const Scene::CameraRecord& camera)
{
    renderer.SetCamera(camera);
    // Stores what the renderer reports back rather than the argument, so that settings and
    // renderer agree.
    StoreCamera(renderer.GetCamera());
}

void Comp_OpenGL::StoreCamera(const Scene::CameraRecord& camera)
{
    theSettings.displayCameraPanX = camera.panX;
    theSettings.displayCameraPanY = camera.panY;
    theSettings.displayCameraAngleX = camera.angle[0];
    theSettings.displayCameraAngleY = camera.angle[1];
    theSettings.displayCameraAngleZ = camera.angle[2];
    theSettings.displayCameraFieldOfView = camera.fieldOfView;
}

void Comp_OpenGL::UpdateMessage()
{
    juce::String next;
    GCode_Loader* loader = Loader();
    // The first reason that applies wins: no context, then a failed preview, then an empty
    // program. When none applies, next stays empty and an earlier message is cleared.
    if (!renderer.GL().isAttached() && ticksWithoutContext >= kTicksBeforeNoContext) {
        next = "OpenGL is not available here: the 3D view cannot be drawn.";
    } else if (loader != nullptr && loader->GetOutcome() == PreviewOutcome::Failed) {
        next = "Preview failed: " + loader->GetErrorText().upToFirstOccurrenceOf("\n", false, false);
    } else if (loader != nullptr) {
        const ToolpathSnapshot snapshot = loader->Snapshot();
        if (snapshot->IsLoaded() && snapshot->PointCount() == 0)
            next = "The program has no moves to show.";
    }
    // Acts on a change only, as this runs at every tick. repaint serves the component's own
    // painting and RepaintNow the renderer, since either may be the one showing the message.
    if (next != message) {
        message = next;
        repaint();
        RepaintNow();
    }
}

void Comp_OpenGL::timerCallback()
{
    double machine[9], work[9];
    ReadPositions(machine, work);
    // The work position is compared too, so a change in it counts even while the machine position
    // stands still.
    const bool moved = Scene::PositionMoved(machine, lastMachine) || Scene::PositionMoved(work, lastWork);
    // A move goes into the trail when the whole machine position is known.
    if (moved && std::all_of(std::begin(machine), std::end(machine), [](double v) { return std::isfinite(v); }))
        history.AddPosition(machine, theSettings.displayAxisOrigin);
    std::copy(std::begin(machine), std::end(machine), std::begin(lastMachine));
    std::copy(std::begin(work), std::end(work), std::begin(lastWork));

    // A new preview, selection or executing line is drawn without waiting
    // for someone to ask.
    GCode_Loader* loader = Loader();
    const uint64_t generation = loader != nullptr ? loader->PublishedGeneration() : 0;
    const auto selection = loader != nullptr ? loader->GetSelectedLines() : nullptr;
    const int executing = View3D::ExecutingLineForCompletedPart();
    const bool changed = generation != seenGeneration || selection.get() != seenSelection || executing != seenExecutingLine;
    seenGeneration = generation;
    // Kept only as an address to compare with at the next tick; it is never dereferenced.
    seenSelection = selection.get();
    seenExecutingLine = executing;
    if (moved || changed)
        RepaintNow();

    // Ticks count only while the view is showing and attached, so a hidden view does not use up
    // its wait. A context that appears sets the count back to 0.
    if (renderer.HasContext()) {
        ticksWithoutContext = 0;
    } else if (isShowing() && renderer.GL().isAttached() && ++ticksWithoutContext >= kTicksBeforeNoContext) {
        // No context came: detach so that the component paints itself and
        // can say why it is empty.
        renderer.Detach();
    }
    // Comes after the detach, so the tick that gives up also sets the message: UpdateMessage needs
    // both a detached renderer and a full tick count.
    UpdateMessage();
}

void Comp_OpenGL::paint(juce::Graphics& g)
{
    // While the renderer draws the view, it draws the message too.
    if (message.isEmpty() || renderer.HasContext())
        return;
    View3D::PaintViewMessage(g, View3D::ViewMessageBox(getWidth(), getHeight()), message);
}

void Comp_OpenGL::resized()
{
    renderer.SetRenderSize(getWidth(), getHeight());
    RepaintNow();
}

juce::String Comp_OpenGL::DrawnText() const
{
    // Each figure is loaded separately, so while frames are being drawn one text can mix figures
    // of neighbouring frames.
    const View3D::OpenGL_Context& r = renderer;
    const char* toolpath = !r.HasToolpath() ? "none" : r.IsToolpathComplete() ? "complete" : "uploading";
    return juce::String(r.framesDrawn.load()) + " frames, " + juce::String(r.lastPointsDrawn.load()) + " points, stride "
           + juce::String(r.lastStride.load()) + ", " + juce::String(r.lastFrameMs.load(), 1) + " ms, toolpath "
           + toolpath + ", " + juce::String(r.picksDone.load()) + " picks, " + juce::String(r.abandonedFrames.load())
           + " abandoned";
}

std::unique_ptr<juce::AccessibilityHandler> Comp_OpenGL::createAccessibilityHandler()
{
    // Read-only: a screen reader (or a test) hears what the view drew.
    struct Drawn : juce::AccessibilityTextValueInterface {
        explicit Drawn(const Comp_OpenGL& v) : view(v) {}
        bool isReadOnly() const override { return true; }
        juce::String getCurrentValueAsString() const override { return view.DrawnText(); }
        void setValueAsString(const juce::String&) override {}
        const Comp_OpenGL& view;
    };
    return std::make_unique<juce::AccessibilityHandler>(
        *this, juce::AccessibilityRole::image, juce::AccessibilityActions{},
        juce::AccessibilityHandler::Interfaces{std::make_unique<Drawn>(*this)});
}

void Comp_OpenGL::mouseMove(const juce::MouseEvent& event)
{
    moveLast = event.getPosition();
    // Mouse positions count down from the top and GL rows up from the bottom: in a view 600 high,
    // y 100 becomes 500.
    renderer.RequestPick(event.x, getHeight() - event.y);
    Redraw();
}

void Comp_OpenGL::mouseDown(const juce::MouseEvent& event)
{
    // The view takes no keyboard focus itself, so a click passes it to the window around it.
    if (juce::Component* top = getTopLevelComponent(); top != nullptr && top != this && top->isShowing())
        top->grabKeyboardFocus();
    dragLast = event.getPosition();
    renderer.RequestPick(event.x, getHeight() - event.y);
    Redraw();
}

void Comp_OpenGL::mouseDrag(const juce::MouseEvent& event)
{
    const juce::ModifierKeys mods = event.mods;
    int buttons = 0;
    if (mods.isLeftButtonDown())
        buttons |= Scene::kLeftButton;
    if (mods.isRightButtonDown())
        buttons |= Scene::kRightButton;
    if (mods.isMiddleButtonDown())
        buttons |= Scene::kMiddleButton;
    if (buttons == 0)
        return;
    Scene::CameraRecord camera = renderer.GetCamera();
    // ApplyDrag gets the step since the last event, not since the button went down: x going 100,
    // 103, 108 gives 3, then 5. That is why dragLast moves on in both outcomes.
    if (Scene::ApplyDrag(camera, buttons, mods.isAnyModifierKeyDown(), event.x - dragLast.x, event.y - dragLast.y,
                         getWidth(), getHeight())) {
        // Must precede RedrawCamera, whose CaptureInputs copies viewChanging into the frame's
        // inputs.
        NoteViewChanging();
        SetCamera(camera);
        dragLast = event.getPosition();
        RedrawCamera();
        return;
    }
    dragLast = event.getPosition();
    Redraw();
}

void Comp_OpenGL::mouseUp(const juce::MouseEvent&) {}

void Comp_OpenGL::mouseDoubleClick(const juce::MouseEvent&)
{
    if (theSettings.displayHoover == 0 || !renderer.HasToolpath())
        return;
    const int32_t line = renderer.HoveredLine();
    // Lines count from 0, so -1 means no line and 0 is a valid one.
    if (line == -1)
        return;
    if (selectLine)
        selectLine(line);
    Redraw();
}

void Comp_OpenGL::mouseWheelMove(const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    Scene::CameraRecord camera = renderer.GetCamera();
    camera.fieldOfView = Scene::WheelFieldOfView(camera.fieldOfView, wheel.deltaY);
    NoteViewChanging();
    SetCamera(camera);
    RedrawCamera();
}
