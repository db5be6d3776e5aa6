#pragma once
// Identification of the two known USB families: the maker's boards (model
// from the serial-number string) and PoLabs PoKeys devices (a 64-byte
// exchange over their bulk endpoints).
#include "controllers/usb/DeviceInfo.h"

#include <cstdint>

struct UsbHandle;

// Vendor and product ids of the known families.
inline constexpr uint16_t kMakerVendorId = 0x2121;
inline constexpr uint16_t kMakerProductId = 0x2130;
inline constexpr uint16_t kPoLabsVendorId = 0x1DC3;
inline constexpr uint16_t kPoKeysProductId1 = 0x1001;
inline constexpr uint16_t kPoKeysProductId2 = 0x1002;

// kKindUsbBoard, kKindUsbPoKeys, or kKindSimulator (0) for any other device.
int UsbKindOf(uint16_t vid, uint16_t pid);

// The speed text of libusb's speed code; empty for unknown codes.
juce::String UsbSpeedText(int speed);

// The model a board's serial-number string names (prefixes first, then whole
// strings); 0 when it names none.
int BoardModelFromSerialText(const juce::String& serialText);

// Model, serial and version of a board from its serial-number string and
// configuration string (DeviceInfo fields serialText, configString in, model,
// serial, version out).
void IdentifyBoard(DeviceInfo& info);

// The decimal number after the last "." of text (all of it without a "."); 0
// when that is not a number that fits an int.
int NumberAfterLastDot(const juce::String& text);

// One request and its reply with a PoLabs device: request bytes 0, 6 and 7
// are stamped here (mark, the next sequence number, checksum). At most two
// sends; after each up to ten reads, skipping replies of another sequence.
bool UsbExchangePacket(UsbHandle* handle, uint8_t request[64], uint8_t reply[64], uint8_t& sequence);

// Model (4097 or 4113) and version of a PoLabs device whose serial is
// already in info, from the device-data reply; false when the reply is not
// that device's.
bool AcceptPoKeysReply(const uint8_t reply[64], DeviceInfo& info);
