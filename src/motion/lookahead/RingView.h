#pragma once
// What the look-ahead geometry needs of the engine's command ring: its size
// and the record in a slot. The interpolator hands Backlash a view of the
// ring it plans from, so the geometry can be run and tested on any array of
// records without an engine.
#include "interpreter/record/MotionCmd.h"

#include <cstdint>

// A position in the command stream: the ring slot and 0 for the command
// itself, k for its k-th sub-record.
struct RingPos {
    int32_t index = 0;
    int32_t sub = 0;
};

class RingView {
public:
    virtual ~RingView() = default;
    // Number of slots; 0 when the ring has none.
    virtual int RingSize() const = 0;
    // The record in a slot; null for an empty slot or an index outside 0 .. size - 1.
    virtual MotionCmd::Data* RingEntry(int index) const = 0;
};
