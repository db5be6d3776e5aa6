#pragma once
// Names of the controller models and the one-line description of a found or
// configured controller, as the controller scan list and the Connection page
// show them. Pure functions, callable from any thread.
#include <juce_core/juce_core.h>

#include <cstdint>

// The name of a model code; "Unknown" for codes not in the table.
juce::String GetControllerModelName(int model);

// The four bytes of an address held first octet lowest, in decimal, joined
// by "." from the lowest byte up: 0x6401A8C0 reads 192.168.1.100.
juce::String FormatIPAddress(uint32_t address);

// Six lower-case hexadecimal numbers without leading zeros joined by ":",
// the lowest byte first.
juce::String FormatMACAddress(uint64_t mac);

// "USB, Korvander HALDEN3, Serial: 12345": the kind in the high 16 bits of
// kindAndModel, the model code in the low 16 bits.
juce::String GetControllerDescription(int kindAndModel, int serial, uint32_t ip);
