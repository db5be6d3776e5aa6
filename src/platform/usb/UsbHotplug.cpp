/*
 * Runs a thread that handles libusb events and passes device arrivals and departures to a
 * callback. Start registers Callback and launches Loop, through which libusb calls back; Stop
 * undoes both. The stopping flag links them: it ends the loop and mutes late events.
 */
#include "platform/usb/UsbHotplug.h"

#include <chrono>

namespace Platform {

namespace {

// Period of the event loop: the longest Stop waits for the thread.
constexpr long kEventWaitUs = 100 * 1000;

} // namespace

UsbHotplugThread::~UsbHotplugThread()
{
    Stop();
}

bool UsbHotplugThread::Available()
{
    return libusb_has_capability(LIBUSB_CAP_HAS_HOTPLUG) != 0;
}

bool UsbHotplugThread::Start(libusb_context* newContext, EventFn newOnEvent)
{
    // Ends an earlier run first, since assigning to a joinable std::thread would terminate the
    // program. The flags of 0 below mean that devices already attached are not reported.
    Stop();
    if (newContext == nullptr || !newOnEvent || !Available())
        return false;
    context = newContext;
    onEvent = std::move(newOnEvent);
    const auto events = static_cast<libusb_hotplug_event>(LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED
                                                          | LIBUSB_HOTPLUG_EVENT_DEVICE_LEFT);
    if (libusb_hotplug_register_callback(context, events, static_cast<libusb_hotplug_flag>(0),
                                         LIBUSB_HOTPLUG_MATCH_ANY, LIBUSB_HOTPLUG_MATCH_ANY,
                                         LIBUSB_HOTPLUG_MATCH_ANY, &UsbHotplugThread::Callback, this, &handle)
        != LIBUSB_SUCCESS) {
        context = nullptr;
        onEvent = nullptr;
        return false;
    }
    stopping.store(false);
    thread = std::thread([this] { Loop(); });
    return true;
}

// Does nothing without a running thread, so repeated calls are fine. It must not be called from
// onEvent on the loop's thread, which would then join itself.
void UsbHotplugThread::Stop()
{
    if (!thread.joinable())
        return;
    stopping.store(true);
    // Deregistering also wakes the event loop.
    libusb_hotplug_deregister_callback(context, handle);
    // context and onEvent are cleared after the join because the thread uses them without a lock.
    thread.join();
    context = nullptr;
    onEvent = nullptr;
}

void UsbHotplugThread::Loop()
{
    while (!stopping.load()) {
        timeval wait{0, kEventWaitUs};
        const int result = libusb_handle_events_timeout_completed(context, &wait, nullptr);
        // A failing event loop must not spin.
        if (result < 0 && result != LIBUSB_ERROR_INTERRUPTED && result != LIBUSB_ERROR_TIMEOUT)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

int LIBUSB_CALL UsbHotplugThread::Callback(libusb_context*, libusb_device* device, libusb_hotplug_event event,
                                           void* self)
{
    auto& owner = *static_cast<UsbHotplugThread*>(self);
    if (device != nullptr && !owner.stopping.load()) {
        // The added reference keeps the device valid after this callback returns. It passes to
        // onEvent's receiver, who has to release it; nothing here does. The second argument is 1
        // for an arrival and 2 for a departure.
        libusb_ref_device(device);
        owner.onEvent(device, event == LIBUSB_HOTPLUG_EVENT_DEVICE_ARRIVED ? 1 : 2);
    }
    return 0; // stay registered
}

} // namespace Platform
