/*
 * Feeds a controller list by hand and checks what it keeps, in which order, and how often it calls
 * its listener. Network boards go in through AddOrUpdate and USB devices through a fake backend,
 * while network scanning stays off throughout. The fixture replaces both clocks with values the
 * tests set, and ageing is triggered by calling timerCallback directly, so nothing has to sleep.
 * Start adds the simulator as entry 0, which is why found devices begin at index 1.
 */
#include "controllers/discovery/ControllerList.h"
#include "controllers/discovery/ListTestSupport.h"
#include "controllers/usb/FakeUsb.h"

#include <gtest/gtest.h>

using listtest::CountingListener;
using listtest::Description;

namespace {

// The address holds its first octet in the lowest byte: 0x0A01A8C0 reads as 192.168.1.10. The
// netmask and MAC follow the same order.
DeviceInfo NetBoard(int model, int serial, uint32_t ip, int port)
{
    DeviceInfo info;
    info.reachable = true;
    info.kind = kKindNetBoard;
    info.model = model;
    info.serial = serial;
    info.version = 20180612;
    info.ip = ip;
    info.netmask = 0x00FFFFFF;
    info.port = port;
    info.mac = 0x5E4D3C2B1A00ull;
    return info;
}

class ControllerListClocks : public ::testing::Test {
protected:
    // The two clock values are globals shared by all tests, so each test puts them back to the
    // same starting point.
    void SetUp() override
    {
        list.SetClocks(&listtest::SteadyNow, &listtest::WallNow);
        listtest::steadyNow = 100000;
        listtest::wallNow = 1700000000000;
    }
    // The listener is declared after the list and so destroyed before it; stopping here makes the
    // list let go of it first.
    void TearDown() override { list.Stop(); }

    ControllerList list;
    CountingListener listener;
};

} // namespace

// Uses a bare list rather than the fixture. Not even the simulator is present, since only Start
// adds it.
TEST(ControllerList, CreatingItScansNothing)
{
    ControllerList list;
    EXPECT_EQ(list.GetCount(), 0);
    EXPECT_EQ(list.GetEntry(0), nullptr);
    EXPECT_FALSE(list.GetNetEnum().isThreadRunning());
    EXPECT_FALSE(list.GetUsbNotifier().IsStarted());
}

TEST_F(ControllerListClocks, StartWithoutScanningListsTheSimulatorAlone)
{
    list.AddOrUpdate(NetBoard(49, 1, 0x0100007F, 4357)); // cleared by Start
    list.Start(false, false, &listener);
    ASSERT_EQ(list.GetCount(), 1);
    EXPECT_EQ(Description(list.GetEntry(0)), "Simulation");
    EXPECT_EQ(Description(list.GetEntry(1)), "???");
    EXPECT_EQ(list.GetEntry(-1), nullptr);
    EXPECT_GE(listener.calls.load(), 2); // after clearing and after the simulator
    EXPECT_FALSE(list.GetNetEnum().isThreadRunning());

    list.Stop();
    EXPECT_EQ(list.GetCount(), 1); // the entries stay
    const int calls = listener.calls.load();
    list.AddOrUpdate(NetBoard(49, 1, 0x0100007F, 4357));
    EXPECT_EQ(listener.calls.load(), calls); // the listener is gone
}

TEST_F(ControllerListClocks, NetworkBoardsMergeByIdentityAndAgeOnTheMonotonicClock)
{
    list.Start(false, false, &listener);
    const DeviceInfo board = NetBoard(50, 777, 0x0A01A8C0, 4357);
    list.AddOrUpdate(board);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Description(list.GetEntry(1)), "NET, Korvander HALDEN3/4, Serial: 777, IP:192.168.1.10");
    EXPECT_EQ(list.GetLastSeen(1), 1700000000000);

    // The same board again refreshes its times without a change of the list.
    const int calls = listener.calls.load();
    // The refresh moves both clocks by 500 ms; the age of the entry now counts from 100500.
    listtest::steadyNow = 100500;
    listtest::wallNow = 1700000000500;
    list.AddOrUpdate(board);
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(listener.calls.load(), calls);
    EXPECT_EQ(list.GetLastSeen(1), 1700000000500);

    // A reply that differs in the port is another entry.
    DeviceInfo otherPort = board;
    otherPort.port = 4358;
    list.AddOrUpdate(otherPort);
    EXPECT_EQ(list.GetCount(), 3);

    // Only the monotonic clock counts: setting the wall clock back an hour
    // makes nothing stale.
    listtest::wallNow = 1700000000500 - 3600 * 1000;
    listtest::steadyNow = 101500; // 1000 ms after the last reply of both
    list.timerCallback();
    EXPECT_EQ(list.GetCount(), 3);
    // One millisecond later the first board is 101501 - 100500 = 1001 ms old and goes. An age of
    // exactly 1000 was still kept above. The other port was refreshed at 101501, so it stays and
    // moves up to index 1.
    listtest::steadyNow = 101501;
    list.AddOrUpdate(otherPort); // still answering
    list.timerCallback();
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetEntry(1)->port, 4358);

    // USB entries and the simulator never age.
    DeviceInfo usbBoard;
    usbBoard.kind = kKindUsbBoard;
    usbBoard.model = 49;
    list.AddOrUpdate(usbBoard);
    // Both remaining entries were last updated at 101501 and are equally old now, so only their
    // kind decides that the network board goes and the USB board stays.
    listtest::steadyNow = 200000;
    const int before = listener.calls.load();
    list.timerCallback();
    EXPECT_EQ(list.GetCount(), 2);
    EXPECT_EQ(Description(list.GetEntry(1)), "USB, Korvander HALDEN3");
    EXPECT_EQ(listener.calls.load(), before + 1); // one removal, one call
}

// Two identical USB entries both stay: with the simulator that makes three. Matching by identity
// applies to network boards.
TEST_F(ControllerListClocks, OtherKindsAreNeverMerged)
{
    list.Start(false, false, &listener);
    DeviceInfo usbBoard;
    usbBoard.kind = kKindUsbBoard;
    usbBoard.model = 49;
    list.AddOrUpdate(usbBoard);
    list.AddOrUpdate(usbBoard);
    EXPECT_EQ(list.GetCount(), 3);
}

TEST_F(ControllerListClocks, StartSortsWhatItFindsAndAppendsLaterArrivals)
{
    fakeusb::Backend usb;
    // Judging by the expected texts, the digits after the dot become the serial number and those
    // before it select the model: 0003009 gives HALDEN3, 0003004 gives HALDEN3/4.
    auto addBoard = [&](const std::string& serial, uint8_t bus, std::vector<uint8_t> ports) {
        fakeusb::Device& board = usb.Add(0x2121, 0x2130, bus, std::move(ports));
        fakeusb::Backend::SetStrings(board, "", "", serial);
        board.configStringRaw = fakeusb::Packet(26, 0);
        board.configStringRaw[0] = 26;
    };
    // Added out of order on purpose, so that the expected order can only come from sorting.
    addBoard("0003009.00000003", 2, {1});
    addBoard("0003009.00000002", 1, {10});
    addBoard("0003009.00000001", 1, {2});
    addBoard("0003004.00000009", 1, {1});
    fakeusb::Device& pokeys = usb.Add(0x1DC3, 0x1001, 1, {5});
    fakeusb::Backend::SetStrings(pokeys, "", "", "4");
    pokeys.answer = [](const uint8_t* request) {
        return std::vector<fakeusb::Packet>{fakeusb::PoKeysReply(request, 4)};
    };
    usb.Add(0x0781, 0x5567, 1, {3}); // a USB stick is not a controller
    usb.Add(0x2121, 0x2130, 1, {4}).opens = false; // busy: not listed

    // Seven devices are plugged in; the stick and the busy board drop out, and five plus the
    // simulator make six. Model comes before path: the HALDEN3/4 sits on 1.1 yet follows every
    // HALDEN3. Ports compare as numbers, so 1.2 precedes 1.10.
    list.Start(true, false, &listener);
    ASSERT_EQ(list.GetCount(), 6);
    EXPECT_EQ(Description(list.GetEntry(0)), "Simulation");
    EXPECT_EQ(Description(list.GetEntry(1)), "USB, Korvander HALDEN3, Serial: 1"); // 1.2
    EXPECT_EQ(Description(list.GetEntry(2)), "USB, Korvander HALDEN3, Serial: 2"); // 1.10
    EXPECT_EQ(Description(list.GetEntry(3)), "USB, Korvander HALDEN3, Serial: 3"); // 2.1
    EXPECT_EQ(Description(list.GetEntry(4)), "USB, Korvander HALDEN3/4, Serial: 9");
    EXPECT_EQ(Description(list.GetEntry(5)), "USB, PoLabs PoKeys57CNC, Serial: 4");
    EXPECT_EQ(list.GetEntry(1)->ident, "VID:0x2121 PID:0x2130 Path:1.2");

    // A default entry has the simulator's kind, so sorting would have moved it towards the front;
    // index 6 shows it was appended.
    list.AddOrUpdate(DeviceInfo()); // appended, not sorted in
    EXPECT_EQ(list.GetEntry(6)->kind, kKindSimulator);
    // The list belongs to the fixture and outlives the local backend, so it is stopped while the
    // backend still exists and its counts can be read.
    list.Stop();
    EXPECT_EQ(usb.refs, 0);
    EXPECT_EQ(usb.openHandles, 0);
}

// A board is plugged in, so a count of one shows that the failed initialisation kept it out while
// Start still completed.
TEST_F(ControllerListClocks, UsbThatCannotBeInitialisedLeavesTheSimulator)
{
    fakeusb::Backend usb;
    usb.initOk = false;
    usb.Add(0x2121, 0x2130, 1, {1});
    list.Start(true, false, &listener);
    EXPECT_EQ(list.GetCount(), 1);
    EXPECT_FALSE(list.GetUsbNotifier().IsStarted());
}
