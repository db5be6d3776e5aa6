#pragma once
// The points of a preview in chunks of 32768 (one vertex buffer each).
// Chunks are allocated one by one and never move, so that filling the store
// never copies a point; only the small array of chunk pointers grows.
//
// A store is filled by one thread (the preview's) and read only after it
// has been published (see Toolpath); it has no lock of its own.
//
// The chunks are carved out of large regions aligned to 2 MB, which the
// kernel backs with huge pages (faulting a large preview in 4 KB at a time
// would cost more than making it), and which earlier stores gave back are
// reused (core/LargeBlocks.h). Chunks are not cleared when they are taken:
// every point is written whole when it is appended.
#include "interpreter/LineList.h"
#include "view3d/loader/ToolpathPoint.h"

#include <cstddef>
#include <cstdint>

class ToolpathPointStore {
public:
    static constexpr int kChunkPoints = 32768;
    static constexpr std::size_t kChunkBytes = kChunkPoints * sizeof(ToolpathPoint); // 1,572,864
    // Point indices are int32 everywhere (runs, the picking colour).
    static constexpr int kMaxChunks = 65535;

    ToolpathPointStore() = default;
    ~ToolpathPointStore() { Free(); }
    ToolpathPointStore(const ToolpathPointStore&) = delete;
    ToolpathPointStore& operator=(const ToolpathPointStore&) = delete;

    // A zero-filled point at index PointCount(), allocating a chunk when the
    // last one is full. Null when a chunk or the pointer array cannot be
    // allocated, or the chunk limit is reached; nothing changes then.
    ToolpathPoint* Append()
    {
        ToolpathPoint* const slot = NextSlot();
        if (slot != nullptr)
            *slot = ToolpathPoint{};
        return slot;
    }
    // A copy of point at index PointCount(); false, nothing changed, where
    // Append() gives null.
    bool Append(const ToolpathPoint& point)
    {
        ToolpathPoint* const slot = NextSlot();
        if (slot == nullptr)
            return false;
        *slot = point;
        return true;
    }

    // Point i; null outside 0 .. PointCount() - 1.
    ToolpathPoint* Get(int i)
    {
        return i >= 0 && i < pointCount ? chunks[i / kChunkPoints] + i % kChunkPoints : nullptr;
    }
    const ToolpathPoint* Get(int i) const { return const_cast<ToolpathPointStore*>(this)->Get(i); }

    // Frees every chunk and the pointer array; all counts 0.
    void Clear();
    // Clear, for the destructor.
    void Free() { Clear(); }

    // The index of the point at which the cumulative length reaches length:
    // the first chunk whose length range holds it (the first chunk for a
    // length below the start, the last one for a length past the end), there
    // its first point at or below its first length, its last point at or
    // above its last length, else by bisection the point that ends the
    // segment holding length (the next one when length equals a point's).
    // 0 without points; PointCount() when nothing is found (a length that is
    // not a number).
    int FindByLength(float length) const;

    int PointCount() const { return pointCount; }
    int ChunkCount() const { return chunkCount; }
    int Capacity() const { return capacity; }
    // The points of chunk c and how many it holds (kChunkPoints for all but
    // the last, which holds the rest); null and 0 outside the chunks.
    const ToolpathPoint* ChunkPoints(int c) const { return c >= 0 && c < chunkCount ? chunks[c] : nullptr; }
    int ChunkPointCount(int c) const;

    // Chunks beyond this many are refused as if the memory had run out; the
    // preview bounds its store by the machine's memory with it.
    void SetChunkLimit(int limit) { chunkLimit = limit < 0 ? 0 : (limit > kMaxChunks ? kMaxChunks : limit); }
    int ChunkLimit() const { return chunkLimit; }

    // Bytes held: the chunks and the pointer array.
    int64_t MemoryBytes() const
    {
        return static_cast<int64_t>(chunkCount) * static_cast<int64_t>(kChunkBytes) +
               static_cast<int64_t>(capacity) * static_cast<int64_t>(sizeof(ToolpathPoint*));
    }

    // The pointer array's size after growing from n chunks: (n + 1) plus a
    // half of it plus 8, rounded down to a multiple of 8.
    static int GrownCapacity(int n) { return ((n + 1) + (n + 1) / 2 + 8) / 8 * 8; }

private:
    // The slot at index PointCount(), counted but not written; null where
    // Append() gives null.
    ToolpathPoint* NextSlot()
    {
        if (next != chunkEnd) {
            ++pointCount;
            return next++;
        }
        return AppendInNewChunk();
    }
    ToolpathPoint* AppendInNewChunk();
    // The last point index of chunk c.
    int LastIndexInChunk(int c) const
    {
        return c < chunkCount - 1 ? kChunkPoints - 1 : (pointCount - 1) % kChunkPoints;
    }
    int FindInChunk(int c, float length) const;

    Interpreter::Detail::PageArena arena;
    ToolpathPoint** chunks = nullptr;
    ToolpathPoint* next = nullptr;     // the free slot of the last chunk
    ToolpathPoint* chunkEnd = nullptr; // the end of the last chunk
    int capacity = 0;
    int chunkCount = 0;
    int pointCount = 0;
    int chunkLimit = kMaxChunks;
};
