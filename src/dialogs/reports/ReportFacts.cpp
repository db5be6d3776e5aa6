/*
 * Collects facts about the computer, the controller and the attached USB and HID devices into
 * plain structs, which the text builders then format without touching the system. Each Report
 * function gathers afresh and passes the result straight on. The sources are JUCE, files under
 * /etc, /proc and /sys, the settings and the global machine state; a missing file, display system
 * or controller leaves its fields as they were and the rest is still gathered. Controller values
 * are copied under the machine lock, and HID strings are copied before their list is freed.
 */
#include "dialogs/reports/ReportFacts.h"

#include "platform/StartRecords.h"
#include "controllers/hid/HidDevice.h"
#include "interpreter/machine/MachineState.h"
#include "controllers/transport/ControllerDevice.h"
#include "controllers/usb/UsbDeviceList.h"
#include "settings/Profile.h"
#include "settings/SettingsData.h"

#include <hidapi.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <functional>

#include <sys/utsname.h>

namespace Reports {

namespace {

// The build date from the compiler's "Mmm dd yyyy".
void BuildDate(int& year, int& month, int& day)
{
    // __DATE__ is the day this source was compiled, so a build that does not recompile it keeps
    // the earlier date.
    static const char* const kMonths = "JanFebMarAprMayJunJulAugSepOctNovDec";
    const juce::String date(__DATE__);
    year = date.substring(7).getIntValue();
    // A day below 10 is padded with a space: "Mar  5 2024" gives " 5" here, hence the trim.
    day = date.substring(4, 6).trim().getIntValue();
    // Each name takes three characters, so the position divided by 3 is the month counted from 0:
    // "Mar" is found at 6, and 6 / 3 + 1 is 3.
    month = juce::String(kMonths).indexOf(date.substring(0, 3)) / 3 + 1;
}

VolumeFacts VolumeOf(const juce::File& path)
{
    VolumeFacts volume;
    volume.path = path.getFullPathName();
    volume.freeBytes = path.getBytesFreeOnVolume();
    volume.totalBytes = path.getVolumeTotalSize();
    return volume;
}

juce::String Special(juce::File::SpecialLocationType type)
{
    return juce::File::getSpecialLocation(type).getFullPathName();
}

// hidapi may leave a device's string null when it has none; that becomes an empty text.
juce::String Wide(const wchar_t* text)
{
    return text != nullptr ? juce::String(text) : juce::String();
}

std::vector<DisplayFacts> Displays()
{
    std::vector<DisplayFacts> displays;
    // JUCE's Desktop belongs with a running message manager. Without one, as in a run with no user
    // interface, the list stays empty and the report shows no displays.
    if (juce::MessageManager::getInstanceWithoutCreating() == nullptr)
        return displays;
    for (const juce::Displays::Display& d : juce::Desktop::getInstance().getDisplays().displays) {
        DisplayFacts facts;
        facts.totalArea = {d.totalArea.getX(), d.totalArea.getY(), d.totalArea.getWidth(), d.totalArea.getHeight()};
        facts.userArea = {d.userArea.getX(), d.userArea.getY(), d.userArea.getWidth(), d.userArea.getHeight()};
        facts.dpi = d.dpi;
        facts.scale = d.scale;
        facts.isMain = d.isMain;
        displays.push_back(facts);
    }
    return displays;
}

// The kernel's and the machine's names, and what tells the kind of chassis:
// the machine's own setting, the firmware's type, a hypervisor's flag.
void GatherDeviceFacts(ComputerFacts& f)
{
    struct utsname names;
    if (::uname(&names) == 0) {
        f.kernelName = juce::String::fromUTF8(names.sysname);
        f.machineName = juce::String::fromUTF8(names.machine);
    }
    juce::StringArray settings;
    juce::File("/etc/machine-info").readLines(settings);
    // The loop does not stop at a match, so the last CHASSIS line wins. Quotes are taken off:
    // CHASSIS="laptop" gives laptop.
    for (const juce::String& line : settings)
        if (line.trim().startsWith("CHASSIS="))
            f.chassisSetting = line.fromFirstOccurrenceOf("=", false, false).trim().unquoted();
    const juce::String type = juce::File("/sys/class/dmi/id/chassis_type").loadFileAsString().trim();
    // containsOnly is true for an empty string, so a missing or unreadable file has to be ruled
    // out by isNotEmpty. The file holds a decimal number: "10" becomes 10, the 0x0A that the
    // report text lists as a laptop.
    if (type.containsOnly("0123456789") && type.isNotEmpty())
        f.firmwareChassisType = type.getIntValue();
    juce::StringArray cpu;
    juce::File("/proc/cpuinfo").readLines(cpu);
    for (const juce::String& line : cpu)
        if (line.startsWith("flags")) {
            // The line is split into words and the flag is compared as a whole word. The first
            // processor's line is enough, so the loop ends there; where the file has no flags line
            // the field keeps its initial value.
            f.underHypervisor = juce::StringArray::fromTokens(line.fromFirstOccurrenceOf(":", false, false), true)
                                    .contains("hypervisor");
            break;
        }
}

} // namespace

ComputerFacts GatherComputerFacts()
{
    ComputerFacts f;
    const juce::File host = juce::File::getSpecialLocation(juce::File::hostApplicationPath);
    f.exePath = host.getFullPathName();
    f.libPath = StartRecords::ModulePath();
    BuildDate(f.buildYear, f.buildMonth, f.buildDay);
    // Without a machine state the controller type and firmware stay unset, and hasMachineState
    // tells the text builder to leave out the hardware line.
    if (MachineState* machine = theMachineState) {
        f.hasMachineState = true;
        f.controllerType = machine->type;
        f.firmware = machine->version;
    }
    f.now = juce::Time::getCurrentTime();
    // The counter is a fraction of milliseconds as a double; the cast drops the part below one
    // millisecond.
    f.upTimeMs = static_cast<int64_t>(juce::Time::getMillisecondCounterHiRes());
    f.osName = juce::SystemStats::getOperatingSystemName();
    f.computerName = juce::SystemStats::getComputerName();
    GatherDeviceFacts(f);
    f.logonName = juce::SystemStats::getLogonName();
    // The logon name serves as the full name too, so both report lines show the same text.
    f.fullName = f.logonName;
    f.region = juce::SystemStats::getUserRegion();
    f.language = juce::SystemStats::getUserLanguage();
    f.displayLanguage = juce::SystemStats::getDisplayLanguage();
    f.isAdmin = theIsAdmin;
    f.settingsWritable = theSettingsWritable;
    f.cpuCount = juce::SystemStats::getNumCpus();
    f.cpuVendor = juce::SystemStats::getCpuVendor();
    // The clock the system reports: the report runs on the message thread,
    // which must not spin for half a second to time the processor.
    f.cpuMhz = juce::SystemStats::getCpuSpeedInMegahertz();
    f.memoryMb = juce::SystemStats::getMemorySizeInMegabytes() + 1;
    // The provider can be empty. The OpenGL fields then keep their initial values and the report
    // still has its OpenGL section.
    const std::function<OpenGlFacts()> provider = OpenGlFactsProvider();
    if (provider) {
        const OpenGlFacts gl = provider();
        f.glVendor = gl.vendor;
        f.glRenderer = gl.renderer;
        f.glVersion = gl.version;
        f.glExtensions = gl.extensions;
        f.glBindBuffer = gl.bindBuffer;
    }
    f.displays = Displays();
    // The main window's rectangle comes from the settings, not from a live window.
    f.mainX = theSettings.displayX;
    f.mainY = theSettings.displayY;
    f.mainW = theSettings.displayW;
    f.mainH = theSettings.displayH;
    // Loopback is put in first so that it heads the list; the search below then drops it if the
    // system reports it again. The false argument leaves IPv6 addresses out.
    f.ipAddresses.push_back("127.0.0.1");
    for (const juce::IPAddress& address : juce::IPAddress::getAllAddresses(false)) {
        const juce::String text = address.toString();
        if (std::find(f.ipAddresses.begin(), f.ipAddresses.end(), text) == f.ipAddresses.end())
            f.ipAddresses.push_back(text);
    }
    for (const juce::MACAddress& mac : juce::MACAddress::getAllAddresses()) {
        // An all-zero address identifies no card. Several interfaces can share one address, such
        // as a bridge and its member, so each address is kept once, in the order found.
        if (mac.isNull())
            continue;
        std::array<uint8_t, 6> bytes{};
        std::copy(mac.getBytes(), mac.getBytes() + 6, bytes.begin());
        if (std::find(f.macAddresses.begin(), f.macAddresses.end(), bytes) == f.macAddresses.end())
            f.macAddresses.push_back(bytes);
    }
    f.hostVolume = VolumeOf(host);
    f.tempVolume = VolumeOf(juce::File::getSpecialLocation(juce::File::tempDirectory));
    f.homeFolder = Special(juce::File::userHomeDirectory);
    f.appDataFolder = Special(juce::File::userApplicationDataDirectory);
    f.documentsFolder = Special(juce::File::userDocumentsDirectory);
    f.commonAppDataFolder = Special(juce::File::commonApplicationDataDirectory);
    return f;
}

ControllerFacts GatherControllerFacts()
{
    ControllerFacts f;
    MachineState* machine = theMachineState;
    // Both early returns leave connected unset, which ControllerText turns into its single "not
    // connected" line.
    if (machine == nullptr)
        return f;
    const MachineLock::ScopedLock held(machine->lock);
    const ControllerDevice* d = machine->GetDevice();
    if (d == nullptr)
        return f;
    f.connected = true;
    f.vid = d->VID;
    f.pid = d->PID;
    f.serial = static_cast<uint32_t>(d->Serial);
    f.type = d->Type;
    f.subType = d->SubType;
    f.versionMain = static_cast<uint32_t>(d->VersionMain);
    f.versionBoot = static_cast<uint32_t>(d->VersionBoot);
    f.requestTimeout = static_cast<uint32_t>(d->RequestTimeout);
    f.responseTimeout = static_cast<uint32_t>(d->ResponseTimeout);
    f.commCnt = static_cast<uint32_t>(d->CommCnt);
    f.retriesSendCnt = static_cast<uint32_t>(d->RetriesSendCnt);
    f.retriesReadCnt = static_cast<uint32_t>(d->RetriesReadCnt);
    f.errorTransferCnt = static_cast<uint32_t>(d->ErrorTransferCnt);
    f.duplicateCnt = static_cast<uint32_t>(d->DuplicateCnt);
    return f;
}

DeviceListFacts GatherDeviceListFacts()
{
    DeviceListFacts f;
    UsbDeviceList list;
    list.Rebuild(0, 0);
    for (const DeviceInfo& d : list.Records()) {
        UsbFacts u;
        u.opened = d.reachable;
        // Only the two USB controller kinds keep their number. Others become 0, and UsbText uses a
        // kind other than 0 to mark a device as a controller, so a mouse or a hub gets neither the
        // mark nor the "not available" note.
        u.kind = d.kind == kKindUsbBoard || d.kind == kKindUsbPoKeys ? d.kind : 0;
        u.vid = d.vid;
        u.pid = d.pid;
        u.bus = d.bus;
        u.address = d.devAddress;
        u.portPath = d.location;
        u.speed = d.speedText;
        u.manufacturer = d.manufacturer;
        u.product = d.product;
        u.serial = d.serialText;
        u.hasHid = d.hasHid;
        u.hidKind = d.hidProtocols;
        f.usb.push_back(u);
    }
    // Zero for vendor and product matches every HID device. A null result means none were found or
    // the call failed, and the HID list stays empty.
    if (hid_device_info* devices = hid_enumerate(0, 0)) {
        for (const hid_device_info* h = devices; h != nullptr; h = h->next) {
            HidFacts facts;
            facts.vid = h->vendor_id;
            facts.pid = h->product_id;
            facts.manufacturer = Wide(h->manufacturer_string);
            facts.product = Wide(h->product_string);
            facts.serial = Wide(h->serial_number);
            facts.release = h->release_number;
            facts.interfaceNumber = h->interface_number;
            // The reader's reports are tied to an enumerated device by vendor and product id
            // alone, and the first match is taken.
            for (int i = 0; i < theHidDevice.GetDeviceCount(); ++i) {
                HidDevice::Report report;
                if (theHidDevice.GetReport(i, report) && report.vid == h->vendor_id && report.pid == h->product_id) {
                    facts.hasReport = true;
                    // The length is brought into 0 .. kReportSize before it serves as a pointer
                    // offset, so the copy cannot pass that size. A length of 0 still counts as a
                    // report, with no bytes.
                    const int length = std::clamp(report.length, 0, HidDevice::kReportSize);
                    facts.lastReport.assign(report.bytes, report.bytes + length);
                    break;
                }
            }
            f.hid.push_back(std::move(facts));
        }
        // The list owns its strings, so it is released only after Wide has copied them.
        hid_free_enumeration(devices);
    }
    return f;
}

juce::String ReportComputer()
{
    return ComputerText(GatherComputerFacts());
}

juce::String ReportController()
{
    return ControllerText(GatherControllerFacts());
}

juce::String ReportUsbDevices()
{
    return UsbText(GatherDeviceListFacts());
}

} // namespace Reports
