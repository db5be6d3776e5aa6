#pragma once
// What both interpolators do alike with the engine: walk the command ring
// (take a command, step a position forward to the next entry or back to the
// one before, drop what is unread behind a slot) and move the control word.
// Without an engine there is no ring and the words read as 0.
#include "motion/interp/InterpEngine.h"
#include "interpreter/record/MotionCmd.h"

class RingWalk {
public:
    explicit RingWalk(InterpEngine* link)
        : engine(link)
    {
    }

    int Size() const;
    // The ring command in a slot, null when there is none.
    MotionCmd::Data* Entry(int index) const;
    // The ring command at pos, or its sub-record pos.sub.
    MotionCmd::Data* At(const RingPos& pos) const;
    // The number of sub-records of the ring command in a slot.
    int SubCount(int index) const;
    int Unread() const;
    int FreeIndex() const;
    // Takes the next unread command; null when the ring has none.
    MotionCmd::Data* Take() const;
    // The read index moves behind slot and what is unread there is dropped.
    void DropUnreadAfter(int slot) const;
    // Whether a slot has been read already (from the free index up to, not
    // including, the read index).
    bool SlotRead(int slot) const;

    // One entry forward: the next sub-record of the ring command at pos
    // while it has more than subCount says pos has passed, else the next
    // ring command (subCount becomes its count).
    MotionCmd::Data* Next(RingPos& pos, int& subCount) const;
    // One entry back: the sub-record before, the ring command itself, or the
    // last sub-record of the ring command in the slot before.
    MotionCmd::Data* Back(RingPos& pos) const;

    MotionCmd::Ctrl ControlWord() const;
    int32_t AbortWord() const;
    // Moves the control word to value when it is at most bound; false (and
    // nothing done) otherwise or without an engine.
    bool MoveControlWord(MotionCmd::Ctrl bound, MotionCmd::Ctrl value) const;
    void StopHard() const;
    bool PauseNone() const;

private:
    MotionEngineBuffer* Buffer() const { return engine != nullptr ? engine->Ring() : nullptr; }
    InterpEngine* engine;
};
