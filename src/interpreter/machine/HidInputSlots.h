#pragma once
// Current values of the configured HID input slots, as G-code reads them
// (system parameters 241 to 290). The HID reader fills them from its own
// thread while interpreters read them without a lock, so every value is an
// atomic 32-bit word that is never seen half-updated.
//
// This is only the value record; reading the devices and the configuration
// file belongs to the HID device reader.
#include <atomic>
#include <cstdint>

class HidInputSlots {
public:
    static constexpr int kMaxSlots = 50;

    // Number of configured slots, 0 to kMaxSlots.
    int GetCount() const;
    // Value of a slot; 0 for an index outside 0 .. count - 1.
    int32_t GetValue(int slot) const;

    // Appends a slot with the value 0 and returns its index; -1 when all
    // kMaxSlots exist.
    int AddSlot();
    // Sets a configured slot's value; ignored for an index outside 0 .. count - 1.
    void SetValue(int slot, int32_t value);
    // Removes every slot.
    void Clear();

private:
    std::atomic<int32_t> count{ 0 };
    std::atomic<int32_t> values[kMaxSlots] = {};
};

extern HidInputSlots theHidInputSlots;
