#include "motion/ring/MotionEngineBuffer.h"

#include "hooks/MainFormHooks.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>
#include <type_traits>

std::atomic<MotionEngineBuffer*> theMotionEngineBuffer{nullptr};

namespace {

constexpr const char* kWriteFailure = "WARNING!!! --- WRITE BUFFER FAILURE ---";
constexpr const char* kWriteOverwrite = "WARNING!!! --- WRITE BUFFER OVERWRITE ---";

// Larger pending lists are given back after use; smaller ones keep their
// storage so that writing allocates nothing but the record.
constexpr size_t kPendingKeptCapacity = 1024;

bool IsSet(double value) { return !std::isnan(value); }

double Norm3(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// Angle between two directions; 0 when either has no length. The cosine is
// clamped, so rounding never turns a straight or reversing corner into NaN.
double AngleBetween(const double* a, const double* b)
{
    const double na = Norm3(a);
    const double nb = Norm3(b);
    if (!(na > 0.0) || !(nb > 0.0))
        return 0.0;
    const double cosine = (a[0] * b[0] + a[1] * b[1] + a[2] * b[2]) / (na * nb);
    if (!std::isfinite(cosine))
        return 0.0;
    return std::acos(std::clamp(cosine, -1.0, 1.0));
}

} // namespace

// A slot is a lock-free pointer whose all-zero bytes are null, with nothing
// to construct or destroy: calloc's pages come zeroed from the system as they
// are first touched, so a ring of a million slots costs time and memory only
// for the part a program reaches.
static_assert(std::is_trivially_default_constructible_v<MotionEngineBuffer::Slot> &&
              std::is_trivially_destructible_v<MotionEngineBuffer::Slot> &&
              MotionEngineBuffer::Slot::is_always_lock_free);

MotionEngineBuffer::Slot* MotionEngineBuffer::AllocateSlots(int count)
{
    return static_cast<Slot*>(std::calloc(static_cast<size_t>(count), sizeof(Slot)));
}

void MotionEngineBuffer::FreeSlots::operator()(Slot* slots) const { std::free(slots); }

MotionEngineBuffer::Allocation MotionEngineBuffer::AllocateHalving(int requestedSize, SlotAllocator allocate)
{
    int count = std::clamp(requestedSize, kMinSize, kMaxSize);
    for (;;) {
        if (Slot* slots = allocate(count))
            return {count, slots};
        if (count <= kMinSize)
            return {0, nullptr};
        count = std::max(kMinSize, count / 2);
    }
}

MotionEngineBuffer::MotionEngineBuffer(int requestedSize, SlotAllocator allocate)
    : MotionEngineBuffer(AllocateHalving(requestedSize, allocate))
{
}

MotionEngineBuffer::MotionEngineBuffer(Allocation allocation) : size(allocation.size), items(allocation.slots)
{
    std::fill(std::begin(nextDir), std::end(nextDir), std::numeric_limits<double>::quiet_NaN());
    if (size == 0) {
        allocationError = "The command ring could not be allocated, not even with " + juce::String(kMinSize) +
                          " slots.";
        MainFormHooks::PostLog(allocationError);
    }
}

MotionEngineBuffer::~MotionEngineBuffer()
{
    DropPending();
    std::fill(std::begin(nextDir), std::end(nextDir), std::numeric_limits<double>::quiet_NaN());
    // Records are held only from freeIdx up to writeIdx; the other slots
    // are null (and their pages perhaps never touched).
    if (size == 0)
        return;
    for (int i = GetFreeIdx(); i != GetWriteIdx(); i = (i + 1) % size)
        delete items[i].exchange(nullptr);
}

void MotionEngineBuffer::SetRoomWait(RoomWaitFn wait, void* user)
{
    const juce::ScopedLock held(lock);
    roomWait = wait;
    roomWaitUser = user;
}

int MotionEngineBuffer::Distance(int from, int to) const
{
    const int d = (to - from) % size;
    return d < 0 ? d + size : d;
}

int MotionEngineBuffer::GetUsed() const
{
    return size == 0 ? 0 : Distance(GetFreeIdx(), GetWriteIdx());
}

int MotionEngineBuffer::GetUnread() const
{
    return size == 0 ? 0 : Distance(GetReadIdx(), GetWriteIdx());
}

int MotionEngineBuffer::GetFree() const
{
    return size == 0 ? 0 : Distance(GetWriteIdx() + 1, GetFreeIdx());
}

int MotionEngineBuffer::GetPendingCount() const
{
    const juce::ScopedLock held(lock);
    return static_cast<int>(pending.size());
}

bool MotionEngineBuffer::HasRoomFor(int count) const
{
    return size > 0 && GetFree() >= count + GetPendingCount();
}

bool MotionEngineBuffer::NextDirKnown() const
{
    return std::all_of(std::begin(nextDir), std::end(nextDir), IsSet);
}

void MotionEngineBuffer::FillAngleToNext(MotionCmd::Data& record) const
{
    const double* end = record.move.dirEnd;
    for (int group = 0; group < 3; ++group)
        record.move.angleToNext[group] = AngleBetween(end + 3 * group, nextDir + 3 * group);
}

// ---------------------------------------------------------------------------
// Writing

bool MotionEngineBuffer::Write(const MotionCmd::Data& record)
{
    if (size == 0)
        return false;
    auto copy = std::make_unique<MotionCmd::Data>(record);
    if (copy->IsMove())
        std::fill(copy->move.angleToNext, copy->move.angleToNext + 3, 0.0);
    const bool stopPoint = copy->IsSpeedZero(theSettings.pauseOptionalEnabled != 0);

    const juce::ScopedLock held(lock);
    if (copy->IsMove())
        std::copy(copy->move.dirStart, copy->move.dirStart + 9, nextDir);
    else
        std::fill(std::begin(nextDir), std::end(nextDir), std::numeric_limits<double>::quiet_NaN());
    const uint32_t clears = clearCount;
    bool stored = true;
    if (NextDirKnown() || stopPoint)
        stored = CommitPending(clears);
    if (stored) {
        if (!stopPoint)
            pending.push_back(copy.release());
        else if (CommitWaiting(copy.get(), clears))
            copy.release();
        else
            stored = false;
    }
    if (!stored && clearCount == clears)
        MainFormHooks::PostLog(kWriteFailure);
    return stored;
}

bool MotionEngineBuffer::CommitWaiting(MotionCmd::Data* record, uint32_t clearsBefore)
{
    for (;;) {
        if (clearCount != clearsBefore)
            return false; // FreeUnread dropped what was pending meanwhile
        if (Commit(record))
            return true;
        if (roomWait == nullptr)
            return false;
        bool again;
        {
            const juce::ScopedUnlock unlocked(lock);
            again = roomWait(roomWaitUser);
        }
        if (!again)
            return false;
    }
}

bool MotionEngineBuffer::CommitPending(uint32_t clearsBefore)
{
    for (size_t i = 0; i < pending.size(); ++i) {
        if (!CommitWaiting(pending[i], clearsBefore)) {
            if (clearCount == clearsBefore)
                DropPending();
            return false;
        }
        pending[i] = nullptr; // the ring owns it now
    }
    pending.clear();
    if (pending.capacity() > kPendingKeptCapacity)
        pending.shrink_to_fit();
    return true;
}

void MotionEngineBuffer::DropPending()
{
    for (MotionCmd::Data* record : pending)
        delete record;
    pending.clear();
}

bool MotionEngineBuffer::Commit(MotionCmd::Data* record)
{
    const juce::ScopedLock held(lock);
    if (size == 0 || record == nullptr)
        return false;
    const int w = GetWriteIdx();
    if (Distance(w + 1, GetFreeIdx()) == 0)
        return false; // full: the slot at w is the one that stays empty
    if (items[w].load(std::memory_order_acquire) != nullptr) {
        // Cannot happen while the indices are consistent; the record in the
        // slot may still be in use, so it is kept.
        MainFormHooks::PostLog(kWriteOverwrite);
        return false;
    }
    if (record->IsMove() && NextDirKnown())
        FillAngleToNext(*record);
    record->ringIndex = w;
    items[w].store(record, std::memory_order_release);
    writeIdx.store((w + 1) % size, std::memory_order_release);
    return true;
}

// ---------------------------------------------------------------------------
// Reading

MotionCmd::Data* MotionEngineBuffer::Read()
{
    if (size == 0)
        return nullptr;
    const int w = GetWriteIdx();
    const int r = GetReadIdx();
    const int used = Distance(GetFreeIdx(), w);
    const int unread = Distance(r, w);
    if (used == 0 || unread == 0 || unread > used)
        return nullptr;
    MotionCmd::Data* record = items[r].load(std::memory_order_acquire);
    readIdx.store((r + 1) % size, std::memory_order_release);
    return record;
}

MotionCmd::Data* MotionEngineBuffer::Peek(int index) const
{
    if (index < 0 || index >= size)
        return nullptr;
    return items[index].load(std::memory_order_acquire);
}

void MotionEngineBuffer::SetReadIdx(int index)
{
    if (index >= 0 && index < size)
        readIdx.store(index, std::memory_order_release);
}

// ---------------------------------------------------------------------------
// Freeing

// How many records from freeIdx on Free(idx) may delete: up to slot idx, but
// only records already read, and never the engine's: from the slot before
// lastSentIdx on, the interpolator may still look at them.
int MotionEngineBuffer::FreeableCount(int idx) const
{
    const int w = GetWriteIdx();
    const int f = GetFreeIdx();
    const int used = Distance(f, w);
    const int unread = Distance(GetReadIdx(), w);
    if (used == 0 || unread >= used)
        return 0;
    if (Distance(idx, w) >= used)
        return 0; // idx lies outside the records held (or freeIdx reached it)
    int count = std::min(used - unread, Distance(f, idx));
    const int sent = lastSentIdx.load(std::memory_order_acquire);
    if (sent >= 0 && sent < size) {
        const int kept = Distance(f, sent == 0 ? size - 1 : sent - 1);
        if (kept < used)
            count = std::min(count, kept);
    }
    return count;
}

void MotionEngineBuffer::Free(int idx)
{
    const juce::ScopedLock held(lock);
    if (idx < 0 || idx >= size)
        return;
    int f = GetFreeIdx();
    for (int count = FreeableCount(idx); count > 0; --count) {
        delete items[f].exchange(nullptr, std::memory_order_acq_rel);
        f = (f + 1) % size;
        freeIdx.store(f, std::memory_order_release);
    }
}

void MotionEngineBuffer::FreeExecuted(int executingIdx)
{
    const juce::ScopedLock held(lock);
    if (executingIdx < 0 || executingIdx >= size)
        return;
    // Only a slot among the records held, and not the oldest one: in a full
    // ring the slot before the oldest record is the write slot, which Free
    // would read as "everything up to the write index".
    const int f = GetFreeIdx();
    const int ahead = Distance(f, executingIdx);
    if (ahead == 0 || ahead >= Distance(f, GetWriteIdx()))
        return;
    Free(executingIdx == 0 ? size - 1 : executingIdx - 1);
}

void MotionEngineBuffer::FreeUnread()
{
    const juce::ScopedLock held(lock);
    DropPending();
    ++clearCount;
    if (size == 0)
        return;
    for (;;) {
        int w = GetWriteIdx();
        const int used = Distance(GetFreeIdx(), w);
        const int unread = Distance(GetReadIdx(), w);
        // unread above used: the read index lies outside the records held.
        if (used == 0 || unread == 0 || unread > used)
            return;
        w = w == 0 ? size - 1 : w - 1;
        delete items[w].exchange(nullptr, std::memory_order_acq_rel);
        writeIdx.store(w, std::memory_order_release);
    }
}

int MotionEngineBuffer::GetLineAtIndex(int idx)
{
    const juce::ScopedLock held(lock);
    if (idx < 0 || idx >= size) {
        cachedIndex = idx;
        cachedLine = -1;
        return -1;
    }
    if (idx == cachedIndex)
        return cachedLine;
    if (const MotionCmd::Data* record = Peek(idx))
        cachedLine = record->line;
    FreeExecuted(idx);
    cachedIndex = idx;
    return cachedLine;
}

bool InterpreterOutputCB(void* user, const MotionCmd::Data* record)
{
    if (user == nullptr || record == nullptr)
        return false;
    return static_cast<MotionEngineBuffer*>(user)->Write(*record);
}
