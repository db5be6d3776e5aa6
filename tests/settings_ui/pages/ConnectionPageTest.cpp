// The Connection page over a controller list of its own: the simulator and
// one controller of each kind, clicked and double-clicked in the page's
// scan list.
#include "SettingsUiFixture.h"

#include "controllers/discovery/ControllerList.h"
#include "controllers/discovery/ControllerModels.h"
#include "settings_ui/pages/Form_Settings_Connection.h"

using namespace settingsuitest;

namespace connection_page_test {

// Runs the Connection page against a ControllerList that the fixture owns and installs as the
// global theControllerList. Entries added to the list reach the page's scan list through the
// message loop, so tests pump messages before clicking on rows. A click only shows the details of
// an entry; a double-click writes it to the settings copy as the primary controller, leaving
// theSettings alone. The addresses are stored with the first octet in the lowest byte.
int64_t FixedClock() { return 1000000; }

// Builds the record of a reachable device. The address, mask, port and MAC are the same for every
// kind, USB ones included, so a test can tell whether the page uses them only where they apply.
DeviceInfo Entry(int kind, int model, int serial, const char* ident)
{
    DeviceInfo info;
    info.reachable = true;
    info.kind = kind;
    info.model = model;
    info.serial = serial;
    // Only the two board kinds get a version; the details row is expected to show it as "Version:
    // 20230401".
    info.version = kind == kKindNetBoard || kind == kKindUsbBoard ? 20230401 : 0;
    info.ident = ident;
    // Read from the lowest byte up: C0 = 192, A8 = 168, 01 = 1, 64 = 100.
    info.ip = 0x6401A8C0u; // 192.168.1.100
    info.netmask = 0x00FFFFFFu;
    info.port = 1025;
    // Also lowest byte first, so it reads 11:22:33:44:55:66.
    info.mac = 0x0000665544332211ull;
    info.dhcp = true;
    return info;
}

// Gives each test a fresh controller list and a copy with both searches off. The page under test
// is a local of the test body, so it is gone before TearDown clears the global pointer.
class ConnectionPage : public SettingsUiFixture {
protected:
    void SetUp() override
    {
        SettingsUiFixture::SetUp();
        // No search of the machine's USB or network: the list holds what the test adds.
        theSettings.connectionTypeUSB = 0;
        theSettings.connectionTypeNetwork = 0;
        copy.connectionTypeUSB = 0;
        copy.connectionTypeNetwork = 0;
        copy.connectionPrimaryDevice = 0;
        // Deliberately different from the 0.001 that the double-click test expects, so that the
        // change can be seen.
        copy.cycleTime = 0.004;
        list.SetClocks(&FixedClock, &FixedClock); // nothing ages out while the test runs
        theControllerList = &list;
    }
    void TearDown() override
    {
        // The global must stop pointing at the list before this fixture, and the list with it, is
        // destroyed.
        theControllerList = nullptr;
        SettingsUiFixture::TearDown();
    }

    // The page with the simulator and kinds 1, 17, 4097 and 4113 listed, in
    // that order.
    void FillList(Form_Settings_Connection& page)
    {
        list.AddOrUpdate(Entry(kKindUsbBoard, 50, 111, "VID:0x2121 PID:0x2130 Path:1-4"));
        list.AddOrUpdate(Entry(kKindUsbPoKeys, 3, 222, "VID:0x1dc3 PID:0x1001 Path:1-5"));
        list.AddOrUpdate(Entry(kKindNetBoard, 50, 333, "IP:192.168.1.100:1025 MAC:11:22:33:44:55:66"));
        list.AddOrUpdate(Entry(kKindNetPoKeys, 4, 444, "IP:192.168.1.101:20055"));
        // Five rows are the simulator plus the four entries added above. The page hears of them
        // through messages, so the count is awaited; ASSERT_TRUE also requires this helper to
        // return void.
        ASSERT_TRUE(korvtest::gui::PumpUntil([&page] { return page.scanList.getNumRows() == 5; }));
        page.scanList.RefreshList();
    }
    // Gives the index in the controller list, which the tests use as the row on screen because
    // both follow the same order. Returns -1 when no entry has the kind.
    int RowOfKind(int kind) const
    {
        for (int i = 0; i < list.GetCount(); ++i)
            if (list.GetEntry(i)->kind == kind)
                return i;
        return -1;
    }
    // A point inside the row, relative to the list box: row 2 gives y = 2 * kRowHeight + 11.
    juce::Point<int> RowPoint(int row) const { return {60, row * MyControllerScan::kRowHeight + 11}; }

    ControllerList list;
};

// True only when all six detail rows are hidden; one visible row is enough to make it false.
bool DetailsHidden(const Form_Settings_Connection& page)
{
    return !page.info.isVisible() && !page.path.isVisible() && !page.ip.isVisible() && !page.mask.isVisible()
           && !page.mac.isVisible() && !page.dhcp.isVisible();
}

} // namespace connection_page_test

using namespace connection_page_test;

TEST_F(ConnectionPage, TheRowsAndTheHiddenDetails)
{
    KORV_REQUIRE_DISPLAY();
    // Set before the page is built, because the rows are expected to show the copy straight after
    // construction.
    copy.connectionTypeUSB = 1;
    copy.connectionAdapterIP = 0x0101A8C0;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_Connection page(&dialog);
    page.setBounds(0, 0, 610, 300);
    EXPECT_EQ(page.connectionUsb.captionLabel.getText(), "Connection:");
    EXPECT_TRUE(page.connectionUsb.GetOption(0)->getToggleState());
    EXPECT_EQ(page.connectionUsb.GetOption(0)->getButtonText(), "USB");
    EXPECT_FALSE(page.connectionNetwork.GetOption(0)->getToggleState());
    EXPECT_EQ(page.adapterIp.GetAddress(), 0x0101A8C0u);
    EXPECT_FALSE(page.primaryController.isEnabled());
    EXPECT_EQ(page.primaryController.getText(), GetControllerDescription(0, copy.connectionPrimarySerial, 0));
    EXPECT_TRUE(DetailsHidden(page));
    EXPECT_EQ(page.mask.GetAddress(), 0x00FFFFFFu);
    // The hidden rows take no room: the scan list is the last row.
    EXPECT_EQ(page.getHeight(), page.scanList.getBottom() + 11);
}

TEST_F(ConnectionPage, ClickingAnEntryShowsItsDetails)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_Connection page(&dialog);
    // Declared after the page, so it is destroyed first and never holds a page that is already
    // gone.
    korvtest::gui::TestWindow window(page, 610, 500);
    FillList(page);
    juce::ListBox& rows = page.scanList.GetListBox();

    window.Click(rows, RowPoint(RowOfKind(kKindUsbBoard)));
    EXPECT_TRUE(page.info.isVisible());
    EXPECT_EQ(page.info.getText(), "Version: 20230401");
    EXPECT_TRUE(page.path.isVisible());
    EXPECT_EQ(page.path.getText(), "VID:0x2121 PID:0x2130 Path:1-4");
    EXPECT_FALSE(page.ip.isVisible());
    EXPECT_EQ(page.path.getY(), page.info.getBottom() + 11); // the visible rows close up

    window.Click(rows, RowPoint(RowOfKind(kKindNetBoard)));
    EXPECT_TRUE(page.info.isVisible());
    EXPECT_FALSE(page.path.isVisible());
    // The path of the USB board clicked before must be emptied as well as hidden.
    EXPECT_EQ(page.path.getText(), "");
    EXPECT_TRUE(page.ip.isVisible());
    EXPECT_EQ(page.ip.GetAddress(), 0x6401A8C0u);
    EXPECT_EQ(page.mac.GetAddress(), 0x665544332211ull);
    EXPECT_TRUE(page.dhcp.GetOption(0)->getToggleState());
    EXPECT_EQ(page.ip.getY(), page.info.getBottom() + 11);

    // These kinds have no details to show. The first click follows one on the network board, so it
    // also proves that the address is reset to 0 and the mask to its default.
    for (int kind : {kKindSimulator, kKindUsbPoKeys, kKindNetPoKeys}) {
        window.Click(rows, RowPoint(RowOfKind(kind)));
        EXPECT_TRUE(DetailsHidden(page)) << kind;
        EXPECT_EQ(page.ip.GetAddress(), 0u);
        EXPECT_EQ(page.mask.GetAddress(), 0x00FFFFFFu);
    }
}

TEST_F(ConnectionPage, DoubleClickingMakesThePrimaryControllerOfTheCopy)
{
    KORV_REQUIRE_DISPLAY();
    const SettingsData live = theSettings;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_Connection page(&dialog);
    korvtest::gui::TestWindow window(page, 610, 500);
    FillList(page);
    juce::ListBox& rows = page.scanList.GetListBox();

    window.DoubleClick(rows, RowPoint(RowOfKind(kKindNetBoard)));
    // The kind goes in the upper 16 bits and the model in the lower 16: 4097 * 65536 + 50 =
    // 268501042.
    EXPECT_EQ(copy.connectionPrimaryDevice, 4097 * 65536 + 50);
    EXPECT_EQ(copy.connectionPrimarySerial, 333);
    // The record keeps the address in a signed field, so the cast compares the bit pattern.
    EXPECT_EQ(static_cast<uint32_t>(copy.connectionPrimaryIP), 0x6401A8C0u);
    EXPECT_EQ(copy.connectionPrimaryPort, 1025);
    EXPECT_EQ(page.primaryController.getText(), GetControllerDescription(4097 * 65536 + 50, 333, 0x6401A8C0u));
    EXPECT_TRUE(page.primaryController.getText().contains("192.168.1.100"));

    window.DoubleClick(rows, RowPoint(RowOfKind(kKindUsbPoKeys)));
    EXPECT_EQ(copy.connectionPrimaryDevice, 17 * 65536 + 3);
    // The fixture started the copy at 0.004, so this value was written by the page.
    EXPECT_EQ(copy.cycleTime, 0.001);
    // Entry() gave this USB device an address and a port too; the zeros show that they are not
    // taken over and that those of the network board are cleared.
    EXPECT_EQ(copy.connectionPrimaryIP, 0);
    EXPECT_EQ(copy.connectionPrimaryPort, 0);

    // The live record is untouched until the main form applies the copy.
    EXPECT_EQ(theSettings.connectionPrimaryDevice, live.connectionPrimaryDevice);
    EXPECT_EQ(theSettings.cycleTime, live.cycleTime);
}

TEST_F(ConnectionPage, ABoardOfAModelTheProgramCannotDriveChangesNothing)
{
    KORV_REQUIRE_DISPLAY();
    copy.connectionPrimaryDevice = 4097 * 65536 + 50;
    copy.connectionPrimaryIP = 0x0A00000A;
    copy.connectionPrimaryPort = 1024;
    // Taken after the primary controller is filled in, so the comparisons below cover those values
    // as well.
    const SettingsData before = copy;
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_Connection page(&dialog);
    const juce::String shown = page.primaryController.getText();
    DeviceInfo model60 = Entry(kKindUsbBoard, 60, 555, "VID:0x2121 PID:0x2130 Path:1-6");
    // The handler is called directly because this device was never added to the list.
    page.controllerDoubleClicked(&page.scanList, &model60);
    // Comparing the whole record catches a write to any field, not just to the connection ones.
    EXPECT_EQ(std::memcmp(&copy, &before, sizeof copy), 0);
    EXPECT_EQ(page.primaryController.getText(), shown);
    page.controllerDoubleClicked(&page.scanList, nullptr);
    EXPECT_EQ(std::memcmp(&copy, &before, sizeof copy), 0);
}

TEST_F(ConnectionPage, AListThatChangesWhileThePageIsOpen)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_Connection page(&dialog);
    korvtest::gui::TestWindow window(page, 610, 500);
    FillList(page);
    juce::ListBox& rows = page.scanList.GetListBox();
    // Looked up now, because after the search restarts the list has no such entry and RowOfKind
    // would return -1.
    const int network = RowOfKind(kKindNetBoard);
    window.Click(rows, RowPoint(network));
    ASSERT_TRUE(page.ip.isVisible());

    // Turning USB off again restarts the search: the list starts over with
    // the simulator alone, and the rows that went away answer nothing.
    page.connectionUsb.GetOption(0)->setToggleState(false, juce::dontSendNotification);
    // The button was changed without a notification, so the handler has to be called by hand.
    page.myRadioButtonChanged(&page.connectionUsb, 0, false, 1);
    EXPECT_EQ(copy.connectionTypeUSB, 0);
    ASSERT_TRUE(korvtest::gui::PumpUntil([&page] { return page.scanList.getNumRows() == 1; }));
    page.scanList.RefreshList();
    const SettingsData before = copy;
    // Clicks where the network board used to be; there is no row there now, so nothing may be
    // written.
    window.DoubleClick(rows, RowPoint(network));
    EXPECT_EQ(std::memcmp(&copy, &before, sizeof copy), 0);
    window.Click(rows, RowPoint(0));
    EXPECT_TRUE(DetailsHidden(page));
}

TEST_F(ConnectionPage, TheAdapterAddressGoesIntoTheCopy)
{
    KORV_REQUIRE_DISPLAY();
    Form_Settings dialog(&copy, noPages, command.get());
    Form_Settings_Connection page(&dialog);
    page.myValueChanged(&page.adapterIp, 0x0102A8C0);
    EXPECT_EQ(copy.connectionAdapterIP, 0x0102A8C0);
    // The second route goes through the control itself: one part of the address is edited, and the
    // copy must end up equal to what the whole control reports.
    page.adapterIp.Field(3).setText("7", true);
    korvtest::gui::DrainMessages();
    EXPECT_EQ(static_cast<uint32_t>(copy.connectionAdapterIP), page.adapterIp.GetAddress());
}
