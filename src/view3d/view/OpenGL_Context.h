#pragma once
// The renderer of the 3D view: a juce::OpenGLRenderer around its own
// juce::OpenGLContext (8 bits of red, green, blue and alpha, 16 depth bits,
// the fixed-function pipeline of a compatibility context). The framework
// calls newOpenGLContextCreated, renderOpenGL and openGLContextClosing on
// its render thread; everything else here is called on the message thread.
//
// Sharing between the two threads: the camera fields are atomics written by
// the message thread and read by each frame; the frame's other inputs are one
// FrameInputs copy under inputsLock (held only to copy it); the pick request
// and the flags are atomics. The toolpath is taken from the loader's
// published snapshot, which the render thread holds while its buffers show
// it (never copied per frame). Scene objects belong to the render thread.
// The tool-path history is not a scene object: the view owns it and hands
// the renderer a reference for the renderer's whole life (see
// Scene::ToolpathHistory); the renderer resets it with every scene set-up
// and draws it through its own GL strips.
#include "view3d/view/gl/UserObjects.h"
#include "view3d/rules/ViewCamera.h"
#include "view3d/scene/ToolpathHistory.h"
#include "view3d/view/GLObjects.h"
#include "view3d/view/HistoryStrips.h"
#include "view3d/view/PositionMarker.h"
#include "view3d/view/Toolpath3D.h"
#include "view3d/view/ViewInputs.h"

#include <juce_opengl/juce_opengl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace View3D {

class OpenGL_Context : public juce::OpenGLRenderer {
public:
    // The camera from the settings (field of view, angles, pans, model
    // rotation and scale). history outlives this renderer.
    explicit OpenGL_Context(Scene::ToolpathHistory& history);
    ~OpenGL_Context() override;

    void Attach(juce::Component& component);
    void Detach();
    juce::OpenGLContext& GL() { return context; }

    void newOpenGLContextCreated() override;
    void renderOpenGL() override;
    void openGLContextClosing() override;

    // ---- Camera (message thread writes, frames read).
    Scene::CameraRecord GetCamera() const;
    // Pans, angles and field of view (kept inside (0, pi)); the render size.
    void SetCamera(const Scene::CameraRecord& camera);
    void SetRenderSize(int width, int height);

    // ---- Requests.
    void SetInputs(const FrameInputs& inputs);
    // A pick at (x, y): component pixels, y counted from the bottom.
    void RequestPick(int x, int y);
    void RequestSceneRebuild() { sceneRebuildRequest = true; }
    // The model's rotation (degrees) and scale per axis; non-finite values
    // leave 0 and 1.
    void SetModelRotationAndScale(const float rotation[3], const float scale[3]);
    // One new frame (the framework's repaint trigger; nothing before the
    // context is attached).
    void TriggerRepaint();
    uint32_t FrameStartTime() const { return frameStartTime.load(); }

    // ---- State the component reads.
    bool HasToolpath() const { return toolpathExists.load(); }
    // Every chunk of the shown toolpath is on the graphics card (they go up
    // a few at a time, so that no frame waits for all of them).
    bool IsToolpathComplete() const { return toolpathComplete.load(); }
    // The generation of the toolpath it shows (0 none).
    uint64_t ShownGeneration() const { return shownGenerationCopy.load(); }
    int32_t HoveredLine() const;
    bool HasContext() const { return contextLive.load(); }

    // ---- For tests, the snapshot page and the benchmark.
    // The next drawn frame is read back into an image (TakeCapture gives it
    // once it is there).
    void RequestCapture() { captureRequest = true; }
    bool TakeCapture(juce::Image& image);
    std::atomic<int> contextsCreated{0};
    std::atomic<int> scenesBuilt{0};
    std::atomic<int> framesDrawn{0};
    std::atomic<int> toolpathUploads{0};
    std::atomic<int> picksDone{0};
    std::atomic<bool> firstFrameAfterCreationDrew{true}; // false when it only built the scene
    std::atomic<double> lastFrameMs{0};                  // time renderOpenGL took in the last drawn frame
    std::atomic<int> lastStride{1};                      // the toolpath's thinning in the last drawn frame
    std::atomic<int64_t> lastPointsDrawn{0};             // toolpath points it submitted
    std::atomic<int64_t> toolpathBytes{0};               // vertex data of the toolpath on the graphics card
    std::atomic<int> thinnedFrames{0};                   // frames that drew the toolpath thinned
    std::atomic<int> abandonedFrames{0};                 // whole frames left unfinished for a newer camera
    // Fixes the drawing speed the thinning reckons with (points per ms)
    // instead of learning it from the frames. Before the next frame.
    void FixDrawRateForTesting(double rate)
    {
        fixedRate = rate;
    }
    juce::String GetRendererText() const;
    // The GL vendor, renderer, version and extensions texts of the last
    // scene set-up (empty before), and whether buffer objects are used.
    struct GlTexts {
        juce::String vendor, renderer, version, extensions;
        bool bindBuffer = false;
    };
    GlTexts GetGlTexts() const;
    // The point the view turned about in the last frame.
    Scene::Vec3f LastViewCentre() const { return {lastCentre[0], lastCentre[1], lastCentre[2]}; }
    // The render thread's markers and strips, for tests: read them only
    // while no frame is drawn (after the frame counter moved).
    const PositionMarker* MachineMarker(int group) const { return machineMarkers[group].get(); }
    const PositionMarker* SimMarker(int group) const { return simMarkers[group].get(); }
    const HistoryStrips* Strips() const { return historyStrips.get(); }
    std::atomic<int> gaugeStripsDrawn{0};
    std::atomic<int> messagesDrawn{0};
    const UserObjects& GetUserObjects() const { return userObjects; }

private:
    void ReleaseScene();
    void InitScene(bool setLightsAndMaterials, const FrameInputs& in);
    void SyncToolpath(const FrameInputs& in);
    // Uploads chunks of the shown toolpath for a slice of the frame; asks
    // for another frame while some are left.
    void UploadChunks();
    void LearnDrawRate(int64_t points, double ms);
    void BuildExtents(const FrameInputs& in);
    void DrawScene(const FrameInputs& in, const Scene::CameraRecord& camera, uint32_t cameraAtStart,
                   int viewportWidth, int viewportHeight);
    void BuildMarkers(const FrameInputs& in);
    void DrawMarkers(const FrameInputs& in, const bool (&groups)[3]);
    void ApplyActiveTool(const FrameInputs& in);
    void DrawGauges(float scale, const FrameInputs& in);
    // Copies an image painted in software into the frame at x, y (top-left
    // origin) of a viewport of viewWidth x viewHeight.
    void CopyImage(const juce::Image& image, int x, int y, int viewWidth, int viewHeight);
    void DrawMessage(const juce::String& text, float scale, int viewWidth, int viewHeight);
    bool SceneComplete() const;
    void Capture(int width, int height);

    juce::OpenGLContext context;
    Scene::ToolpathHistory& history;

    // Camera.
    std::atomic<float> panX{0}, panY{0};
    std::atomic<float> angle[3];
    std::atomic<float> fieldOfView{Scene::kDefaultFieldOfView};
    std::atomic<int> renderWidth{640}, renderHeight{480};
    // Counts camera changes: a whole frame of a big toolpath that a newer
    // camera has made stale stops drawing (the next frame draws that camera).
    std::atomic<uint32_t> cameraChanges{0};
    std::atomic<float> modelRotation[3], modelScale[3];

    mutable std::mutex inputsLock;
    FrameInputs inputs;

    std::atomic<int> pickX{0}, pickY{0};
    std::atomic<bool> pickRequest{false};
    std::atomic<uint32_t> frameStartTime{0};
    std::atomic<bool> sceneRebuildRequest{false};
    std::atomic<bool> captureRequest{false};
    std::atomic<bool> toolpathExists{false};
    std::atomic<bool> toolpathComplete{false};
    std::atomic<uint64_t> shownGenerationCopy{0};
    std::atomic<bool> contextLive{false};
    std::atomic<int32_t> hoveredCopy{-1};

    // Render thread only.
    bool glStateReady = false;
    bool sceneReady = false;
    bool toolpathUploadRequest = false;
    // Bytes of toolpath buffers given back since the last upload ended (a
    // sketch replaced by the next, or a program closed).
    int64_t toolpathBytesReleased = 0;
    bool extentsRebuildRequest = false;
    bool frameAfterCreation = false;
    GLFunctions functions;
    GeometryList axisLines;
    std::unique_ptr<AxesCenter> axesCenters[3];
    GeometryList workAreaBoxes[3];
    GeometryList grids[3];
    GeometryList extentsAll[3], extentsFeed[3];
    std::unique_ptr<PositionMarker> machineMarkers[3], simMarkers[3];
    std::unique_ptr<HistoryStrips> historyStrips;
    int toolSeen = -1000; // the active tool the machine markers show
    juce::Image gaugeImage;
    // The render thread's own typeface for the gauges and the message: made
    // with the context, then used on the render thread alone.
    juce::Typeface::Ptr renderTypeface;
    juce::Image messageImage;
    juce::String messagePainted;
    std::unique_ptr<Toolpath3D> toolpath;
    ToolpathSnapshot shownToolpath;
    uint64_t uploadedGeneration = 0;
    int nextChunk = 0;                 // of shownToolpath, the next to upload
    ToolpathUploadKind uploadedKind;   // what the chunks hold besides XYZ
    double pointsPerMs = 0;            // toolpath points a frame draws per ms, learned
    std::atomic<double> fixedRate{0};  // when above 0, the rate instead of pointsPerMs
    GCode_Loader* uploadedFrom = nullptr;
    UserObjects userObjects{context};

    mutable std::mutex textLock;
    juce::String vendor, renderer, version, extensions;
    bool bindBuffer = false;
    std::atomic<float> lastCentre[3]{};
    std::mutex captureLock;
    juce::Image captured;
    bool captureReady = false;
};

} // namespace View3D
