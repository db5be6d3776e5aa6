/*
 * Holds the index arithmetic of toolpath drawing: point ranges are cut into chunks of
 * kChunkPoints, line numbers are packed into pixel colours and back, and a moving view is thinned
 * to dashes. ThinningStride picks the stride; DashIndices and DashIndexCount must be given the
 * same one, as the count refers to a prefix of that index list.
 */
#include "view3d/rules/ToolpathRules.h"

#include <algorithm>
#include <cmath>

namespace Scene {

std::vector<ChunkPiece> SplitPointRange(int s, int c)
{
    std::vector<ChunkPiece> pieces;
    if (s < 0 || c < 0)
        return pieces;
    const int64_t end = static_cast<int64_t>(s) + c;
    const int e = s / kChunkPoints;
    const int f = static_cast<int>(end / kChunkPoints);
    const int o = s % kChunkPoints;
    // Example: s = 32766 and c = 5 cover the points 32766 to 32771, giving {0, 32766, 2} and {1,
    // 0, 4}, six points in all.
    for (int i = e; i <= f; ++i) {
        if (e == f)
            pieces.push_back({i, o, c + 1});
        else if (i == e)
            pieces.push_back({i, o, kChunkPoints - o});
        else if (i == f)
            pieces.push_back({i, 0, static_cast<int>(end % kChunkPoints) + 1});
        else
            pieces.push_back({i, 0, kChunkPoints});
    }
    return pieces;
}

std::vector<ChunkPiece> RunPieces(int runFirst, int runCount)
{
    if (runFirst <= 0 || runCount <= 0)
        return {};
    return SplitPointRange(runFirst - 1, runCount);
}

CompletedPoint CompletedPointOf(int executingLine, int lineCount, int firstPoint)
{
    CompletedPoint point;
    if (executingLine <= 0 || executingLine >= lineCount || firstPoint < 0)
        return point;
    // A firstPoint of 0 has no point before it: -1 / kChunkPoints truncates to 0 and the remainder
    // is -1, which Exists reads as none.
    point.chunk = (firstPoint - 1) / kChunkPoints;
    point.offset = (firstPoint - 1) % kChunkPoints;
    return point;
}

int32_t DecodePickPixel(const uint8_t (&rgba)[4])
{
    const uint32_t v = static_cast<uint32_t>(rgba[0]) | static_cast<uint32_t>(rgba[1]) << 8 |
                       static_cast<uint32_t>(rgba[2]) << 16 | static_cast<uint32_t>(rgba[3]) << 24;
    return static_cast<int32_t>(v);
}

void EncodePickColour(int32_t line, uint8_t (&rgba)[4])
{
    const uint32_t v = static_cast<uint32_t>(line);
    for (int i = 0; i < 4; ++i)
        rgba[i] = static_cast<uint8_t>(v >> (8 * i));
}

Rgba RgbaFromArgb(uint32_t argb)
{
    return {static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 8), static_cast<uint8_t>(argb),
            static_cast<uint8_t>(argb >> 24)};
}

Rgba SelectedUnderHover(Rgba selected)
{
    selected.a = static_cast<uint8_t>(selected.a & 0x80);
    return selected;
}

int ThinningStride(int64_t points, bool viewMoving, double pointsPerMs, double budgetMs)
{
    if (!viewMoving || points <= 0 || !(pointsPerMs > 0.0) || !(budgetMs > 0.0))
        return 1;
    // With 10 million points, 50000 points per ms and a budget of 50 ms, the whole takes 200 ms
    // and the stride is 4.
    const double wholeMs = static_cast<double>(points) / pointsPerMs;
    if (wholeMs <= budgetMs)
        return 1;
    return static_cast<int>(std::min<double>(std::ceil(wholeMs / budgetMs), kMaxThinningStride));
}

std::vector<uint16_t> DashIndices(int stride)
{
    std::vector<uint16_t> indices;
    const int period = kDashSegments * std::max(stride, 1);
    for (int b = 0; b < kChunkPoints - 1; b += period)
        for (int j = 0; j < kDashSegments && b + j + 1 <= kChunkPoints - 1; ++j) {
            indices.push_back(static_cast<uint16_t>(b + j));
            indices.push_back(static_cast<uint16_t>(b + j + 1));
        }
    return indices;
}

int DashIndexCount(int count, int stride)
{
    const int last = std::min(count, kChunkPoints) - 1; // the highest index a pair may use
    if (last < 1)
        return 0;
    const int period = kDashSegments * std::max(stride, 1);
    // Counts complete dashes, then the segments of a cut one. For count 15 and stride 3, last is
    // 14 and the period 12: one whole dash plus two segments, so 12 indices.
    const int whole = last >= kDashSegments ? (last - kDashSegments) / period + 1 : 0;
    const int rest = std::max(0, std::min(kDashSegments, last - whole * period));
    return 2 * (kDashSegments * whole + rest);
}

} // namespace Scene
