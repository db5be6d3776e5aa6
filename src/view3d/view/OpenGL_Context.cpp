/*
 * Draws the 3D view on the render thread, from inputs, camera values and request flags that the
 * message thread leaves here. A frame copies the inputs under a lock; if the scene is not ready it
 * builds the scene and stops there, else it brings the toolpath buffers up to date, draws the
 * scene and lays gauges and message over it. Large paths go up in slices over several frames, and
 * the measured draw rate decides how far a path is thinned. When the context closes, the GL
 * objects are released and the path is marked for a new upload, so the next context starts from
 * nothing.
 */
#include "view3d/view/OpenGL_Context.h"

#include "platform/Memory.h"
#include "platform/Priority.h"
#include "settings/SettingsData.h"
#include "view3d/glx/GlDriverPin.h"
#include "view3d/loader/ExtentsBox.h"
#include "view3d/loader/GCodeLoader.h"
#include "view3d/view/GaugePainter.h"

#include <algorithm>
#include <cmath>

namespace View3D {

using namespace juce::gl;

namespace {

float SettingFloat(double value, float fallback)
{
    // One NaN or infinity from the settings would spread through each matrix made from it, so it
    // is replaced here, at the way in.
    return std::isfinite(value) ? static_cast<float>(value) : fallback;
}

juce::String GLText(GLenum name)
{
    // glGetString needs a current context and answers null on an error, which becomes an empty
    // text. Long texts, such as a list of extensions, are cut to their first 255 characters.
    const GLubyte* text = glGetString(name);
    if (text == nullptr)
        return {};
    return juce::String(juce::CharPointer_UTF8(reinterpret_cast<const char*>(text))).substring(0, 255);
}

void SetLightsAndMaterial()
{
    const GLfloat ambient0[] = {0, 0, 0, 1}, diffuse[] = {1, 1, 1, 1}, specular[] = {1, 1, 1, 1};
    // The last component is 0, which makes light 0 directional; light 1 has a 1 there and so
    // stands at a point. GL transforms both by the modelview matrix in force at the call, which is
    // why InitScene loads the identity first: the lights stay fixed to the eye and do not turn
    // with the model.
    const GLfloat position0[] = {1, 1.1f, 0.5f, 0};
    glLightfv(GL_LIGHT0, GL_AMBIENT, ambient0);
    glLightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT0, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT0, GL_POSITION, position0);
    glLightf(GL_LIGHT0, GL_CONSTANT_ATTENUATION, 2);
    glLightf(GL_LIGHT0, GL_LINEAR_ATTENUATION, 1);
    glLightf(GL_LIGHT0, GL_QUADRATIC_ATTENUATION, 0.5f);
    const GLfloat ambient1[] = {0.1f, 0.1f, 0.1f, 1}, position1[] = {-2, -1.8f, -2.8f, 1};
    // The exact opposite of position1, so the spot looks from its place towards the origin of the
    // eye's coordinates. The cutoff of 30 is the angle in degrees between the cone's axis and its
    // edge.
    const GLfloat direction1[] = {2, 1.8f, 2.8f};
    glLightfv(GL_LIGHT1, GL_AMBIENT, ambient1);
    glLightfv(GL_LIGHT1, GL_DIFFUSE, diffuse);
    glLightfv(GL_LIGHT1, GL_SPECULAR, specular);
    glLightfv(GL_LIGHT1, GL_POSITION, position1);
    glLightfv(GL_LIGHT1, GL_SPOT_DIRECTION, direction1);
    glLightf(GL_LIGHT1, GL_SPOT_CUTOFF, 30);
    glLightf(GL_LIGHT1, GL_SPOT_EXPONENT, 2);
    glLightf(GL_LIGHT1, GL_CONSTANT_ATTENUATION, 1.5f);
    glLightf(GL_LIGHT1, GL_LINEAR_ATTENUATION, 0.5f);
    glLightf(GL_LIGHT1, GL_QUADRATIC_ATTENUATION, 0.2f);
    glEnable(GL_LIGHT0);
    glEnable(GL_LIGHT1);
    glLightModelf(GL_LIGHT_MODEL_LOCAL_VIEWER, 1);
    glLightModelf(GL_LIGHT_MODEL_TWO_SIDE, 1);
    const GLfloat matAmbient[] = {0, 0, 0, 1}, matDiffuse[] = {1, 1, 1, 1}, matSpecular[] = {0.8f, 0.8f, 0.8f, 0.3f};
    glMaterialfv(GL_FRONT_AND_BACK, GL_AMBIENT, matAmbient);
    glMaterialfv(GL_FRONT_AND_BACK, GL_DIFFUSE, matDiffuse);
    glMaterialfv(GL_FRONT_AND_BACK, GL_SPECULAR, matSpecular);
    glMaterialf(GL_FRONT_AND_BACK, GL_SHININESS, 100);
}

void SetDepthState()
{
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glClearDepth(1.0);
    // glClear writes depth only while the depth mask is on, so ClearTo depends on this.
    glDepthMask(GL_TRUE);
}

// Runs once for each scene build, not for each frame. Passes that change blending, culling or
// multisampling leave their changes behind, which is why DrawScene sets those again before it
// draws.
void SetFrameState()
{
    glEnable(GL_CULL_FACE);
    glFrontFace(GL_CCW);
    glCullFace(GL_BACK);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_COLOR_MATERIAL);
    // With colour material enabled, the current colour sets the ambient and diffuse parts of lit
    // faces; the specular part and the shininess still come from SetLightsAndMaterial.
    glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    glPolygonMode(GL_FRONT, GL_FILL);
    glLineWidth(1.0f);
    glShadeModel(GL_SMOOTH);
    glHint(GL_PERSPECTIVE_CORRECTION_HINT, GL_NICEST);
    glHint(GL_POINT_SMOOTH_HINT, GL_NICEST);
    glHint(GL_LINE_SMOOTH_HINT, GL_NICEST);
    glHint(GL_POLYGON_SMOOTH_HINT, GL_NICEST);
    glDisable(GL_POINT_SMOOTH);
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_POLYGON_SMOOTH);
    glEnable(GL_MULTISAMPLE);
}

void ClearTo(uint32_t argb)
{
    float c[4];
    Scene::ArgbToFloats(argb, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
}

bool Finite3(const Scene::Vec3f& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

} // namespace

// Takes the first camera from the settings and prepares the context without attaching it, so no
// frame runs before Attach. The trail belongs to the view and has to outlive this object. The
// typeface is made here for the gauges and the message, which are painted on the render thread.
OpenGL_Context::OpenGL_Context(Scene::ToolpathHistory& trail) : history(trail), renderTypeface(MakeOwnTypeface())
{
    const SettingsData& s = theSettings;
    fieldOfView = Scene::ClampFieldOfView(SettingFloat(s.displayCameraFieldOfView, Scene::kDefaultFieldOfView));
    angle[0] = SettingFloat(s.displayCameraAngleX, -0.52359879f);
    angle[1] = SettingFloat(s.displayCameraAngleY, -0.52359879f);
    angle[2] = SettingFloat(s.displayCameraAngleZ, 0.0f);
    panX = SettingFloat(s.displayCameraPanX, 0.0f);
    panY = SettingFloat(s.displayCameraPanY, 0.0f);
    const double rotation[3] = {s.displayCameraRotationX, s.displayCameraRotationY, s.displayCameraRotationZ};
    const double scale[3] = {s.displayCameraScaleX, s.displayCameraScaleY, s.displayCameraScaleZ};
    for (int i = 0; i < 3; ++i) {
        modelRotation[i] = SettingFloat(rotation[i], 0.0f);
        modelScale[i] = SettingFloat(scale[i], 1.0f);
    }
    // The pixel format has to be chosen before the context is attached, as JUCE uses it when it
    // creates the native context.
    context.setPixelFormat(juce::OpenGLPixelFormat(8, 8, 16, 0));
    context.setRenderer(this);
    // Frames come on request, so a step that leaves work for the next frame has to trigger that
    // frame itself.
    context.setContinuousRepainting(false);
    // The component paints nothing over the frame (the frame draws the
    // view's message itself): with component painting on, the framework
    // would hold the message thread's lock for every whole frame.
    context.setComponentPaintingEnabled(false);
    frameStartTime = juce::Time::getMillisecondCounter();
}

OpenGL_Context::~OpenGL_Context()
{
    // Detaching makes JUCE call openGLContextClosing, which releases the scene through the
    // members. It has to happen here, while they still exist.
    Detach();
}

void OpenGL_Context::Attach(juce::Component& component)
{
    context.attachTo(component);
}

void OpenGL_Context::Detach()
{
    context.detach();
}

// A value that is not finite becomes the neutral one, 0 for a rotation and 1 for a scale; a scale
// of 0 would flatten the model. A rotation of {NaN, 0.5, 0} is stored as {0, 0.5, 0}.
void OpenGL_Context::SetModelRotationAndScale(const float rotation[3], const float scale[3])
{
    for (int i = 0; i < 3; ++i) {
        modelRotation[i] = std::isfinite(rotation[i]) ? rotation[i] : 0.0f;
        modelScale[i] = std::isfinite(scale[i]) ? scale[i] : 1.0f;
    }
}

Scene::CameraRecord OpenGL_Context::GetCamera() const
{
    Scene::CameraRecord c;
    c.panX = panX;
    c.panY = panY;
    for (int i = 0; i < 3; ++i) {
        c.angle[i] = angle[i];
        c.modelRotation[i] = modelRotation[i];
        c.modelScale[i] = modelScale[i];
    }
    c.fieldOfView = fieldOfView;
    c.width = renderWidth;
    c.height = renderHeight;
    return c;
}

void OpenGL_Context::SetCamera(const Scene::CameraRecord& camera)
{
    panX = camera.panX;
    panY = camera.panY;
    for (int i = 0; i < 3; ++i)
        angle[i] = camera.angle[i];
    fieldOfView = Scene::ClampFieldOfView(camera.fieldOfView);
    // Counted after the values are stored. DrawScene hands this counter to the toolpath together
    // with the count from the frame's start, so that a long draw can notice that its camera is out
    // of date.
    cameraChanges.fetch_add(1);
}

void OpenGL_Context::SetRenderSize(int width, int height)
{
    renderWidth = width;
    renderHeight = height;
}

void OpenGL_Context::SetInputs(const FrameInputs& in)
{
    // renderOpenGL copies the inputs out under the same lock, so a frame works with one complete
    // set and not with halves of two. Storing them starts no frame.
    const std::lock_guard<std::mutex> hold(inputsLock);
    inputs = in;
}

// The position is stored before the flag is raised, so the render thread finds it there when it
// takes the request. A second request before the next pick replaces the first: the last mouse
// position wins. Coordinates are in view units; DrawScene scales them to pixels.
void OpenGL_Context::RequestPick(int x, int y)
{
    pickX = x;
    pickY = y;
    pickRequest = true;
}

void OpenGL_Context::TriggerRepaint()
{
    if (context.isAttached())
        context.triggerRepaint();
}

int32_t OpenGL_Context::HoveredLine() const
{
    // The toolpath object is the render thread's; its hovered line is kept
    // here as well so the message thread never reaches into it.
    return toolpathExists ? hoveredCopy.load() : -1;
}

// Hands out each capture once: after a success the answer is false until another frame has been
// read back. On false the caller's image is left as it was.
bool OpenGL_Context::TakeCapture(juce::Image& image)
{
    const std::lock_guard<std::mutex> hold(captureLock);
    if (!captureReady)
        return false;
    image = captured;
    captureReady = false;
    return true;
}

juce::String OpenGL_Context::GetRendererText() const
{
    const std::lock_guard<std::mutex> hold(textLock);
    return vendor + " / " + renderer + " / " + version;
}

OpenGL_Context::GlTexts OpenGL_Context::GetGlTexts() const
{
    const std::lock_guard<std::mutex> hold(textLock);
    return {vendor, renderer, version, extensions, bindBuffer};
}

// Deletes GL objects, so the context they belong to must be current. It is fit to run on an empty
// scene too, as happens when the first context is created. The flags at the end make the next
// frame build everything again, lights and materials included.
void OpenGL_Context::ReleaseScene()
{
    ReleaseLineObjects(axisLines);
    userObjects.Release();
    for (int g = 0; g < 3; ++g) {
        if (axesCenters[g] != nullptr)
            axesCenters[g]->Release();
        axesCenters[g].reset();
        ReleaseLineObjects(workAreaBoxes[g]);
        ReleaseLineObjects(grids[g]);
        ReleaseLineObjects(extentsAll[g]);
        ReleaseLineObjects(extentsFeed[g]);
        machineMarkers[g].reset();
        simMarkers[g].reset();
    }
    if (historyStrips != nullptr)
        historyStrips->Release();
    historyStrips.reset();
    // The snapshot in shownToolpath is kept, and its generation would still look current to
    // SyncToolpath. Without this request the new scene would have no path.
    if (toolpath != nullptr && toolpath->ChunkCount() > 0)
        toolpathUploadRequest = true;
    toolpath.reset();
    toolpathExists = false;
    toolpathComplete = false;
    toolpathBytes = 0;
    extentsRebuildRequest = false;
    glStateReady = false;
    sceneReady = false;
}

void OpenGL_Context::newOpenGLContextCreated()
{
    KeepGlDriverLoadedForLeakChecks();
    // This thread and the driver's workers it just started took the nice
    // value of whichever thread started them.
    Platform::LevelOtherThreads();
    ReleaseScene();
    // Whatever this context shows must be uploaded to it.
    toolpathUploadRequest = true;
    // The first frame takes this flag and notes in firstFrameAfterCreationDrew whether it drew or
    // only built the scene.
    frameAfterCreation = true;
    contextLive = true;
    ++contextsCreated;
    context.triggerRepaint();
}

void OpenGL_Context::openGLContextClosing()
{
    ReleaseScene();
    toolpathUploadRequest = true;
    // From here on renderOpenGL leaves out the gauges and the message, which both copy textures
    // through the context.
    contextLive = false;
}

// Builds what a frame draws apart from the toolpath, releasing the objects of the scene before it.
// Lights and materials are set only when asked for: they are state of the context and outlast a
// rebuild within it. sceneReady is set near the end, and the repaint after it brings the first
// frame that draws the new scene.
void OpenGL_Context::InitScene(bool setLightsAndMaterials, const FrameInputs& in)
{
    // Filled first, because the builders below are given the table's address.
    functions = GLFunctions::OfCurrentContext();
    const GLFunctions* table = &functions;
    const bool* e = in.axisEnabled;
    ReleaseLineObjects(axisLines);
    // Each line stands for one place in all three groups, so it is built when X, A or U is
    // enabled, and likewise for the other two. With A alone enabled, e[3] is true and the first
    // line is still there.
    axisLines = MakePointObjects(table, Scene::BuildAxisLines(e[0] || e[3] || e[6], e[1] || e[4] || e[7],
                                                              e[2] || e[5] || e[8], in.scene.axesColour));
    static const char* const letters[3][3] = {{"X", "Y", "Z"}, {"A", "B", "C"}, {"U", "V", "W"}};
    for (int g = 0; g < 3; ++g) {
        auto centre = std::make_unique<AxesCenter>();
        // Arrays over all axes hold three values for each group in turn: group 1 (A, B, C) reads
        // places 3, 4 and 5.
        const Scene::Vec3f at{static_cast<float>(in.scene.origin[3 * g]), static_cast<float>(in.scene.origin[3 * g + 1]),
                              static_cast<float>(in.scene.origin[3 * g + 2])};
        centre->Build(table, letters[g][0], letters[g][1], letters[g][2], at, e[3 * g], e[3 * g + 1], e[3 * g + 2]);
        if (axesCenters[g] != nullptr)
            axesCenters[g]->Release();
        axesCenters[g] = std::move(centre);
    }
    for (int g = 0; g < 3; ++g) {
        ReleaseLineObjects(workAreaBoxes[g]);
        workAreaBoxes[g] = MakePointObjects(table, Scene::BuildWorkAreaBox(in.scene, g));
    }
    for (int g = 0; g < 3; ++g) {
        ReleaseLineObjects(grids[g]);
        grids[g] = MakePointObjects(table, Scene::BuildGrid(in.scene, g));
    }
    // The extents of what is shown come back with the scene.
    extentsRebuildRequest = shownToolpath != nullptr;
    BuildMarkers(in);
    // The trail starts again with the scene; the history itself stays the view's.
    history.Reset(Scene::ToolpathHistory::kDefaultSlots);
    history.SetColour(in.historyColour);
    auto strips = std::make_unique<HistoryStrips>();
    if (historyStrips != nullptr)
        historyStrips->Release();
    historyStrips = std::move(strips);
    // The swap interval applies to the context that is current, so it is set here and not in the
    // constructor. A value of 1 ties buffer swaps to the display's refresh.
    context.setSwapInterval(1);
    SetDepthState();
    // User objects ("3dObj.txt"): emptied and read again, off this thread,
    // after the depth state and before the state every frame relies on.
    userObjects.Reload(in.userObjects.profileFolder);
    SetFrameState();
    if (setLightsAndMaterials) {
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        SetLightsAndMaterial();
        glStateReady = true;
    }
    {
        // The texts can be read only on a thread where the context is current. They are stored
        // under the lock so that GetRendererText and GetGlTexts can copy them from other threads.
        const std::lock_guard<std::mutex> hold(textLock);
        vendor = GLText(GL_VENDOR);
        renderer = GLText(GL_RENDERER);
        version = GLText(GL_VERSION);
        extensions = GLText(GL_EXTENSIONS);
        bindBuffer = functions.buffers;
    }
    ++scenesBuilt;
    sceneReady = true;
    context.triggerRepaint();
}

void OpenGL_Context::BuildMarkers(const FrameInputs& in)
{
    for (int g = 0; g < 3; ++g) {
        PositionMarker::Style style;
        style.starColour = in.completed;
        style.handleSize = in.handleSize;
        for (int i = 0; i < 3; ++i)
            style.angles[i] = in.orientation[3 * g + i];
        style.colour = in.positionColour;
        // The two markers of a group differ only in colour, so one style serves both, with its
        // colour changed in between.
        auto machine = std::make_unique<PositionMarker>(&functions, style, juce::String());
        style.colour = in.simColour;
        auto sim = std::make_unique<PositionMarker>(&functions, style, juce::String());
        if (machineMarkers[g] != nullptr)
            machineMarkers[g]->Release();
        if (simMarkers[g] != nullptr)
            simMarkers[g]->Release();
        machineMarkers[g] = std::move(machine);
        simMarkers[g] = std::move(sim);
    }
    // New markers show no tool yet: the next frame labels them.
    toolSeen = -1000;
}

// DrawMarkers and ApplyActiveTool use the marker pointers without a check. renderOpenGL therefore
// asks here first and builds the scene again when one is absent.
bool OpenGL_Context::SceneComplete() const
{
    for (int g = 0; g < 3; ++g)
        if (machineMarkers[g] == nullptr || simMarkers[g] == nullptr || axesCenters[g] == nullptr)
            return false;
    return historyStrips != nullptr;
}

namespace {

// Describes what the buffers are made for. SyncToolpath compares it with the kind of the last
// upload, so a difference here costs a complete new upload of the path.
ToolpathUploadKind UploadKindOf(const FrameInputs& in)
{
    ToolpathUploadKind kind;
    for (int g = 0; g < 3; ++g)
        kind.groups[g] = in.GroupDrawn(g);
    kind.skin = in.axisLink;
    return kind;
}

// Of each frame, the share that uploads chunks at most.
constexpr double kUploadSliceMs = 40.0;
// Freed toolpath buffers worth the few milliseconds that handing their pages
// back to the system takes.
constexpr int64_t kReleasedBytesWorthReturning = int64_t{8} << 20;

} // namespace

// Decides whether the path to show has changed and, if so, drops the old buffers and sets
// everything up to start from chunk 0. It uploads nothing itself; UploadChunks does that right
// after it and in the frames that follow. When nothing changed it returns before it touches any
// state.
void OpenGL_Context::SyncToolpath(const FrameInputs& in)
{
    // Buffers made for other groups or without the skin are made again.
    if (toolpath != nullptr && !(UploadKindOf(in) == uploadedKind))
        toolpathUploadRequest = true;
    GCode_Loader* loader = in.loader;
    ToolpathSnapshot snapshot;
    // A fixed path takes precedence over the loader and is recognised by its pointer, not by its
    // generation.
    if (in.fixedToolpath != nullptr) {
        if (!toolpathUploadRequest && in.fixedToolpath == shownToolpath)
            return;
        snapshot = in.fixedToolpath;
    } else {
        const uint64_t published = loader != nullptr ? loader->PublishedGeneration() : 0;
        if (!toolpathUploadRequest && loader == uploadedFrom && published == uploadedGeneration &&
            (shownToolpath == nullptr || shownToolpath->Generation() == published))
            return;
        if (loader != nullptr)
            snapshot = loader->Snapshot();
    }
    uploadedFrom = loader;
    // The number comes from the snapshot itself, as the loader may publish between the two calls.
    // If 7 was read above but the snapshot is already generation 8, storing 8 lets the next frame
    // see that it is up to date; storing 7 would upload the same path twice.
    uploadedGeneration = snapshot != nullptr ? snapshot->Generation() : 0;
    shownGenerationCopy = uploadedGeneration;
    toolpathUploadRequest = false;
    extentsRebuildRequest = true;
    if (toolpath != nullptr) {
        // Added up before the release; UploadChunks uses the sum to decide whether handing memory
        // back is worth its time.
        toolpathBytesReleased += toolpath->UploadedBytes();
        toolpath->Release();
    }
    const ToolpathPointStore* store = snapshot != nullptr ? &snapshot->Points() : nullptr;
    if (store == nullptr || store->ChunkCount() == 0) {
        shownToolpath = std::move(snapshot);
        // An empty path counts as complete, so UploadChunks has nothing to do and DrawScene does
        // not treat the frame as one with an upload still running.
        toolpathComplete = true;
        toolpathBytes = 0;
        return;
    }
    if (toolpath == nullptr)
        toolpath = std::make_unique<Toolpath3D>();
    const float t = in.thickness;
    toolpath->normalWidth = t;
    // Selected and hovered lines are drawn wider than the rest: a thickness of 1 gives 1.5 and
    // 2.5.
    toolpath->selectedWidth = t + 0.5f;
    toolpath->completedWidth = t;
    toolpath->hoverWidth = t + 1.5f;
    toolpath->selectedColour = Scene::RgbaFromArgb(in.selected);
    toolpath->completedColour = Scene::RgbaFromArgb(in.completed);
    toolpath->hoverColour = Scene::RgbaFromArgb(in.hovered);
    uploadedKind = UploadKindOf(in);
    nextChunk = 0;
    toolpathComplete = false;
    // Holding the snapshot keeps its points alive while UploadChunks reads them over several
    // frames, even if the loader has moved on to another one.
    shownToolpath = std::move(snapshot);
    toolpathExists = true;
}

// Sends chunks until the time slice is used up, then asks for another frame to go on at nextChunk.
// The clock is read after each chunk, so at least one goes up even if it takes longer than the
// slice. With chunks of 15 ms the checks see 15, 30 and 45 ms, and the third chunk ends the slice.
void OpenGL_Context::UploadChunks()
{
    if (toolpath == nullptr || shownToolpath == nullptr || toolpathComplete)
        return;
    const ToolpathPointStore& store = shownToolpath->Points();
    const double started = juce::Time::getMillisecondCounterHiRes();
    while (nextChunk < store.ChunkCount()) {
        toolpath->AddChunk(&functions, store.ChunkPoints(nextChunk), store.ChunkPointCount(nextChunk), uploadedKind);
        ++nextChunk;
        if (juce::Time::getMillisecondCounterHiRes() - started > kUploadSliceMs)
            break;
    }
    toolpathBytes = toolpath->UploadedBytes();
    if (nextChunk < store.ChunkCount()) {
        context.triggerRepaint();
        return;
    }
    toolpathComplete = true;
    ++toolpathUploads;
    // The driver keeps freed buffers' pages in this thread's heap: the
    // sketches a growing preview showed would stay resident beside it.
    if (toolpathBytesReleased >= kReleasedBytesWorthReturning) {
        Platform::ReturnFreedMemory();
        toolpathBytesReleased = 0;
    }
}

// Keeps a running mean of points drawn per millisecond, from which DrawScene works out the
// thinning. The first measurement is taken as it is; later ones count half. 100000 points in 20 ms
// give 5000, and a next frame with 100000 in 10 ms moves that to 7500. The negated comparison also
// turns away a time that is NaN.
void OpenGL_Context::LearnDrawRate(int64_t points, double ms)
{
    // Frames of few points say more about the rest of the scene than about
    // the path.
    if (points < 50000 || !(ms > 0.0))
        return;
    const double rate = static_cast<double>(points) / ms;
    pointsPerMs = pointsPerMs > 0.0 ? 0.5 * pointsPerMs + 0.5 * rate : rate;
}

void OpenGL_Context::BuildExtents(const FrameInputs& in)
{
    extentsRebuildRequest = false;
    // The old boxes go before the checks, so a path that is absent or not loaded leaves none on
    // view. MakeExtentsBox may also answer false for a single group, which then has no box.
    for (int g = 0; g < 3; ++g) {
        ReleaseLineObjects(extentsAll[g]);
        ReleaseLineObjects(extentsFeed[g]);
    }
    if (shownToolpath == nullptr || !shownToolpath->IsLoaded())
        return;
    const ToolpathFigures& f = shownToolpath->Figures();
    for (int g = 0; g < 3; ++g) {
        ExtentsBox box;
        if (MakeExtentsBox(f.minFeed, f.maxFeed, g, in.scene.origin, box))
            extentsFeed[g] = MakePointObjects(
                &functions, Scene::BuildBoxLines(in.extentsFeed, static_cast<float>(box.spacing), float(box.from[0]),
                                                 float(box.to[0]), float(box.from[1]), float(box.to[1]),
                                                 float(box.from[2]), float(box.to[2])));
        if (MakeExtentsBox(f.minAll, f.maxAll, g, in.scene.origin, box))
            extentsAll[g] = MakePointObjects(
                &functions, Scene::BuildBoxLines(in.extentsAll, static_cast<float>(box.spacing), float(box.from[0]),
                                                 float(box.to[0]), float(box.from[1]), float(box.to[1]),
                                                 float(box.from[2]), float(box.to[2])));
    }
}

void OpenGL_Context::renderOpenGL()
{
    const double started = juce::Time::getMillisecondCounterHiRes();
    frameStartTime = juce::Time::getMillisecondCounter();
    // Exchange reads and clears the flag in one step, so a request that arrives during this frame
    // is kept for the next.
    if (sceneRebuildRequest.exchange(false))
        sceneReady = false;
    FrameInputs in;
    {
        const std::lock_guard<std::mutex> hold(inputsLock);
        in = inputs;
    }
    // A capture shows a frame begun after it was asked for (frames run
    // beside the message thread).
    const bool capture = captureRequest.exchange(false);
    const bool firstFrame = frameAfterCreation;
    frameAfterCreation = false;
    // The drawing here uses GL's fixed functions, which a bound shader program would replace. The
    // pointer is null where the driver does not offer shaders.
    if (glUseProgram != nullptr)
        glUseProgram(0);
    if (!sceneReady) {
        // This frame only builds the scene; the next one draws it.
        ClearTo(in.back);
        InitScene(!glStateReady, in);
        if (firstFrame)
            firstFrameAfterCreationDrew = false;
        // No scene was drawn, so the request is put back for the frame that InitScene has just
        // asked for.
        if (capture)
            captureRequest = true;
        return;
    }
    if (!SceneComplete()) {
        sceneReady = false;
        if (capture)
            captureRequest = true;
        context.triggerRepaint();
        return;
    }
    if (firstFrame)
        firstFrameAfterCreationDrew = true;

    // The order matters: SyncToolpath chooses the path and may ask for new extents, UploadChunks
    // fills its buffers, and BuildExtents measures the path chosen.
    SyncToolpath(in);
    UploadChunks();
    if (extentsRebuildRequest)
        BuildExtents(in);

    // Read before the camera. A change that lands between the two lines then makes the count
    // differ from cameraAtStart and is noticed; read afterwards, it would pass for part of this
    // frame.
    const uint32_t cameraAtStart = cameraChanges.load();
    Scene::CameraRecord camera = GetCamera();
    // The view turns about the simulated or the machine position when it
    // follows the position, else about the work zero.
    const double* centre = !in.followPosition ? in.workZero : in.simVisible ? in.sim : in.machine;
    for (int i = 0; i < 3; ++i) {
        // A coordinate that is not known counts as 0, so that no NaN gets into the matrices.
        camera.viewCentre[i] = std::isfinite(centre[i]) ? static_cast<float>(centre[i]) : 0.0f;
        lastCentre[i] = camera.viewCentre[i];
    }
    // Sizes are kept in view units and GL wants pixels: a width of 800 at scale 1.25 is 1000. The
    // lower bound of 1 keeps a view without a size from giving an empty viewport.
    const double scale = context.getRenderingScale();
    const int viewportWidth = juce::roundToInt(std::max(camera.width, 1) * scale);
    const int viewportHeight = juce::roundToInt(std::max(camera.height, 1) * scale);
    DrawScene(in, camera, cameraAtStart, viewportWidth, viewportHeight);
    if (contextLive && in.gauges.mask > 0)
        DrawGauges(static_cast<float>(scale), in);
    if (contextLive && in.message.isNotEmpty())
        DrawMessage(in.message, static_cast<float>(scale), viewportWidth, viewportHeight);
    // Read back after the gauges and the message, so that both are in the picture.
    if (capture)
        Capture(viewportWidth, viewportHeight);
    // The frame is drawn here, not in the buffer swap that follows: the
    // framework swaps with the display's lock held, which the message thread
    // needs for every event, and a software renderer draws a big toolpath
    // only once it is asked to finish.
    glFinish();
    ++framesDrawn;
    // Taken after glFinish, so the time covers the drawing itself and not just the queueing of
    // commands.
    lastFrameMs = juce::Time::getMillisecondCounterHiRes() - started;
    LearnDrawRate(lastPointsDrawn.load(), lastFrameMs.load());
}

// Draws one frame from back to front in meaning, not just in depth: pick, clear, user objects,
// grids and boxes, axes, trail, markers and then the toolpath. Several passes switch the depth
// test, culling or multisampling and leave them so; a pass moved elsewhere has to set what it
// needs.
void OpenGL_Context::DrawScene(const FrameInputs& in, const Scene::CameraRecord& camera, uint32_t cameraAtStart,
                               int viewportWidth, int viewportHeight)
{
    glViewport(0, 0, viewportWidth, viewportHeight);
    const Scene::Mat4 projection = Scene::ProjectionMatrix(camera);
    const Scene::Mat4 modelView = Scene::ModelViewMatrix(camera);
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixf(projection.data());
    glMatrixMode(GL_MODELVIEW);
    glLoadMatrixf(modelView.data());
    const bool groups[3] = {in.GroupDrawn(0), in.GroupDrawn(1), in.GroupDrawn(2)};

    // While the view is turned, panned or zoomed the pick waits for it to
    // stand still (the frame after the last move picks): what lies under the
    // mouse changes with every frame, and a pick draws the whole path.
    if (!in.viewMoving && pickRequest.exchange(false)) {
        if (in.hover && toolpath != nullptr) {
            // The mouse position is in view units and the pick works in pixels: 200 at scale 1.5
            // is 300.
            const double scale = context.getRenderingScale();
            toolpath->PickLine(&functions, juce::roundToInt(pickX * scale), juce::roundToInt(pickY * scale),
                               viewportWidth, viewportHeight, groups);
            hoveredCopy = toolpath->hoveredLine.load();
            ++picksDone;
        }
        glViewport(0, 0, viewportWidth, viewportHeight);
    }

    // The clear comes after the pick, so nothing the pick has drawn stays in the frame.
    ClearTo(in.back);
    glEnable(GL_MULTISAMPLE);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_CULL_FACE);
    // User objects (displayObjects), lit and filled, before every line object.
    userObjects.Frame(&functions, in.userObjects.show);

    glDisable(GL_MULTISAMPLE);
    glEnable(GL_CULL_FACE);
    for (int g = 0; g < 3; ++g)
        if (groups[g] && in.grid)
            DrawLineObjects(grids[g]);
    for (int g = 0; g < 3; ++g)
        if (groups[g] && in.limits)
            DrawLineObjects(workAreaBoxes[g]);
    if (in.axesLines)
        DrawLineObjectsAt(axisLines, static_cast<float>(in.workOrigin[0]), static_cast<float>(in.workOrigin[1]),
                          static_cast<float>(in.workOrigin[2]), static_cast<float>(in.workOriginAngle));
    if (in.extents)
        for (int g = 0; g < 3; ++g)
            if (groups[g]) {
                DrawLineObjects(extentsAll[g]);
                DrawLineObjects(extentsFeed[g]);
            }

    glEnable(GL_MULTISAMPLE);
    if (in.axesCenter) {
        const double* z = in.workZero;
        if (axesCenters[0] != nullptr)
            axesCenters[0]->Draw(float(z[0]), float(z[1]), float(z[2]), static_cast<float>(in.workZeroRotation));
        if (axesCenters[1] != nullptr)
            axesCenters[1]->Draw(float(z[3]), float(z[4]), float(z[5]), 0.0f);
        if (axesCenters[2] != nullptr)
            axesCenters[2]->Draw(float(z[6]), float(z[7]), float(z[8]), 0.0f);
    }

    if (in.toolpathHistory && historyStrips != nullptr) {
        // Without the depth test the trail lies over what has been drawn so far. The test is set
        // again before the toolpath.
        glDisable(GL_DEPTH_TEST);
        historyStrips->Draw(history);
    }
    DrawMarkers(in, groups);

    if (toolpath != nullptr) {
        if (in.depthTest)
            glEnable(GL_DEPTH_TEST);
        else
            glDisable(GL_DEPTH_TEST);
        if (in.multisample)
            glEnable(GL_MULTISAMPLE);
        else
            glDisable(GL_MULTISAMPLE);
        ToolpathFrame frame;
        frame.toolpath = shownToolpath.get();
        frame.selection = in.selection.get();
        for (int g = 0; g < 3; ++g)
            frame.groups[g] = groups[g];
        // A negative line means that none is executing, and the frame keeps its default for the
        // completed part. A line that has no run of points hands on -1 as its first point.
        if (shownToolpath != nullptr && in.executingLine >= 0) {
            ToolpathRunSpan first;
            const int firstPoint = shownToolpath->Runs().FirstRun(in.executingLine, first) ? first.first : -1;
            frame.completed = Scene::CompletedPointOf(in.executingLine, shownToolpath->LineCount(), firstPoint);
        }
        // A fixed rate above 0 replaces the learned one.
        const double rate = fixedRate.load() > 0 ? fixedRate.load() : pointsPerMs;
        // While chunks are still going up, frames stay short too, so that
        // the upload goes on at its pace.
        frame.stride = Scene::ThinningStride(toolpath->PointCount(), in.viewMoving || !toolpathComplete, rate);
        // Only a frame with all its points may be given up for a newer camera. A thinned one is
        // short already, and giving it up as well could leave a steadily turning view without a
        // path.
        if (frame.stride == 1) {
            frame.cameraChanges = &cameraChanges;
            frame.cameraAtStart = cameraAtStart;
        }
        // Comes before the path: with GL_LESS the pixels drawn first win at equal depth. Without
        // the depth test the path covers the middle, and the greater hover width still shows at
        // the sides.
        if (in.hover)
            toolpath->DrawHover(frame);
        bool abandoned = false;
        lastPointsDrawn = toolpath->Draw(frame, &abandoned);
        lastStride = frame.stride;
        if (frame.stride > 1)
            ++thinnedFrames;
        if (abandoned) {
            ++abandonedFrames;
            // The path is unfinished in this frame, so another one is asked for to draw it with
            // the camera as it is now.
            context.triggerRepaint();
        }
    } else {
        // Without this, LearnDrawRate would go on measuring with the count from the last path.
        lastPointsDrawn = 0;
        lastStride = 1;
    }
    glDisable(GL_LIGHTING);
    glDisable(GL_DEPTH_TEST);
}

// Labels the machine markers, and only when the tool number has changed since the last call. A
// number below 1 clears the label. Numbers above 300 are shown with diameter 0: tool 12 with
// diameter 6 passes 6, tool 301 passes 0.
void OpenGL_Context::ApplyActiveTool(const FrameInputs& in)
{
    if (in.activeTool == toolSeen)
        return;
    toolSeen = in.activeTool;
    for (auto& marker : machineMarkers) {
        if (in.activeTool < 1)
            marker->SetLabel(&functions, juce::String(), 0.0f);
        else
            marker->SetTool(&functions, in.activeTool, in.activeTool > 300 ? 0.0f : in.activeToolDiameter);
    }
}

void OpenGL_Context::DrawMarkers(const FrameInputs& in, const bool (&groups)[3])
{
    for (int g = 0; g < 3; ++g) {
        const double* m = in.machine + 3 * g;
        const double* o = in.scene.origin + 3 * g;
        // The machine position is moved by its group's origin, while the simulated one is taken as
        // it is: machine X 10 with origin 5 lies at 15. Groups that are not drawn are placed too,
        // because the wire below joins groups 0 and 2 either way.
        machineMarkers[g]->SetPosition(float(m[0] + o[0]), float(m[1] + o[1]), float(m[2] + o[2]));
        simMarkers[g]->SetPosition(float(in.sim[3 * g]), float(in.sim[3 * g + 1]), float(in.sim[3 * g + 2]));
    }
    if (in.axisLink && toolpath != nullptr) {
        glEnable(GL_DEPTH_TEST);
        glEnable(GL_MULTISAMPLE);
        // The skin has to be seen from both sides, so back faces are kept. The depth test goes off
        // after it, which lets the wires lie over the skin.
        glDisable(GL_CULL_FACE);
        toolpath->DrawWireSkin(in.wireSkin);
        glDisable(GL_DEPTH_TEST);
        if (Finite3(machineMarkers[0]->Position()) && Finite3(machineMarkers[2]->Position()))
            DrawLine(in.wire, machineMarkers[0]->Position(), machineMarkers[2]->Position());
        if (in.simVisible)
            DrawLine(in.wire, simMarkers[0]->Position(), simMarkers[2]->Position());
    }
    ApplyActiveTool(in);
    // A position that is not known has no place to be drawn at.
    for (int g = 0; g < 3; ++g) {
        if (!groups[g])
            continue;
        if (Finite3(machineMarkers[g]->Position()))
            machineMarkers[g]->Draw();
        if (in.simVisible)
            simMarkers[g]->Draw();
    }
}

// Paints the strip in memory, loads it into a texture made for this frame and copies that over the
// picture. The height comes from the current render size and the positions from the machine,
// whatever the gauge inputs held.
void OpenGL_Context::DrawGauges(float scale, const FrameInputs& in)
{
    Scene::GaugeInputs gauges = in.gauges;
    gauges.height = renderHeight;
    std::copy(std::begin(in.machine), std::end(in.machine), std::begin(gauges.position));
    PaintGaugeStrip(gaugeImage, Scene::LayoutGauges(gauges), Scene::GaugeColoursOf(in.gaugeColour), gauges.height,
                    scale, renderTypeface);

    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glPolygonMode(GL_FRONT, GL_FILL);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    juce::OpenGLTexture texture;
    texture.loadImage(gaugeImage);
    texture.bind();
    // The copy goes to the default framebuffer; the binding saved above is put back afterwards.
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    const int width = texture.getWidth(), height = texture.getHeight();
    // GL viewports start at the lower left corner, so one the size of the strip puts it along the
    // left edge.
    glViewport(0, 0, width, height);
    glDisable(GL_DEPTH_TEST);
    if (context.areShadersAvailable()) {
        context.copyTexture({0, 0, width, height}, {0, 0, width, height}, width, height, false);
        ++gaugeStripsDrawn;
    }
    texture.unbind();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    // Released here, while the context is sure to be current.
    texture.release();
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

// Takes the same way into the frame as DrawGauges, but with the viewport over the whole view, so
// that x and y can place the image. All sizes are in pixels.
void OpenGL_Context::CopyImage(const juce::Image& image, int x, int y, int viewWidth, int viewHeight)
{
    GLint previousFramebuffer = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    glPolygonMode(GL_FRONT, GL_FILL);
    glActiveTexture(GL_TEXTURE0);
    glEnable(GL_TEXTURE_2D);
    juce::OpenGLTexture texture;
    texture.loadImage(image);
    texture.bind();
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, viewWidth, viewHeight);
    glDisable(GL_DEPTH_TEST);
    if (context.areShadersAvailable()) {
        const juce::Rectangle<int> area(x, y, texture.getWidth(), texture.getHeight());
        context.copyTexture(area, area, viewWidth, viewHeight, false);
    }
    texture.unbind();
    glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    texture.release();
    glDisable(GL_TEXTURE_2D);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
}

void OpenGL_Context::DrawMessage(const juce::String& text, float scale, int viewWidth, int viewHeight)
{
    const juce::Rectangle<int> box = ViewMessageBox(renderWidth, renderHeight);
    const int width = juce::jmax(1, juce::roundToInt(static_cast<float>(box.getWidth()) * scale));
    const int height = juce::jmax(1, juce::roundToInt(static_cast<float>(box.getHeight()) * scale));
    // The painted message is kept and painted again only when its text or pixel size changes. A
    // view of 800 x 400 at scale 1.5 has a box of 520 x 60, which gives an image of 780 x 90,
    // placed at (210, 255) in 1200 x 600 pixels.
    if (text != messagePainted || messageImage.getWidth() != width || messageImage.getHeight() != height) {
        messageImage = juce::Image(juce::Image::ARGB, width, height, true);
        juce::Graphics g(messageImage);
        g.addTransform(juce::AffineTransform::scale(scale));
        // The image starts at the box's own corner, so the box's place in the view is dropped
        // here; CopyImage centres the result.
        PaintViewMessage(g, box.withPosition(0, 0), text, renderTypeface);
        messagePainted = text;
    }
    CopyImage(messageImage, (viewWidth - width) / 2, (viewHeight - height) / 2, viewWidth, viewHeight);
    ++messagesDrawn;
}

void OpenGL_Context::Capture(int width, int height)
{
    glFinish();
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
    // Packs the rows without padding, as the size of the buffer assumes.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    juce::Image image(juce::Image::ARGB, width, height, false);
    {
        const juce::Image::BitmapData bitmap(image, juce::Image::BitmapData::writeOnly);
        for (int y = 0; y < height; ++y) {
            // GL delivers the bottom row first and the image starts at the top, so rows are read
            // in reverse: with height 3, row 0 of the image is row 2 of the buffer.
            const uint8_t* row = pixels.data() + static_cast<std::size_t>(height - 1 - y) * static_cast<std::size_t>(width) * 4;
            for (int x = 0; x < width; ++x) {
                const uint8_t* p = row + x * 4;
                // Alpha is set to 255 because blending leaves other values in the frame, which
                // would make the capture partly transparent.
                bitmap.setPixelColour(x, y, juce::Colour(p[0], p[1], p[2], static_cast<uint8_t>(255)));
            }
        }
    }
    // The lock is taken once the image is finished, so TakeCapture does not wait for the pixel
    // copying.
    const std::lock_guard<std::mutex> hold(captureLock);
    captured = image;
    captureReady = true;
}

} // namespace View3D
