#pragma once
// The profile file "Usb.txt": which HID devices to open and which values to
// take from their input reports.
//
//   hid:<vid>,<pid>                         opens a device (decimal ids)
//   read:<name>,<filterPos>,<filterValue>,<b0>,<b1>,<b2>,<b3>
//                                           a value of the last opened device
//
// Lines end in CR LF, LF or CR. Each is split at ':' into tokens (not inside
// double quotes); a line of fewer than two tokens, with an empty first token
// or one beginning with ';' (a comment) is ignored, as is any first token
// that does not begin with "hid" or "read". A "hid" line needs exactly two
// fields, a "read" line at least seven (more are ignored). Numbers that do
// not parse count as 0.
#include <juce_core/juce_core.h>

#include <cstdint>
#include <vector>

// One value taken from a device's input reports. An offset outside the
// report (negative, or not below its length) switches off the filter or that
// byte of the value.
struct HidInputSlot {
    int32_t device = 0;       // index of the opened device
    int32_t filterPos = -1;   // report byte that must hold filterValue
    int32_t filterValue = 0;
    int32_t byteIndex[4] = {-1, -1, -1, -1}; // report offsets of the value's bytes, lowest first
};

struct UsbTxtLine {
    enum class Kind { Hid, Read };
    Kind kind = Kind::Hid;
    uint16_t vid = 0;     // Hid
    uint16_t pid = 0;
    juce::String name;    // Read: trimmed of white space
    HidInputSlot slot;    // Read: everything but the device
};

// The accepted "hid" and "read" lines of the file's text, in order. The
// numbers (from 1) of the other lines that are neither blank nor a ';'
// comment go to refusedLines when it is given.
std::vector<UsbTxtLine> ParseUsbTxt(const juce::String& text, std::vector<int>* refusedLines = nullptr);

// The value a report of length bytes gives the slot; previous when the
// filter holds the report back. One valid byte gives a signed 8-bit value,
// two a signed 16-bit one, three a signed 24-bit one, four a 32-bit one; the
// first missing byte ends the value, sign-extending the byte before it.
int32_t HidSlotValue(const HidInputSlot& slot, const uint8_t* report, int length, int32_t previous);
