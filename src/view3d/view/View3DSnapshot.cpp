// tools/ui-snapshot's page of the 3D view: the --program file previewed by
// a loader of its own, drawn by the real view in a window of its own, the
// frame read back from OpenGL and shown as an image (a component snapshot
// cannot see what OpenGL drew), with the view's message over it. Without a
// machine the markers stand where the profile's simulated controller left
// its position, and the simulated marker halfway through the program, so the
// page shows every part of the scene.
#include "kit/snapshot/SnapshotPage.h"
#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "view3d/loader/GCodeLoader.h"
#include "settings/SettingsData.h"
#include "view3d/view/Comp_OpenGL.h"

#include <cmath>

namespace {

bool PumpUntil(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    }
    return true;
}

void PlaceMarkers(View3D::FrameInputs& in, GCode_Loader* loader)
{
    for (int a = 0; a < 9; ++a) {
        if (!std::isfinite(in.machine[a]))
            in.machine[a] = std::isfinite(theSettings.simPosition[a]) ? theSettings.simPosition[a] : 0.0;
    }
    if (in.simVisible || loader == nullptr)
        return;
    const ToolpathSnapshot snapshot = loader->Snapshot();
    const ToolpathPointStore& points = snapshot->Points();
    if (const ToolpathPoint* middle = points.Get(points.PointCount() / 2)) {
        for (int a = 0; a < 9; ++a)
            in.sim[a] = middle->position[a];
        in.simVisible = true;
    }
}

class View3DSnapshotPage final : public juce::Component {
public:
    explicit View3DSnapshotPage(const UiSnapshot::Context& context)
    {
        const int width = context.width > 0 ? context.width : 800;
        const int height = context.height > 0 ? context.height : 600;
        setSize(width, height);
        Interpreter::PrepareInterpreter(theInterp, context.profileFolder);
        loader.StartLoading();
        loader.WaitUntilIdle(120000);
        Render(width, height);
    }

    void paint(juce::Graphics& g) override
    {
        g.fillAll(juce::Colours::black);
        if (frame.isValid())
            g.drawImageAt(frame, 0, 0);
        if (message.isNotEmpty()) {
            g.setColour(juce::Colours::black.withAlpha(0.6f));
            const auto box = getLocalBounds().withSizeKeepingCentre(std::min(getWidth(), 520), 60);
            g.fillRoundedRectangle(box.toFloat(), 6.0f);
            g.setColour(juce::Colours::white);
            g.setFont(15.0f);
            g.drawFittedText(message, box.reduced(8), juce::Justification::centred, 2);
        }
    }

private:
    // A loaded program fills the view (markers and trail are small beside a
    // whole work area); the view still turns about the work zero.
    void FrameTheProgram(Comp_OpenGL& view)
    {
        const ToolpathSnapshot snapshot = loader.Snapshot();
        if (!snapshot->IsLoaded() || snapshot->PointCount() == 0)
            return;
        const ToolpathFigures& f = snapshot->Figures();
        const double values[6] = {f.minAll.X, f.minAll.Y, f.minAll.Z, f.maxAll.X, f.maxAll.Y, f.maxAll.Z};
        double reach = 20.0;
        for (const double v : values)
            if (std::isfinite(v))
                reach = std::max(reach, std::abs(v));
        Scene::CameraRecord camera = view.GetCamera();
        camera.fieldOfView = static_cast<float>(2.0 * std::atan(1.3 * reach / Scene::kEyeDistance));
        view.SetCamera(camera);
    }

    void Render(int width, int height)
    {
        juce::Component window;
        Comp_OpenGL view([this] { return &loader; });
        window.addAndMakeVisible(view);
        window.setBounds(0, 0, width, height);
        view.setBounds(0, 0, width, height);
        window.addToDesktop(0);
        window.setVisible(true);
        FrameTheProgram(view);
        view.inputSource = [](GCode_Loader* l) {
            View3D::FrameInputs in = View3D::FrameInputs::FromProgram(l);
            PlaceMarkers(in, l);
            return in;
        };
        View3D::OpenGL_Context& renderer = view.Renderer();
        const bool wantsToolpath = loader.Snapshot()->PointCount() > 0;
        PumpUntil([&] { view.RepaintNow(); return renderer.framesDrawn.load() > 0 && (!wantsToolpath || renderer.HasToolpath()) &&
                               renderer.GetUserObjects().Settled(); },
                  20000);
        renderer.RequestCapture();
        PumpUntil([&] { view.RepaintNow(); return renderer.TakeCapture(frame); }, 20000);
        view.timerCallback();
        message = view.GetMessage();
        if (!frame.isValid() && message.isEmpty())
            message = "OpenGL is not available here: the 3D view cannot be drawn.";
        window.removeFromDesktop();
    }

    GCode_Loader loader;
    juce::Image frame;
    juce::String message;
};

} // namespace

namespace UiSnapshot {

std::unique_ptr<juce::Component> MakeView3D(const Context& context)
{
    return std::make_unique<View3DSnapshotPage>(context);
}

} // namespace UiSnapshot
