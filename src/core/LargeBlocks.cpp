/*
 * Hands out large memory blocks and keeps returned ones for reuse. Map first asks TakeKept for a
 * cached block and otherwise makes a new mapping; Unmap files the block in the cache while the
 * total allows, else releases it. Map and Unmap round the size alike, so a block must come back
 * with the byte count it was requested with. Without mmap, blocks come from calloc and nothing is
 * kept.
 */
#include "core/LargeBlocks.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>

#if defined(__unix__) || defined(__APPLE__)
#include <sys/mman.h>
#define KORV_LARGE_BLOCKS_MMAP 1
#endif

namespace LargeBlocks {

namespace {

constexpr std::size_t kSmallPage = 4096;
constexpr std::size_t kHugePage = std::size_t(2) << 20;

// Rounds up to whole 4096-byte units: 4096 stays 4096, 4097 becomes 8192.
std::size_t Rounded(std::size_t bytes)
{
    return (bytes + kSmallPage - 1) / kSmallPage * kSmallPage;
}

// Kept blocks by their mapped size.
struct Cache {
    std::mutex lock;
    std::multimap<std::size_t, void*> blocks;
    // The sum of the keys in blocks; both change together under lock.
    std::size_t bytes = 0;
};

Cache& TheCache()
{
    static Cache* cache = new Cache; // lives as long as the process
    return *cache;
}

void UnmapNow(void* block, std::size_t size)
{
#if defined(KORV_LARGE_BLOCKS_MMAP)
    munmap(block, size);
#else
    (void)size;
    std::free(block);
#endif
}

// A kept block of size to 2 x size bytes, cut to size; null when none.
void* TakeKept(std::size_t size)
{
    void* block = nullptr;
    std::size_t keptSize = 0;
    {
        Cache& cache = TheCache();
        const std::lock_guard<std::mutex> guard(cache.lock);
        const auto found = cache.blocks.lower_bound(size);
        // lower_bound finds the smallest block that fits. For 8 MB, a kept 16 MB block is taken,
        // but one of 20 MB is left for a larger request.
        if (found == cache.blocks.end() || found->first > 2 * size)
            return nullptr;
        block = found->second;
        keptSize = found->first;
        cache.bytes -= keptSize;
        cache.blocks.erase(found);
    }
    // The block has already left the map, so no other thread can reach it and the tail is unmapped
    // without the lock. The start stays put, which preserves the 2 MB alignment.
    if (keptSize > size)
        UnmapNow(static_cast<char*>(block) + size, keptSize - size);
    return block;
}

} // namespace

void* Map(std::size_t bytes)
{
    const std::size_t size = Rounded(bytes);
#if defined(KORV_LARGE_BLOCKS_MMAP)
    if (void* const kept = TakeKept(size))
        return kept;
#endif
#if defined(KORV_LARGE_BLOCKS_MMAP)
    // Over-mapped by one huge page and trimmed, so the block starts on a
    // 2 MB boundary.
    const std::size_t mapped = size + kHugePage;
    void* const mapping = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping == MAP_FAILED)
        throw std::bad_alloc();
    const auto start = reinterpret_cast<std::uintptr_t>(mapping);
    // For 8 MB, 10 MB are mapped. If that starts 3 MB into the address space, aligned is 4 MB: the
    // first 1 MB is unmapped, the block ends at 12 MB, and the last 1 MB goes too.
    const std::uintptr_t aligned = (start + kHugePage - 1) & ~(std::uintptr_t(kHugePage) - 1);
    if (aligned > start)
        munmap(mapping, aligned - start);
    if (aligned + size < start + mapped)
        munmap(reinterpret_cast<void*>(aligned + size), start + mapped - (aligned + size));
    void* const block = reinterpret_cast<void*>(aligned);
#if defined(MADV_HUGEPAGE)
    // Only a hint, so the result is ignored; the block works with ordinary pages as well.
    madvise(block, size, MADV_HUGEPAGE);
#endif
    return block;
#else
    void* const block = std::calloc(size, 1);
    if (block == nullptr)
        throw std::bad_alloc();
    return block;
#endif
}

void Unmap(void* block, std::size_t bytes)
{
    if (block == nullptr)
        return;
    const std::size_t size = Rounded(bytes);
#if defined(KORV_LARGE_BLOCKS_MMAP)
    {
        Cache& cache = TheCache();
        const std::lock_guard<std::mutex> guard(cache.lock);
        // Older blocks are not evicted to make room: with 200 MB kept, a 50 MB block is added but
        // a 60 MB one goes straight back to the system.
        if (cache.bytes + size <= kCacheBytes) {
            cache.blocks.emplace(size, block);
            cache.bytes += size;
            return;
        }
    }
#endif
    UnmapNow(block, size);
}

std::size_t ReleaseCache()
{
    std::multimap<std::size_t, void*> blocks;
    std::size_t bytes = 0;
    {
        Cache& cache = TheCache();
        const std::lock_guard<std::mutex> guard(cache.lock);
        // Swapping empties the cache in one short step, so other threads don't wait on the lock
        // during the unmapping below.
        blocks.swap(cache.blocks);
        bytes = cache.bytes;
        cache.bytes = 0;
    }
    for (const auto& [size, block] : blocks)
        UnmapNow(block, size);
    return bytes;
}

} // namespace LargeBlocks
