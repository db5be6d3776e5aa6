/*
 * Keeps the controller list in step with the USB devices, either from the backend's hot-plug
 * events or from a timer that compares two looks. Start seeds the list with what is present; later
 * changes from both sources go through OnDeviceChange, which logs them and informs the sink.
 * Backend events are first posted to the message thread, carrying a shared relay instead of a
 * pointer to the notifier. The map of seen devices serves the polling way, where it is the
 * previous look.
 */
#include "controllers/usb/UsbHotplugNotifier.h"
#include "hooks/MainFormHooks.h"
#include "controllers/usb/UsbBackend.h"
#include "controllers/usb/UsbIdentify.h"

#include <atomic>

// Hot-plug events reach the notifier through this relay, which the event
// thread's posted calls hold: once the notifier stops, late calls find no
// owner and only let go of their device.
struct UsbHotplugNotifier::Relay {
    // Null while the notifier is stopped; Start sets it and Stop clears it.
    std::atomic<UsbHotplugNotifier*> owner{nullptr};
};

namespace {

juce::String IdsText(uint16_t vid, uint16_t pid)
{
    return " VID: 0x" + HexString16Padded(vid) + " PID: 0x" + HexString16Padded(pid);
}

// Ids, bus, device address, location and speed.
juce::String PlaceText(const DeviceInfo& info)
{
    // For a full-speed device this gives " VID: 0x2121 PID: 0x2130 [Bus: 1 Dev: 7] (1.4.2)
    // Speed:12 Mbit/s (USB FullSpeed)".
    juce::String text = IdsText(info.vid, info.pid);
    text << " [Bus: " << static_cast<int>(info.bus) << " Dev: " << static_cast<int>(info.devAddress) << "]";
    text << " (" << info.location << ")";
    if (info.speedText.isNotEmpty())
        text << " Speed:" << info.speedText;
    return text;
}

juce::String IdentifiedLine(const DeviceInfo& info)
{
    juce::String line = "USB add:" + PlaceText(info);
    if (info.manufacturer.isNotEmpty())
        line << ", Manufacturer:" << info.manufacturer;
    if (info.product.isNotEmpty())
        line << ", Product:" << info.product;
    if (info.serialText.isNotEmpty())
        line << ", Serial:" << info.serialText;
    // UsbKindOf answers kKindSimulator for every device outside the known families, so serial and
    // version are shown for known controllers only; 0 there means unknown.
    if (info.kind != kKindSimulator) {
        if (info.serial != 0)
            line << ", SerialNumber:" << info.serial;
        if (info.version != 0)
            line << ", Version:" << info.version;
    }
    return line + "\n";
}

juce::String UnopenedLine(const DeviceInfo& info)
{
    juce::String line = "USB add:" + PlaceText(info);
    // Only the maker's boards get the remark; for other devices, failing to open is not worth one.
    if (info.kind == kKindUsbBoard)
        line << " - CONTROLLER NOT AVAILABLE";
    return line + "\n";
}

// Hands one hot-plug event from the backend's thread to the message thread.
void PostEvent(const std::shared_ptr<UsbHotplugNotifier::Relay>& relay, UsbBackend& usb, UsbDevice* device,
               int event);

} // namespace

// Logs one line per call and hands only identified controllers to the sink. With a null sink it
// just logs.
void LogUsbDevice(UsbDevice* device, UsbControllerSink* sink)
{
    UsbBackend& usb = GetUsbBackend();
    DeviceInfo record;
    const UsbOpenDevice open(usb, device);
    if (open.Get() != nullptr)
        DeviceInfo::Identify(open.Get(), record);
    if (record.vid == 0) {
        // Not opened, or a device of a known family that did not answer as one.
        DeviceInfo::FromUsbDevice(device, record);
        MainFormHooks::PostLog(UnopenedLine(record));
        return;
    }
    MainFormHooks::PostLog(IdentifiedLine(record));
    if (record.kind != kKindSimulator && sink != nullptr)
        sink->AddOrUpdate(record);
}

UsbHotplugNotifier::UsbHotplugNotifier(UsbControllerSink& target)
    : sink(target), relay(std::make_shared<Relay>())
{
}

UsbHotplugNotifier::~UsbHotplugNotifier()
{
    Stop();
}

bool UsbHotplugNotifier::Start()
{
    // A second Start neither registers for events again nor seeds the list twice.
    if (started)
        return true;
    UsbBackend& usb = GetUsbBackend();
    if (!usb.Init())
        return false;
    backend = &usb;
    // The owner is set before hot-plug starts, so that even the first posted event finds the
    // notifier.
    relay->owner.store(this);
    const std::shared_ptr<Relay> events = relay;
    // The callback captures the shared relay, not this, so a call still queued after the notifier
    // is destroyed touches only memory it co-owns.
    polling = !usb.StartHotplug([events, &usb](UsbDevice* device, int event) { PostEvent(events, usb, device, event); });
    if (polling)
        MainFormHooks::PostLog("USB hot-plug is not available: the USB devices are looked at every "
                               + juce::String(kPollIntervalMs / 1000) + " s instead\n");
    // Seeding follows the hot-plug start, so a device plugged in between the two is not missed.
    SeedList();
    if (polling)
        startTimer(kPollIntervalMs);
    started = true;
    return true;
}

void UsbHotplugNotifier::Stop()
{
    if (!started)
        return;
    stopTimer();
    // Events are stopped at the source first; clearing the owner then turns calls already queued
    // into a mere release of their device.
    backend->StopHotplug();
    relay->owner.store(nullptr);
    seen.clear();
    started = false;
    polling = false;
}

void UsbHotplugNotifier::SeedList()
{
    UsbBackend& usb = GetUsbBackend();
    seen.clear();
    const UsbDeviceListing listing(usb);
    for (UsbDevice* device : listing.Devices()) {
        DeviceInfo place;
        DeviceInfo::FromUsbDevice(device, place);
        // Recorded before the device is opened, so one that cannot be opened is not taken for an
        // arrival at the first poll.
        seen[place.ident] = Seen{place.vid, place.pid};
        const UsbOpenDevice open(usb, device);
        if (open.Get() == nullptr)
            continue;
        DeviceInfo record;
        DeviceInfo::Identify(open.Get(), record);
        if (record.kind != kKindSimulator)
            sink.AddOrUpdate(record);
    }
}

// Ids come from the device when it can be described, and info fills in whichever is still 0. An
// event whose vid or pid stays 0 is dropped without a log line.
int UsbHotplugNotifier::OnDeviceChange(void*, UsbDevice* device, int event, const HotplugEventInfo* info)
{
    uint16_t vid = 0;
    uint16_t pid = 0;
    UsbDeviceFacts facts;
    if (device != nullptr && GetUsbBackend().Describe(device, facts)) {
        vid = facts.vid;
        pid = facts.pid;
    }
    if (vid == 0 && info != nullptr)
        vid = info->vid;
    if (pid == 0 && info != nullptr)
        pid = info->pid;
    if (vid == 0 || pid == 0)
        return 0;
    if (event == kEventArrived) {
        if (device != nullptr) {
            LogUsbDevice(device, &sink);
        } else {
            juce::String line = "USB add:" + IdsText(vid, pid);
            if (UsbKindOf(vid, pid) == kKindUsbBoard)
                line << " - CONTROLLER NOT AVAILABLE";
            MainFormHooks::PostLog(line);
        }
    } else if (event == kEventLeft) {
        MainFormHooks::PostLog("USB remove:" + IdsText(vid, pid));
        // The sink gets only the ids, not which device left; it has to find the listed device that
        // is gone by itself.
        if (UsbKindOf(vid, pid) != kKindSimulator)
            sink.UsbChanged(vid, pid);
    }
    return 0;
}

// Compares two looks by ident. A controller moved from port 1.2 to 1.3 has a new ident and yields
// a removal and an arrival, while one replugged into the same port between two looks goes
// unnoticed.
void UsbHotplugNotifier::PollDevices()
{
    std::map<juce::String, Seen> now;
    std::vector<UsbDevice*> arrived;
    UsbBackend& usb = GetUsbBackend();
    // Must stay in scope until the last loop, since arrived holds plain pointers taken from this
    // listing.
    const UsbDeviceListing listing(usb);
    for (UsbDevice* device : listing.Devices()) {
        DeviceInfo place;
        DeviceInfo::FromUsbDevice(device, place);
        now[place.ident] = Seen{place.vid, place.pid};
        if (seen.count(place.ident) == 0)
            arrived.push_back(device);
    }
    const std::map<juce::String, Seen> before = std::move(seen);
    // Updated before the events are sent, so seen already holds the new look while the sink is
    // called.
    seen = now;
    // Removals go out before arrivals, so a moved controller is dropped from its old place before
    // it is added at the new one.
    for (const auto& [ident, ids] : before)
        if (now.count(ident) == 0) {
            const HotplugEventInfo info{ids.vid, ids.pid, ident};
            OnDeviceChange(nullptr, nullptr, kEventLeft, &info);
        }
    for (UsbDevice* device : arrived)
        OnDeviceChange(nullptr, device, kEventArrived, nullptr);
}

namespace {

// Takes over one reference to device and gives it back exactly once on each path: here without a
// message manager, in the posted call, or below when posting fails.
void PostEvent(const std::shared_ptr<UsbHotplugNotifier::Relay>& relay, UsbBackend& usb, UsbDevice* device,
               int event)
{
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr) {
        usb.Unref(device);
        return;
    }
    const bool posted = juce::MessageManager::callAsync([relay, &usb, device, event] {
        if (UsbHotplugNotifier* const owner = relay->owner.load())
            owner->OnDeviceChange(nullptr, device, event, nullptr);
        // Released only after OnDeviceChange, which still describes and opens the device.
        usb.Unref(device);
    });
    if (!posted)
        usb.Unref(device);
}

} // namespace
