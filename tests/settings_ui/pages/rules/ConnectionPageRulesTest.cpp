// What a click and a double click on a found controller do.
#include "settings_ui/pages/rules/ConnectionPageRules.h"

#include "controllers/discovery/ControllerModels.h"

#include <gtest/gtest.h>

using namespace ConnectionPageRules;

namespace {

// Fills in the address, mask, port and MAC for every kind, USB and simulator included. A test can
// then see that the rules drop them because of the kind, not because they were missing.
DeviceInfo Device(int kind, int model, int serial = 1234, int version = 20180612)
{
    DeviceInfo info;
    info.kind = kind;
    info.model = model;
    info.serial = serial;
    info.version = version;
    info.ident = "IP:192.168.1.100:1024 MAC:12:34";
    // The first octet sits in the lowest byte: 0xC0 is 192 and the top byte 0x64 is 100, which
    // matches the ident text above.
    info.ip = 0x6401A8C0u;
    info.netmask = 0x0000FFFFu;
    info.port = 1024;
    info.mac = 0x0000563412ABCDEFull;
    info.dhcp = true;
    return info;
}

// A copy that already has a primary controller. Its values are not zero and differ from those of
// Device, so cleared, replaced and untouched fields can be told apart.
SettingsData Copy()
{
    SettingsData copy{};
    // The kind goes into the upper 16 bits and the model into the lower 16: kind 1, model 50.
    copy.connectionPrimaryDevice = (1 << 16) | 50;
    copy.connectionPrimarySerial = 77;
    copy.connectionPrimaryIP = 0x0A00000A;
    copy.connectionPrimaryPort = 999;
    copy.cycleTime = 0.004;
    SetSettingText(copy.connectionPrimaryIdent, "old path");
    return copy;
}

} // namespace

TEST(ConnectionPageRules, TheDetailsOfEachKind)
{
    const DeviceInfo usb = Device(kKindUsbBoard, 50);
    const Details usbDetails = DetailsOf(&usb);
    EXPECT_TRUE(usbDetails.infoShown);
    EXPECT_EQ(usbDetails.infoText, "Version: 20180612");
    EXPECT_TRUE(usbDetails.pathShown);
    EXPECT_EQ(usbDetails.pathText, usb.ident);
    EXPECT_FALSE(usbDetails.networkShown);
    // The mask has a defined value even while the network part is hidden.
    EXPECT_EQ(usbDetails.mask, kDefaultMask);

    const DeviceInfo net = Device(kKindNetBoard, 50);
    const Details netDetails = DetailsOf(&net);
    EXPECT_TRUE(netDetails.infoShown);
    EXPECT_FALSE(netDetails.pathShown);
    EXPECT_EQ(netDetails.pathText, "");
    EXPECT_TRUE(netDetails.networkShown);
    EXPECT_EQ(netDetails.ip, net.ip);
    EXPECT_EQ(netDetails.mask, net.netmask);
    EXPECT_EQ(netDetails.mac, net.mac);
    EXPECT_TRUE(netDetails.dhcp);

    // The simulator, outside vendors' devices, unknown kinds and no entry: nothing.
    for (int kind : {kKindSimulator, kKindUsbPoKeys, kKindNetPoKeys, 5}) {
        const DeviceInfo other = Device(kind, 50);
        EXPECT_EQ(DetailsOf(&other), Details{}) << kind;
    }
    EXPECT_EQ(DetailsOf(nullptr), Details{});
    // Version 0 gives an empty text, not "Version: 0".
    EXPECT_EQ(VersionText(0), "");
}

TEST(ConnectionPageRules, DoubleClickingANetworkBoardMakesItThePrimaryOne)
{
    SettingsData copy = Copy();
    ASSERT_TRUE(ChoosePrimary(copy, Device(kKindNetBoard, 50, 4321)));
    // 4097 is the network board's kind. The expected words in this file give 1 and 17 for the USB
    // kinds and 4097 and 4113 for the network ones, so a network kind is its USB kind plus 4096.
    EXPECT_EQ(copy.connectionPrimaryDevice, 4097 * 65536 + 50);
    EXPECT_EQ(copy.connectionPrimarySerial, 4321);
    // The setting is signed, so an address whose last octet is 128 or more is stored as a negative
    // number; comparisons go through uint32_t.
    EXPECT_EQ(static_cast<uint32_t>(copy.connectionPrimaryIP), 0x6401A8C0u);
    EXPECT_EQ(copy.connectionPrimaryPort, 1024);
    EXPECT_EQ(copy.cycleTime, 0.004);
    EXPECT_EQ(GetSettingText(copy.connectionPrimaryIdent), "IP:192.168.1.100:1024 MAC:12:34");
    EXPECT_EQ(PrimaryDescription(copy), GetControllerDescription(4097 * 65536 + 50, 4321, 0x6401A8C0u));
    EXPECT_TRUE(PrimaryDescription(copy).contains("192.168.1.100"));
}

TEST(ConnectionPageRules, OutsideVendorsDevicesRunAtAMillisecondCycle)
{
    SettingsData usb = Copy();
    ASSERT_TRUE(ChoosePrimary(usb, Device(kKindUsbPoKeys, 3)));
    EXPECT_EQ(usb.cycleTime, 0.001);
    // The device does carry an address and a port, but for a USB kind both settings are cleared,
    // which also removes the old 999.
    EXPECT_EQ(usb.connectionPrimaryIP, 0);
    EXPECT_EQ(usb.connectionPrimaryPort, 0);
    EXPECT_EQ(usb.connectionPrimaryDevice, 17 * 65536 + 3);

    SettingsData net = Copy();
    ASSERT_TRUE(ChoosePrimary(net, Device(kKindNetPoKeys, 3)));
    EXPECT_EQ(net.cycleTime, 0.001);
    EXPECT_EQ(net.connectionPrimaryPort, 1024);
    EXPECT_EQ(net.connectionPrimaryDevice, 4113 * 65536 + 3);
}

TEST(ConnectionPageRules, ABoardOfAModelTheProgramCannotDriveChangesNothing)
{
    // 48 and 53 lie one step outside models 49 and 52, which the second loop shows to be accepted.
    for (int kind : {kKindUsbBoard, kKindNetBoard})
        for (int model : {48, 53, 60, 0}) {
            SettingsData copy = Copy();
            const SettingsData before = copy;
            EXPECT_FALSE(ChoosePrimary(copy, Device(kind, model)));
            // Comparing the whole struct catches a write to any setting, so the model has to be
            // checked before the first field is changed.
            EXPECT_EQ(std::memcmp(&copy, &before, sizeof copy), 0) << kind << " model " << model;
        }
    for (int model : {49, 52}) {
        SettingsData copy = Copy();
        EXPECT_TRUE(ChoosePrimary(copy, Device(kKindUsbBoard, model)));
        EXPECT_EQ(copy.connectionPrimaryIP, 0);
        EXPECT_EQ(copy.connectionPrimaryPort, 0);
        EXPECT_EQ(copy.connectionPrimaryDevice, 65536 + model);
    }
}

TEST(ConnectionPageRules, TheSimulatorClearsTheAddressAndKeepsTheCycle)
{
    SettingsData copy = Copy();
    ASSERT_TRUE(ChoosePrimary(copy, Device(kKindSimulator, 0, 0)));
    // Kind 0 and model 0 pack to 0, so the old device word is fully replaced.
    EXPECT_EQ(copy.connectionPrimaryDevice, 0);
    EXPECT_EQ(copy.connectionPrimaryIP, 0);
    EXPECT_EQ(copy.cycleTime, 0.004);
}

TEST(ConnectionPageRules, ALongPathIsCutToTheField)
{
    SettingsData copy = Copy();
    DeviceInfo usb = Device(kKindUsbBoard, 50);
    usb.ident = juce::String::repeatedString("p", 400);
    ASSERT_TRUE(ChoosePrimary(copy, usb));
    // Excess length is no reason to refuse: the choice succeeds and 259 of the 400 characters are
    // kept.
    EXPECT_EQ(GetSettingText(copy.connectionPrimaryIdent).length(), 259);
}
