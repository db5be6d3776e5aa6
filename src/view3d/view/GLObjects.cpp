/*
 * Copies vertex data into GL objects and draws them with the fixed-function pipeline. GLGeometry
 * chooses static buffers or a display list once, at construction, and Draw follows that choice.
 * Solids, dotted lines, stroke text and the axis symbol are lists of such objects. GLGeometry sets
 * up only arrays and texturing; the helpers around it set lighting, polygon mode, line width and,
 * for solids, the colour. They do not restore these, so each helper sets what it needs before
 * drawing.
 */
#include "view3d/view/GLObjects.h"

#include "view3d/loader/ToolpathPoint.h"
#include "view3d/rules/StrokeFont.h"

namespace View3D {

using namespace juce::gl;

// A function pointer is null when the context does not offer that function. One missing buffer
// function is enough to send all geometry built with this table to display lists.
GLFunctions GLFunctions::OfCurrentContext()
{
    GLFunctions f;
    f.buffers = glBindBuffer != nullptr && glGenBuffers != nullptr && glBufferData != nullptr && glDeleteBuffers != nullptr;
    f.framebuffers = glGenFramebuffers != nullptr && glBindFramebuffer != nullptr && glGenRenderbuffers != nullptr &&
                     glCheckFramebufferStatus != nullptr;
    return f;
}

namespace {

// Sizes the upload and also spaces the vertex pointers in Draw, so a changed vertex struct must be
// matched by the byte offsets there.
int StrideOf(VertexKind kind)
{
    switch (kind) {
    case VertexKind::Coloured: return static_cast<int>(sizeof(Scene::ColouredVertex));
    case VertexKind::Lit: return static_cast<int>(sizeof(Scene::LitVertex));
    case VertexKind::Toolpath: return static_cast<int>(sizeof(ToolpathVertex));
    case VertexKind::Position: return static_cast<int>(3 * sizeof(float));
    default: return static_cast<int>(sizeof(ToolpathPoint));
    }
}

} // namespace

// The data is copied, into a buffer or a display list, before the constructor returns, so callers
// may pass arrays that die right afterwards. Null functions, null vertices or a count of 0 leave
// the object inert.
GLGeometry::GLGeometry(const GLFunctions* functions, VertexKind vertexKind, GLenum primitive, const void* vertices,
                       int count, const uint32_t* indices, int countOfIndices)
    : kind(vertexKind), mode(primitive)
{
    vertexCount = count;
    // An index count of 0 is what later selects drawing in array order, so a null index array must
    // not leave a count behind.
    indexCount = indices != nullptr && countOfIndices > 0 ? countOfIndices : 0;
    if (functions == nullptr || count <= 0 || vertices == nullptr)
        return;
    hasTable = true;
    usesBuffers = functions->buffers;
    const std::size_t stride = static_cast<std::size_t>(StrideOf(kind));
    if (usesBuffers) {
        glGenBuffers(1, &vertexBuffer);
        glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
        // The size is in bytes: 1000 toolpath vertices of 20 bytes take 20000.
        glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(stride * static_cast<std::size_t>(count)), vertices,
                     GL_STATIC_DRAW);
        // Unbound again because, while a buffer is bound, GL reads the arguments of the pointer
        // functions as offsets into it instead of as addresses.
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        if (indexCount > 0) {
            glGenBuffers(1, &indexBuffer);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
            glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(sizeof(uint32_t) * static_cast<std::size_t>(indexCount)),
                         indices, GL_STATIC_DRAW);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        }
    } else {
        // A toolpath object is drawn while its list is compiled, so it appears in the frame that
        // builds it, with the GL state and matrices then current. The other kinds are only
        // recorded and wait for Draw.
        CompileList(vertices, indexCount > 0 ? indices : nullptr,
                    kind == VertexKind::ToolpathPoint || kind == VertexKind::Toolpath ? GL_COMPILE_AND_EXECUTE
                                                                                       : GL_COMPILE);
    }
}

void GLGeometry::CompileList(const void* vertices, const uint32_t* indices, GLenum listMode)
{
    // glGenLists returns 0 on failure. Draw tests for that and then draws nothing.
    displayList = glGenLists(1);
    if (displayList == 0)
        return;
    glNewList(displayList, listMode);
    glBegin(mode);
    const int n = indices != nullptr ? indexCount : vertexCount;
    for (int k = 0; k < n; ++k) {
        const int i = indices != nullptr ? static_cast<int>(indices[k]) : k;
        // Skips an index outside the vertex array instead of reading past it. An index of 2^31 or
        // more turns negative in the cast, hence the test below 0.
        if (i < 0 || i >= vertexCount)
            continue;
        if (kind == VertexKind::Coloured) {
            const auto& v = static_cast<const Scene::ColouredVertex*>(vertices)[i];
            glColor4ub(v.r, v.g, v.b, v.a);
            glVertex3f(v.x, v.y, v.z);
        } else if (kind == VertexKind::Lit) {
            const auto& v = static_cast<const Scene::LitVertex*>(vertices)[i];
            // No colour is recorded for lit vertices, so the list takes the colour current when it
            // is called, which SolidObject::Draw sets.
            glNormal3f(v.nx, v.ny, v.nz);
            glVertex3f(v.x, v.y, v.z);
        } else if (kind == VertexKind::Toolpath) {
            const auto& v = static_cast<const ToolpathVertex*>(vertices)[i];
            glColor4ubv(v.rgba);
            glVertex3fv(v.position);
        } else if (kind == VertexKind::Position) {
            glVertex3fv(static_cast<const float*>(vertices) + 3 * i);
        } else {
            const auto& p = static_cast<const ToolpathPoint*>(vertices)[i];
            uint8_t rgba[4];
            UnpackPointColour(p.typeOrColour, rgba);
            glColor4ubv(rgba);
            glVertex3fv(p.position);
        }
    }
    glEnd();
    glEndList();
}

void GLGeometry::Release()
{
    if (vertexBuffer != 0)
        glDeleteBuffers(1, &vertexBuffer);
    if (indexBuffer != 0)
        glDeleteBuffers(1, &indexBuffer);
    if (displayList != 0)
        glDeleteLists(displayList, 1);
    // With the names zeroed, a second call, such as the destructor's after an explicit Release,
    // deletes nothing. The counts and hasTable remain, so a released object must not be drawn
    // again.
    vertexBuffer = indexBuffer = displayList = 0;
}

void GLGeometry::Draw() const
{
    if (!hasTable)
        return;
    if (!usesBuffers) {
        if (displayList != 0)
            glCallList(displayList);
        return;
    }
    const GLsizei stride = StrideOf(kind);
    glBindBuffer(GL_ARRAY_BUFFER, vertexBuffer);
    glEnableClientState(GL_VERTEX_ARRAY);
    // Switches off arrays that other drawing may have left enabled; GL would otherwise read them
    // through their old pointers for every vertex drawn.
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    glDisable(GL_TEXTURE_2D);
    if (kind == VertexKind::Lit) {
        glDisableClientState(GL_COLOR_ARRAY);
        glEnableClientState(GL_NORMAL_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, BufferOffset(0));
        // The normal follows the three position floats, 3 * 4 = 12 bytes in.
        glNormalPointer(GL_FLOAT, stride, BufferOffset(12));
    } else {
        glDisableClientState(GL_NORMAL_ARRAY);
        glEnableClientState(GL_COLOR_ARRAY);
        glVertexPointer(3, GL_FLOAT, stride, BufferOffset(0));
        // The four colour bytes sit right after the position at byte 12 in the two compact vertex
        // types, but at byte 36 of the 48-byte ToolpathPoint.
        glColorPointer(4, GL_UNSIGNED_BYTE, stride,
                       BufferOffset(kind == VertexKind::Coloured || kind == VertexKind::Toolpath ? 12 : 36));
    }
    if (indexCount > 0) {
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indexBuffer);
        // With an index buffer bound the last argument is a byte offset into it, so 0 means its
        // first index.
        glDrawElements(mode, indexCount, GL_UNSIGNED_INT, BufferOffset(0));
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    } else {
        glDrawArrays(mode, 0, vertexCount);
    }
    // Leaves no array enabled and no buffer bound, so immediate-mode drawing or client arrays can
    // follow.
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
}

std::unique_ptr<LineObject> MakePointObject(const GLFunctions* functions, const Scene::DottedSegment& segment)
{
    return std::make_unique<LineObject>(functions, VertexKind::Coloured, GL_POINTS, segment.vertices.data(),
                                        static_cast<int>(segment.vertices.size()), segment.indices.data(),
                                        static_cast<int>(segment.indices.size()));
}

GeometryList MakePointObjects(const GLFunctions* functions, const Scene::SegmentList& segments)
{
    GeometryList list;
    list.reserve(segments.size());
    for (const Scene::DottedSegment& segment : segments)
        list.push_back(MakePointObject(functions, segment));
    return list;
}

void ReleaseLineObjects(GeometryList& list)
{
    // Taking objects from the back shifts no others. The context that made them must be current,
    // as each Release deletes GL names.
    while (!list.empty()) {
        list.back()->Release();
        list.pop_back();
    }
}

void DrawLineObjects(const GeometryList& list)
{
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, GL_POINT);
    glLineWidth(1.0f);
    for (const auto& object : list)
        object->Draw();
}

void DrawLineObjectsAt(const GeometryList& list, float x, float y, float z, float angleDegrees)
{
    glPushMatrix();
    // GL applies the later call to the points first: they turn about the list's own origin and are
    // then moved. With 90 degrees and x = 10, the point (1, 0, 0) turns to (0, 1, 0) and lands at
    // (10, 1, 0).
    glTranslatef(x, y, z);
    glRotatef(angleDegrees, 0.0f, 0.0f, 1.0f);
    DrawLineObjects(list);
    glPopMatrix();
}

void DrawLine(uint32_t argb, const Scene::Vec3f& from, const Scene::Vec3f& to)
{
    float rgba[4];
    Scene::ArgbToFloats(argb, rgba);
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, GL_LINE);
    glLineWidth(1.0f);
    glColor4fv(rgba);
    glBegin(GL_LINES);
    glVertex3f(from.x, from.y, from.z);
    glVertex3f(to.x, to.y, to.z);
    glEnd();
}

void SolidObject::Build(const GLFunctions* functions, int segments, const Scene::Vec3f& base, float length,
                        bool baseCap, float baseRadius, bool farCap, float farRadius, int axis, uint32_t argb)
{
    // Frees the parts of an earlier Build, so building again replaces the shape instead of adding
    // to it.
    Release();
    Scene::ArgbToFloats(argb, colour);
    for (const Scene::Mesh& mesh :
         Scene::BuildSolidParts(segments, base, length, baseCap, baseRadius, farCap, farRadius, axis))
        parts.push_back(std::make_unique<MeshPart>(functions, VertexKind::Lit, GL_TRIANGLES, mesh.vertices.data(),
                                                   static_cast<int>(mesh.vertices.size()), mesh.indices.data(),
                                                   static_cast<int>(mesh.indices.size())));
}

void SolidObject::Draw() const
{
    glPushMatrix();
    glEnable(GL_LIGHTING);
    glLineWidth(1.0f);
    // Set once for all parts: drawing lit vertices keeps the colour array off, so no part changes
    // the current colour.
    glColor4fv(colour);
    glPolygonMode(GL_FRONT, GL_FILL);
    for (const auto& part : parts)
        part->Draw();
    glPopMatrix();
}

void BuildStrokeText(StrokeText& text, const GLFunctions* functions, const juce::String& characters,
                     const Scene::Vec3f& position, float size, uint32_t argb)
{
    // Done before the empty check, so building with text that yields no strokes clears the old
    // text and leaves nothing to draw.
    ReleaseLineObjects(text.objects);
    const std::vector<Scene::ColouredVertex> vertices = Scene::StrokeTextVertices(characters, position, size, argb);
    if (vertices.empty())
        return;
    // Each index is its own position. GL_LINES takes them in pairs, so six vertices give the three
    // strokes 0-1, 2-3 and 4-5.
    std::vector<uint32_t> indices(vertices.size());
    for (std::size_t i = 0; i < indices.size(); ++i)
        indices[i] = static_cast<uint32_t>(i);
    text.objects.push_back(std::make_unique<LineObject>(functions, VertexKind::Coloured, GL_LINES, vertices.data(),
                                                        static_cast<int>(vertices.size()), indices.data(),
                                                        static_cast<int>(indices.size())));
}

void DrawStrokeText(const StrokeText& text)
{
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, GL_LINE);
    glLineWidth(1.0f);
    for (const auto& object : text.objects)
        object->Draw();
}

void AxesCenter::Build(const GLFunctions* functions, const juce::String& xLabel, const juce::String& yLabel,
                       const juce::String& zLabel, const Scene::Vec3f& p, bool showX, bool showY, bool showZ)
{
    // Only Draw looks at these flags; all three axes are built whatever they say.
    show[0] = showX, show[1] = showY, show[2] = showZ;
    // As ARGB these are green for X, red for Y and blue for Z.
    const uint32_t colours[3] = {0xff008000u, 0xffff0000u, 0xff0000ffu};
    const juce::String* labels[3] = {&xLabel, &yLabel, &zLabel};
    for (int axis = 0; axis < 3; ++axis) {
        // Shifts p along the current axis only: with p.x = 5, along(21) for axis 0 has x = 26 and
        // leaves y and z alone.
        auto along = [&](float d) {
            Scene::Vec3f v = p;
            (axis == 0 ? v.x : axis == 1 ? v.y : v.z) += d;
            return v;
        };
        // The shaft runs from 1 to 23 with radius 1. Its far end needs no cap because it lies
        // inside the head.
        shaft[axis].Build(functions, 12, along(1), 22, true, 1, false, 1, axis, colours[axis]);
        // The head starts at 21 with radius 2 and narrows to a point at 25, so halfway, at 23, a
        // straight cone is as wide as the shaft ending there. The letter at 26 stands just beyond
        // the tip.
        head[axis].Build(functions, 12, along(21), 4, false, 2, false, 0, axis, colours[axis]);
        // A ring of length 0 from radius 1 to 2, which closes the back of the head around the
        // shaft.
        ring[axis].Build(functions, 12, along(21), 0, false, 1, false, 2, axis, colours[axis]);
        BuildStrokeText(letter[axis], functions, *labels[axis], along(26), 2.5f, colours[axis]);
    }
}

void AxesCenter::Draw(float x, float y, float z, float angleDegrees) const
{
    glPushMatrix();
    glTranslatef(x, y, z);
    glRotatef(angleDegrees, 0.0f, 0.0f, 1.0f);
    for (int axis = 0; axis < 3; ++axis) {
        if (!show[axis])
            continue;
        // The solids switch lighting on and the letter switches it off, so each axis can follow
        // the one before without any reset between them.
        shaft[axis].Draw();
        head[axis].Draw();
        ring[axis].Draw();
        DrawStrokeText(letter[axis]);
    }
    glPopMatrix();
}

void AxesCenter::Release()
{
    // Frees hidden axes too, since Build made them as well.
    for (int axis = 0; axis < 3; ++axis) {
        shaft[axis].Release();
        head[axis].Release();
        ring[axis].Release();
        ReleaseLineObjects(letter[axis].objects);
    }
}

} // namespace View3D
