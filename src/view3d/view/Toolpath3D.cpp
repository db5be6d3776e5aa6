/*
 * Keeps a toolpath on the graphics card in chunks and draws it as line strips. AddChunk packs each
 * point's position, colour and line into one vertex, and Draw, DrawHover and PickLine all work
 * from those buffers. PickLine draws the strips with the line bytes as colours, reads one pixel
 * back and stores the decoded line in hoveredLine, which later Draw and DrawHover calls use for
 * highlighting. Chunks must be added in path order, because the completed point and the pieces of
 * a run address them by index.
 */
#include "view3d/view/Toolpath3D.h"

#include "view3d/rules/ViewCamera.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace View3D {

using namespace juce::gl;

namespace {

constexpr int kVertexBytes = static_cast<int>(sizeof(ToolpathVertex));
constexpr int kPositionBytes = static_cast<int>(3 * sizeof(float));
constexpr std::size_t kColourOffset = offsetof(ToolpathVertex, rgba);
constexpr std::size_t kLineOffset = offsetof(ToolpathVertex, line);
// A software driver (Mesa's llvmpipe) bins every primitive of a frame before
// it rasterizes any: a frame of millions of points would keep tens of
// megabytes of bins in its heap for good. The toolpath is handed over in
// pieces of this many points instead.
constexpr int64_t kPointsPerFlush = 262144;

// 2n lit vertices: per point its UVW then its XYZ, as one triangle strip
// with the normal of the last triangle each vertex belongs to.
std::vector<Scene::LitVertex> WireSkinVertices(const ToolpathPoint* points, int n)
{
    std::vector<Scene::LitVertex> v(static_cast<std::size_t>(2 * n));
    for (int i = 0; i < n; ++i) {
        const float* p = points[i].position;
        v[static_cast<std::size_t>(2 * i)] = {p[6], p[7], p[8], 0, 0, 0};
        v[static_cast<std::size_t>(2 * i + 1)] = {p[0], p[1], p[2], 0, 0, 0};
    }
    // Each pass overwrites the normals of its three vertices, so a later triangle wins. With n = 4
    // there are 8 vertices and k runs from 0 to 5: vertex 2 ends with the normal of triangle 2,
    // and vertices 5, 6 and 7 share that of triangle 5. Writing the test as k + 2 < size also
    // keeps an empty list from wrapping below zero.
    for (std::size_t k = 0; k + 2 < v.size(); ++k) {
        const auto& a = v[k];
        const auto& b = v[k + 1];
        const auto& c = v[k + 2];
        const double ux = double(b.x) - c.x, uy = double(b.y) - c.y, uz = double(b.z) - c.z;
        const double wx = double(a.x) - c.x, wy = double(a.y) - c.y, wz = double(a.z) - c.z;
        double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        const double length = std::sqrt(nx * nx + ny * ny + nz * nz);
        // A triangle without area, as when two neighbouring points coincide, has a zero cross
        // product. Its normal stays zero, where a division would give NaN.
        if (length != 0.0)
            nx /= length, ny /= length, nz /= length;
        for (std::size_t j = k; j < k + 3; ++j) {
            v[j].nx = static_cast<float>(nx);
            v[j].ny = static_cast<float>(ny);
            v[j].nz = static_cast<float>(nz);
        }
    }
    return v;
}

// The box of one axis group's positions of count points.
void BoxOf(const ToolpathPoint* points, int count, int group, float (&low)[3], float (&high)[3])
{
    // The box starts from the first point, so count must be at least 1; AddChunk returns early
    // otherwise. Group g occupies floats 3g to 3g + 2 of a position, so group 2 reads 6 to 8.
    for (int a = 0; a < 3; ++a)
        low[a] = high[a] = points[0].position[3 * group + a];
    for (int i = 1; i < count; ++i)
        for (int a = 0; a < 3; ++a) {
            const float v = points[i].position[3 * group + a];
            low[a] = std::min(low[a], v);
            high[a] = std::max(high[a], v);
        }
}

Scene::Mat4 CurrentMatrix(GLenum which)
{
    Scene::Mat4 m{};
    glGetFloatv(which, m.data());
    return m;
}

} // namespace

void Toolpath3D::AddChunk(const GLFunctions* functions, const ToolpathPoint* points, int count,
                          const ToolpathUploadKind& kind)
{
    if (points == nullptr || count <= 0)
        return;
    const std::size_t n = static_cast<std::size_t>(count);
    // scratch outlives the call, so chunks of similar size reuse its storage instead of allocating
    // each time.
    scratch.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        ToolpathVertex& v = scratch[i];
        std::copy(points[i].position, points[i].position + 3, v.position);
        UnpackPointColour(points[i].typeOrColour, v.rgba);
        v.line = points[i].line;
    }
    Chunk chunk;
    // The boxes are taken for all three groups, whether or not a group gets its own buffer below.
    // PickLine uses them to skip strips that cannot reach the picked pixel.
    for (int g = 0; g < 3; ++g)
        BoxOf(points, count, g, chunk.low[g], chunk.high[g]);
    chunk.points = std::make_unique<GLGeometry>(functions, VertexKind::Toolpath, GL_LINE_STRIP, scratch.data(), count,
                                                nullptr, 0);
    uploadedBytes += static_cast<int64_t>(n) * kVertexBytes;
    // Group 0 needs no buffer of its own because its positions are in the main vertices. A group
    // that is not requested stays null here, and DrawStrip then draws nothing for it. Each extra
    // group costs 12 bytes per point, so 1000 points add 12000 bytes.
    for (int g = 1; g < 3; ++g) {
        if (!kind.groups[g] || !chunk.points->UsesBuffers())
            continue;
        std::vector<float> positions(3 * n);
        for (std::size_t i = 0; i < n; ++i)
            std::copy(points[i].position + 3 * g, points[i].position + 3 * g + 3, positions.data() + 3 * i);
        chunk.group[g] = std::make_unique<GLGeometry>(functions, VertexKind::Position, GL_LINE_STRIP, positions.data(),
                                                      count, nullptr, 0);
        uploadedBytes += static_cast<int64_t>(n) * kPositionBytes;
    }
    chunks.push_back(std::move(chunk));
    pointCount += count;
    if (kind.skin && count > 3) {
        const std::vector<Scene::LitVertex> v = WireSkinVertices(points, count);
        skin.push_back(std::make_unique<MeshPart>(functions, VertexKind::Lit, GL_TRIANGLE_STRIP, v.data(),
                                                  static_cast<int>(v.size()), nullptr, 0));
        uploadedBytes += static_cast<int64_t>(v.size() * sizeof(Scene::LitVertex));
    }
}

// Gives back the GL objects while the context is still current, then clears the counts and sizes
// so that chunks can be added again from index 0. The pick buffer goes too; its zeroed names make
// BindPickBuffer create a new one at the next pick.
void Toolpath3D::Release()
{
    ReleaseLineObjects(skin);
    for (auto it = chunks.rbegin(); it != chunks.rend(); ++it)
        for (auto* object : {&it->points, &it->group[1], &it->group[2]})
            if (*object != nullptr)
                (*object)->Release();
    chunks.clear();
    pointCount = 0;
    uploadedBytes = 0;
    if (pickColourBuffer != 0)
        glDeleteRenderbuffers(1, &pickColourBuffer);
    if (pickFramebuffer != 0)
        glDeleteFramebuffers(1, &pickFramebuffer);
    pickColourBuffer = pickFramebuffer = 0;
    pickWidth = pickHeight = 0;
}

// Draws count points of one axis group, starting at first, and returns how much it submitted,
// which Draw adds up. A null colour means the colours stored per point. An empty range or a group
// without a buffer gives 0 and touches no GL state.
int Toolpath3D::DrawStrip(const Chunk& chunk, float width, int group, const Scene::Rgba* colour, int first,
                          int count, int stride) const
{
    const GLGeometry& main = *chunk.points;
    const GLGeometry* positions = group == 0 ? &main : chunk.group[group].get();
    if (count <= 0 || positions == nullptr || first < 0 || first >= main.VertexCount())
        return 0;
    // A stride above 1 draws separate dashes of two indices each, so drawn counts dashes there and
    // points otherwise: 50 indices count as 25.
    const int indices = stride > 1 ? Scene::DashIndexCount(count, stride) : 0;
    const int drawn = stride > 1 ? indices / 2 : count;
    if (drawn <= 0)
        return 0;
    const int positionBytes = group == 0 ? kVertexBytes : kPositionBytes;
    glDisable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, GL_LINE);
    glLineWidth(width);
    glEnableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, positions->VertexBuffer());
    // The start goes into the pointer's byte offset, not into the draw call, so the same index
    // list, counted from 0, serves any first. For group 1 and first = 10 the offset is 120 bytes.
    glVertexPointer(3, GL_FLOAT, positionBytes,
                    BufferOffset(static_cast<std::size_t>(first) * static_cast<std::size_t>(positionBytes)));
    if (colour != nullptr) {
        glDisableClientState(GL_COLOR_ARRAY);
        glColor4ub(colour->r, colour->g, colour->b, colour->a);
    } else {
        // The colours come from the main buffer even when the positions come from a group's own.
        // Rebinding does not disturb the positions, since glVertexPointer has already recorded the
        // buffer that was bound when it was called.
        glBindBuffer(GL_ARRAY_BUFFER, main.VertexBuffer());
        glEnableClientState(GL_COLOR_ARRAY);
        glColorPointer(4, GL_UNSIGNED_BYTE, kVertexBytes,
                       BufferOffset(static_cast<std::size_t>(first) * kVertexBytes + kColourOffset));
    }
    glPushMatrix();
    if (stride > 1) {
        // The indices are the client's array, not a buffer's.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
        glDrawElements(GL_LINES, indices, GL_UNSIGNED_SHORT, StrideIndices(stride).data());
    } else {
        glDrawArrays(GL_LINE_STRIP, 0, drawn);
    }
    glPopMatrix();
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    // With a buffer left bound, later code that passes a client array would have its address taken
    // as an offset into that buffer.
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    return drawn;
}

const std::vector<uint16_t>& Toolpath3D::StrideIndices(int stride) const
{
    static_assert(Scene::kChunkPoints - 1 <= 0xffff, "a chunk's point indices fit 16 bits");
    // Only the list of the last stride is kept. It does not depend on a strip's length: DrawStrip
    // submits just the leading part that its count allows.
    if (stride != strideOfIndices) {
        strideIndices = Scene::DashIndices(stride);
        strideOfIndices = stride;
    }
    return strideIndices;
}

void Toolpath3D::DrawPieces(const std::vector<Scene::ChunkPiece>& pieces, int chunk, const bool (&groups)[3],
                            float width, const Scene::Rgba& colour) const
{
    for (const Scene::ChunkPiece& piece : pieces) {
        if (piece.chunk != chunk)
            continue;
        const Chunk& object = chunks[static_cast<std::size_t>(chunk)];
        // A piece is cut to the points the chunk holds: first = 90 and count = 20 in a chunk of
        // 100 leave 10. A piece that starts past the end gives a count of zero or less, which
        // DrawStrip rejects.
        const int count = std::min(piece.count, object.Count() - piece.first);
        for (int g = 0; g < 3; ++g)
            if (groups[g])
                DrawStrip(object, width, g, &colour, piece.first, count);
    }
}

int64_t Toolpath3D::Draw(const ToolpathFrame& frame, bool* abandoned) const
{
    if (abandoned != nullptr)
        *abandoned = false;
    const Scene::CompletedPoint& done = frame.completed;
    const int lineCount = frame.toolpath != nullptr ? frame.toolpath->LineCount() : 0;
    const int32_t hovered = hoveredLine.load(std::memory_order_relaxed);
    const int s = std::max(frame.stride, 1);
    int64_t submitted = 0;
    int64_t flushedAt = 0;
    for (int i = 0; i < ChunkCount(); ++i) {
        // The test runs between chunks, so a strip is never cut. The camera is compared only after
        // a flush, which means a toolpath below kPointsPerFlush is always drawn whole. When the
        // counter has moved, the points submitted so far are returned and the rest is left out.
        if (submitted - flushedAt >= kPointsPerFlush) {
            glFlush();
            flushedAt = submitted;
            if (frame.cameraChanges != nullptr && frame.cameraChanges->load() != frame.cameraAtStart) {
                if (abandoned != nullptr)
                    *abandoned = true;
                return submitted;
            }
        }
        const Chunk& chunk = chunks[static_cast<std::size_t>(i)];
        if (chunk.points->IsInert())
            continue;
        // Without buffer objects the chunk draws itself in one go; groups, thinning, progress and
        // selection have no effect on it.
        if (!chunk.points->UsesBuffers()) {
            chunk.points->Draw();
            submitted += chunk.Count();
            continue;
        }
        const int n = chunk.Count();
        for (int g = 0; g < 3; ++g) {
            if (!frame.groups[g])
                continue;
            if (!done.Exists() || i > done.chunk) {
                submitted += DrawStrip(chunk, normalWidth, g, nullptr, 0, n, s);
            } else if (i < done.chunk) {
                submitted += DrawStrip(chunk, completedWidth, g, &completedColour, 0, n, s);
            } else {
                // Both parts include point a, so no gap appears where the width changes. With n =
                // 100 and offset 40, the completed part draws points 0 to 40 and the normal part
                // 40 to 99. The clamp covers an offset beyond the chunk: a becomes 99 and the
                // normal part is a single point without a segment.
                const int a = std::min(done.offset, n - 1);
                submitted += DrawStrip(chunk, completedWidth, g, &completedColour, 0, a + 1, s);
                submitted += DrawStrip(chunk, normalWidth, g, nullptr, a, n - a, s);
            }
        }
        if (frame.selection == nullptr || frame.toolpath == nullptr)
            continue;
        for (int32_t entry : *frame.selection) {
            const int line = entry - 1;
            if (entry == -1 || line < 0 || line >= lineCount)
                continue;
            const Scene::Rgba colour = line == hovered ? Scene::SelectedUnderHover(selectedColour) : selectedColour;
            frame.toolpath->ForEachRun(line, [&](const ToolpathRunSpan& run) {
                // RunPieces splits the whole run, and DrawPieces keeps only what lies in chunk i.
                // The highlight thus follows directly after its own chunk's strips. Its points are
                // not added to submitted.
                DrawPieces(Scene::RunPieces(run.first, run.count), i, frame.groups, selectedWidth, colour);
            });
        }
    }
    return submitted;
}

void Toolpath3D::DrawHover(const ToolpathFrame& frame) const
{
    const int32_t h = hoveredLine.load(std::memory_order_relaxed);
    if (frame.toolpath == nullptr || h < 0 || h >= frame.toolpath->LineCount() || frame.toolpath->RunCount(h) == 0)
        return;
    // Runs that start at a chunk boundary are drawn too: their strip begins
    // with the last point of the chunk before.
    frame.toolpath->ForEachRun(h, [&](const ToolpathRunSpan& run) {
        for (const Scene::ChunkPiece& piece : Scene::RunPieces(run.first, run.count)) {
            // A run may reach into chunks that are not uploaded yet. The range check has to come
            // first, because both this test and DrawPieces index chunks directly.
            if (piece.chunk >= ChunkCount() || !chunks[static_cast<std::size_t>(piece.chunk)].points->UsesBuffers())
                continue;
            DrawPieces({piece}, piece.chunk, frame.groups, hoverWidth, hoverColour);
        }
    });
}

void Toolpath3D::DrawWireSkin(uint32_t skinArgb) const
{
    float rgba[4];
    Scene::ArgbToFloats(skinArgb, rgba);
    glEnable(GL_LIGHTING);
    glPolygonMode(GL_FRONT, GL_FILL);
    glColor4fv(rgba);
    for (const auto& part : skin)
        part->Draw();
}

// Makes the off-screen colour buffer for picking, or reuses it while the size is unchanged. A new
// size replaces only the renderbuffer; the framebuffer object stays. The framebuffer is left bound
// even when it turns out incomplete and false is returned, so PickLine binds the previous one
// again.
bool Toolpath3D::BindPickBuffer(const GLFunctions* functions, int width, int height)
{
    if (functions == nullptr || !functions->framebuffers || width <= 0 || height <= 0)
        return false;
    if (pickFramebuffer == 0 || width != pickWidth || height != pickHeight) {
        if (pickColourBuffer != 0)
            glDeleteRenderbuffers(1, &pickColourBuffer);
        if (pickFramebuffer == 0)
            glGenFramebuffers(1, &pickFramebuffer);
        glGenRenderbuffers(1, &pickColourBuffer);
        glBindRenderbuffer(GL_RENDERBUFFER, pickColourBuffer);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, width, height);
        glBindRenderbuffer(GL_RENDERBUFFER, 0);
        glBindFramebuffer(GL_FRAMEBUFFER, pickFramebuffer);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, pickColourBuffer);
        pickWidth = width;
        pickHeight = height;
    } else {
        glBindFramebuffer(GL_FRAMEBUFFER, pickFramebuffer);
    }
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

void Toolpath3D::PickLine(const GLFunctions* functions, int x, int y, int width, int height,
                          const bool (&groups)[3])
{
    // A coordinate of 0 means no pick, and the hovered line keeps its last value.
    if (x == 0 || y == 0)
        return;
    GLint previousFramebuffer = 0;
    if (functions != nullptr && functions->framebuffers)
        glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previousFramebuffer);
    const bool offScreen = BindPickBuffer(functions, width, height);
    if (!offScreen && functions != nullptr && functions->framebuffers)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));

    // The colours are data here, so everything that could mix or alter them is switched off:
    // averaged samples, lighting, texture, blending or dithering would decode to a wrong line.
    glDisable(GL_MULTISAMPLE);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_DITHER);
    glPolygonMode(GL_FRONT, GL_LINE);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_INDEX_ARRAY);
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
    // Flat shading gives a segment the colour of its end vertex, so it carries the line of the
    // point it leads to. Smooth shading would blend two line values along the segment.
    glShadeModel(GL_FLAT);
    glClearColor(1, 1, 1, 1);
    // Without an off-screen buffer this clears the framebuffer that was bound on entry, so the
    // visible scene has to be drawn after the pick.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    // Only the pixel read back is drawn.
    glEnable(GL_SCISSOR_TEST);
    glScissor(x, y, 1, 1);
    // A chunk far from the pixel costs its whole vertex work for nothing.
    const Scene::Mat4 projection = CurrentMatrix(GL_PROJECTION_MATRIX);
    const Scene::Mat4 modelView = CurrentMatrix(GL_MODELVIEW_MATRIX);
    // The margin equals the line width used below. A strip whose box passes just beside the pixel
    // can still cover it with its width.
    const float margin = normalWidth + 4.0f;
    for (const Chunk& chunk : chunks) {
        // With no buffer bound, the offsets below would be read as client memory addresses.
        if (!chunk.points->UsesBuffers() || chunk.points->VertexBuffer() == 0)
            continue;
        for (int g = 0; g < 3; ++g) {
            const GLGeometry* positions = g == 0 ? chunk.points.get() : chunk.group[g].get();
            if (!groups[g] || positions == nullptr)
                continue;
            if (!Scene::BoxMayCoverPixel(projection, modelView, chunk.low[g], chunk.high[g], static_cast<float>(x),
                                         static_cast<float>(y), width, height, margin))
                continue;
            glLineWidth(normalWidth + 4);
            glEnableClientState(GL_VERTEX_ARRAY);
            glBindBuffer(GL_ARRAY_BUFFER, positions->VertexBuffer());
            glVertexPointer(3, GL_FLOAT, g == 0 ? kVertexBytes : kPositionBytes, BufferOffset(0));
            glBindBuffer(GL_ARRAY_BUFFER, chunk.points->VertexBuffer());
            glEnableClientState(GL_COLOR_ARRAY);
            // The four bytes of the line field are handed over as red, green, blue and alpha. The
            // depth test is off, so where strips overlap the one drawn last is picked.
            glColorPointer(4, GL_UNSIGNED_BYTE, kVertexBytes, BufferOffset(kLineOffset));
            glPushMatrix();
            glDrawArrays(GL_LINE_STRIP, 0, chunk.Count());
            glPopMatrix();
        }
    }
    glDisable(GL_SCISSOR_TEST);
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glFinish();
    // The preset equals the clear colour, so a read that delivers nothing decodes like the empty
    // background.
    uint8_t rgba[4] = {255, 255, 255, 255};
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    hoveredLine.store(Scene::DecodePickPixel(rgba), std::memory_order_relaxed);

    if (offScreen)
        glBindFramebuffer(GL_FRAMEBUFFER, static_cast<GLuint>(previousFramebuffer));
    // Only dithering, smooth shading and multisampling are switched on again. Depth test,
    // blending, lighting and the white clear colour stay as set here, so the drawing that follows
    // must set what it needs.
    glEnable(GL_DITHER);
    glShadeModel(GL_SMOOTH);
    glEnable(GL_MULTISAMPLE);
}

} // namespace View3D
