/*
 * Turns the gathered facts into the report texts, with no system access of its own, so equal facts
 * give equal texts apart from the time zone used for the clock. ComputerText, ControllerText and
 * UsbText each build a list of lines and join them with "\n". The small formatters above them
 * handle sizes, durations, dates and hexadecimal numbers. The display, IP and MAC blocks hold
 * several lines each, broken with "\r\n", and go into the list as one entry; how a block ends
 * therefore decides the blank lines around it.
 */
#include "dialogs/reports/rules/ReportTexts.h"

#include "dialogs/reports/rules/MacVendors.h"

#include <cstdio>
#include <cstdlib>

namespace Reports {

// ComputerText puts this on its first line; the controller and USB texts do not carry it.
const char* const kPrivacyNote =
    "This report names this computer's user, host name, network addresses and MAC addresses; "
    "the profile backup keeps a copy of it.";

namespace {

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Lower-case digits, padded to four: 0x5E gives "005e". The unsigned 16-bit argument keeps the
// widened int from going negative, which would print eight digits.
juce::String Hex4(uint16_t value)
{
    return juce::String::toHexString(static_cast<int>(value)).paddedLeft('0', 4);
}

juce::String YesNo(bool value)
{
    return value ? "yes" : "no";
}

juce::String AreaText(const Area& area)
{
    return juce::String(area.x) + " " + juce::String(area.y) + " " + juce::String(area.width) + " "
           + juce::String(area.height);
}

// The singular text already contains its number, while the plural is only the suffix: 1 gives "1
// day", 3 gives "3" + " days".
juce::String Counted(int64_t count, const char* one, const char* many)
{
    return count == 1 ? juce::String(one) : juce::String(count) + many;
}

juce::String VolumeLine(const char* label, const VolumeFacts& volume)
{
    return juce::String(label) + volume.path + "  (free: " + SizeText(volume.freeBytes)
           + ", total: " + SizeText(volume.totalBytes) + ")";
}

juce::String OneDecimal(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Two lower-case hexadecimal digits per byte, joined with separator.
juce::String HexBytes(const uint8_t* bytes, size_t count, const char* separator)
{
    juce::StringArray pairs;
    for (size_t i = 0; i < count; ++i)
        pairs.add(juce::String::toHexString(static_cast<int>(bytes[i])).paddedLeft('0', 2));
    return pairs.joinIntoString(separator);
}

juce::String Join(const juce::StringArray& lines)
{
    return lines.joinIntoString("\n");
}

} // namespace

// Six significant digits with trailing zeros dropped: 96.0 gives "96" and 1.25 gives "1.25".
juce::String GeneralNumber(double value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.6g", value);
    return text;
}

// Shows the two largest units that are not zero and drops the rest without rounding. 93784000 ms
// is 1 day, 2 hours, 3 minutes and 4 seconds, and gives "1 day 2 hrs".
juce::String RelativeTime(int64_t ms)
{
    if (ms > -1 && ms < 1)
        return "0";
    // A negative time is formatted as its positive value behind a minus sign, so the divisions
    // below only meet positive numbers.
    if (ms < 0)
        return "-" + RelativeTime(-ms);
    juce::StringArray fields;
    const int64_t seconds = ms / 1000;
    const int64_t weeks = seconds / (7 * 86400);
    // Weeks take up the full sevens, so days run 0 .. 6; the remainders below bound hours, minutes
    // and seconds in the same way.
    const int64_t days = (seconds / 86400) % 7;
    const int64_t hours = (seconds / 3600) % 24;
    const int64_t minutes = (seconds / 60) % 60;
    const int64_t secs = seconds % 60;
    if (weeks != 0)
        fields.add(Counted(weeks, "1 week", " weeks"));
    if (days != 0)
        fields.add(Counted(days, "1 day", " days"));
    // Weeks and days can fill both places, so from here on a unit is added only while one is free.
    // Zero units take no place: 605100 seconds gives "1 week 5 mins".
    if (fields.size() < 2 && hours != 0)
        fields.add(Counted(hours, "1 hr", " hrs"));
    if (fields.size() < 2 && minutes != 0)
        fields.add(Counted(minutes, "1 min", " mins"));
    if (fields.size() < 2 && secs != 0)
        fields.add(Counted(secs, "1 sec", " secs"));
    // No unit was added, so the time is under one second: 250 gives "250 ms".
    if (fields.isEmpty())
        return juce::String(ms % 1000) + " ms";
    return fields.joinIntoString(" ");
}

// Units are steps of 1024, and each limit belongs to the larger unit: 1023 gives "1023 bytes",
// 1024 gives "1.0 KB", 1536 gives "1.5 KB" and 1048576 gives "1.0 MB".
juce::String SizeText(int64_t bytes)
{
    if (bytes == 1)
        return "1 byte";
    if (bytes < 1024)
        return juce::String(bytes) + " bytes";
    if (bytes < 1048576)
        return OneDecimal(static_cast<double>(bytes) / 1024.0) + " KB";
    if (bytes < 1073741824)
        return OneDecimal(static_cast<double>(bytes) / 1048576.0) + " MB";
    return OneDecimal(static_cast<double>(bytes) / 1073741824.0) + " GB";
}

juce::String TimeText(const juce::Time& time)
{
    const int hour = time.getHours();
    // Hours 0 and 12 both show as 12, told apart by am and pm: 0:05:09 gives "12:05:09am" and
    // 15:04:05 gives "3:04:05pm".
    const int hour12 = hour % 12 == 0 ? 12 : hour % 12;
    // getMonth counts from 0, so it indexes kMonths directly.
    return juce::String(time.getDayOfMonth()) + " " + kMonths[time.getMonth()] + " " + juce::String(time.getYear())
           + " " + juce::String(hour12) + ":" + juce::String(time.getMinutes()).paddedLeft('0', 2) + ":"
           + juce::String(time.getSeconds()).paddedLeft('0', 2) + (hour < 12 ? "am" : "pm");
}

// The order of the tests matters: a simulation is named as such whatever the firmware number, and
// a firmware of 0 means no controller has reported one.
juce::String HardwareText(bool hasMachineState, int controllerType, int64_t firmware)
{
    if (!hasMachineState)
        return {};
    if (controllerType == 1)
        return "simulation";
    if (firmware == 0)
        return "not connected";
    // The number is cut as year, month and day digits: 20240315 gives "2024.03.15". Digits after
    // the eighth are not shown.
    const juce::String digits(firmware);
    return digits.substring(0, 4) + "." + digits.substring(4, 6) + "." + digits.substring(6, 8);
}

juce::String DisplaysBlock(const std::vector<DisplayFacts>& displays, int x, int y, int w, int h)
{
    juce::String block;
    for (size_t i = 0; i < displays.size(); ++i) {
        const DisplayFacts& d = displays[i];
        block << "Display " << juce::String(static_cast<int>(i) + 1) << (d.isMain ? " (main)" : "") << ":\r\n";
        block << "  Total area:     " << AreaText(d.totalArea) << "\r\n";
        block << "  User area:      " << AreaText(d.userArea) << "\r\n";
        block << "  DPI:            " << GeneralNumber(d.dpi) << "\r\n";
        block << "  Scale:          " << GeneralNumber(d.scale) << "\r\n";
    }
    block << "Orientation:      Upright\r\n";
    // The last line has no line break of its own, because Join adds one after the block. With no
    // displays, the block is just the orientation and this line.
    block << "Main window:      " << juce::String(x) << " " << juce::String(y) << " " << juce::String(w) << " "
          << juce::String(h);
    return block;
}

// Each address ends its own line, so the break added by Join leaves one blank line before the next
// heading. An empty list gives an empty block, which also shows as a blank line.
juce::String IpAddressesBlock(const std::vector<juce::String>& addresses)
{
    juce::String block;
    for (const juce::String& address : addresses)
        block << "  " << address << "\r\n";
    return block;
}

juce::String MacAddressesBlock(const std::vector<std::array<uint8_t, 6>>& addresses)
{
    juce::String block;
    for (const auto& mac : addresses) {
        block << "  " << HexBytes(mac.data(), mac.size(), "-");
        // Only the first three bytes identify the vendor. When the prefix is not listed the
        // address stands alone on its line.
        if (const char* vendor = MacVendors::Find(mac[0], mac[1], mac[2]))
            block << "  " << juce::String::fromUTF8(vendor);
        block << "\r\n";
    }
    return block;
}

namespace {

// The kinds /etc/machine-info names.
juce::String ChassisSettingKind(const juce::String& setting)
{
    static const char* const kKinds[][2] = {
        {"desktop", "Desktop"}, {"laptop", "Laptop"},     {"convertible", "Convertible"},
        {"server", "Server"},   {"tablet", "Tablet"},     {"handset", "Handset"},
        {"watch", "Watch"},     {"embedded", "Embedded"}, {"vm", "Virtual machine"},
        {"container", "Container"},
    };
    // Case and surrounding spaces do not matter. An empty or unlisted setting gives an empty text,
    // which lets DeviceTypeText go on to the firmware's type.
    for (const auto& kind : kKinds)
        if (setting.trim().equalsIgnoreCase(kind[0]))
            return kind[1];
    return {};
}

// The firmware's chassis types (SMBIOS) by the kind they are.
juce::String FirmwareChassisKind(int type)
{
    switch (type) {
    case 0x03: case 0x04: case 0x05: case 0x06: case 0x07: case 0x0D: case 0x0F: case 0x10: case 0x23: case 0x24:
        return "Desktop";
    case 0x08: case 0x09: case 0x0A: case 0x0E:
        return "Laptop";
    case 0x0B:
        return "Handset";
    case 0x11: case 0x17: case 0x1C: case 0x1D:
        return "Server";
    case 0x1E:
        return "Tablet";
    case 0x1F: case 0x20:
        return "Convertible";
    case 0x21: case 0x22:
        return "Embedded";
    // Types that name no usable kind, and numbers outside the list, give an empty text so that the
    // hypervisor flag can decide.
    default:
        return {};
    }
}

} // namespace

// The machine's own setting outranks the firmware's type, and the hypervisor flag counts only when
// neither names a kind. Linux on x86_64 with no setting and firmware type 10 gives "Linux x86_64
// (Laptop)".
juce::String DeviceTypeText(const ComputerFacts& f)
{
    juce::String kind = ChassisSettingKind(f.chassisSetting);
    if (kind.isEmpty())
        kind = FirmwareChassisKind(f.firmwareChassisType);
    if (kind.isEmpty())
        kind = f.underHypervisor ? "Virtual machine" : "Unknown";
    // The trim removes the joining space when one name is missing; when both are, the operating
    // system's name takes their place.
    juce::String system = (f.kernelName + " " + f.machineName).trim();
    if (system.isEmpty())
        system = f.osName;
    return system + " (" + kind + ")";
}

juce::String ComputerText(const ComputerFacts& f)
{
    juce::StringArray lines;
    lines.add(kPrivacyNote);
    lines.add("");
    lines.add("Files:");
    lines.add("  Exe: " + f.exePath);
    lines.add("  Lib: " + f.libPath);
    lines.add("");
    lines.add("Version:");
    // Padding keeps the date at a fixed width: 5 March 2024 gives "2024.03.05".
    lines.add("  SW: " + juce::String(f.buildYear).paddedLeft('0', 4) + "." + juce::String(f.buildMonth).paddedLeft('0', 2)
              + "." + juce::String(f.buildDay).paddedLeft('0', 2));
    // Without a machine state the line is left out, so HardwareText's empty result never appears
    // here.
    if (f.hasMachineState)
        lines.add("  HW: " + HardwareText(true, f.controllerType, f.firmware));
    lines.add("");
    lines.add("Time and date:    " + TimeText(f.now));
    lines.add("System up-time:   " + RelativeTime(f.upTimeMs));
    lines.add("");
    lines.add("Operating system: " + f.osName + " (64 bit)");
    lines.add("Computer name:    " + f.computerName);
    lines.add("Device type:      " + DeviceTypeText(f));
    lines.add("User logon name:  " + f.logonName);
    lines.add("Full user name:   " + f.fullName);
    // The region and the language have fallbacks for a system that reports none; the display
    // language below is shown as it came.
    lines.add("User region:      " + (f.region.isEmpty() ? juce::String("US") : f.region));
    lines.add("User language:    " + (f.language.isEmpty() ? juce::String("en") : f.language));
    lines.add("Display language: " + f.displayLanguage);
    lines.add("User is admin:    " + YesNo(f.isAdmin));
    lines.add("Settings are R/W: " + YesNo(f.settingsWritable));
    lines.add("");
    lines.add("Number of CPUs:   " + juce::String(f.cpuCount));
    lines.add("CPU vendor:       " + f.cpuVendor);
    lines.add("  Speed:          " + juce::String(f.cpuMhz) + " MHz");
    lines.add("");
    lines.add("Memory size:      " + juce::String(f.memoryMb) + " MB");
    lines.add("");
    lines.add("OpenGL:");
    lines.add("  Vendor:         " + f.glVendor);
    lines.add("  Renderer:       " + f.glRenderer);
    lines.add("  Version:        " + f.glVersion);
    lines.add("  Extensions:     " + f.glExtensions);
    lines.add("  BindBuffer:     " + YesNo(f.glBindBuffer));
    lines.add("");
    lines.add("Displays " + juce::String(static_cast<int>(f.displays.size())) + ":");
    // One entry of many lines; the rectangle passed along is the main window's.
    lines.add(DisplaysBlock(f.displays, f.mainX, f.mainY, f.mainW, f.mainH));
    lines.add("");
    lines.add("Network IP addresses:");
    lines.add(IpAddressesBlock(f.ipAddresses));
    lines.add("Network card MAC addresses:");
    lines.add(MacAddressesBlock(f.macAddresses));
    lines.add(VolumeLine("Host application path:          ", f.hostVolume));
    lines.add(VolumeLine("Local temp folder:              ", f.tempVolume));
    lines.add("");
    lines.add("User home folder:               " + f.homeFolder);
    lines.add("User application data folder:   " + f.appDataFolder);
    lines.add("User documents folder:          " + f.documentsFolder);
    lines.add("Common application data folder: " + f.commonAppDataFolder);
    return Join(lines);
}

// The counters are printed as they were copied, one to a line. When nothing was connected the
// other fields hold no device's values, so none of them is printed.
juce::String ControllerText(const ControllerFacts& f)
{
    if (!f.connected)
        return "Device not connected!";
    juce::StringArray lines;
    lines.add("Device: VID: 0x" + Hex4(f.vid) + " PID: 0x" + Hex4(f.pid));
    lines.add("  Serial: " + juce::String(f.serial));
    lines.add("  Type: " + juce::String(f.type));
    lines.add("  SubType: " + juce::String(f.subType));
    lines.add("  VersionMain: " + juce::String(f.versionMain));
    lines.add("  VersionBoot: " + juce::String(f.versionBoot));
    lines.add("  RequestTimeout: " + juce::String(f.requestTimeout));
    lines.add("  ResponseTimeout: " + juce::String(f.responseTimeout));
    lines.add("  CommCnt: " + juce::String(f.commCnt));
    lines.add("  RetriesSendCnt: " + juce::String(f.retriesSendCnt));
    lines.add("  RetriesReadCnt: " + juce::String(f.retriesReadCnt));
    lines.add("  ErrorTransferCnt: " + juce::String(f.errorTransferCnt));
    lines.add("  DuplicateCnt: " + juce::String(f.duplicateCnt));
    return Join(lines);
}

juce::String UsbText(const DeviceListFacts& f)
{
    juce::StringArray lines;
    lines.add("USB devices:");
    for (const UsbFacts& d : f.usb) {
        // "!" marks a controller that could be opened. One that could not gets a space here and
        // the "not available" note at the end of its line; a kind of 0 gets neither.
        juce::String line = d.opened && d.kind != 0 ? "!" : " ";
        line << "  VID: 0x" << Hex4(d.vid) << " PID: 0x" << Hex4(d.pid);
        // Optional parts are added only when known, so a device that reports nothing still has a
        // line with its ids. A bus of 0 counts as not known and hides the device address with it.
        if (d.bus != 0)
            line << " [Bus: " << juce::String(d.bus) << " Dev: " << juce::String(d.address) << "]";
        if (d.portPath.isNotEmpty())
            line << " (" << d.portPath << ")";
        if (d.speed.isNotEmpty())
            line << " Speed:" << d.speed;
        if (d.hasHid) {
            line << ", HID";
            // The value reads as two bits, 1 for a keyboard and 2 for a mouse, so 3 is both. Other
            // values are shown as a number: 0 gives " (0)".
            switch (d.hidKind) {
            case 1: line << " (keyboard)"; break;
            case 2: line << " (mouse)"; break;
            case 3: line << " (keyboard+mouse)"; break;
            default: line << " (" << juce::String(d.hidKind) << ")"; break;
            }
        }
        if (d.manufacturer.isNotEmpty())
            line << ", Manufacturer:" << d.manufacturer;
        if (d.product.isNotEmpty())
            line << ", Product:" << d.product;
        if (d.serial.isNotEmpty())
            line << ", Serial:" << d.serial;
        if (!d.opened && d.kind != 0)
            line << " - CONTROLLER NOT AVAILABLE (" << juce::String(d.kind) << ")";
        lines.add(line);
    }
    lines.add("HID devices:");
    for (const HidFacts& h : f.hid) {
        // The ids appear in hexadecimal and again in decimal: 0x00ff is followed by 255. Unlike
        // the USB lines, empty strings keep their labels here.
        lines.add(juce::String(" ") + "  VID: 0x" + Hex4(h.vid) + " PID: 0x" + Hex4(h.pid) + " ("
                  + juce::String(h.vid) + ", " + juce::String(h.pid) + "), Manufacturer:" + h.manufacturer
                  + ", Product:" + h.product + ", Serial:" + h.serial + ", Release:" + juce::String(h.release)
                  + ", Interface:" + juce::String(h.interfaceNumber));
        // The byte count comes first, then the bytes: 01, 0A and FF give "(3) 01 0a ff". A report
        // of length 0 shows "(0) " alone.
        if (h.hasReport)
            lines.add("     (" + juce::String(static_cast<int>(h.lastReport.size())) + ") "
                      + HexBytes(h.lastReport.data(), h.lastReport.size(), " "));
    }
    return Join(lines);
}

} // namespace Reports
