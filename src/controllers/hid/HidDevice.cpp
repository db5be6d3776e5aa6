/*
 * Turns the reports of the HID devices named in "Usb.txt" into values of the shared input slots.
 * LoadConfig drops the previous setup, opens the devices, gives each read line a slot and a system
 * parameter, and starts the thread last. The thread then polls the devices in turn, stores each
 * report under the device's lock and recomputes the slots that belong to it. The device and slot
 * lists have no lock of their own, so they may change only while the thread is stopped.
 */
#include "controllers/hid/HidDevice.h"

#include "hooks/MainFormHooks.h"
#include "interpreter/machine/HidInputSlots.h"
#include "core/CodePage.h"
#include "core/FileRead.h"
#include "core/Utf8.h"
#include "interpreter/Interp.h"
#include "settings/Profile.h"

#include <algorithm>
#include <cstring>

HidDevice theHidDevice(GetHidapiBackend());

namespace {

constexpr int64_t kMaxUsbTxtBytes = int64_t(1) << 20;
constexpr int kNameSize = 63; // a name keeps at most 62 bytes

} // namespace

HidDevice::HidDevice(HidBackend& hid) : juce::Thread("USBHID"), backend(hid)
{
    backend.Init();
    CloseAll();
}

HidDevice::~HidDevice()
{
    // The handles must be closed before the backend that issued them is released.
    CloseAll();
    backend.Exit();
}

void HidDevice::CloseHidHandle(InputDevice& device)
{
    if (device.handle != nullptr)
        backend.Close(device.handle);
    device.handle = nullptr;
    device.vid = 0;
    device.pid = 0;
    // The lock covers only the report and its length, which GetReport copies; the handle and ids
    // are changed without it.
    const std::lock_guard<std::mutex> held(device.lock);
    device.length = 0;
    std::memset(device.report, 0, sizeof device.report);
}

void HidDevice::CloseAll()
{
    // Stopped first, because the reader uses the handles and lists released below. A read waits at
    // most 100 ms, well within the stop limit.
    stopThread(kStopWaitMs);
    for (const auto& device : devices)
        CloseHidHandle(*device);
    devices.clear();
    slots.clear();
    theHidInputSlots.Clear();
}

bool HidDevice::OpenDevice(uint16_t vid, uint16_t pid)
{
    const std::string path = backend.FindPath(vid, pid);
    HidHandle* const handle = path.empty() ? nullptr : backend.OpenPath(path);
    if (handle == nullptr)
        return false;
    auto device = std::make_unique<InputDevice>();
    device->handle = handle;
    device->vid = vid;
    device->pid = pid;
    // Appended only after a successful open, so the newest device is the last entry, which AddSlot
    // relies on.
    devices.push_back(std::move(device));
    return true;
}

void HidDevice::AddSlot(const UsbTxtLine& line)
{
    const int index = theHidInputSlots.AddSlot();
    // A negative index means no shared slot was given, and the line is dropped.
    if (index < 0)
        return;
    char name[kNameSize];
    StringToCodePage(line.name, name);
    // The parameter number follows the slot: index 3 becomes 244.
    theInterp.runtime.systemParams.Set(name, 0.0, kFirstSystemId + index, nullptr, Interpreter::kUnitPlain, false);
    HidInputSlot slot = line.slot;
    slot.device = static_cast<int32_t>(devices.size()) - 1;
    // ReadDevice takes the position in this list as the shared slot number, so both lists have to
    // grow together.
    slots.push_back(slot);
}

bool HidDevice::LoadConfig()
{
    // Runs before the file is looked for, so a missing or unreadable file also leaves no devices
    // or slots.
    CloseAll();
    const juce::File file = GetProfileFolder().getChildFile("Usb.txt");
    if (!file.existsAsFile())
        return false;
    juce::MemoryBlock bytes;
    if (!FileRead::ReadAll(file, kMaxUsbTxtBytes, bytes))
        return false;
    bool haveDevice = false;
    std::vector<int> refused;
    const std::vector<UsbTxtLine> lines =
        ParseUsbTxt(StringFromUtf8OrCp1252(static_cast<const char*>(bytes.getData()), bytes.getSize()), &refused);
    for (const int number : refused)
        MainFormHooks::PostLog("Usb.txt line " + juce::String(number) + ": not a valid hid or read line, ignored");
    for (const UsbTxtLine& line : lines) {
        // Read lines belong to the hid line above them. If that device did not open, or no hid
        // line came yet, they are skipped rather than attached to an earlier device.
        if (line.kind == UsbTxtLine::Kind::Hid)
            haveDevice = OpenDevice(line.vid, line.pid);
        else if (haveDevice && static_cast<int>(slots.size()) < kMaxSlots)
            AddSlot(line);
    }
    // Started only once both lists are complete, as the reader walks them without a lock.
    startThread();
    return true;
}

bool HidDevice::GetReport(int index, Report& out) const
{
    if (index < 0 || index >= GetDeviceCount())
        return false;
    const InputDevice& device = *devices[static_cast<size_t>(index)];
    out.vid = device.vid;
    out.pid = device.pid;
    const std::lock_guard<std::mutex> held(device.lock);
    out.length = device.length;
    std::memcpy(out.bytes, device.report, sizeof out.bytes);
    return true;
}

void HidDevice::ReadDevice(int index)
{
    InputDevice& device = *devices[static_cast<size_t>(index)];
    uint8_t report[kReportSize] = {};
    // Devices are read one after another, so four silent ones can delay a round by about 400 ms.
    const int length = device.handle == nullptr ? -1
                                                : backend.ReadTimeout(device.handle, report, kReportSize, kReadTimeoutMs);
    if (length < 0) {
        // An unplugged device keeps failing: do not spin on it.
        sleep(1);
        return;
    }
    // No report within the time limit: the stored report and slot values stay as they are.
    if (length == 0)
        return;
    const int kept = std::min(length, kReportSize);
    {
        const std::lock_guard<std::mutex> held(device.lock);
        device.length = kept;
        // A shorter report leaves older bytes behind it; length tells how many are current.
        std::memcpy(device.report, report, static_cast<size_t>(kept));
    }
    for (size_t i = 0; i < slots.size(); ++i)
        if (slots[i].device == index) {
            const int slot = static_cast<int>(i);
            // Computed from the local copy, so the lock is already free while the slots are
            // updated.
            theHidInputSlots.SetValue(slot, HidSlotValue(slots[i], report, kept, theHidInputSlots.GetValue(slot)));
        }
}

void HidDevice::run()
{
    for (const auto& device : devices) {
        const std::lock_guard<std::mutex> held(device->lock);
        device->length = 0;
        std::memset(device->report, 0, sizeof device->report);
    }
    while (!threadShouldExit()) {
        for (int i = 0; i < GetDeviceCount() && !threadShouldExit(); ++i)
            ReadDevice(i);
        // Keeps the loop from spinning when the device list is empty or reads return at once.
        sleep(1);
    }
}
