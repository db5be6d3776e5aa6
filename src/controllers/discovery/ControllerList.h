#pragma once
// Every controller the user could connect to right now: the simulator, the
// boards and PoLabs devices on USB and the boards that answer the network
// broadcast. The model behind the controller scan list; nothing scans while
// no scan list runs it (Start to Stop).
//
// Locking: the entries and the listener are guarded by a read-write lock.
// Writers are Start, AddOrUpdate (the discovery thread too), UsbChanged and
// the ageing tick; the listener is called with the write lock held, on the
// thread that changed the list, so it must only post work and return. Entries
// are removed only on the message thread, so a pointer from GetEntry stays
// valid there until the message loop runs again. The times an entry was last
// seen change under the lock; read them with GetLastSeen.
#include "controllers/discovery/NetEnum.h"
#include "controllers/usb/DeviceInfo.h"
#include "controllers/usb/UsbHotplugNotifier.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class ControllerList : public UsbControllerSink, private juce::Timer {
public:
    static constexpr int kAgeingPeriodMs = 1000;
    // A network board not heard from for longer than this is dropped.
    static constexpr int64_t kMaxSilenceMs = 1000;
    static constexpr int kDiscoveryStopWaitMs = 2500;

    class Listener {
    public:
        virtual ~Listener() = default;
        virtual void controllerListChanged() = 0;
    };

    ControllerList();
    ~ControllerList() override;
    ControllerList(const ControllerList&) = delete;
    ControllerList& operator=(const ControllerList&) = delete;

    // Restarts scanning from an empty list: the simulator entry, the USB
    // controllers present (and hot-plug) when scanUsb, network discovery when
    // scanNetwork, the entries sorted, the ageing timer started.
    void Start(bool scanUsb, bool scanNetwork, Listener* listener);
    // Stops the timer, hot-plug and discovery and forgets the listener; the
    // entries stay.
    void Stop();

    int GetCount() const;
    // Null for an index outside the list.
    DeviceInfo* GetEntry(int index) const;
    // The wall-clock time (ms since 1970) an entry was added or last
    // refreshed by discovery; 0 for an index outside the list.
    int64_t GetLastSeen(int index) const;

    // The one way entries come in: a network board already listed with the
    // same identity only has its time refreshed; anything else is appended.
    void AddOrUpdate(const DeviceInfo& info) override;
    // Drops the last listed USB entry of the family whose ident no longer
    // belongs to a present device (at most one per call).
    void UsbChanged(uint16_t vid, uint16_t pid) override;
    // The ageing tick (every kAgeingPeriodMs on the message thread).
    void timerCallback() override;

    // Clocks in ms: ageing measures the monotonic one; the wall clock only
    // stamps the time shown. Null restores the system's.
    using ClockFn = int64_t (*)();
    void SetClocks(ClockFn monotonicMs, ClockFn wallMs);

    NetEnum& GetNetEnum() { return netEnum; }
    UsbHotplugNotifier& GetUsbNotifier() { return usbNotifier; }

private:
    void NotifyListener(); // the write lock is held

    UsbHotplugNotifier usbNotifier;
    NetEnum netEnum;
    Listener* listener = nullptr;
    juce::ReadWriteLock lock;
    std::vector<std::unique_ptr<DeviceInfo>> entries; // each on its own, so pointers survive growth
    std::atomic<ClockFn> monotonicClock;
    std::atomic<ClockFn> wallClock;
};

// Created by the main window first of the long-lived objects and deleted
// last of them; null outside that time.
extern std::atomic<ControllerList*> theControllerList;
