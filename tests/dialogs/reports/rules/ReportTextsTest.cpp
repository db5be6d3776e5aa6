// The diagnostic reports from fixed facts. The expected texts are written
// by hand from the report layout (labels with their trailing blanks, "\n"
// between lines, "\r\n" inside the three blocks).
#include "dialogs/reports/rules/MacVendors.h"
#include "dialogs/reports/rules/ReportTexts.h"

#include "support/PackageTests.h"

#include <gtest/gtest.h>

// A text compared as the bytes it holds.
#define EXPECT_TEXT(expected, actual) EXPECT_EQ(std::string(expected), juce::String(actual).toStdString())

using namespace Reports;

// The version is a date written as one number, cut after the fourth and the sixth digit: 20240131
// gives 2024, 01 and 31. A number too short for that keeps its dots, so 123 gives "123..".
// Controller type 1 is the simulation and wins over whatever version is given, while version 0 on
// another type means not connected. Without a machine state the text is empty, which lets the
// computer report drop its line.
TEST(ReportPieces, HardwareVersionText)
{
    EXPECT_TEXT("2024.01.31", HardwareText(true, 258, 20240131));
    EXPECT_TEXT("simulation", HardwareText(true, 1, 20240131));
    EXPECT_TEXT("not connected", HardwareText(true, 258, 0));
    EXPECT_TEXT("123..", HardwareText(true, 258, 123));
    EXPECT_TEXT("", HardwareText(false, 258, 20240131));
}

// Three sources are tried in order: the machine's own setting, the chassis number from the
// firmware, then the hypervisor flag. The setting is matched without regard to case or outer
// blanks, so " Server " wins over a hypervisor. A word it does not know, such as "spaceship",
// counts as no setting and the chassis number decides.
TEST(ReportPieces, DeviceTypeText)
{
    struct Case {
        const char* setting;
        int firmwareType;
        bool hypervisor;
        const char* expected;
    };
    // Chassis numbers 0 and 1 say nothing about the machine, so there the hypervisor flag makes
    // the difference: 0 with the flag is a virtual machine, 0 without it is unknown.
    const Case cases[] = {
        {"", 3, false, "Linux x86_64 (Desktop)"},
        {"", 7, false, "Linux x86_64 (Desktop)"},     // a tower
        {"", 10, false, "Linux x86_64 (Laptop)"},     // a notebook
        {"", 23, false, "Linux x86_64 (Server)"},     // a rack mount
        {"", 31, false, "Linux x86_64 (Convertible)"},
        {"", 34, false, "Linux x86_64 (Embedded)"},   // an embedded PC
        {"", 1, true, "Linux x86_64 (Virtual machine)"}, // "Other" under a hypervisor
        {"", 0, true, "Linux x86_64 (Virtual machine)"},
        {"", 0, false, "Linux x86_64 (Unknown)"},
        {"", 2, false, "Linux x86_64 (Unknown)"},
        {"laptop", 3, false, "Linux x86_64 (Laptop)"},  // the machine's own setting first
        {" Server ", 0, true, "Linux x86_64 (Server)"},
        {"vm", 3, false, "Linux x86_64 (Virtual machine)"},
        {"spaceship", 3, false, "Linux x86_64 (Desktop)"}, // a setting of no known kind
    };
    for (const Case& c : cases) {
        ComputerFacts f;
        f.osName = "Linux";
        f.kernelName = "Linux";
        f.machineName = "x86_64";
        f.chassisSetting = c.setting;
        f.firmwareChassisType = c.firmwareType;
        f.underHypervisor = c.hypervisor;
        EXPECT_TEXT(c.expected, DeviceTypeText(f)) << c.setting << " " << c.firmwareType;
    }
    // Kernel and machine name stay empty here, so the text must fall back to osName and not start
    // with a blank.
    ComputerFacts unnamed;
    unnamed.osName = "Linux";
    EXPECT_TEXT("Linux (Unknown)", DeviceTypeText(unnamed)); // uname failed: the system's name
}

// At most two units are shown, the largest ones that are not zero, and the rest is dropped without
// rounding. 90061000 ms is 1 day, 1 hour, 1 minute and 1 second and gives "1 day 1 hr". Two weeks
// and three hours have no odd days, so the hours follow the weeks directly. 59999 ms stays "59
// secs", and milliseconds appear only below one second. A negative time carries one sign in front.
TEST(ReportPieces, RelativeTimes)
{
    const struct {
        int64_t ms;
        const char* text;
    } cases[] = {
        {0, "0"},
        {500, "500 ms"},
        {1000, "1 sec"},
        {61000, "1 min 1 sec"},
        {3720000, "1 hr 2 mins"},
        {90061000, "1 day 1 hr"},
        {8 * 86400000LL + 3600000, "1 week 1 day"},
        {2 * 7 * 86400000LL + 3 * 3600000, "2 weeks 3 hrs"},
        {-3 * 3600000LL, "-3 hrs"},
        {59999, "59 secs"},
    };
    for (const auto& c : cases)
        EXPECT_TEXT(c.text, RelativeTime(c.ms)) << c.ms;
}

// Sizes step by 1024 and get one decimal from KB upwards, while plain bytes have none: 1536 / 1024
// is "1.5 KB". Only exactly one byte takes the singular.
TEST(ReportPieces, SizesAndNumbersAndTimes)
{
    EXPECT_TEXT("1 byte", SizeText(1));
    EXPECT_TEXT("0 bytes", SizeText(0));
    EXPECT_TEXT("512 bytes", SizeText(512));
    EXPECT_TEXT("1.5 KB", SizeText(1536));
    EXPECT_TEXT("2.0 MB", SizeText(2 * 1048576));
    // 3.5 * 1073741824, a size beyond the range of a 32-bit integer.
    EXPECT_TEXT("3.5 GB", SizeText(3758096384LL));
    EXPECT_TEXT("96", GeneralNumber(96.0));
    EXPECT_TEXT("1.25", GeneralNumber(1.25));
    // juce::Time counts months from 0, so 11 is December. Minutes and seconds are padded to two
    // digits, day and hour are not.
    EXPECT_TEXT("14 Dec 2026 5:49:46am", TimeText(juce::Time(2026, 11, 14, 5, 49, 46, 0, true)));
    // The twelve-hour clock has no hour 0: midnight and noon both show 12 and differ only in am
    // and pm.
    EXPECT_TEXT("1 Jan 2025 12:05:09am", TimeText(juce::Time(2025, 0, 1, 0, 5, 9, 0, true)));
    EXPECT_TEXT("1 Jan 2025 12:05:09pm", TimeText(juce::Time(2025, 0, 1, 12, 5, 9, 0, true)));
}

// Each area is written as x, y, width and height; the user area starts 27 lower and is 27 less
// high than the display. The block does not end with a line break, unlike the address blocks, so
// the report has to add one after it.
TEST(ReportBlocks, OneMainDisplayAndTheMainWindow)
{
    DisplayFacts d;
    d.totalArea = {0, 0, 1920, 1080};
    d.userArea = {0, 27, 1920, 1053};
    d.dpi = 96;
    d.scale = 1.25;
    d.isMain = true;
    EXPECT_TEXT("Display 1 (main):\r\n"
              "  Total area:     0 0 1920 1080\r\n"
              "  User area:      0 27 1920 1053\r\n"
              "  DPI:            96\r\n"
              "  Scale:          1.25\r\n"
              "Orientation:      Upright\r\n"
              "Main window:      10 20 1200 800",
              DisplaysBlock({d}, 10, 20, 1200, 800));
    // With no display at all, the orientation and the window lines are still written.
    EXPECT_TEXT("Orientation:      Upright\r\nMain window:      0 0 0 0", DisplaysBlock({}, 0, 0, 0, 0));
}

// Every address line, the last one too, ends with "\r\n", and an empty list gives an empty text. A
// MAC without a known vendor ends right after its digits, with no trailing blanks. The 0x02 bit in
// the first byte is what marks an address as locally administered.
TEST(ReportBlocks, AddressesAndAMacWithoutVendor)
{
    EXPECT_TEXT("  127.0.0.1\r\n  192.168.0.7\r\n", IpAddressesBlock({"127.0.0.1", "192.168.0.7"}));
    // A locally administered address is never in the registry.
    EXPECT_TEXT("  02-00-5e-10-00-01\r\n", MacAddressesBlock({{0x02, 0x00, 0x5e, 0x10, 0x00, 0x01}}));
    EXPECT_TEXT("", MacAddressesBlock({}));
}

TEST(ReportBlocks, AMacWithItsVendorFromTheRegistry)
{
    // A build without the registry has an empty table, and every lookup below would fail for that
    // reason alone.
    if (MacVendors::kTableSize == 0)
        KORV_SKIP_WITHOUT_PACKAGE("ieee-data", "built without the IEEE registry");
    // 00-00-0C is Cisco's first block in every copy of the registry.
    const char* vendor = MacVendors::Find(0x00, 0x00, 0x0C);
    // Must stop the test on null, because the vendor text is used to build the expected line
    // below.
    ASSERT_NE(nullptr, vendor);
    EXPECT_TRUE(juce::String(vendor).startsWithIgnoreCase("Cisco")) << vendor;
    // The vendor is taken from the table and not spelled out, since copies of the registry may
    // write the name differently.
    EXPECT_EQ(juce::String("  00-00-0c-01-02-03  ") + vendor + "\r\n",
              MacAddressesBlock({{0x00, 0x00, 0x0C, 0x01, 0x02, 0x03}}));
    EXPECT_GT(MacVendors::kTableSize, 20000);
    // The prefixes must rise strictly, so a duplicate fails as well as a wrong order. ASSERT ends
    // the loop at the first bad pair instead of reporting thousands.
    for (int i = 1; i < MacVendors::kTableSize; ++i)
        ASSERT_LT(MacVendors::kTable[i - 1].prefix, MacVendors::kTable[i].prefix) << i;
    EXPECT_EQ(nullptr, MacVendors::Find(0x02, 0x00, 0x00));
}

// A default record is not connected and gives the one-line text without any fields. In the full
// record only the two ids are hexadecimal; the versions are printed as plain numbers, not split
// with dots as HardwareText does.
TEST(ReportController, NotConnectedAndARecord)
{
    EXPECT_TEXT("Device not connected!", ControllerText({}));
    ControllerFacts f;
    f.connected = true;
    f.vid = 0x2121;
    f.pid = 0x2130;
    // Above 2147483647, so a serial printed as a signed 32-bit number would come out negative and
    // fail.
    f.serial = 4000000001u;
    f.type = 1;
    f.subType = 6;
    f.versionMain = 20240131;
    f.versionBoot = 0;
    f.requestTimeout = 10;
    f.responseTimeout = 10;
    f.commCnt = 123456;
    f.retriesSendCnt = 1;
    f.retriesReadCnt = 2;
    f.errorTransferCnt = 3;
    f.duplicateCnt = 4;
    EXPECT_TEXT("Device: VID: 0x2121 PID: 0x2130\n"
              "  Serial: 4000000001\n"
              "  Type: 1\n"
              "  SubType: 6\n"
              "  VersionMain: 20240131\n"
              "  VersionBoot: 0\n"
              "  RequestTimeout: 10\n"
              "  ResponseTimeout: 10\n"
              "  CommCnt: 123456\n"
              "  RetriesSendCnt: 1\n"
              "  RetriesReadCnt: 2\n"
              "  ErrorTransferCnt: 3\n"
              "  DuplicateCnt: 4",
              ControllerText(f));
}

// Three devices cover the variants of a USB line. The opened board has the "!" mark and every
// optional part. The second has no bus, so the place in brackets is left out, and its HID kind 4
// has no name and appears as a number. The third has a kind but is not opened, which adds the
// warning with that kind, 17. With nothing listed, both headings remain.
TEST(ReportUsb, DevicesHidKindsAndReports)
{
    DeviceListFacts f;
    EXPECT_TEXT("USB devices:\nHID devices:", UsbText(f));

    UsbFacts board;
    board.opened = true;
    board.kind = 1;
    board.vid = 0x2121;
    board.pid = 0x2130;
    board.bus = 1;
    board.address = 7;
    board.portPath = "1.4";
    board.speed = "12 Mbit/s (USB FullSpeed)";
    board.manufacturer = "Maker";
    board.product = "Board";
    board.serial = "K600000001";
    UsbFacts odd;
    odd.vid = 0x46d;
    odd.pid = 0xc52b;
    odd.hasHid = true;
    odd.hidKind = 4;
    UsbFacts blocked;
    blocked.kind = 17;
    blocked.vid = 0x1dc3;
    blocked.pid = 0x1001;
    blocked.bus = 2;
    blocked.address = 3;
    blocked.hasHid = true;
    blocked.hidKind = 3;
    f.usb = {board, odd, blocked};
    // A HID line gives the ids twice, in hexadecimal and in decimal: 0x046d is 1133 and 0xc52b is
    // 50475. The release is decimal too, 0x1211 being 4625. The empty serial keeps its label here,
    // while the USB lines leave empty texts out.
    HidFacts keyboard;
    keyboard.vid = 0x46d;
    keyboard.pid = 0xc52b;
    keyboard.manufacturer = "Logitech";
    keyboard.product = "USB Receiver";
    keyboard.release = 0x1211;
    keyboard.interfaceNumber = -1;
    keyboard.hasReport = true;
    // Printed on a line of its own as the byte count in brackets, then each byte as two
    // hexadecimal digits.
    keyboard.lastReport = {0x01, 0x00, 0xff};
    f.hid = {keyboard};
    EXPECT_TEXT("USB devices:\n"
              "!  VID: 0x2121 PID: 0x2130 [Bus: 1 Dev: 7] (1.4) Speed:12 Mbit/s (USB FullSpeed), Manufacturer:Maker, "
              "Product:Board, Serial:K600000001\n"
              "   VID: 0x046d PID: 0xc52b, HID (4)\n"
              "   VID: 0x1dc3 PID: 0x1001 [Bus: 2 Dev: 3], HID (keyboard+mouse) - CONTROLLER NOT AVAILABLE (17)\n"
              "HID devices:\n"
              "   VID: 0x046d PID: 0xc52b (1133, 50475), Manufacturer:Logitech, Product:USB Receiver, Serial:, "
              "Release:4625, Interface:-1\n"
              "     (3) 01 00 ff",
              UsbText(f));
}

// Puts the pieces tested above together and compares the whole text, so a changed label, blank or
// line break anywhere fails here.
TEST(ReportComputer, FromFixedFacts)
{
    ComputerFacts f;
    f.exePath = "/opt/korvander/bin/korvander";
    f.libPath = "/opt/korvander/lib/libkorvander.so";
    f.buildYear = 2026;
    // Counted from 1 and padded in the text, so 3 gives "03"; the month of juce::Time below counts
    // from 0.
    f.buildMonth = 3;
    f.buildDay = 9;
    f.hasMachineState = true;
    // Type 1 makes the HW line read "simulation" although a firmware version is set as well.
    f.controllerType = 1;
    f.firmware = 20240131;
    f.now = juce::Time(2026, 11, 14, 17, 49, 46, 0, true);
    f.upTimeMs = 3720000;
    f.osName = "Linux";
    f.computerName = "bench";
    f.kernelName = "Linux";
    f.machineName = "x86_64";
    f.firmwareChassisType = 3;
    f.logonName = f.fullName = "op";
    f.displayLanguage = "en-GB";
    f.isAdmin = false;
    f.settingsWritable = true;
    f.cpuCount = 8;
    f.cpuVendor = "GenuineIntel";
    f.cpuMhz = 2400;
    f.memoryMb = 23000;
    f.mainX = 1;
    f.mainY = 2;
    f.mainW = 3;
    f.mainH = 4;
    f.ipAddresses = {"127.0.0.1"};
    f.macAddresses = {{0x02, 0x00, 0x00, 0x00, 0x00, 0x01}};
    // Path, free bytes and total bytes: 1536 becomes "1.5 KB" free and 2 * 1048576 becomes "2.0
    // MB" in total.
    f.hostVolume = {"/opt/korvander/bin/korvander", 1536, 2 * 1048576};
    f.tempVolume = {"/tmp", 1, 1024};
    f.homeFolder = "/home/op";
    f.appDataFolder = "/home/op/.config";
    f.documentsFolder = "/home/op/Documents";
    f.commonAppDataFolder = "/opt";
    // The line ends are mixed on purpose of the layout: an address block ends with "\r\n" and the
    // report adds "\n", which gives "\r\n\n", while the displays block brings no end and gets a
    // single "\n". The OpenGL facts are not set, and their labels stay with the trailing blanks.
    // Region, language and "64 bit" are expected although the test sets none of them.
    const juce::String expected = juce::String(kPrivacyNote) + "\n"
        "\n"
        "Files:\n"
        "  Exe: /opt/korvander/bin/korvander\n"
        "  Lib: /opt/korvander/lib/libkorvander.so\n"
        "\n"
        "Version:\n"
        "  SW: 2026.03.09\n"
        "  HW: simulation\n"
        "\n"
        "Time and date:    14 Dec 2026 5:49:46pm\n"
        "System up-time:   1 hr 2 mins\n"
        "\n"
        "Operating system: Linux (64 bit)\n"
        "Computer name:    bench\n"
        "Device type:      Linux x86_64 (Desktop)\n"
        "User logon name:  op\n"
        "Full user name:   op\n"
        "User region:      US\n"
        "User language:    en\n"
        "Display language: en-GB\n"
        "User is admin:    no\n"
        "Settings are R/W: yes\n"
        "\n"
        "Number of CPUs:   8\n"
        "CPU vendor:       GenuineIntel\n"
        "  Speed:          2400 MHz\n"
        "\n"
        "Memory size:      23000 MB\n"
        "\n"
        "OpenGL:\n"
        "  Vendor:         \n"
        "  Renderer:       \n"
        "  Version:        \n"
        "  Extensions:     \n"
        "  BindBuffer:     no\n"
        "\n"
        "Displays 0:\n"
        "Orientation:      Upright\r\nMain window:      1 2 3 4\n"
        "\n"
        "Network IP addresses:\n"
        "  127.0.0.1\r\n\n"
        "Network card MAC addresses:\n"
        "  02-00-00-00-00-01\r\n\n"
        "Host application path:          /opt/korvander/bin/korvander  (free: 1.5 KB, total: 2.0 MB)\n"
        "Local temp folder:              /tmp  (free: 1 byte, total: 1.0 KB)\n"
        "\n"
        "User home folder:               /home/op\n"
        "User application data folder:   /home/op/.config\n"
        "User documents folder:          /home/op/Documents\n"
        "Common application data folder: /opt";
    EXPECT_EQ(expected, ComputerText(f));
    EXPECT_FALSE(ComputerText(f).endsWithChar('\n'));
    // Without a machine state the whole HW line goes, label included, rather than showing an empty
    // value.
    f.hasMachineState = false;
    EXPECT_FALSE(ComputerText(f).contains("  HW: "));
}
