/*
 * Presents the command ring as one sequence of records: each slot's own command at sub 0, then its
 * sub-records from sub 1 up to its count. Next and Back move only the caller's position, while
 * Take and DropUnreadAfter act on the ring's read side. Without a buffer or an engine the answers
 * are null, 0, -1, false or NoRequest.
 */
#include "motion/interp/RingWalk.h"

#include "motion/ring/MotionEngineBuffer.h"

using MotionCmd::Ctrl;
using MotionCmd::Data;

int RingWalk::Size() const
{
    const MotionEngineBuffer* ring = Buffer();
    return ring != nullptr ? ring->GetSize() : 0;
}

Data* RingWalk::Entry(int index) const
{
    MotionEngineBuffer* ring = Buffer();
    return ring != nullptr ? ring->Peek(index) : nullptr;
}

Data* RingWalk::At(const RingPos& pos) const
{
    Data* cmd = Entry(pos.index);
    if (cmd == nullptr || pos.sub <= 0)
        return cmd;
    return cmd->DataEx(pos.sub - 1);
}

int RingWalk::SubCount(int index) const
{
    const Data* cmd = Entry(index);
    return cmd != nullptr ? cmd->DataExCount() : 0;
}

int RingWalk::Unread() const
{
    const MotionEngineBuffer* ring = Buffer();
    return ring != nullptr ? ring->GetUnread() : 0;
}

int RingWalk::FreeIndex() const
{
    const MotionEngineBuffer* ring = Buffer();
    return ring != nullptr ? ring->GetFreeIdx() : -1;
}

Data* RingWalk::Take() const
{
    MotionEngineBuffer* ring = Buffer();
    if (ring == nullptr || ring->GetUsed() == 0 || ring->GetUnread() == 0)
        return nullptr;
    return ring->Read();
}

void RingWalk::DropUnreadAfter(int slot) const
{
    MotionEngineBuffer* ring = Buffer();
    const int n = Size();
    if (ring == nullptr || n <= 0)
        return;
    // The read index moves first, so that what is freed as unread begins right behind slot; with n
    // = 8, slot 7 wraps to 0.
    ring->SetReadIdx(((slot + 1) % n + n) % n);
    ring->FreeUnread();
}

bool RingWalk::SlotRead(int slot) const
{
    const MotionEngineBuffer* ring = Buffer();
    const int n = Size();
    if (ring == nullptr || n <= 0)
        return false;
    const int f = ring->GetFreeIdx();
    // Both distances count from the free index, so a wrapped ring compares correctly: with n = 8,
    // free 6 and read 2, slot 7 (1 < 4) is read, slot 3 (5) is not.
    const int along = ((slot - f) % n + n) % n;
    const int read = ((ring->GetReadIdx() - f) % n + n) % n;
    return along < read;
}

Data* RingWalk::Next(RingPos& pos, int& subCount) const
{
    // subCount must belong to pos's slot and pos.sub must not exceed it, since only equality leads
    // on to the next slot.
    if (pos.sub != subCount) {
        pos.sub += 1;
        Data* ringCmd = Entry(pos.index);
        return ringCmd != nullptr ? ringCmd->DataEx(pos.sub - 1) : nullptr;
    }
    const int n = Size();
    pos.index = n > 0 ? (pos.index + 1) % n : 0;
    pos.sub = 0;
    Data* cmd = Entry(pos.index);
    subCount = cmd != nullptr ? cmd->DataExCount() : 0;
    return cmd;
}

Data* RingWalk::Back(RingPos& pos) const
{
    if (pos.sub > 0) {
        pos.sub -= 1;
        return At(pos);
    }
    const int n = Size();
    pos.index = n > 0 ? (pos.index - 1 + n) % n : pos.index;
    // Stepping back enters the previous slot at its last sub-record; a caller going on with Next
    // needs that slot's count as subCount.
    pos.sub = SubCount(pos.index);
    return At(pos);
}

Ctrl RingWalk::ControlWord() const { return engine != nullptr ? engine->GetCtrl() : Ctrl::NoRequest; }

int32_t RingWalk::AbortWord() const { return engine != nullptr ? engine->GetCtrlAbort() : 0; }

bool RingWalk::MoveControlWord(Ctrl bound, Ctrl value) const
{
    return engine != nullptr && engine->SetCtrlWhenAtMost(bound, value);
}

void RingWalk::StopHard() const
{
    if (engine != nullptr)
        engine->SetCtrlStopHard();
}

bool RingWalk::PauseNone() const { return engine != nullptr && engine->SetCtrlPauseNone(); }
