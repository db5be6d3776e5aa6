#include "view3d/loader/ToolpathPointStore.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

void UnpackPointColour(int32_t colour, uint8_t (&rgba)[4])
{
    std::memcpy(rgba, &colour, sizeof rgba);
}

ToolpathPoint* ToolpathPointStore::AppendInNewChunk()
{
    if (chunkCount >= chunkLimit)
        return nullptr;
    if (chunkCount == capacity) {
        const int grown = GrownCapacity(chunkCount);
        auto* const array = static_cast<ToolpathPoint**>(std::realloc(chunks, sizeof(ToolpathPoint*) * grown));
        if (array == nullptr)
            return nullptr;
        chunks = array;
        capacity = grown;
    }
    // Regions grow with the store, from 4 MB up to 256 MB, and are taken
    // again from stores given back (the kernel's clearing of fresh pages
    // costs more than the points themselves).
    const std::size_t used = static_cast<std::size_t>(chunkCount) * kChunkBytes;
    const std::size_t region = std::min<std::size_t>(std::max<std::size_t>(used, std::size_t(4) << 20), std::size_t(256) << 20);
    auto* const chunk = reinterpret_cast<ToolpathPoint*>(arena.Reserve(kChunkBytes, region));
    if (chunk == nullptr)
        return nullptr;
    arena.Commit(kChunkBytes);
    chunks[chunkCount++] = chunk;
    next = chunk + 1;
    chunkEnd = chunk + kChunkPoints;
    ++pointCount;
    return chunk;
}

void ToolpathPointStore::Clear()
{
    arena.Release();
    std::free(chunks);
    chunks = nullptr;
    next = nullptr;
    chunkEnd = nullptr;
    capacity = 0;
    chunkCount = 0;
    pointCount = 0;
}

int ToolpathPointStore::ChunkPointCount(int c) const
{
    if (c < 0 || c >= chunkCount)
        return 0;
    return LastIndexInChunk(c) + 1;
}

int ToolpathPointStore::FindByLength(float length) const
{
    if (chunkCount == 0)
        return 0;
    if (std::isnan(length))
        return pointCount;
    // Lengths never decrease, and every chunk starts with a copy of the
    // point that ended the one before: the first chunk whose last length
    // reaches the target holds it.
    int lo = 0;
    int hi = chunkCount - 1;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (chunks[mid][LastIndexInChunk(mid)].length >= length)
            hi = mid;
        else
            lo = mid + 1;
    }
    return FindInChunk(lo, length);
}

int ToolpathPointStore::FindInChunk(int c, float x) const
{
    const ToolpathPoint* const points = chunks[c];
    const int last = LastIndexInChunk(c);
    const int base = c * kChunkPoints;
    if (x <= points[0].length)
        return base;
    if (x >= points[last].length)
        return base + last;
    // Here points[0].length < x < points[last].length, so last >= 2 and the
    // bisection's interval always keeps a point below and one above x.
    int lo = 1;
    int hi = last + 1;
    int mid = (last + 2) / 2;
    // Enough steps for a chunk; more would mean lengths that decrease.
    for (int step = 0; step < 40; ++step) {
        const float before = points[mid - 1].length;
        const float at = points[mid].length;
        if (x == before)
            return base + mid;
        if (x == at)
            return base + mid + 1;
        if (before <= x && x <= at)
            return base + mid;
        if (x < at)
            hi = mid;
        else
            lo = mid;
        mid = (lo + hi) / 2;
        if (lo == hi || mid > last || mid < 1)
            break;
    }
    return pointCount;
}
