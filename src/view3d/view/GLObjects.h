#pragma once
// The retained drawables of the 3D view on the graphics card: LineObject
// (coloured vertices), MeshPart (lit vertices) and the toolpath's chunk
// objects (48-byte toolpath points), each in static vertex (and 32-bit index)
// buffers, or in a display list when the context offers no buffer functions;
// SolidObject, a lit shape of mesh parts; and the helpers that draw them.
//
// Render thread only, with the GL context current: objects are built, drawn
// and released there. An object holds GL names that are valid only in the
// context that made them; Release frees them (the owner calls it, or lets
// the destructor do it, while the context is current).
#include "view3d/rules/SceneGeometry.h"

#include <juce_opengl/juce_opengl.h>

#include <memory>
#include <vector>

namespace View3D {

// What the context offers of buffer objects. An object built without a
// table (null) is inert: it holds and draws nothing.
struct GLFunctions {
    bool buffers = false;
    bool framebuffers = false;
    // The table of the context current on this thread.
    static GLFunctions OfCurrentContext();
};

// A toolpath point as the toolpath's chunk buffers hold it: XYZ, the
// colour (bytes red, green, blue, alpha) and the program line, which the
// picking pass reads as a colour; 20 bytes instead of the store's 48.
struct ToolpathVertex {
    float position[3];
    uint8_t rgba[4];
    int32_t line;
};
static_assert(sizeof(ToolpathVertex) == 20, "the stride of the toolpath's chunk buffers");

enum class VertexKind {
    Coloured,      // Scene::ColouredVertex, stride 16
    Lit,           // Scene::LitVertex, stride 24
    ToolpathPoint, // ToolpathPoint, stride 48; the display list holds XYZ in per-point colours
    Toolpath,      // ToolpathVertex, stride 20; the display list holds XYZ in per-point colours
    Position,      // three floats, stride 12 (buffers only: another axis group's positions)
};

// A byte offset into the bound buffer, as the pointer functions take it.
inline const GLvoid* BufferOffset(std::size_t bytes)
{
    return reinterpret_cast<const GLvoid*>(bytes);
}

class GLGeometry {
public:
    GLGeometry(const GLFunctions* functions, VertexKind kind, GLenum mode, const void* vertices, int vertexCount,
               const uint32_t* indices, int indexCount);
    ~GLGeometry() { Release(); }
    GLGeometry(const GLGeometry&) = delete;
    GLGeometry& operator=(const GLGeometry&) = delete;

    void Release();
    // Draws by array or by index (display list without buffers).
    void Draw() const;

    bool IsInert() const { return !hasTable; }
    bool UsesBuffers() const { return usesBuffers; }
    GLuint VertexBuffer() const { return vertexBuffer; }
    GLuint DisplayList() const { return displayList; }
    int VertexCount() const { return vertexCount; }
    int IndexCount() const { return indexCount; }
    GLenum Mode() const { return mode; }

private:
    void CompileList(const void* vertices, const uint32_t* indices, GLenum listMode);

    bool hasTable = false;
    bool usesBuffers = false;
    VertexKind kind;
    GLenum mode;
    GLuint vertexBuffer = 0;
    int vertexCount = 0;
    GLuint indexBuffer = 0;
    int indexCount = 0;
    GLuint displayList = 0;
};

using LineObject = GLGeometry;
using MeshPart = GLGeometry;
using GeometryList = std::vector<std::unique_ptr<GLGeometry>>;

// A LineObject of GL_POINTS from one dotted segment, and a list of them.
std::unique_ptr<LineObject> MakePointObject(const GLFunctions* functions, const Scene::DottedSegment& segment);
GeometryList MakePointObjects(const GLFunctions* functions, const Scene::SegmentList& segments);
// Releases and deletes every object, last first.
void ReleaseLineObjects(GeometryList& list);
// Lighting off, points, line width 1.
void DrawLineObjects(const GeometryList& list);
// The same translated by (x, y, z) and turned by angle degrees about Z.
void DrawLineObjectsAt(const GeometryList& list, float x, float y, float z, float angleDegrees);
// One coloured line at once.
void DrawLine(uint32_t argb, const Scene::Vec3f& from, const Scene::Vec3f& to);

class SolidObject {
public:
    void Build(const GLFunctions* functions, int segments, const Scene::Vec3f& base, float length, bool baseCap,
               float baseRadius, bool farCap, float farRadius, int axis, uint32_t argb);
    void Draw() const;
    void Release() { ReleaseLineObjects(parts); }
    size_t PartCount() const { return parts.size(); }
    // A shape of given parts (a user mesh): its colour, and one part more.
    void SetColour(uint32_t argb) { Scene::ArgbToFloats(argb, colour); }
    void AddPart(std::unique_ptr<MeshPart> part) { parts.push_back(std::move(part)); }

private:
    float colour[4] = {};
    GeometryList parts;
};

// Text in the stroke font: at most one GL_LINES object.
struct StrokeText {
    GeometryList objects;
};
void BuildStrokeText(StrokeText& text, const GLFunctions* functions, const juce::String& characters,
                     const Scene::Vec3f& position, float size, uint32_t argb);
void DrawStrokeText(const StrokeText& text);

// The three-arrow axis symbol with its letters.
class AxesCenter {
public:
    void Build(const GLFunctions* functions, const juce::String& xLabel, const juce::String& yLabel,
               const juce::String& zLabel, const Scene::Vec3f& position, bool showX, bool showY, bool showZ);
    void Draw(float x, float y, float z, float angleDegrees) const;
    void Release();

private:
    bool show[3] = {};
    SolidObject shaft[3], head[3], ring[3];
    StrokeText letter[3];
};

} // namespace View3D
