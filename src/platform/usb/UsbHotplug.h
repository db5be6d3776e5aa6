#pragma once
// libusb's hot-plug callbacks, delivered on an event thread of their own.
// libusb forbids synchronous device calls inside the callback, so the
// receiver only takes the event and hands it on (to the message thread).
#include <libusb.h>

#include <atomic>
#include <functional>
#include <thread>

namespace Platform {

class UsbHotplugThread {
public:
    // Called on the event thread for every arrival (1) and removal (2), with
    // the device referenced: the receiver unrefs it when done.
    using EventFn = std::function<void(libusb_device* device, int event)>;

    UsbHotplugThread() = default;
    ~UsbHotplugThread();
    UsbHotplugThread(const UsbHotplugThread&) = delete;
    UsbHotplugThread& operator=(const UsbHotplugThread&) = delete;

    // Whether this libusb reports hot-plug events on this system.
    static bool Available();

    // Registers for arrivals and removals of every device on the context
    // (present devices are not reported) and starts the event thread. False
    // when hot-plug is not available or the registration fails. Starting a
    // running object stops it first.
    bool Start(libusb_context* context, EventFn onEvent);
    // Deregisters and ends the event thread; its wait for events is bounded,
    // so this returns within about one event-loop period.
    void Stop();
    bool IsRunning() const { return thread.joinable(); }

private:
    static int LIBUSB_CALL Callback(libusb_context* context, libusb_device* device, libusb_hotplug_event event,
                                    void* self);
    void Loop();

    libusb_context* context = nullptr;
    libusb_hotplug_callback_handle handle = 0;
    EventFn onEvent;
    std::atomic<bool> stopping{false};
    std::thread thread;
};

} // namespace Platform
