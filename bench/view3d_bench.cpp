// The 3D view's frame time under the machine's OpenGL (llvmpipe under Xvfb):
// a ready-made toolpath of 1M and of 10M points (zigzag feed moves, ten per
// program line) drawn by the real view in an 800 x 600 window, top-down so
// that the whole path is on screen. Each iteration asks for one frame and
// waits until it was drawn; "render_ms" is the time renderOpenGL itself took
// (without the buffer swap), the iteration time includes the swap and the
// message loop. "upload_s" is the time of the first frame, which uploads the
// vertex buffers. Needs an X display (run under xvfb-run); skipped without.
// FrameTimeCam: real toolpaths, the preview of the generated CAM-like
// programs of 1M and 10M lines (bench/CamProgram.h) drawn whole from above:
// "still_ms", a frame of the whole toolpath while the view stands still;
// "turning_fps", frames a second while the view is being turned (each frame
// turns it by a step, as a right-button drag does), where the view thins a
// toolpath that does not fit the frame time ("stride", "turning_points":
// what such a frame drew); "upload_s", until every chunk is on the graphics
// card; "gl_bytes_per_point", the vertex data uploaded; "load", the
// machine's load average.
// GaugeStrip: the gauge strip of nine gauges laid out and painted in software
// into its image, as every frame does (no display needed). HistoryStrip: one
// group's copy of a full 8192-slot trail, as a changed trail costs a frame.
#include "CamProgram.h"

#include "kit/snapshot/StandIn.h"
#include "support/TestSupport.h"
#include "view3d/loader/HeadlessPreview.h"
#include "settings/SettingsData.h"
#include "view3d/loader/ToolpathBuilder.h"
#include "view3d/view/Comp_OpenGL.h"
#include "view3d/view/GaugePainter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <fstream>
#include <memory>

namespace {

std::shared_ptr<const Toolpath> MakeToolpath(int points)
{
    PreviewSettings settings;
    settings.colourLine = static_cast<int32_t>(0xff3080ffu);
    const int lines = points / 10 + 2;
    ToolpathBuilder builder(settings, lines, nullptr, nullptr);
    if (!builder.Begin())
        return nullptr;
    double position[9] = {};
    for (int i = 0; i < points; ++i) {
        position[0] = -400.0 + 800.0 * (i % 1000) / 1000.0;
        position[1] = -300.0 + 600.0 * (i / 1000 % 600) / 600.0 + (i % 2) * 0.3;
        if (!builder.OnMove(1 + i / 10, position, kMoveLine, 1000.0))
            return nullptr;
    }
    if (!builder.FinishColours() || !builder.CopyRuns(false, 0))
        return nullptr;
    std::unique_ptr<Toolpath> made = builder.Take();
    return std::shared_ptr<const Toolpath>(made.release());
}

bool Pump(const std::function<bool()>& done, int timeoutMs)
{
    const auto deadline = juce::Time::getMillisecondCounter() + static_cast<juce::uint32>(timeoutMs);
    while (!done()) {
        if (juce::Time::getMillisecondCounter() > deadline)
            return false;
        juce::MessageManager::getInstance()->runDispatchLoopUntil(1);
    }
    return true;
}

// An 800x600 window on the desktop with a 3D view showing one fixed
// toolpath, uploaded and drawn on demand.
struct ToolpathWindow {
    juce::Component window;
    Comp_OpenGL view{[] { return nullptr; }};

    explicit ToolpathWindow(std::shared_ptr<const Toolpath> toolpath)
    {
        view.inputSource = [toolpath](GCode_Loader*) {
            View3D::FrameInputs in;
            in.fixedToolpath = toolpath;
            return in;
        };
        view.machineMoves = [] { return false; };
        window.addAndMakeVisible(view);
        window.setBounds(0, 0, 800, 600);
        view.setBounds(0, 0, 800, 600);
        window.addToDesktop(0);
        window.setVisible(true);
    }
    ~ToolpathWindow() { window.removeFromDesktop(); }

    View3D::OpenGL_Context& Renderer() { return view.Renderer(); }
    // Repaints until the whole toolpath is uploaded; false when it never was.
    bool Upload()
    {
        return Pump([&] { view.RepaintNow(); return Renderer().IsToolpathComplete() && Renderer().HasToolpath(); },
                    600000);
    }
    // One frame drawn after the request.
    void Frame()
    {
        const int before = Renderer().framesDrawn.load();
        view.RepaintNow();
        Pump([&] { return Renderer().framesDrawn.load() > before; }, 600000);
    }
};

void FrameTime(benchmark::State& state)
{
    UiSnapshot::InstallStandInApplication();
    juce::ScopedJuceInitialiser_GUI gui;
    if (!UiSnapshot::HasDisplay()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    const int points = static_cast<int>(state.range(0));
    const std::shared_ptr<const Toolpath> toolpath = MakeToolpath(points);
    if (toolpath == nullptr) {
        state.SkipWithError("the toolpath could not be made");
        return;
    }
    theSettings.displayCameraAngleX = theSettings.displayCameraAngleY = theSettings.displayCameraAngleZ = 0;
    theSettings.displayCameraFieldOfView = 2.0 * std::atan(320.0 / 10000.0);
    theSettings.display3DRefresh = 50;
    ToolpathWindow shown(toolpath);
    const double started = juce::Time::getMillisecondCounterHiRes();
    if (!shown.Upload()) {
        state.SkipWithError("no frame was drawn");
        return;
    }
    state.counters["upload_s"] = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    double renderMs = 0;
    int frames = 0;
    for (auto _ : state) {
        shown.Frame();
        renderMs += shown.Renderer().lastFrameMs.load();
        ++frames;
    }
    state.counters["render_ms"] = frames > 0 ? renderMs / frames : 0;
    state.counters["points"] = points;
}

double LoadAverage()
{
    double load = 0;
    std::ifstream("/proc/loadavg") >> load;
    return load;
}

std::shared_ptr<const Toolpath> CamToolpath(long lines)
{
    korvtest::TempDir dir;
    const juce::File file = dir.file("cam.nc");
    if (!korvbench::WriteCamProgram(file.getFullPathName().toStdString(), lines))
        return nullptr;
    HeadlessPreviewOptions options;
    options.lineLimit = 0;
    options.timeLimit = 0;
    options.loopLimit = 0;
    HeadlessPreviewResult result = RunPreviewHeadless(file, options);
    return result.Succeeded() ? result.toolpath : nullptr;
}

void FrameTimeCam(benchmark::State& state)
{
    UiSnapshot::InstallStandInApplication();
    juce::ScopedJuceInitialiser_GUI gui;
    if (!UiSnapshot::HasDisplay()) {
        state.SkipWithError("no X display (run under xvfb-run)");
        return;
    }
    const std::shared_ptr<const Toolpath> toolpath = CamToolpath(state.range(0));
    if (toolpath == nullptr) {
        state.SkipWithError("the program could not be previewed");
        return;
    }
    const double load0 = LoadAverage();
    theSettings.displayCameraAngleX = theSettings.displayCameraAngleY = theSettings.displayCameraAngleZ = 0;
    theSettings.displayCameraFieldOfView = 2.0 * std::atan(120.0 / 10000.0);
    theSettings.displayCameraPanX = 100;
    theSettings.displayCameraPanY = 75;
    theSettings.display3DRefresh = 1;
    ToolpathWindow shown(toolpath);
    Comp_OpenGL& view = shown.view;
    View3D::OpenGL_Context& renderer = shown.Renderer();
    const double started = juce::Time::getMillisecondCounterHiRes();
    if (!shown.Upload()) {
        state.SkipWithError("the toolpath was not uploaded");
        return;
    }
    state.counters["upload_s"] = (juce::Time::getMillisecondCounterHiRes() - started) / 1000.0;
    const auto frame = [&shown] { shown.Frame(); };
    // Whole frames standing still (the first teaches the view its speed).
    frame();
    double stillMs = 0;
    for (int i = 0; i < 3; ++i) {
        frame();
        stillMs += renderer.lastFrameMs.load() / 3;
    }
    // Turning: each frame a step of the right-button drag.
    int frames = 0;
    double turningMs = 0;
    for (auto _ : state) {
        Scene::CameraRecord camera = view.GetCamera();
        camera.angle[0] += 0.02f;
        camera.angle[1] += 0.01f;
        view.NoteViewChanging();
        view.SetCamera(camera);
        const double t0 = juce::Time::getMillisecondCounterHiRes();
        frame();
        turningMs += juce::Time::getMillisecondCounterHiRes() - t0;
        ++frames;
    }
    state.counters["points"] = toolpath->PointCount();
    state.counters["still_ms"] = stillMs;
    state.counters["turning_fps"] = frames > 0 ? 1000.0 * frames / turningMs : 0;
    state.counters["stride"] = renderer.lastStride.load();
    state.counters["turning_points"] = static_cast<double>(renderer.lastPointsDrawn.load());
    state.counters["gl_bytes_per_point"] = static_cast<double>(renderer.toolpathBytes.load()) / toolpath->PointCount();
    state.counters["load"] = (load0 + LoadAverage()) / 2;
}

void GaugeStrip(benchmark::State& state)
{
    Scene::GaugeInputs in;
    in.mask = 511;
    for (int a = 0; a < 9; ++a) {
        in.axisOrder[a] = a;
        in.limitNeg[a] = -500;
        in.limitPos[a] = 500;
    }
    in.height = static_cast<int>(state.range(0));
    const Scene::GaugeColours colours = Scene::GaugeColoursOf(0xffa4a4a4u);
    juce::Image image;
    double position = 0;
    for (auto _ : state) {
        for (double& p : in.position)
            p = position;
        position = position > 400 ? -400 : position + 1;
        View3D::PaintGaugeStrip(image, Scene::LayoutGauges(in), colours, in.height, 1.0f);
        benchmark::DoNotOptimize(image.getPixelAt(10, 10));
    }
}

void HistoryStrip(benchmark::State& state)
{
    Scene::ToolpathHistory history;
    const double origin[9] = {};
    for (int i = 0; i < Scene::ToolpathHistory::kDefaultSlots + 10; ++i) {
        const double p[9] = {double(i), 1, 2, 3, 4, 5, 6, 7, 8};
        history.AddPosition(p, origin);
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(history.CopyStrip(0).size());
}

} // namespace

BENCHMARK(GaugeStrip)->Arg(600)->Arg(1200)->Unit(benchmark::kMicrosecond);
BENCHMARK(HistoryStrip)->Unit(benchmark::kMicrosecond);
BENCHMARK(FrameTime)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(FrameTimeCam)->Arg(1000000)->Arg(10000000)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
