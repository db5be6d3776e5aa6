// tools/ui-snapshot's page of the 3D view: the --program file previewed by
// a loader of its own, drawn by the real view in a window of its own, the
// frame read back from OpenGL and shown as an image (a component snapshot
// cannot see what OpenGL drew), with the view's message over it.
#include "app/snapshot/SnapshotPage.h"
#include "interpreter/Interp.h"
#include "interpreter/run/Preparation.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/view/Comp_OpenGL.h"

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
    void Render(int width, int height)
    {
        juce::Component window;
        Comp_OpenGL view([this] { return &loader; });
        window.addAndMakeVisible(view);
        window.setBounds(0, 0, width, height);
        view.setBounds(0, 0, width, height);
        window.addToDesktop(0);
        window.setVisible(true);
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
