#pragma once
// The texts of the numbers written last, for writers of long runs of motion
// records: a move starts where the move before it ended and most moves share
// their speed, so most numbers of a record were formatted for the records
// just before it. Each value has one slot, chosen by its bits; a value met
// again while its slot still holds it is copied from there instead of being
// formatted once more. The text is always SPrintNumber's.
#include "core/NumberText.h"

#include <cstdint>
#include <cstring>

namespace Interpreter {

class NumberTextCache {
public:
    // Texts up to this length are kept (every coordinate of a machine is far
    // shorter); longer ones are formatted each time.
    static constexpr int kLongestKept = 23;

    // Writes the text of value at out as SPrintNumber writes it and returns
    // its length (0 for NaN, nothing written). out must have room for
    // kNumberTextSize bytes; the bytes after the text are not defined (there
    // is no terminating NUL).
    int Write(char* out, double value)
    {
        std::uint64_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        Slot& slot = slots[SlotIndex(bits)];
        if (slot.length != 0 && slot.bits == bits) {
            // The whole slot at once: a copy of a fixed size is a few moves.
            std::memcpy(out, slot.text, sizeof slot.text);
            return slot.length;
        }
        const int length = SPrintNumber(out, kNumberTextSize, value);
        if (length > 0 && length <= kLongestKept) {
            slot.bits = bits;
            slot.length = static_cast<std::uint8_t>(length);
            std::memcpy(slot.text, out, static_cast<std::size_t>(length));
        }
        return length;
    }

private:
    static constexpr int kSlotBits = 7;

    // Fibonacci hashing: the top bits of the product depend on all bits of
    // the value, so neighbouring coordinates spread over the slots.
    static std::size_t SlotIndex(std::uint64_t bits)
    {
        return static_cast<std::size_t>((bits * 0x9E3779B97F4A7C15ull) >> (64 - kSlotBits));
    }

    struct Slot {
        std::uint64_t bits = 0;
        std::uint8_t length = 0; // 0: the slot holds no text yet
        char text[kLongestKept] = {};
    };
    Slot slots[std::size_t(1) << kSlotBits];
};

} // namespace Interpreter
