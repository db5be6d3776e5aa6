#pragma once
// The previewed toolpath on the graphics card: one static vertex buffer per
// 32768-point chunk of the loader's store, uploaded once, of compact
// 20-byte vertices (XYZ, colour, program line: ToolpathVertex), and, only
// while the ABC or UVW group is drawn, a buffer of that group's positions
// beside it; drawn in the preview's per-point colours, with the part the
// machine has executed in the completed colour, the listing's selected lines
// in the selected colour and the line under the mouse in the hover colour;
// and the picking pass that finds that line. A frame may draw the path
// thinned, about every stride-th segment of each chunk in dashes of the path
// (Scene::DashIndices), through indices into the chunk's buffer (the
// selection and the hover stay whole). The wire
// skin between the UVW and the XYZ path is built only while it is shown.
//
// Picking draws the path into an off-screen RGBA8 framebuffer with every
// segment coloured by its program line index (offset 40 of the record) and
// reads one pixel back, so it works on visuals without destination alpha;
// the back buffer serves only where framebuffer objects are missing.
//
// Render thread only, except hoveredLine, which the message thread reads.
#include "view3d/loader/Toolpath.h"
#include "view3d/rules/ToolpathRules.h"
#include "view3d/view/GLObjects.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace View3D {

// What one frame's toolpath drawing looks at.
struct ToolpathFrame {
    const Toolpath* toolpath = nullptr;                 // the snapshot whose chunks are uploaded (runs, lines)
    const std::vector<int32_t>* selection = nullptr;    // selected lines counted from 1
    Scene::CompletedPoint completed;                    // where the completed part ends
    bool groups[3] = {true, false, false};              // XYZ, ABC, UVW drawn
    int stride = 1;                                     // every stride-th point of the path (1: all)
    // When set, the drawing stops between chunks once the count differs
    // from cameraAtStart (the camera the frame shows has changed).
    const std::atomic<uint32_t>* cameraChanges = nullptr;
    uint32_t cameraAtStart = 0;
};

// What a chunk's buffers hold besides XYZ.
struct ToolpathUploadKind {
    bool groups[3] = {true, false, false}; // position buffers of ABC and UVW
    bool skin = false;                     // the wire skin
    bool operator==(const ToolpathUploadKind& o) const
    {
        return groups[1] == o.groups[1] && groups[2] == o.groups[2] && skin == o.skin;
    }
};

class Toolpath3D {
public:
    Toolpath3D() = default;
    ~Toolpath3D() { Release(); }
    Toolpath3D(const Toolpath3D&) = delete;
    Toolpath3D& operator=(const Toolpath3D&) = delete;

    // Appends the chunk's buffers (the groups kind asks for) and, when kind
    // asks for it and the chunk has more than 3 points, its wire-skin part.
    void AddChunk(const GLFunctions* functions, const ToolpathPoint* points, int count, const ToolpathUploadKind& kind);
    // Releases the chunks, the wire skin and the picking framebuffer.
    void Release();

    // The points it submitted to GL (each group counted); abandoned (when
    // given) tells whether it stopped for a changed camera.
    int64_t Draw(const ToolpathFrame& frame, bool* abandoned = nullptr) const;
    void DrawHover(const ToolpathFrame& frame) const;
    void DrawWireSkin(uint32_t skinArgb) const;
    // hoveredLine from the pixel at (x, y), y counted from the bottom of a
    // viewport of width x height; nothing at x = 0 or y = 0. Only the chunks
    // whose box may cover the pixel under the current GL matrices are drawn.
    void PickLine(const GLFunctions* functions, int x, int y, int width, int height, const bool (&groups)[3]);

    int ChunkCount() const { return static_cast<int>(chunks.size()); }
    int SkinCount() const { return static_cast<int>(skin.size()); }
    int PointCount() const { return pointCount; }
    // Bytes of vertex data uploaded (chunks, group positions, wire skin).
    int64_t UploadedBytes() const { return uploadedBytes; }

    std::atomic<int32_t> hoveredLine{-1};
    float normalWidth = 1, selectedWidth = 1.5f, completedWidth = 1, hoverWidth = 2.5f;
    Scene::Rgba selectedColour, completedColour, hoverColour;

private:
    struct Chunk {
        std::unique_ptr<GLGeometry> points;    // ToolpathVertex
        std::unique_ptr<GLGeometry> group[3];  // positions of ABC ([1]) and UVW ([2]), while drawn
        float low[3][3] = {}, high[3][3] = {};  // per group, the box its points lie in
        int Count() const { return points->VertexCount(); }
    };

    // Per-point colours when colour is null; first .. first + count - 1, in
    // dashes of about every stride-th segment when stride is above 1. The
    // points (or, thinned, the segments) submitted.
    int DrawStrip(const Chunk& chunk, float width, int group, const Scene::Rgba* colour, int first, int count,
                  int stride = 1) const;
    void DrawPieces(const std::vector<Scene::ChunkPiece>& pieces, int chunk, const bool (&groups)[3], float width,
                    const Scene::Rgba& colour) const;
    bool BindPickBuffer(const GLFunctions* functions, int width, int height);
    // Scene::DashIndices(stride), kept for the last stride asked for.
    const std::vector<uint16_t>& StrideIndices(int stride) const;

    std::vector<Chunk> chunks;
    GeometryList skin;
    std::vector<ToolpathVertex> scratch;
    mutable std::vector<uint16_t> strideIndices;
    mutable int strideOfIndices = 0;
    int pointCount = 0;
    int64_t uploadedBytes = 0;
    GLuint pickFramebuffer = 0, pickColourBuffer = 0;
    int pickWidth = 0, pickHeight = 0;
};

} // namespace View3D
