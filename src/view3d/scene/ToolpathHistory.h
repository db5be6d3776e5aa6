#pragma once
// The trail of where the machine has been: a ring of the most recent machine
// positions (plus the display origin, nine floats each), drawn by the 3D
// view as one line strip per axis group (XYZ, ABC, UVW), newest first.
//
// Owner and lifetime: Comp_OpenGL owns the one history of the view as a
// member declared before its renderer, so the history is made before the
// render thread can start and destroyed only after the renderer has been
// detached (its render thread stopped). The renderer, the view's position
// timer and the View command (through MainWindowView) hold references to it,
// never copies or pointers that outlive the view.
//
// Threads: AddPosition runs on the message thread (the position timer),
// Reset on the message thread (the View command) and on the render thread
// (the scene set-up), CopyStrip and TakeDirty on the render thread. One
// read-write lock guards the slots, the slot count and the write index; the
// dirty flag is set under the write lock and cleared by the render thread
// before it copies, so a position added meanwhile marks it dirty again.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace Scene {

class ToolpathHistory {
public:
    static constexpr int kDefaultSlots = 8192;

    struct Slot {
        bool used = false;
        float position[9] = {};
    };
    // Allocates count empty slots; null when the memory is not there.
    using SlotAllocator = std::function<std::unique_ptr<Slot[]>(int count)>;

    // An empty ring of kDefaultSlots slots (the allocator: new (nothrow)).
    explicit ToolpathHistory(SlotAllocator allocator = {});

    // Empties the ring and allocates n slots; when that fails, n / 2, n / 4 ...
    // while the count that failed was at least 4. With every attempt failed
    // the history holds no slots and takes no positions.
    void Reset(int slots);
    // Stores position + origin (as floats) in the next slot, overwriting the
    // oldest once the ring is full. Nothing without slots.
    void AddPosition(const double (&position)[9], const double (&origin)[9]);

    int SlotCount() const;
    // Positions stored (at most the slot count).
    int Size() const;
    // The three floats of group g (0 XYZ, 1 ABC, 2 UVW) of every stored
    // position, newest first, as x, y, z, x, y, z ...
    std::vector<float> CopyStrip(int group) const;
    // Whether the strips changed since the last call, and clears that.
    bool TakeDirty() { return dirty.exchange(false); }

    // The trail's colour as four floats red, green, blue, alpha; set by the
    // scene set-up, read by the render thread.
    void SetColour(uint32_t argb);
    void GetColour(float (&rgba)[4]) const;

private:
    SlotAllocator allocate;
    mutable std::shared_mutex lock;
    std::unique_ptr<Slot[]> slots; // guarded by lock
    int slotCount = 0;             // guarded by lock
    int writeIndex = 0;            // guarded by lock
    std::atomic<bool> dirty{false};
    std::atomic<uint32_t> colour{0xff282828u};
};

} // namespace Scene
