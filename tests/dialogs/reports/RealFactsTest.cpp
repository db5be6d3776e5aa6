// The reports from this computer's own facts, run once: every report is
// made without a failure, lists what the system lists (addresses, USB
// devices) and ends without a line feed.
#include "dialogs/reports/ReportFacts.h"

#include <gtest/gtest.h>

#include <fstream>

// A text compared as the bytes it holds.
#define EXPECT_TEXT(expected, actual) EXPECT_EQ(std::string(expected), juce::String(actual).toStdString())

TEST(RealReports, TheComputerReportNamesThisMachine)
{
    const juce::String text = Reports::ReportComputer();
    EXPECT_TRUE(text.startsWith(Reports::kPrivacyNote));
    EXPECT_TRUE(text.contains("\n  127.0.0.1\r\n"));
    EXPECT_TRUE(text.contains("Computer name:    " + juce::SystemStats::getComputerName() + "\n"));
    EXPECT_TRUE(text.contains("Number of CPUs:   " + juce::String(juce::SystemStats::getNumCpus()) + "\n"));
    EXPECT_FALSE(text.endsWithChar('\n'));
    // Every address the framework lists is in the report.
    for (const juce::IPAddress& address : juce::IPAddress::getAllAddresses(false))
        EXPECT_TRUE(text.contains("  " + address.toString() + "\r\n")) << address.toString();
    std::cout << text << std::endl;
}

TEST(RealReports, TheUsbReportListsTheSystemsDevices)
{
    const juce::String text = Reports::ReportUsbDevices();
    EXPECT_TRUE(text.startsWith("USB devices:"));
    EXPECT_TRUE(text.contains("\nHID devices:"));
    // The devices the kernel lists, as lsusb would (vendor and product ids).
    int listed = 0;
    for (const juce::File& device : juce::File("/sys/bus/usb/devices").findChildFiles(juce::File::findDirectories, false)) {
        const juce::File vendor = device.getChildFile("idVendor");
        const juce::File product = device.getChildFile("idProduct");
        if (!vendor.existsAsFile() || !product.existsAsFile())
            continue;
        ++listed;
        const juce::String ids = "VID: 0x" + vendor.loadFileAsString().trim() + " PID: 0x" + product.loadFileAsString().trim();
        EXPECT_TRUE(text.contains(ids)) << ids.toStdString() << " missing from\n" << text;
    }
    std::cout << listed << " USB devices in /sys\n" << text << std::endl;
}

TEST(RealReports, WithoutAControllerTheDeviceReportSaysSo)
{
    EXPECT_TEXT("Device not connected!", Reports::ReportController());
}
