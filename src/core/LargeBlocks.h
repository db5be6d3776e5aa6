#pragma once
// An allocator for vectors that may hold tens or hundreds of megabytes (the
// triangles of a big mesh, its vertices): a block from kLargeBlockBytes on is
// mapped on its own, aligned to 2 MB and offered to the kernel for
// transparent huge pages. A fresh block is faulted in page by page as it is
// filled; with 4 KB pages that costs more than filling it (and far more on a
// virtual machine), so a big load would take many times as long per byte as
// a small one. Smaller blocks come from the ordinary heap.
//
// Blocks given back are kept for the next ones, up to kCacheBytes in all:
// memory the kernel has to clear and hand out again costs more, on this
// kind of virtual machine, than reading a mesh into it, so a mesh read
// again (every scene rebuild reads the user objects again) takes memory
// that is already there. The preview empties the cache once it is done, so
// that what its sketches gave back does not stay resident beside it. Any
// thread; the cache has a lock of its own.
#include <cstddef>
#include <new>

namespace LargeBlocks {

inline constexpr std::size_t kLargeBlockBytes = std::size_t(4) << 20;
inline constexpr std::size_t kCacheBytes = std::size_t(256) << 20;

// Memory of at least bytes (not cleared): a kept block of at most twice the
// size, else a new mapping; throws std::bad_alloc when there is none.
// Unmap keeps it or gives it back to the system.
void* Map(std::size_t bytes);
void Unmap(void* block, std::size_t bytes);
// Gives every kept block back to the system; the bytes kept before.
std::size_t ReleaseCache();

} // namespace LargeBlocks

template <typename T>
class LargeBlockAllocator {
public:
    using value_type = T;

    LargeBlockAllocator() noexcept = default;
    template <typename U>
    LargeBlockAllocator(const LargeBlockAllocator<U>&) noexcept
    {
    }

    T* allocate(std::size_t n)
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= LargeBlocks::kLargeBlockBytes)
            return static_cast<T*>(LargeBlocks::Map(bytes));
        return static_cast<T*>(::operator new(bytes));
    }

    void deallocate(T* p, std::size_t n) noexcept
    {
        const std::size_t bytes = n * sizeof(T);
        if (bytes >= LargeBlocks::kLargeBlockBytes)
            LargeBlocks::Unmap(p, bytes);
        else
            ::operator delete(p);
    }

    template <typename U>
    bool operator==(const LargeBlockAllocator<U>&) const noexcept
    {
        return true;
    }
    template <typename U>
    bool operator!=(const LargeBlockAllocator<U>&) const noexcept
    {
        return false;
    }
};
