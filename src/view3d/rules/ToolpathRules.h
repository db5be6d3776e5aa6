#pragma once
// The rules of the toolpath drawing that are not GL: which points of which
// chunk a program line's run covers, where the completed part ends, what a
// picked pixel means, and the colours of a selected line under the mouse.
#include <cstdint>
#include <vector>

namespace Scene {

inline constexpr int kChunkPoints = 32768;

// Points first .. first + count - 1 of chunk `chunk`.
struct ChunkPiece {
    int chunk;
    int first;
    int count;
};

// The pieces of the point range s .. s + c (c + 1 points) in the chunks they
// fall into, first chunk first. Nothing for s < 0 or c < 0.
std::vector<ChunkPiece> SplitPointRange(int s, int c);
// The strip of a run {first, count}: the points first - 1 .. first - 1 +
// count, split into chunks. A run whose first point is 0 or below has no
// strip (nothing comes before it).
std::vector<ChunkPiece> RunPieces(int runFirst, int runCount);

// Where the completed part ends: the chunk and the offset in it of the
// point before the executing line's first point; offset -1 for none.
struct CompletedPoint {
    int chunk = 0;
    int offset = -1;
    bool Exists() const { return offset >= 0; }
};
// executingLine is the program line the machine executes (0-based), and
// firstPoint the first point of that line's first run (-1 when it has none).
// Only lines 1 .. lineCount - 1 with runs complete anything.
CompletedPoint CompletedPointOf(int executingLine, int lineCount, int firstPoint);

// The line index the picking pass wrote into a pixel: red is the lowest
// byte, alpha the highest; the white background reads as -1.
int32_t DecodePickPixel(const uint8_t (&rgba)[4]);
// The colour bytes of a point's line index, as the picking pass draws them.
void EncodePickColour(int32_t line, uint8_t (&rgba)[4]);

// Colours as the toolpath takes them: the bytes red, green, blue, alpha.
struct Rgba {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Rgba& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
Rgba RgbaFromArgb(uint32_t argb);
// A selected line that is also hovered: the alpha cut to its top bit.
Rgba SelectedUnderHover(Rgba selected);

// Thinning while the view is being turned, panned or zoomed: a frame then
// draws every stride-th point of the path when the whole would take longer
// than the frame's budget; a view that stands still draws every point.
inline constexpr double kTurningFrameBudgetMs = 50.0; // 10 frames a second and more, swap and events included
inline constexpr int kMaxThinningStride = 1000;     // a chunk keeps a strip of 33 points and more
// points: the whole path's; pointsPerMs: what this renderer draws, learned
// from earlier frames (0 not known yet: the whole path, which teaches it).
int ThinningStride(int64_t points, bool viewMoving, double pointsPerMs, double budgetMs = kTurningFrameBudgetMs);

// A thinned path is drawn as dashes of the path itself: of every
// kDashSegments x stride points of a chunk, the first kDashSegments
// segments (real segments, short at any zoom, where lines between points
// far apart would cross the whole view and cost the software rasterizer
// every tile they cross). The point indices inside a chunk, in pairs for
// GL_LINES, for a whole chunk.
inline constexpr int kDashSegments = 4;
std::vector<uint16_t> DashIndices(int stride);
// Of DashIndices(stride), how many a piece of count points uses (the pairs
// whose points all lie inside it).
int DashIndexCount(int count, int stride);

} // namespace Scene
