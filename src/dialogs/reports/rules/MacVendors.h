#pragma once
// The registered organisations of MAC address prefixes (IEEE OUIs), a table
// generated at build time from the IEEE registry; empty when the build had
// no registry.
#include <cstdint>

namespace MacVendors {

struct Entry {
    uint32_t prefix; // the first three bytes, the first in the highest of them (00-22-72: 0x002272)
    const char* name;
};

// Sorted by prefix, one entry per prefix.
extern const Entry* const kTable;
extern const int kTableSize;

// The organisation of the address whose first three bytes are given (the
// first byte as it is written first); null when the prefix is not listed.
const char* Find(uint8_t first, uint8_t second, uint8_t third);

} // namespace MacVendors
