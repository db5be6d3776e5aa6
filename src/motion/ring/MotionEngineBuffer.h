#pragma once
// The command ring between the interpreter and the interpolator.
//
// The interpreter's records arrive through InterpreterOutputCB and Write,
// which stores a heap copy of each. Moves wait in the pending list until the
// start direction of the next move is known (then their corner angle to it,
// angleToNext, is filled in) or until a command arrives at which the path
// stops; then they are committed into the ring in arrival order. The
// interpolator reads committed records by index (Read), the engine output
// records the last slot it sent (lastSentIdx), and the records the controller
// has passed are freed (Free, GetLineAtIndex, FreeExecuted).
//
// Counts are modulo the size n: used = (w - f), unread = (w - r), free =
// (f - w - 1). Slots from f up to w hold records, r lies between them. One
// slot always stays empty, so a full ring never looks empty.
//
// Threads. Write, Commit and FreeUnread take the lock while they change the
// ring; Write never waits while holding it. The reader (Read, Peek, SetReadIdx)
// takes no lock. Free and GetLineAtIndex take the lock, move only freeIdx and
// never pass readIdx or the records the engine may still use (from the slot
// before lastSentIdx on), so they may run on any thread. Every index is an
// atomic value; the count getters read without the lock.
#include "interpreter/record/MotionCmd.h"

#include <juce_core/juce_core.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class MotionEngineBuffer {
public:
    static constexpr int kMinSize = 32;
    static constexpr int kMaxSize = 1048576;

    using Slot = std::atomic<MotionCmd::Data*>;
    // Allocates count null slots (with calloc, given back with free); null
    // when that fails.
    using SlotAllocator = Slot* (*)(int count);
    // Called by Write while the ring has no room for a record that must be
    // committed: waits a short, bounded time for the reader side to free
    // slots and answers true to look again, or false to give up (a stop or
    // exit was requested). The engine installs one that keeps its own side
    // running; without one a full ring gives up at once.
    using RoomWaitFn = bool (*)(void* user);

    // size = requestedSize clamped to kMinSize..kMaxSize; while the slots
    // cannot be allocated the size is halved, down to kMinSize. When even
    // that fails the ring has no slots (GetSize 0, IsAllocated false): every
    // operation does nothing and GetAllocationError says why.
    explicit MotionEngineBuffer(int requestedSize, SlotAllocator allocate = &AllocateSlots);
    ~MotionEngineBuffer();

    MotionEngineBuffer(const MotionEngineBuffer&) = delete;
    MotionEngineBuffer& operator=(const MotionEngineBuffer&) = delete;

    static Slot* AllocateSlots(int count);

    bool IsAllocated() const { return size > 0; }
    // Empty while the slots exist.
    const juce::String& GetAllocationError() const { return allocationError; }

    void SetRoomWait(RoomWaitFn wait, void* user);

    // Stores a copy of the record (see the file comment). False when the
    // record was dropped: the ring has no slots, or it stayed full until the
    // room wait gave up (then "WARNING!!! --- WRITE BUFFER FAILURE ---" goes
    // to the log and the records not yet committed are dropped with it).
    bool Write(const MotionCmd::Data& record);
    // Puts one heap record into the slot at writeIdx, filling its ringIndex
    // and, for a move whose next direction is known, its angleToNext. Takes
    // ownership on success; false (the caller keeps the record) without
    // slots or room.
    bool Commit(MotionCmd::Data* record);

    // The next unread record, readIdx advancing by one; null when nothing is
    // unread (or readIdx lies outside the records held).
    MotionCmd::Data* Read();
    // The record in a slot; null when empty or outside 0 .. size - 1.
    MotionCmd::Data* Peek(int index) const;
    // Sets the read index; ignored outside 0 .. size - 1.
    void SetReadIdx(int index);

    // Deletes records from freeIdx forward up to, not including, slot idx,
    // never passing readIdx nor the slot before lastSentIdx.
    void Free(int idx);
    // Frees what the controller has passed while it executes slot
    // executingIdx: everything before that slot's predecessor. Nothing for an
    // index outside the ring (the controller reports -1 without a command).
    void FreeExecuted(int executingIdx);
    // Deletes the pending records and the unread records at the end of the
    // ring, moving writeIdx back to readIdx.
    void FreeUnread();
    // Program line of the record in slot idx (-1 when none), freeing what the
    // controller has passed (FreeExecuted). Asked again for the same slot it
    // answers from its cache without freeing.
    int GetLineAtIndex(int idx);

    int GetSize() const { return size; }
    int GetWriteIdx() const { return writeIdx.load(std::memory_order_acquire); }
    int GetReadIdx() const { return readIdx.load(std::memory_order_acquire); }
    int GetFreeIdx() const { return freeIdx.load(std::memory_order_acquire); }
    int GetUsed() const;   // (w - f) mod n
    int GetUnread() const; // (w - r) mod n
    int GetFree() const;   // (f - w - 1) mod n
    int GetPendingCount() const;
    // Whether count more records (besides those pending) fit now; the engine
    // asks before it executes the next program line.
    bool HasRoomFor(int count) const;

    // Start direction of the most recently written move, three components
    // per group XYZ, ABC, UVW; NaN after any other record. Guarded by lock.
    double nextDir[9];
    // Written, not yet committed records, in arrival order. Guarded by lock.
    std::vector<MotionCmd::Data*> pending;
    const int32_t size;
    struct FreeSlots {
        void operator()(Slot* slots) const;
    };
    std::unique_ptr<Slot[], FreeSlots> items;
    juce::CriticalSection lock;
    std::atomic<int32_t> writeIdx{0};
    std::atomic<int32_t> readIdx{0};
    // Slot of the last command whose output went to the controller; -1 none.
    std::atomic<int32_t> lastSentIdx{-1};
    std::atomic<int32_t> freeIdx{0};

private:
    struct Allocation {
        int32_t size;
        Slot* slots;
    };
    static Allocation AllocateHalving(int requestedSize, SlotAllocator allocate);
    explicit MotionEngineBuffer(Allocation allocation);

    int Distance(int from, int to) const; // (to - from) mod n
    bool NextDirKnown() const;
    void FillAngleToNext(MotionCmd::Data& record) const;
    // With the lock held; the lock is let go only while the room wait runs.
    bool CommitWaiting(MotionCmd::Data* record, uint32_t clearsBefore);
    bool CommitPending(uint32_t clearsBefore);
    void DropPending();
    int FreeableCount(int idx) const;

    juce::String allocationError;
    RoomWaitFn roomWait = nullptr;
    void* roomWaitUser = nullptr;
    uint32_t clearCount = 0;  // FreeUnread calls; guarded by lock
    int cachedIndex = -1;     // GetLineAtIndex cache; guarded by lock
    int cachedLine = -1;
};

// The interpreter's output callback while the engine drives it; user is the
// ring. False for a null ring or record, else the result of Write.
bool InterpreterOutputCB(void* user, const MotionCmd::Data* record);

// The command ring of the motion engine while it exists, null otherwise;
// the exported functions and the user interface reach the ring through it.
extern std::atomic<MotionEngineBuffer*> theMotionEngineBuffer;
