#pragma once
// The previewed toolpath on the graphics card: one static vertex buffer per
// 32768-point chunk of the loader's store (the ToolpathPoint records as they
// are), drawn in the preview's per-point colours, with the part the machine
// has executed in the completed colour, the listing's selected lines in the
// selected colour and the line under the mouse in the hover colour; and the
// picking pass that finds that line.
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
#include <vector>

namespace View3D {

// What one frame's toolpath drawing looks at.
struct ToolpathFrame {
    const Toolpath* toolpath = nullptr;                 // the snapshot whose chunks are uploaded (runs, lines)
    const std::vector<int32_t>* selection = nullptr;    // selected lines counted from 1
    Scene::CompletedPoint completed;                    // where the completed part ends
    bool groups[3] = {true, false, false};              // XYZ, ABC, UVW drawn
};

class Toolpath3D {
public:
    Toolpath3D() = default;
    ~Toolpath3D() { Release(); }
    Toolpath3D(const Toolpath3D&) = delete;
    Toolpath3D& operator=(const Toolpath3D&) = delete;

    // Appends the chunk's object and, for more than 3 points, its wire-skin part.
    void AddChunk(const GLFunctions* functions, const ToolpathPoint* points, int count);
    // Releases the chunks, the wire skin and the picking framebuffer.
    void Release();

    void Draw(const ToolpathFrame& frame) const;
    void DrawHover(const ToolpathFrame& frame) const;
    void DrawWireSkin(uint32_t skinArgb) const;
    // hoveredLine from the pixel at (x, y), y counted from the bottom of a
    // viewport of width x height; nothing at x = 0 or y = 0.
    void PickLine(const GLFunctions* functions, int x, int y, int width, int height, const bool (&groups)[3]);

    int ChunkCount() const { return static_cast<int>(chunks.size()); }
    int SkinCount() const { return static_cast<int>(skin.size()); }

    std::atomic<int32_t> hoveredLine{-1};
    float normalWidth = 1, selectedWidth = 1.5f, completedWidth = 1, hoverWidth = 2.5f;
    Scene::Rgba selectedColour, completedColour, hoverColour;

private:
    // Per-point colours when colour is null.
    void DrawStrip(const GLGeometry& chunk, float width, int group, const Scene::Rgba* colour, int first,
                   int count) const;
    void DrawPieces(const std::vector<Scene::ChunkPiece>& pieces, int chunk, const bool (&groups)[3], float width,
                    const Scene::Rgba& colour) const;
    bool BindPickBuffer(const GLFunctions* functions, int width, int height);

    GeometryList chunks;
    GeometryList skin;
    GLuint pickFramebuffer = 0, pickColourBuffer = 0;
    int pickWidth = 0, pickHeight = 0;
};

} // namespace View3D
