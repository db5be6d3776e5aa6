#pragma once
// The fields of the address widgets. An IPv4 address is held packed with its
// first field in bits 0-7 (192.168.1.10 is 0x0A01A8C0), a hardware address
// likewise with six fields in bits 0-47. Each field shows one byte: decimal
// for IPv4, upper-case hexadecimal without a leading zero for hardware
// addresses.
#include <juce_core/juce_core.h>

#include <cstdint>

namespace AddressText {

inline constexpr int kIpFields = 4;
inline constexpr int kMacFields = 6;
inline constexpr const char* kIpCharacters = "0123456789";
inline constexpr const char* kMacCharacters = "0123456789aAbBcCdDeEfF";
inline constexpr int kIpFieldLength = 3;
inline constexpr int kMacFieldLength = 2;

// The leading decimal digits of a field as a number limited to 0..255; 0
// when the text does not begin with a digit.
int IpFieldValue(const juce::String& text);
// The leading hexadecimal digits of a field limited to 0..255; 0 when there are none.
int MacFieldValue(const juce::String& text);

juce::String IpFieldText(int value);
juce::String MacFieldText(int value);

// Byte `field` of a packed address.
int FieldByte(uint64_t packed, int field);
// The packed address of field bytes (each limited to 0..255).
uint32_t PackIp(const int (&fields)[kIpFields]);
uint64_t PackMac(const int (&fields)[kMacFields]);

} // namespace AddressText
