#pragma once
// HID input devices listed in the profile's "Usb.txt": the thread "USBHID"
// reads their input reports and keeps every configured value current in the
// input slots that G-code reads as system parameters 241 to 290 (under the
// names the file gives). Nothing is ever written to a device.
//
// The reader thread alone writes the reports and slot values; the
// interpreters read the slot values (atomic words) and the log window the
// last reports (copied under each device's lock). LoadConfig and CloseAll run
// on the message thread and change the device and slot arrays only while the
// thread is stopped.
#include "controllers/hid/HidBackend.h"
#include "controllers/hid/UsbTxt.h"

#include <juce_core/juce_core.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

class HidDevice : public juce::Thread {
public:
    static constexpr int kMaxSlots = 50;
    static constexpr int kFirstSystemId = 241;
    static constexpr int kReportSize = 65;
    static constexpr int kReadTimeoutMs = 100;
    static constexpr int kStopWaitMs = 1000;

    // Initialises the backend; no devices, no slots.
    explicit HidDevice(HidBackend& backend);
    // CloseAll, then releases the backend.
    ~HidDevice() override;

    // Reads "Usb.txt" of the active profile, opens its devices, registers
    // the value names with the interpreter and starts the thread. False (no
    // thread) when the file does not exist or cannot be read; true otherwise,
    // even when no device opened.
    bool LoadConfig();
    // Stops the thread (waiting at most kStopWaitMs), closes every device and
    // forgets every device and slot.
    void CloseAll();

    void run() override;

    struct Report {
        uint16_t vid = 0;
        uint16_t pid = 0;
        int32_t length = 0;
        uint8_t bytes[kReportSize] = {};
    };
    int GetDeviceCount() const { return static_cast<int>(devices.size()); }
    // The last report of an opened device; false for an index outside the list.
    bool GetReport(int device, Report& out) const;
    int GetSlotCount() const { return static_cast<int>(slots.size()); }

private:
    struct InputDevice {
        HidHandle* handle = nullptr;
        uint16_t vid = 0;
        uint16_t pid = 0;
        mutable std::mutex lock; // guards length and report
        int32_t length = 0;
        uint8_t report[kReportSize] = {};
    };

    void CloseHidHandle(InputDevice& device);
    bool OpenDevice(uint16_t vid, uint16_t pid);
    void AddSlot(const UsbTxtLine& line);
    void ReadDevice(int index);

    HidBackend& backend;
    std::vector<std::unique_ptr<InputDevice>> devices;
    std::vector<HidInputSlot> slots;
};

// The HID inputs of the program, over hidapi.
extern HidDevice theHidDevice;
