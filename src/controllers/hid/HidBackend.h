#pragma once
// The HID calls of the HID input reader, behind one interface: hidapi (its
// hidraw backend) in the program, fake devices in the tests.
#include <cstdint>
#include <string>

struct HidHandle; // an open device of the backend

class HidBackend {
public:
    virtual ~HidBackend() = default;

    virtual bool Init() = 0;
    virtual void Exit() = 0;
    // The path of the first device with both ids; empty when none has one.
    virtual std::string FindPath(uint16_t vid, uint16_t pid) = 0;
    // Null when the device cannot be opened.
    virtual HidHandle* OpenPath(const std::string& path) = 0;
    // One input report of at most length bytes within timeoutMs: its length,
    // 0 when none arrived, negative on failure.
    virtual int ReadTimeout(HidHandle* handle, uint8_t* report, int length, int timeoutMs) = 0;
    virtual void Close(HidHandle* handle) = 0;
};

// The hidapi backend of the program.
HidBackend& GetHidapiBackend();
