#pragma once
// The three diagnostic reports (the computer, the connected controller, the
// USB and HID devices) as texts built from facts. The facts are gathered
// elsewhere (ReportFacts.h, on the thread that asks); here they are only
// written out, so every text can be checked against fixed facts.
//
// A report is a list of lines joined with "\n", without a line feed after
// the last; the computer report's three blocks (displays, IP and MAC
// addresses) end each of their lines with "\r\n".
//
// The reports name this computer's user, host, addresses and network cards:
// they go into the profile backup, and their first line says so.
#include <juce_core/juce_core.h>

#include <array>
#include <cstdint>
#include <vector>

namespace Reports {

// The heading line every report starts with.
extern const char* const kPrivacyNote;

struct Area {
    int x = 0, y = 0, width = 0, height = 0;
};

struct DisplayFacts {
    Area totalArea, userArea;
    double dpi = 0, scale = 1;
    bool isMain = false;
};

struct VolumeFacts {
    juce::String path;
    int64_t freeBytes = 0, totalBytes = 0;
};

struct ComputerFacts {
    juce::String exePath, libPath;
    int buildYear = 0, buildMonth = 0, buildDay = 0;
    bool hasMachineState = false;
    int controllerType = 0;       // 1 the simulator
    int64_t firmware = 0;         // yyyymmdd; 0 none
    juce::Time now;               // shown in local time
    int64_t upTimeMs = 0;
    juce::String osName, computerName, logonName, fullName, region, language, displayLanguage;
    // What the device is: the kernel's and the machine's names (uname) and
    // the kinds of chassis the system tells (DeviceTypeText).
    juce::String kernelName, machineName;
    juce::String chassisSetting; // CHASSIS of /etc/machine-info; empty when none
    int firmwareChassisType = 0; // the firmware's (SMBIOS) chassis type; 0 when not known
    bool underHypervisor = false;
    bool isAdmin = false, settingsWritable = false;
    int cpuCount = 0;
    juce::String cpuVendor;
    int64_t cpuMhz = 0;
    int64_t memoryMb = 0;
    juce::String glVendor, glRenderer, glVersion, glExtensions;
    bool glBindBuffer = false;
    std::vector<DisplayFacts> displays;
    int mainX = 0, mainY = 0, mainW = 0, mainH = 0; // the main window's stored placement
    std::vector<juce::String> ipAddresses;          // dotted decimal
    std::vector<std::array<uint8_t, 6>> macAddresses;
    VolumeFacts hostVolume, tempVolume;
    juce::String homeFolder, appDataFolder, documentsFolder, commonAppDataFolder;
};

struct ControllerFacts {
    bool connected = false; // a device record exists (never for the simulator)
    uint16_t vid = 0, pid = 0;
    uint32_t serial = 0;
    int32_t type = 0, subType = 0;
    uint32_t versionMain = 0, versionBoot = 0, requestTimeout = 0, responseTimeout = 0;
    uint32_t commCnt = 0, retriesSendCnt = 0, retriesReadCnt = 0, errorTransferCnt = 0, duplicateCnt = 0;
};

struct UsbFacts {
    bool opened = false;
    int kind = 0; // 1 the maker's board, 17 the outside vendor's, 0 another
    uint16_t vid = 0, pid = 0;
    int bus = 0, address = 0;
    juce::String portPath, speed, manufacturer, product, serial;
    bool hasHid = false;
    int hidKind = 0;
};

struct HidFacts {
    uint16_t vid = 0, pid = 0;
    juce::String manufacturer, product, serial;
    uint32_t release = 0;
    int interfaceNumber = 0;
    bool hasReport = false;           // an opened device of "Usb.txt" with these ids
    std::vector<uint8_t> lastReport;  // its last input report
};

struct DeviceListFacts {
    std::vector<UsbFacts> usb;
    std::vector<HidFacts> hid;
};

juce::String ComputerText(const ComputerFacts& facts);
juce::String ControllerText(const ControllerFacts& facts);
juce::String UsbText(const DeviceListFacts& facts);

// The blocks and pieces, for the tests and the computer report.
juce::String DisplaysBlock(const std::vector<DisplayFacts>& displays, int x, int y, int w, int h);
juce::String IpAddressesBlock(const std::vector<juce::String>& addresses);
juce::String MacAddressesBlock(const std::vector<std::array<uint8_t, 6>>& addresses);
// "0", "1 sec", "2 mins 5 secs", "1 week 2 days", "250 ms", "-3 hrs".
juce::String RelativeTime(int64_t milliseconds);
// "1 byte", "512 bytes", "1.5 KB", "2.0 MB", "3.2 GB".
juce::String SizeText(int64_t bytes);
// "14 Dec 2026 5:49:46am".
juce::String TimeText(const juce::Time& time);
// "simulation", "2024.01.31", "not connected".
juce::String HardwareText(bool hasMachineState, int controllerType, int64_t firmware);
// "Linux x86_64 (Desktop)": the kernel and machine names and the kind of
// chassis: the one the machine's own settings name, else the firmware's
// type, else "Virtual machine" under a hypervisor, else "Unknown".
juce::String DeviceTypeText(const ComputerFacts& facts);
// 96, 1.25: at most 6 significant digits, no trailing zeros.
juce::String GeneralNumber(double value);

} // namespace Reports
