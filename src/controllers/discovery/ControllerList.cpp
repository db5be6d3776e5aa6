/*
 * Maintains the list of selectable controllers while a scan runs. Start puts in a default entry
 * and then switches on the USB and network sources, which deliver what they find through
 * AddOrUpdate. Entries leave in two ways during a scan: the timer drops network boards that have
 * gone silent, and UsbChanged drops a USB device that is no longer present. Changes and their
 * notifications happen under one write lock, so the listener sees them one at a time.
 */
#include "controllers/discovery/ControllerList.h"
#include "controllers/usb/UsbDeviceList.h"
#include "settings/SettingsData.h"

#include <algorithm>
#include <chrono>

std::atomic<ControllerList*> theControllerList{nullptr};

namespace {

int64_t SteadyMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int64_t WallMs()
{
    return juce::Time::currentTimeMillis();
}

// The USB kinds: positive, without the network bit.
bool IsUsbKind(int kind)
{
    return kind > 0 && (kind & 0x1000) == 0;
}

// Simulator first, then by kind, model and, for USB devices, bus and port path.
bool ComesBefore(const DeviceInfo& a, const DeviceInfo& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind;
    if (a.model != b.model)
        return a.model < b.model;
    // Other entries of equal kind and model count as equivalent, and std::sort promises no
    // particular order among those.
    if (!IsUsbKind(a.kind))
        return false;
    return DeviceInfo::LessByPort(a, b) < 0;
}

// Same board, same answer: everything discovery reports but the time.
bool SameNetworkBoard(const DeviceInfo& a, const DeviceInfo& b)
{
    // A board that comes back with a different address does not match its old entry: it is
    // appended as a new one, and the old one ages out.
    return a.model == b.model && a.ip == b.ip && a.netmask == b.netmask && a.port == b.port && a.mac == b.mac
        && a.dhcp == b.dhcp && a.serial == b.serial && a.version == b.version;
}

} // namespace

ControllerList::ControllerList()
    : usbNotifier(*this), netEnum(*this), monotonicClock(&SteadyMs), wallClock(&WallMs)
{
}

ControllerList::~ControllerList()
{
    // The sources are stopped before the lock is taken, because the discovery thread needs that
    // lock in AddOrUpdate and could not finish while this thread held it and waited.
    stopTimer();
    usbNotifier.Stop();
    netEnum.stopThread(kDiscoveryStopWaitMs);
    const juce::ScopedWriteLock held(lock);
    entries.clear();
}

void ControllerList::SetClocks(ClockFn monotonicMs, ClockFn wallMs)
{
    // The clocks are atomic because the discovery thread may be reading them in AddOrUpdate during
    // the swap.
    monotonicClock.store(monotonicMs != nullptr ? monotonicMs : &SteadyMs);
    wallClock.store(wallMs != nullptr ? wallMs : &WallMs);
}

void ControllerList::NotifyListener()
{
    if (listener != nullptr)
        listener->controllerListChanged();
}

void ControllerList::Start(bool scanUsb, bool scanNetwork, Listener* newListener)
{
    Stop();
    {
        const juce::ScopedWriteLock held(lock);
        // Set before the clearing, so the new listener is told about the emptied list; Stop has
        // already dropped the previous one.
        listener = newListener;
        entries.clear();
        entries.shrink_to_fit();
        NotifyListener();
    }
    AddOrUpdate(DeviceInfo());
    if (scanUsb)
        usbNotifier.Start();
    if (scanNetwork && !netEnum.isThreadRunning()) {
        // The address and port are written only while the thread is not running, so it never sees
        // them change midway.
        netEnum.adapterIP = static_cast<uint32_t>(theSettings.connectionAdapterIP);
        netEnum.discoveryPort = theSettings.connectionPort;
        netEnum.startThread();
    }
    {
        const juce::ScopedWriteLock held(lock);
        // Sorting happens once per Start. Devices found later are appended at the end, in order of
        // arrival. Only the owning pointers move, so the DeviceInfo objects stay where they are.
        if (entries.size() >= 2)
            std::sort(entries.begin(), entries.end(),
                      [](const std::unique_ptr<DeviceInfo>& a, const std::unique_ptr<DeviceInfo>& b) {
                          return ComesBefore(*a, *b);
                      });
    }
    startTimer(kAgeingPeriodMs);
}

void ControllerList::Stop()
{
    // Sources go first and the listener last, outside the lock until then, for the same reason as
    // in the destructor.
    stopTimer();
    usbNotifier.Stop();
    netEnum.stopThread(kDiscoveryStopWaitMs);
    const juce::ScopedWriteLock held(lock);
    listener = nullptr;
}

int ControllerList::GetCount() const
{
    const juce::ScopedReadLock held(lock);
    return static_cast<int>(entries.size());
}

DeviceInfo* ControllerList::GetEntry(int index) const
{
    const juce::ScopedReadLock held(lock);
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return nullptr;
    return entries[static_cast<size_t>(index)].get();
}

int64_t ControllerList::GetLastSeen(int index) const
{
    const juce::ScopedReadLock held(lock);
    if (index < 0 || index >= static_cast<int>(entries.size()))
        return 0;
    return entries[static_cast<size_t>(index)]->lastSeen;
}

void ControllerList::AddOrUpdate(const DeviceInfo& info)
{
    const juce::ScopedWriteLock held(lock);
    const int64_t tick = monotonicClock.load()();
    const int64_t wall = wallClock.load()();
    // Only network boards are matched against the list, since they answer repeatedly; any other
    // kind is appended without a duplicate check.
    if (info.kind == kKindNetBoard)
        for (const auto& entry : entries)
            if (entry->kind == kKindNetBoard && SameNetworkBoard(*entry, info)) {
                entry->lastSeen = wall;
                entry->lastSeenTick = tick;
                // A refresh returns without notifying, as only the times have changed.
                return;
            }
    auto added = std::make_unique<DeviceInfo>(info);
    added->lastSeen = wall;
    added->lastSeenTick = tick;
    entries.push_back(std::move(added));
    NotifyListener();
}

void ControllerList::timerCallback()
{
    const juce::ScopedWriteLock held(lock);
    const int64_t now = monotonicClock.load()();
    // Walking backwards keeps the remaining indexes valid after an erase. The limit is exclusive:
    // 1000 ms of silence keeps a board, 1001 ms drops it.
    for (size_t i = entries.size(); i-- > 0;)
        if (entries[i]->kind == kKindNetBoard && now - entries[i]->lastSeenTick > kMaxSilenceMs) {
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            NotifyListener();
        }
}

void ControllerList::UsbChanged(uint16_t vid, uint16_t pid)
{
    const juce::ScopedWriteLock held(lock);
    // The devices now present are listed afresh, and entries of this vid and pid are compared with
    // them by ident.
    UsbDeviceList present;
    present.Rebuild(vid, pid);
    for (size_t i = entries.size(); i-- > 0;) {
        const DeviceInfo& entry = *entries[i];
        if (entry.vid != vid || entry.pid != pid)
            continue;
        const auto& records = present.Records();
        const bool stillThere = std::any_of(records.begin(), records.end(),
                                            [&](const DeviceInfo& record) { return record.ident == entry.ident; });
        if (stillThere)
            continue;
        // The reference entry dangles after this erase, so it must not be used again before the
        // return.
        entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
        NotifyListener();
        return;
    }
}
