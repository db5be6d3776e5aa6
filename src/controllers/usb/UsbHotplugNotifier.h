#pragma once
// Follows USB devices arriving and leaving while the controller list scans:
// writes the "USB add:" and "USB remove:" log lines, adds arriving
// controllers to the list and has it drop the ones that left. It also seeds
// the list with the controllers present when scanning starts.
//
// libusb's hot-plug callbacks arrive on the backend's event thread, where no
// device may be talked to; each event is handed to the message thread, where
// everything here runs. Where libusb has no hot-plug, the log says so and the
// devices are compared with the previous look on a slow timer instead.
#include "controllers/usb/DeviceInfo.h"
#include "controllers/usb/UsbBackend.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <map>
#include <memory>

// What the notifier feeds: the controller list.
class UsbControllerSink {
public:
    virtual ~UsbControllerSink() = default;
    virtual void AddOrUpdate(const DeviceInfo& info) = 0;
    // Drops a listed device of the family that is no longer present.
    virtual void UsbChanged(uint16_t vid, uint16_t pid) = 0;
};

// What an event tells besides the device (used when there is none).
struct HotplugEventInfo {
    uint16_t vid = 0;
    uint16_t pid = 0;
    juce::String path;
};

class UsbHotplugNotifier : private juce::Timer {
public:
    static constexpr int kEventArrived = 1;
    static constexpr int kEventLeft = 2;
    // Period of the look at the devices where there is no hot-plug.
    static constexpr int kPollIntervalMs = 3000;

    explicit UsbHotplugNotifier(UsbControllerSink& sink);
    ~UsbHotplugNotifier() override;
    UsbHotplugNotifier(const UsbHotplugNotifier&) = delete;
    UsbHotplugNotifier& operator=(const UsbHotplugNotifier&) = delete;

    // Starts following the devices and adds every recognised controller
    // present now; true when started or already running, false when the USB
    // library cannot be initialised.
    bool Start();
    void Stop();
    bool IsStarted() const { return started; }
    // Whether the devices are looked at on the timer (no hot-plug).
    bool IsPolling() const { return polling; }

    // One arrival or removal, on the message thread; device may be null, and
    // then the ids come from info. Answers 0.
    int OnDeviceChange(void* context, UsbDevice* device, int event, const HotplugEventInfo* info);

    // The timer's look: an arrival for every device not seen last time, a
    // removal for every one gone since.
    void PollDevices();

    // How the backend's event thread reaches the notifier (private to it).
    struct Relay;

private:
    struct Seen {
        uint16_t vid;
        uint16_t pid;
    };

    void timerCallback() override { PollDevices(); }
    void SeedList();

    UsbControllerSink& sink;
    UsbBackend* backend = nullptr; // the one hot-plug was started on
    std::shared_ptr<Relay> relay;
    std::map<juce::String, Seen> seen; // by ident: the devices of the last look
    bool started = false;
    bool polling = false;
};

// Logs a present device's "USB add:" line; a recognised controller that
// opens is added to sink (when given).
void LogUsbDevice(UsbDevice* device, UsbControllerSink* sink);
